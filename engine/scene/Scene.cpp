#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/scene/Container.h"
#include "engine/scene/Engine.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// OnDestroy may queue further destroys; this bounds the passes of one destroy step.
constexpr int kMaxDestroyPasses = 16;
// Delays arrive as floats (0.1f > 0.1); a destroy due within this margin counts as due.
constexpr double kTimeEpsilon = 1e-6;

// The heap order of timed destroys: the earliest due, then the earliest asked, on top.
template <typename D>
bool DueLater(const D& a, const D& b) {
    return a.at > b.at || (a.at == b.at && a.order > b.order);
}

}  // namespace

Scene::Scene(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), container_(std::make_unique<Container>(*this)) {
    static uint64_t lastSerial = 0;
    serial_ = ++lastSerial;
}

Scene::~Scene() {
    // Trigger pairs end with the scene, without exits.
    physicsWorld_.Close();
    // Callbacks of the dying scene see it as live until every object is gone. An OnDestroy may
    // still make root objects: they go in a further pass, told as the others.
    for (int pass = 0; pass < kMaxDestroyPasses && !Roots().empty(); ++pass) {
        std::vector<GameObject*> roots;
        for (Transform* t : Roots()) roots.push_back(&t->GetGameObject());
        DestroyNow(roots);
    }
    // After the objects: their OnDestroy may still use what the container holds.
    container_.reset();
    live_ = false;
}

Container& Scene::GetContainer() { return *container_; }

GameObject* Scene::CreateGameObject(std::string objectName, Transform* parent) {
    if (parent && &parent->GetGameObject().GetScene() != this) {
        Log::Error("CreateGameObject: parent '{}' belongs to another scene", parent->GetGameObject().name);
        parent = nullptr;
    }
    if (parent && parent->GetGameObject().IsDestroyQueued()) {
        Log::Error("CreateGameObject: parent '{}' is queued for destruction; '{}' is made at the scene root "
                   "instead (make it under a live parent)",
                   parent->GetGameObject().name, objectName);
        parent = nullptr;
    }
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(objectName)));
    GameObject* go = owned.get();
    go->storageIndex_ = objects_.size();
    objects_.push_back(std::move(owned));

    auto transform = std::make_unique<Transform>();
    Transform* t = transform.get();
    t->gameObject_ = go;
    go->transform_ = t;
    go->components_.push_back(std::move(transform));
    Link(*t, parent);
    go->RefreshActiveInHierarchy();
    OnComponentAttached(*t);
    return go;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(Roots().size());
    for (Transform* t : Roots()) out.push_back(&t->GetGameObject());
    return out;
}

GameObject* Scene::FindByPath(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (Transform* root : Roots()) {
        if (root->GetGameObject().name != rootName) continue;
        if (slash == std::string_view::npos) return &root->GetGameObject();
        if (Transform* t = root->Find(path.substr(slash + 1))) return &t->GetGameObject();
    }
    return nullptr;
}

GameObject* Scene::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* go = FindByPath(nameOrPath);
        return go && go->ActiveInHierarchy() ? go : nullptr;
    }
    GameObject* found = nullptr;
    VisitObjects(false, [&](const GameObject& go) {
        if (go.name == nameOrPath) found = const_cast<GameObject*>(&go);
        return found == nullptr;
    });
    return found;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    VisitObjects(false, [&](const GameObject& go) {
        if (go.tag == tag) found = const_cast<GameObject*>(&go);
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    VisitObjects(false, [&](const GameObject& go) {
        if (go.tag == tag) out.push_back(const_cast<GameObject*>(&go));
        return true;
    });
    return out;
}

// ---- lifecycle -------------------------------------------------------------------------------

void Scene::OnComponentAttached(Component& c) {
    JoinRegistries(c, RegistryMembership::Attached);
    if (!live_) return;
    GameObject& go = c.GetGameObject();
    if (batchDepth_ > 0) {
        if (batchWake_.empty() || batchWake_.back().Get() != &go) batchWake_.push_back(&go);
        return;
    }
    if (go.ActiveInHierarchy()) WakeObject(go);
}

void Scene::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    auto pending = std::move(batchWake_);
    batchWake_.clear();
    for (const Ref<GameObject>& ref : pending)
        if (GameObject* go = ref.Get(); go && go->ActiveInHierarchy()) WakeObject(*go);
}

