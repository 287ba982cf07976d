#pragma once
// Records that name objects:
//   IDGameObjectData   an ID and the object template made for it (the shared-object registry's list)
//   GameObjectsMatch   two scene objects that belong together

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/data/TemplateRef.h"

namespace game {

struct IDGameObjectData {
    std::string id;
    engine::TemplateRef gameObject;

    bool operator==(const IDGameObjectData&) const = default;
    static void Describe(auto& f) { f("id", &IDGameObjectData::id)("gameObject", &IDGameObjectData::gameObject); }
};

struct GameObjectsMatch {
    engine::Ref<engine::GameObject> go1;
    engine::Ref<engine::GameObject> go2;

    static void Describe(auto& f) { f("go1", &GameObjectsMatch::go1)("go2", &GameObjectsMatch::go2); }
};

}  // namespace game
