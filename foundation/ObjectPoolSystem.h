#pragma once
// ObjectPoolSystem: named pools of scene objects made from the templates of a
// PoolableGameObjectProvider (pool names are the provider's ObjectNames; the game uses
// resource-type names for loot). A new object is a copy of the template under this system's
// object, named after the pool; a released one is deactivated and put back under this system's
// object. A reused object comes back inactive: the caller activates and places it.
// Each pool keeps at most kMaxPoolSize objects (one released beyond that is destroyed) and
// reports a double release instead of keeping an object twice. Pools are made on first use.
// A shared system: stores itself in `shared` and reports to the start-up gate in its creation step.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectPool.h"
#include "engine/core/Ref.h"
#include "foundation/MainRefs.h"
#include "foundation/PoolableGameObjectProvider.h"

namespace game {

class ObjectPoolSystem : public MainRefs {
public:
    using Pool = engine::ObjectPool<engine::Ref<engine::GameObject>>;
    static constexpr size_t kMaxPoolSize = 10000;
    static constexpr int kDefaultPoolCapacity = 10;

    static engine::Ref<ObjectPoolSystem> shared;  // the level's instance; null when there is none

    engine::Ref<PoolableGameObjectProvider> poolableGameObjectProvider;
    std::unordered_map<std::string, std::unique_ptr<Pool>> pool;  // by name

    static void Describe(auto& f) { f("poolableGameObjectProvider", &ObjectPoolSystem::poolableGameObjectProvider); }

    void Awake() override;
    void OnDestroy() override;

    // Makes the pool `gameObjectType` with room for `count` objects; nothing when it exists.
    // Logs "Can't find object '<name>' in poolableGameObjectProvider" when the provider has no
    // entry of that name or the entry names no template.
    void CreatePool(const std::string& gameObjectType, int count);
    // CreatePool(name, 10) when the pool is missing.
    void CheckPool(const std::string& name);

    // An object of the pool (made now when none is kept). Null when the pool cannot be made
    // (logged by CreatePool).
    engine::GameObject* GetPoolableObject(const std::string& name);
    // The object's T component, or null.
    template <typename T>
    T* GetPoolableObject(const std::string& name) {
        engine::GameObject* go = GetPoolableObject(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // `count` objects of the pool into `objects` (none when the pool cannot be made).
    void GetPoolableObjects(const std::string& name, int count, std::vector<engine::Ref<engine::GameObject>>& objects);
    // When the pool keeps fewer than `count` objects: takes `count` and releases them all, so at
    // least `count` are kept.
    void Reserve(const std::string& name, int count);

    // Back into the pool. When there is no such pool, logs the information "Attempt to release
    // object '<name>' to pool that doesn't exist" and leaves the object as it is.
    void ReleasePoolableObject(const std::string& name, engine::Ref<engine::GameObject> obj);
    void ReleasePoolableObjects(const std::string& name, const std::vector<engine::Ref<engine::GameObject>>& objects);
    // Drops the pool; its kept objects stay in the scene, inactive, and are no longer reused.
    void ClearPool(const std::string& name);

private:
    Pool* FindPool(const std::string& name);
};

}  // namespace game
