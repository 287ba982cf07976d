#pragma once
// GameObject: a named node of a scene (tag, layer, active flag) that owns its components.
// Created by Scene::CreateGameObject or Instantiate; owned by its scene; destroyed with
// Destroy(), which takes effect at the end of the frame (see Scene.h for what may still change
// around a queued object). Keep Ref<GameObject>, not pointers.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0..31

    Scene& GetScene() const { return *scene_; }
    Transform& GetTransform() const { return *transform_; }

    bool ActiveSelf() const { return activeSelf_; }
    // Active and all its parents active.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // True once Destroy was called on it or on one of its parents as the tree is now, and while
    // the destroy step destroys it (it still exists until the frame ends). O(depth).
    bool IsDestroyQueued() const;

    // Adds a component. In a live scene on an active object it gets Awake and OnEnable at once.
    // Refused (null, logged) on an object that IsDestroyQueued: it would go untold or at once.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        if (RefusesComponents()) return nullptr;
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component), Component::OverriddenCallbacks<T>());
        return raw;
    }

    // First component of type T (or derived), in the order added.
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then descendants depth first; inactive objects only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitDepthFirst(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitDepthFirst(includeInactive, [&](const GameObject& go) {
            for (const auto& c : go.components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return true;
        });
        return out;
    }
    // This object, then its parents.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->GetParent())
            if (T* c = t->GetGameObject().template GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Visits this object and its descendants depth first in sibling order; `visit` returns false
    // to stop. Inactive subtrees are skipped unless includeInactive (as each object is when the
    // walk reaches it). `visit` may edit the tree; what the walk then sees is in Transform.h
    // ("Walks").
    template <typename F>
    bool VisitDepthFirst(bool includeInactive, F&& visit) const {
        if (!includeInactive && !activeInHierarchy_) return true;
        if (!visit(*this)) return false;
        for (Transform* child : transform_->Children())
            if (!child->GetGameObject().VisitDepthFirst(includeInactive, visit)) return false;
        return true;
    }

    ~GameObject() override;

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    GameObject(Scene& scene, std::string name);
    void Attach(std::unique_ptr<Component> component, uint32_t callbacks);
    bool RefusesComponents() const;  // logs the refusal
    void RefreshActiveInHierarchy();

    Scene* scene_;
    Transform* transform_ = nullptr;  // components_[0]
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;  // Destroy was called on this object
    bool dying_ = false;          // collected by the destroy step under way: told, then freed
    size_t storageIndex_ = 0;  // place in the scene's object storage
};

}  // namespace engine
