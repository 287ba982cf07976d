/*
 * Active state is cached in each object and pushed down the tree, while destroy state is looked up
 * through the parents on demand.
 */
#include "engine/scene/GameObject.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {}

GameObject::~GameObject() {
    // Components go in reverse order of adding, the Transform last.
    while (!components_.empty()) components_.pop_back();
}

void GameObject::Attach(std::unique_ptr<Component> component, uint32_t callbacks) {
    Component& c = *component;
    c.gameObject_ = this;
    c.callbacks_ = callbacks;
    // Only the owning pointer moves, so `c` still refers to the component when the scene is told
    // below.
    components_.push_back(std::move(component));
    scene_->OnComponentAttached(c);
}

bool GameObject::IsDestroyQueued() const {
    for (const Transform* t = transform_; t; t = t->GetParent()) {
        const GameObject& go = t->GetGameObject();
        if (go.destroyQueued_ || go.dying_) return true;
    }
    return false;
}

bool GameObject::RefusesComponents() const {
    if (!IsDestroyQueued()) return false;
    Log::Error("AddComponent: '{}' is queued for destruction and gets no new components; add the component to a "
               "live object",
               name);
    return true;
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_->GetParent();
    // Reads the parent's cached flag, so a parent must be refreshed before its children; under an
    // inactive parent, a child with activeSelf_ true still gets false.
    activeInHierarchy_ = activeSelf_ && (!parent || parent->GetGameObject().activeInHierarchy_);
    for (Transform* child : transform_->Children()) child->GetGameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    const bool was = activeInHierarchy_;
    RefreshActiveInHierarchy();
    // Under an inactive parent the effective flag stays false whichever way activeSelf_ flips, so
    // the scene has nothing to do; before the scene is live, only the flags change.
    if (was == activeInHierarchy_ || !scene_->IsLive()) return;
    if (activeInHierarchy_)
        scene_->ActivateTree(*this);
    else
        scene_->DeactivateTree(*this);
}

}  // namespace engine