void Scene::GoLive() {
    if (live_) return;
    live_ = true;
    std::vector<Ref<GameObject>> order;
    order.reserve(objects_.size());
    VisitObjects(true, [&](const GameObject& go) {
        order.emplace_back(const_cast<GameObject*>(&go));
        return true;
    });
    for (const Ref<GameObject>& ref : order)
        if (GameObject* go = ref.Get(); go && go->ActiveInHierarchy()) WakeObject(*go);
}

void Scene::WakeObject(GameObject& go) {
    // A dying object is told OnDisable and OnDestroy and freed; it never wakes (a callback of its
    // tree may still activate it).
    if (go.dying_) return;
    Ref<GameObject> alive(&go);
    // Index loop: Awake may add components to this object.
    for (size_t i = 0; i < go.components_.size(); ++i) {
        Component& c = *go.components_[i];
        if (c.destroyed_) continue;
        if (!c.awoken_) {
            c.awoken_ = true;
            Guarded(go.name, "Awake", [&] { c.Awake(); });
            if (!alive || !go.ActiveInHierarchy()) return;
        }
        if (c.enabled_ && !c.enabledCalled_) EnableComponent(c);
        if (!alive || !go.ActiveInHierarchy()) return;
    }
}

void Scene::ActivateTree(GameObject& root) {
    if (root.dying_) return;  // its whole subtree is dying too
    std::vector<Ref<GameObject>> order;
    root.VisitDepthFirst(false, [&](const GameObject& go) {
        order.emplace_back(const_cast<GameObject*>(&go));
        return true;
    });
    if (batchDepth_ > 0) {  // the whole subtree wakes when the batch closes
        batchWake_.insert(batchWake_.end(), order.begin(), order.end());
        return;
    }
    for (const Ref<GameObject>& ref : order)
        if (GameObject* go = ref.Get(); go && go->ActiveInHierarchy()) WakeObject(*go);
}

void Scene::DeactivateTree(GameObject& root) {
    std::vector<Ref<Component>> toDisable;
    root.VisitDepthFirst(true, [&](const GameObject& go) {
        if (!go.ActiveInHierarchy())
            for (const auto& c : go.components_)
                if (c->enabledCalled_) toDisable.emplace_back(c.get());
        return true;
    });
    for (const Ref<Component>& ref : toDisable)
        if (Component* c = ref.Get(); c && !c->GetGameObject().ActiveInHierarchy()) DisableComponent(*c);
}

void Scene::EnableComponent(Component& c) {
    if (c.enabledCalled_ || c.destroyed_ || c.GetGameObject().dying_) return;
    c.enabledCalled_ = true;
    JoinRegistries(c, RegistryMembership::Enabled);
    Guarded(c.GetName(), "OnEnable", [&] { c.OnEnable(); });
    if (!c.started_) {
        if (c.callbacks_ & Component::kStart) {
            startQueue_.emplace_back(&c);
            return;
        }
        c.started_ = true;
    }
    if (c.enabledCalled_) AddToLists(c);
}

void Scene::AddToLists(Component& c) {
    for (int k = 0; k < 3; ++k)
        if ((c.callbacks_ & (1u << k)) && c.listIndex_[k] < 0) {
            c.listIndex_[k] = static_cast<int32_t>(lists_[k].size());
            lists_[k].push_back(&c);
        }
}

void Scene::DisableComponent(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    LeaveRegistries(c, RegistryMembership::Enabled);
    RemoveFromLists(c);
    Guarded(c.GetName(), "OnDisable", [&] { c.OnDisable(); });
    engine_->GetScheduler().StopAll(c);
}

// ---- destroy ---------------------------------------------------------------------------------

void Scene::Destroy(GameObject& object, float delaySeconds) {
    if (&object.GetScene() != this) {
        object.GetScene().Destroy(object, delaySeconds);
        return;
    }
    if (delaySeconds > 0) {
        // The frame clock, also from FixedUpdate: the destroy step measures with it.
        timedDestroys_.push_back({engine_->FrameTime() + delaySeconds, timedDestroyOrder_++, &object});
        std::push_heap(timedDestroys_.begin(), timedDestroys_.end(), DueLater<TimedDestroy>);
        return;
    }
    if (object.destroyQueued_ || object.dying_) return;
    // Only the object is marked: its tree is taken as it is when the destroy step collects it.
    object.destroyQueued_ = true;
    destroyQueue_.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
    if (&component.GetScene() != this) {  // its own scene's lists and registries hold it
        component.GetScene().Destroy(component);
        return;
    }
    if (dynamic_cast<Transform*>(&component)) {
        Log::Error("Destroy: the Transform of '{}' cannot be destroyed; destroy the object instead",
                   component.GetName());
        return;
    }
    if (component.destroyQueued_) return;
    component.destroyQueued_ = true;
    componentDestroyQueue_.emplace_back(&component);
}

