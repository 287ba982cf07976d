#pragma once
// Records that pair a resource type with something:
//   ResourceTypeSpriteData   a type and its icon (a sprite name)

#include <string>

#include "resources/ResourceType.h"

namespace game {

struct ResourceTypeSpriteData {
    ResourceType resourceType = ResourceType::none;
    std::string sprite;  // the sprite's name

    bool operator==(const ResourceTypeSpriteData&) const = default;
    static void Describe(auto& f) {
        f("resourceType", &ResourceTypeSpriteData::resourceType)("sprite", &ResourceTypeSpriteData::sprite);
    }
};

}  // namespace game
