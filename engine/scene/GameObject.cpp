#include "engine/scene/GameObject.h"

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
    components_.push_back(std::move(component));
    scene_->OnComponentAttached(c);
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_->GetParent();
    activeInHierarchy_ = activeSelf_ && (!parent || parent->GetGameObject().activeInHierarchy_);
    for (Transform* child : transform_->Children()) child->GetGameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    const bool was = activeInHierarchy_;
    RefreshActiveInHierarchy();
    if (was == activeInHierarchy_ || !scene_->IsLive()) return;
    if (activeInHierarchy_)
        scene_->ActivateTree(*this);
    else
        scene_->DeactivateTree(*this);
}

}  // namespace engine