void Scene::DestroyImmediate(GameObject& object) {
    if (&object.GetScene() != this) {  // its own scene's storage holds it
        object.GetScene().DestroyImmediate(object);
        return;
    }
    // A destroy under way (this is asked from one of its callbacks) frees its objects when it
    // ends: it must find them, and their parents, still there.
    if (object.dying_) {
        Log::Error(
            "DestroyImmediate: '{}' is being destroyed already; it goes at the end of this destroy step",
            object.name);
        return;
    }
    if (HoldsDying(object.GetTransform())) {
        Log::Error(
            "DestroyImmediate: '{}' holds objects that are being destroyed; use Destroy to destroy it in "
            "the frame's destroy step",
            object.name);
        return;
    }
    DestroyNow({&object});
}

bool Scene::HoldsDying(Transform& t) {
    for (Transform* child : t.Children())
        if (child->GetGameObject().dying_ || HoldsDying(*child)) return true;
    return false;
}

void Scene::Collect(GameObject& go, std::vector<Ref<GameObject>>& objects, std::vector<Ref<Component>>& components) {
    if (go.dying_) return;  // collected by a destroy under way already
    go.dying_ = true;
    objects.emplace_back(&go);
    for (const auto& c : go.components_) components.emplace_back(c.get());
    for (Transform* child : go.GetTransform().Children()) Collect(child->GetGameObject(), objects, components);
}

void Scene::DestroyNow(const std::vector<GameObject*>& roots) {
    // The set is fixed here: a dying object can neither leave its tree nor take in another one, nor
    // get components (SetParent, CreateGameObject and AddComponent refuse), so exactly the objects
    // collected are told and freed.
    std::vector<Ref<GameObject>> objects;  // depth first: parents before their children
    std::vector<Ref<Component>> components;
    for (GameObject* root : roots) Collect(*root, objects, components);
    for (const Ref<Component>& ref : components)
        if (Component* c = ref.Get()) DisableComponent(*c);
    for (const Ref<Component>& ref : components) {
        Component* c = ref.Get();
        if (!c || c->destroyed_) continue;
        c->destroyed_ = true;
        if (c->awoken_) Guarded(c->GetName(), "OnDestroy", [&] { c->OnDestroy(); });
        // What systems keep for it (subscriptions) ends now, not when its memory goes: the rest of
        // the tree's teardown must not reach it.
        Object::NotifyDestroyed(c->GetHandle());
        if (c->destroySource_) c->destroySource_->Cancel();
        // Its routines and tasks end now, while every component of the tree is still whole.
        engine_->GetScheduler().EndOwned(*c);
    }
    // Children first, so a parent never outlives the pointers its children hold to it.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (GameObject* go = it->Get()) FreeObject(*go);
}

void Scene::FreeObject(GameObject& go) {
    Transform& t = go.GetTransform();
    // Its children went before it; a parent that is not dying keeps the rest of its children.
    if (t.parent_ == nullptr || !t.parent_->GetGameObject().dying_) Unlink(t);
    t.children_.clear();
    for (const auto& c : go.components_) {
        RemoveFromLists(*c);
        LeaveRegistries(*c, RegistryMembership::Enabled);
        LeaveRegistries(*c, RegistryMembership::Attached);
    }
    const size_t index = go.storageIndex_;
    if (index != objects_.size() - 1) {
        std::swap(objects_[index], objects_.back());
        objects_[index]->storageIndex_ = index;
    }
    objects_.pop_back();  // deletes the object and its components
}

