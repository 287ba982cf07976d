#pragma once
// Records that pair a resource type with something:
//   ResourceTypeID           a type and a string ID (a named unlock token)
//   ResourceTypeSpriteData   a type and its icon (a sprite name; the shared-object registry's list)
//   ResourceGOPrefab         a type and an object template

#include <nlohmann/json.hpp>

#include <string>

#include "engine/data/TemplateRef.h"
#include "foundation/ResourceType.h"

namespace game {

struct ResourceTypeID {
    ResourceType type = ResourceType::none;
    std::string id;

    bool operator==(const ResourceTypeID&) const = default;
    static void Describe(auto& f) { f("type", &ResourceTypeID::type)("id", &ResourceTypeID::id); }
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(ResourceTypeID, type, id)
};

struct ResourceTypeSpriteData {
    ResourceType resourceType = ResourceType::none;
    std::string sprite;  // the sprite's name

    bool operator==(const ResourceTypeSpriteData&) const = default;
    static void Describe(auto& f) {
        f("resourceType", &ResourceTypeSpriteData::resourceType)("sprite", &ResourceTypeSpriteData::sprite);
    }
};

struct ResourceGOPrefab {
    ResourceType resourceType = ResourceType::none;
    engine::TemplateRef gameObject;

    bool operator==(const ResourceGOPrefab&) const = default;
    static void Describe(auto& f) {
        f("resourceType", &ResourceGOPrefab::resourceType)("gameObject", &ResourceGOPrefab::gameObject);
    }
};

}  // namespace game
