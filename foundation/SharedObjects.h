#pragma once
// SharedObjects: the level's registry of resource icons and ID-keyed object templates (both
// lists set in the scene). It makes objects from templates by exact ID, by a random ID that
// contains a default ID, or by PrefabType (whose member name is the ID). Failed lookups log and
// answer nothing: "No object for: " + id, "No icon for: {0}" (the type's name).
// A shared system: stores itself in `shared` and reports to the start-up gate in its creation
// step; `shared` is cleared when it is destroyed.

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/data/TemplateRef.h"
#include "foundation/GameObjectRecords.h"
#include "foundation/MainRefs.h"
#include "foundation/PrefabType.h"
#include "foundation/ResourceType.h"
#include "foundation/ResourceTypeRecords.h"

namespace game {

class SharedObjects : public MainRefs {
public:
    static engine::Ref<SharedObjects> shared;  // the level's instance; null when there is none

    std::vector<ResourceTypeSpriteData> resourceTypeSpriteDatasList;
    std::vector<IDGameObjectData> iDGameObjectDatasList;

    static void Describe(auto& f) {
        f("resourceTypeSpriteDatasList", &SharedObjects::resourceTypeSpriteDatasList)(
            "iDGameObjectDatasList", &SharedObjects::iDGameObjectDatasList);
    }

    void Awake() override;
    void OnDestroy() override;

    // The sprite of the first entry of `type`; none (logged) when there is no entry.
    std::optional<std::string> GetResourceSprite(ResourceType type) const;
    // The template of the first entry whose ID is exactly `id`; none (logged) when there is none.
    std::optional<engine::TemplateRef> GetIDGameObjectData(const std::string& id) const;
    // One of the IDs that contain `id`, chosen uniformly with the engine's seeded generator;
    // none (logged) when no ID contains it.
    std::optional<std::string> GetRandomIDBasedOnDefaultID(const std::string& id) const;
    // Every ID that contains `id`, in list order; empty (logged) when none does.
    std::vector<std::string> GetArrIDBasedOnDefaultID(const std::string& id) const;
    // The template whose ID is the member name of `type` ("Money").
    std::optional<engine::TemplateRef> GetLootPrefab(ResourceType type) const;

    // A new copy of the ID's template under `parent` (null: a new root of this scene), woken up;
    // the first T of an active object in it, itself first, then depth first (T = GameObject: the
    // copy itself while active). Null when the ID is unknown (logged, nothing made), when the
    // template cannot be made (logged), or when the copy holds no active T (the copy stays).
    template <typename T>
    T* InstantiateObject(const std::string& id, engine::Transform* parent);
    // The same with a random ID that contains `id`.
    template <typename T>
    T* InstantiateObjectBasedOnDefaultID(const std::string& id, engine::Transform* parent);
    // Templates are edited only in an editor: logs "Prefab can be instantiated only in Editor
    // mode" and makes nothing.
    template <typename T>
    T* InstantiatePrefab(const std::string& id, engine::Transform* parent);
    // ID = the member name of `type`; `isPrefab` selects InstantiatePrefab, else InstantiateObject.
    template <typename T>
    T* InstantiatePrefabType(PrefabType type, engine::Transform* parent, bool isPrefab);
    // ID = a random ID that contains the member name of `type`.
    template <typename T>
    T* InstantiatePrefabTypeBasedOnDefaultPrefabType(PrefabType type, engine::Transform* parent);

private:
    engine::GameObject* MakeCopy(const engine::TemplateRef& templateRef, engine::Transform* parent);
};

// ---- templates -------------------------------------------------------------------------------------

template <typename T>
T* SharedObjects::InstantiateObject(const std::string& id, engine::Transform* parent) {
    // An unknown ID makes nothing: the lookup has logged it.
    const std::optional<engine::TemplateRef> templateRef = GetIDGameObjectData(id);
    if (!templateRef) return nullptr;
    engine::GameObject* copy = MakeCopy(*templateRef, parent);
    if (!copy) return nullptr;
    if constexpr (std::is_same_v<T, engine::GameObject>)
        return copy->ActiveInHierarchy() ? copy : nullptr;
    else
        return copy->GetComponentInChildren<T>(false);
}

template <typename T>
T* SharedObjects::InstantiateObjectBasedOnDefaultID(const std::string& id, engine::Transform* parent) {
    const std::optional<std::string> chosen = GetRandomIDBasedOnDefaultID(id);
    return chosen ? InstantiateObject<T>(*chosen, parent) : nullptr;
}

template <typename T>
T* SharedObjects::InstantiatePrefab(const std::string& /*id*/, engine::Transform* /*parent*/) {
    engine::Log::Error("Prefab can be instantiated only in Editor mode");
    return nullptr;
}

template <typename T>
T* SharedObjects::InstantiatePrefabType(PrefabType type, engine::Transform* parent, bool isPrefab) {
    const std::string id(ToString(type));
    return isPrefab ? InstantiatePrefab<T>(id, parent) : InstantiateObject<T>(id, parent);
}

template <typename T>
T* SharedObjects::InstantiatePrefabTypeBasedOnDefaultPrefabType(PrefabType type, engine::Transform* parent) {
    return InstantiateObjectBasedOnDefaultID<T>(std::string(ToString(type)), parent);
}

}  // namespace game