void Scene::DestroyComponentNow(Component& c) {
    DisableComponent(c);
    if (!c.destroyed_) {
        c.destroyed_ = true;
        if (c.awoken_) Guarded(c.GetName(), "OnDestroy", [&] { c.OnDestroy(); });
        Object::NotifyDestroyed(c.GetHandle());  // before its tasks end, as in DestroyNow
        if (c.destroySource_) c.destroySource_->Cancel();
        engine_->GetScheduler().EndOwned(c);
    }
    RemoveFromLists(c);
    LeaveRegistries(c, RegistryMembership::Enabled);
    LeaveRegistries(c, RegistryMembership::Attached);
    auto& list = c.GetGameObject().components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

void Scene::RemoveFromLists(Component& c) {
    for (int k = 0; k < 3; ++k)
        if (c.listIndex_[k] >= 0) {
            lists_[k][static_cast<size_t>(c.listIndex_[k])] = nullptr;
            c.listIndex_[k] = -1;
            listsDirty_ = true;
        }
}

void Scene::Unlink(Transform& t) {
    auto& list = t.parent_ ? t.parent_->children_ : roots_;
    size_t& holes = t.parent_ ? t.parent_->childHoles_ : rootHoles_;
    const bool walked = (t.parent_ ? t.parent_->childWalks_ : rootWalks_) > 0;
    // O(1): the place becomes a hole that the next read of the order closes (Transform.h). The
    // last place may simply go, unless a walk is open: a sibling joining later must not take it.
    size_t i = t.siblingIndex_;
    if (i >= list.size() || list[i] != &t)
        i = static_cast<size_t>(std::find(list.begin(), list.end(), &t) - list.begin());
    if (i + 1 == list.size() && !walked) {
        list.pop_back();
    } else if (i < list.size()) {
        list[i] = nullptr;
        ++holes;
    }
    t.parent_ = nullptr;
}

void Scene::Link(Transform& t, Transform* parent) {
    t.parent_ = parent;
    auto& list = parent ? parent->children_ : roots_;
    size_t& holes = parent ? parent->childHoles_ : rootHoles_;
    const bool walked = (parent ? parent->childWalks_ : rootWalks_) > 0;
    // Appending reads no order; close the holes once they are half the list, so it stays small
    // (not under an open walk, which reads the places by index: it does not see what joins).
    if (holes * 2 > list.size() && !walked) Transform::CloseHoles(list, holes);
    t.siblingIndex_ = list.size();
    list.push_back(&t);
}

// ---- type registries -------------------------------------------------------------------------

namespace detail {

uint32_t NextRegistryTypeId() {
    static uint32_t next = 0;
    return next++;
}

void RegistryBase::Add(Component& c, void* typed) {
    if (!typed || index_.contains(&c)) return;
    index_.emplace(&c, static_cast<uint32_t>(items_.size()));
    items_.push_back(typed);
    owners_.push_back(&c);
    ++live_;
}

void RegistryBase::Remove(const Component& c) {
    const auto it = index_.find(&c);
    if (it == index_.end()) return;
    items_[it->second] = nullptr;
    owners_[it->second] = nullptr;
    index_.erase(it);
    --live_;
}

void RegistryBase::Compact() {
    // Once the holes are half the list: a leave then costs O(1) amortised, not a rewrite of the
    // whole index in every frame in which one left.
    if ((items_.size() - live_) * 2 <= items_.size()) return;
    head_ = 0;
    size_t out = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) continue;
        items_[out] = items_[i];
        owners_[out] = owners_[i];
        index_[owners_[out]] = static_cast<uint32_t>(out);
        ++out;
    }
    items_.resize(out);
    owners_.resize(out);
}

}  // namespace detail

detail::RegistryBase& Scene::AddRegistry(size_t slot, std::unique_ptr<detail::RegistryBase> registry,
                                         RegistryMembership membership) const {
    if (registries_.size() <= slot) registries_.resize(slot + 1);
    detail::RegistryBase& r = *registry;
    registries_[slot] = std::move(registry);
    const bool enabledOnly = membership == RegistryMembership::Enabled;
    // The one walk: what is there now, in scene order; the upkeep adds the rest.
    VisitObjects(true, [&](const GameObject& go) {
        for (const auto& c : go.components_)
            if (!enabledOnly || c->enabledCalled_) r.Add(*c, r.Cast(*c));
        return true;
    });
    const auto m = static_cast<size_t>(membership);
    registryList_[m].push_back(&r);
    registryMatch_[m].clear();
    return r;
}

const std::vector<detail::RegistryBase*>& Scene::RegistriesFor(Component& c, RegistryMembership membership) {
    auto& cache = registryMatch_[static_cast<size_t>(membership)];
    const std::type_info* type = &typeid(c);
    if (auto it = cache.find(type); it != cache.end()) return it->second;
    std::vector<detail::RegistryBase*> matching;
    for (detail::RegistryBase* r : registryList_[static_cast<size_t>(membership)])
        if (r->Cast(c)) matching.push_back(r);
    return cache.emplace(type, std::move(matching)).first->second;
}

