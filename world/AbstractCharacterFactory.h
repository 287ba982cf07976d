#pragma once
// AbstractCharacterFactory: the base of the component that creates a game's characters.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "foundation/MainRefs.h"

namespace game {

class AbstractUnit;
struct UnitData;

class AbstractCharacterFactory : public MainRefs {
public:
    static constexpr std::string_view TypeName = "AbstractCharacterFactory";

    // `count` (>= 0) new units made from `data` (null: the game's default character), each with
    // the ID `idText` when it is not empty; the units made, possibly fewer than asked.
    virtual std::vector<engine::Ref<AbstractUnit>> CreateCharacters(int count, const UnitData* data,
                                                                    const std::string& idText) = 0;
};

}  // namespace game
