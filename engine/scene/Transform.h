#pragma once
// Transform: position, rotation and scale of a GameObject, relative to its parent, and the object
// tree (parent, children in sibling order). Every GameObject has exactly one, made with it.
// Angles are in degrees; Euler angles apply z, then x, then y (roll, pitch, yaw).
// World values (matrix, rotation, lossy scale, inverse) are cached: a read costs O(1) while nothing
// above it changed. Changing a local value or the parent marks the transform and its descendants
// stale; the next read recomputes along the chain, with the same arithmetic as an uncached walk.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class Transform final : public Component {
public:
    // Local (relative to the parent).
    glm::vec3 GetLocalPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        Invalidate();
    }
    glm::quat GetLocalRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) {
        localRotation_ = glm::normalize(q);
        Invalidate();
    }
    glm::vec3 GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 GetLocalScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        Invalidate();
    }

    // World.
    glm::vec3 GetPosition() const;
    void SetPosition(const glm::vec3& p);
    glm::quat GetRotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 GetEulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 GetLossyScale() const;
    glm::vec3 GetForward() const { return GetRotation() * glm::vec3(0, 0, 1); }
    glm::vec3 GetRight() const { return GetRotation() * glm::vec3(1, 0, 0); }
    glm::vec3 GetUp() const { return GetRotation() * glm::vec3(0, 1, 0); }
    void Translate(const glm::vec3& worldDelta) { SetPosition(GetPosition() + worldDelta); }
    // Turns the forward axis towards a world point (up stays world up).
    void LookAt(const glm::vec3& worldPoint);

    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return GetRotation() * local; }
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const {
        return glm::inverse(GetRotation()) * world;
    }
    // False while the cached world values are stale (for tests of the cache).
    bool HasCachedWorld() const { return !dirty_; }

    // Tree.
    Transform* GetParent() const { return parent_; }
    // Re-parents (null: to the scene root). With worldPositionStays the world pose is kept.
    // Refused (logged) when `parent` is this transform or one of its descendants, when this
    // object is queued for destruction itself or being destroyed, and when `parent` is queued
    // for destruction (IsDestroyQueued). A child of a queued object may still leave it before
    // the destroy step; it then lives (see Scene::Destroy).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* GetRoot();
    size_t ChildCount() const { return Children().size(); }
    Transform* GetChild(size_t index) const {
        const auto& children = Children();
        return index < children.size() ? children[index] : nullptr;
    }
    // The children in sibling order. The vector changes when the tree does: copy it before a loop
    // that re-parents or destroys at once.
    const std::vector<Transform*>& Children() const {
        if (childHoles_) CloseHoles(children_, childHoles_);
        return children_;
    }
    // A direct child by name, or a path of names "A/B/C"; inactive children included.
    Transform* Find(std::string_view nameOrPath) const;
    // A descendant at any depth whose name is `name` (depth first).
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform& ancestor) const;
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // "Parent/Child" from the scene root.
    std::string GetPath() const;

private:
    friend class GameObject;
    friend class Scene;
    // Sibling lists are unlinked from in O(1): the place becomes a hole (null) that the next read of
    // the order closes, so a destroy step that removes many siblings stays linear.
    static void CloseHoles(std::vector<Transform*>& list, size_t& holes);
    std::vector<Transform*>& SiblingList();  // as stored: may hold holes
    size_t& SiblingHoles();
    // Marks this transform and its descendants stale. A stale transform's descendants are all
    // stale (a read makes the whole chain above it fresh), so the walk stops at a stale one.
    void Invalidate();
    // Recomputes the world values of the chain down to this transform where they are stale.
    void UpdateWorld() const;

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;           // kept valid by the scene: cleared before a parent dies
    mutable std::vector<Transform*> children_;  // sibling order, with childHoles_ holes
    mutable size_t childHoles_ = 0;
    size_t siblingIndex_ = 0;               // place in the stored sibling list

    // The cache of world values, valid while !dirty_ (the inverse while inverseValid_ too).
    mutable glm::mat4 world_{1.0f};
    mutable glm::mat4 worldInverse_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 lossyScale_{1.0f};
    mutable bool dirty_ = true;
    mutable bool inverseValid_ = false;
};

// Quaternion for Euler angles in degrees (z, then x, then y).
glm::quat EulerToQuat(const glm::vec3& degrees);
// Euler angles in degrees, each in [0, 360).
glm::vec3 QuatToEuler(const glm::quat& q);

}  // namespace engine