void Scene::JoinRegistries(Component& c, RegistryMembership membership) {
    if (registryList_[static_cast<size_t>(membership)].empty()) return;
    for (detail::RegistryBase* r : RegistriesFor(c, membership)) r->Add(c, r->Cast(c));
}

void Scene::LeaveRegistries(Component& c, RegistryMembership membership) {
    if (registryList_[static_cast<size_t>(membership)].empty()) return;
    for (detail::RegistryBase* r : RegistriesFor(c, membership)) r->Remove(c);
}

void Scene::CompactLists() {
    for (const auto& list : registryList_)
        for (detail::RegistryBase* r : list) r->Compact();
    if (!listsDirty_) return;
    listsDirty_ = false;
    for (int k = 0; k < 3; ++k) {
        auto& list = lists_[k];
        size_t out = 0;
        for (Component* c : list)
            if (c) {
                c->listIndex_[k] = static_cast<int32_t>(out);
                list[out++] = c;
            }
        list.resize(out);
    }
}

// ---- frame phases ----------------------------------------------------------------------------

void Scene::RunStarts() {
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].Get();
        if (!c || c->started_ || !c->enabledCalled_) continue;  // re-queued when enabled again
        c->started_ = true;
        Guarded(c->GetName(), "Start", [&] { c->Start(); });
        if (startQueue_[i] && c->enabledCalled_) AddToLists(*c);
    }
    startQueue_.clear();
}

namespace {

// The lists hold only started, enabled components on active objects: the walk does no tests.
template <typename F>
void RunList(const std::vector<Component*>& list, const char* what, F&& call) {
    // Components appended during the walk wait for the next frame.
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c) continue;  // removed during this walk
        try {
            call(*c);
        } catch (const std::exception& e) {
            Log::Error("{}: {} raised: {}", c->GetName(), what, PrintableText(e.what(), NoCut));
        } catch (...) {
            Log::Error("{}: {} raised an unknown exception", c->GetName(), what);
        }
    }
}

}  // namespace

void Scene::RunFixedUpdate() {
    RunList(lists_[0], "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
}

void Scene::RunUpdate() {
    RunList(lists_[1], "Update", [](Component& c) { c.Update(); });
}

void Scene::RunLateUpdate() {
    RunList(lists_[2], "LateUpdate", [](Component& c) { c.LateUpdate(); });
}

void Scene::RunDestroys(double now) {
    // Only the due ones are touched: the rest wait in the heap. Destroy() only queues here.
    while (!timedDestroys_.empty() && timedDestroys_.front().at <= now + kTimeEpsilon) {
        std::pop_heap(timedDestroys_.begin(), timedDestroys_.end(), DueLater<TimedDestroy>);
        const Ref<GameObject> object = timedDestroys_.back().object;
        timedDestroys_.pop_back();
        if (GameObject* go = object.Get()) Destroy(*go);
    }
    for (int pass = 0; pass < kMaxDestroyPasses; ++pass) {
        if (destroyQueue_.empty() && componentDestroyQueue_.empty()) break;
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (const Ref<Component>& ref : components)
            if (Component* c = ref.Get()) DestroyComponentNow(*c);
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        // A queued child of a queued parent reads null once the parent went, and is skipped.
        for (const Ref<GameObject>& ref : objects)
            if (GameObject* go = ref.Get()) DestroyNow({go});
    }
    CompactLists();
}

void Scene::CancelDestroyTokens() {
    for (const auto& go : objects_)
        for (const auto& c : go->components_)
            if (c->destroySource_) c->destroySource_->Cancel();
}

void Scene::Broadcast(bool quit, bool focus) {
    std::vector<Ref<Component>> targets;
    VisitObjects(false, [&](const GameObject& go) {
        for (const auto& c : go.components_)
            if (c->enabledCalled_) targets.emplace_back(c.get());
        return true;
    });
    for (const Ref<Component>& ref : targets) {
        Component* c = ref.Get();
        if (!c || !c->enabledCalled_) continue;
        if (quit)
            Guarded(c->GetName(), "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
        else
            Guarded(c->GetName(), "OnApplicationFocus", [&] { c->OnApplicationFocus(focus); });
    }
}

}  // namespace engine
