/*
 * Keeps one pool of objects per name, built on first use from the provider's template. Taking and
 * reserving go through CheckPool, which creates a missing pool or logs why it can't; releasing
 * never creates one. Released objects wait inactive under this component until they are taken
 * again, so they must come back under the name they were taken by.
 */
#include "foundation/ObjectPoolSystem.h"

#include <algorithm>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"

namespace game {

engine::Ref<ObjectPoolSystem> ObjectPoolSystem::shared;

void ObjectPoolSystem::Awake() {
    shared = this;
    ReportReadyToInitializer();
}

void ObjectPoolSystem::OnDestroy() {
    if (shared == this) shared = nullptr;
}

ObjectPoolSystem::Pool* ObjectPoolSystem::FindPool(const std::string& name) {
    const auto it = pool.find(name);
    return it == pool.end() ? nullptr : it->second.get();
}

void ObjectPoolSystem::CreatePool(const std::string& gameObjectType, int count) {
    if (FindPool(gameObjectType)) return;
    const PoolableGameObjectProvider* provider = poolableGameObjectProvider.Get();
    const PoolObjectInfo* info = provider && !gameObjectType.empty() ? provider->Find(gameObjectType) : nullptr;
    if (!info || info->GameObject.IsEmpty()) {
        engine::Log::Error("Can't find object '{}' in poolableGameObjectProvider", gameObjectType);
        return;
    }

    engine::ObjectPoolSettings<engine::Ref<engine::GameObject>> settings;
    // The template and the name are copied into the function, so objects made later do not depend
    // on `info`, which points into the provider's data.
    settings.create = [this, templateRef = info->GameObject, objectName = info->ObjectName] {
        engine::InstantiateSettings named;
        named.name = objectName;
        return engine::Ref<engine::GameObject>(templateRef.Instantiate(GetTransform(), named));
    };
    // Nothing is set up here for the moment of taking: a reused object comes out inactive and
    // still under this transform, and the taker activates and places it.
    settings.onRelease = [this](engine::Ref<engine::GameObject>& obj) {
        obj->SetActive(false);
        obj->GetTransform().SetParent(&GetTransform());
    };
    // Only a pool at its maximum lets go of an object: it is not kept, so it goes.
    settings.onDestroy = [](engine::Ref<engine::GameObject>& obj) { engine::Destroy(obj); };
    settings.isAlive = [](const engine::Ref<engine::GameObject>& obj) { return obj && !obj->IsDestroyQueued(); };
    settings.collectionCheck = true;
    // A negative count cast straight to size_t would become a huge capacity, so -1 is taken as 0.
    settings.defaultCapacity = static_cast<size_t>(std::max(count, 0));
    settings.maxSize = kMaxPoolSize;
    settings.name = gameObjectType;
    pool.emplace(gameObjectType, std::make_unique<Pool>(std::move(settings)));
}

void ObjectPoolSystem::CheckPool(const std::string& name) {
    if (!FindPool(name)) CreatePool(name, kDefaultPoolCapacity);
}

engine::GameObject* ObjectPoolSystem::GetPoolableObject(const std::string& name) {
    CheckPool(name);
    Pool* p = FindPool(name);
    return p ? p->Get().Get() : nullptr;
}

void ObjectPoolSystem::GetPoolableObjects(const std::string& name, int count,
                                          std::vector<engine::Ref<engine::GameObject>>& objects) {
    // Cleared before the pool is looked up, so a failed request leaves no objects from an earlier
    // call.
    objects.clear();
    CheckPool(name);
    Pool* p = FindPool(name);
    if (!p) return;
    for (int i = 0; i < count; ++i) objects.push_back(p->Get());
}

void ObjectPoolSystem::Reserve(const std::string& name, int count) {
    CheckPool(name);
    Pool* p = FindPool(name);
    if (!p || count <= 0 || p->CountInactive() >= static_cast<size_t>(count)) return;
    std::vector<engine::Ref<engine::GameObject>> taken;
    taken.reserve(static_cast<size_t>(count));
    // All are taken before any goes back; releasing each at once would pass the same object round.
    // With 2 idle and a count of 5, three new ones are made.
    for (int i = 0; i < count; ++i) taken.push_back(p->Get());
    for (auto& obj : taken) p->Release(obj);
}

void ObjectPoolSystem::ReleasePoolableObject(const std::string& name, engine::Ref<engine::GameObject> obj) {
    Pool* p = FindPool(name);
    if (!p) {
        engine::Log::Info("Attempt to release object '{}' to pool that doesn't exist", name);
        return;
    }
    p->Release(std::move(obj));
}

void ObjectPoolSystem::ReleasePoolableObjects(const std::string& name,
                                              const std::vector<engine::Ref<engine::GameObject>>& objects) {
    Pool* p = FindPool(name);
    if (!p) {
        engine::Log::Info("Attempt to release object '{}' to pool that doesn't exist", name);
        return;
    }
    for (const auto& obj : objects) p->Release(obj);
}

// A later request for the name builds a new pool.
void ObjectPoolSystem::ClearPool(const std::string& name) {
    // The pool's destructor calls no function: the kept objects stay where they are.
    pool.erase(name);
}

}  // namespace game
