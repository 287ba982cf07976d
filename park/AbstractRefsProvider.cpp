/*
 * Tests membership by a linear search through the pointers that GetFieldObjects lists.
 */
#include "park/AbstractRefsProvider.h"

#include <algorithm>

namespace game {

bool AbstractRefsProvider::IsContains(const engine::Object* obj) const {
    // Empty fields are listed as null, so a null argument would match one of them.
    if (!obj) return false;
    const std::vector<const engine::Object*> fields = GetFieldObjects();
    return std::find(fields.begin(), fields.end(), obj) != fields.end();
}

}  // namespace game
