#pragma once
// Records that name objects:
//   IDGameObjectData   an ID and the object template made for it (the shared-object registry's list)

#include <string>

#include "engine/TemplateRef.h"

namespace game {

struct IDGameObjectData {
    std::string id;
    engine::TemplateRef gameObject;

    bool operator==(const IDGameObjectData&) const = default;
    static void Describe(auto& f) { f("id", &IDGameObjectData::id)("gameObject", &IDGameObjectData::gameObject); }
};

}  // namespace game
