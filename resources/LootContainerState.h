#pragma once
// LootContainerState: the saved state of one loot container.

#include <nlohmann/json.hpp>

#include <string>

#include "resources/Vector3Serialized.h"

namespace game {

struct LootContainerState {
    std::string id;
    bool isHacked = false;
    bool isEnable = false;
    bool isVisible = false;
    std::string name;
    Vector3Serialized pos;
    Vector3Serialized rot;  // Euler angles, degrees

    bool operator==(const LootContainerState&) const = default;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(LootContainerState, id, isHacked, isEnable, isVisible, name, pos, rot)
};

}  // namespace game
