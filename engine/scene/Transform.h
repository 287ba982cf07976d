#pragma once
// Transform: position, rotation and scale of a GameObject, relative to its parent, and the object
// tree (parent, children in sibling order). Every GameObject has exactly one, made with it.
// Angles are in degrees; Euler angles apply z, then x, then y (roll, pitch, yaw).
// World values (matrix, rotation, lossy scale, inverse) are cached: a read costs O(1) while nothing
// above it changed. Changing a local value or the parent marks the transform and its descendants
// stale; the next read recomputes along the chain, with the same arithmetic as an uncached walk.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class Transform;

// A walk over one sibling list (a transform's children, or a scene's roots) in sibling order,
// safe against the tree edits that its loop's callbacks make (see "Walks" at the end of this
// file). Made by Transform::Children(); use it in a loop or a statement and let it go: while it
// exists its list is held open. It must not outlive the transform (or scene) whose list it walks.
class SiblingView {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Transform*;
        using difference_type = std::ptrdiff_t;
        using pointer = Transform* const*;
        using reference = Transform*;

        Iterator() = default;
        // The sibling at the walk's place: never null right after the iterator moved there.
        Transform* operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            Skip();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        // Every iterator at or past its own end equals every other one there.
        bool operator==(const Iterator& other) const {
            return AtEnd() ? other.AtEnd() : !other.AtEnd() && index_ == other.index_;
        }

    private:
        friend class SiblingView;
        Iterator(const std::vector<Transform*>* list, size_t index, size_t end)
            : list_(list), index_(index), end_(end) {
            Skip();
        }
        bool AtEnd() const { return index_ >= end_; }
        void Skip() {
            while (index_ < end_ && (index_ >= list_->size() || !(*list_)[index_])) ++index_;
        }
        const std::vector<Transform*>* list_ = nullptr;
        size_t index_ = 0;
        size_t end_ = 0;  // the list's stored size when the walk began: what joins later is past it
    };

    SiblingView(const SiblingView& other);
    SiblingView& operator=(const SiblingView&) = delete;
    ~SiblingView() { --*walks_; }

    // The walk covers the siblings present when begin() is called.
    Iterator begin() const { return Iterator(list_, 0, list_->size()); }
    Iterator end() const { return Iterator(list_, list_->size(), list_->size()); }
    size_t size() const { return list_->size() - *holes_; }
    bool empty() const { return size() == 0; }
    // The sibling at `index` in the order as it is now, or null past the end. O(1) unless siblings
    // left during an open walk of this list, then O(index).
    Transform* operator[](size_t index) const { return At(*list_, *holes_, index); }
    // A copy of the order as it is now, for loops that reorder the list.
    std::vector<Transform*> ToVector() const;

private:
    friend class Transform;
    friend class Scene;
    // Closes the list's holes unless a walk of it is open, then holds it open.
    SiblingView(std::vector<Transform*>& list, size_t& holes, uint32_t& walks);
    static Transform* At(const std::vector<Transform*>& list, size_t holes, size_t index);

    std::vector<Transform*>* list_;
    size_t* holes_;
    uint32_t* walks_;
};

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
    size_t ChildCount() const { return children_.size() - childHoles_; }
    // The child at `index` in sibling order, or null past the end.
    Transform* GetChild(size_t index) const { return Children()[index]; }
    // The children in sibling order, as a walk that callbacks of its loop may not break (see
    // "Walks" at the end of this file).
    SiblingView Children() const { return SiblingView(children_, childHoles_, childWalks_); }
    // A direct child by name, or a path of names "A/B/C"; inactive children included.
    Transform* Find(std::string_view nameOrPath) const;
    // A descendant at any depth whose name is `name` (depth first).
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform& ancestor) const;
    // The place among its siblings as the order is now. O(1) unless siblings left during an open
    // walk of its list, then O(place).
    size_t GetSiblingIndex() const;
    // Moves it to `index` among its siblings (past the end: last). Refused (logged) while its
    // sibling list is being walked: reorder after the loop, or loop over a copy (ToVector()).
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // "Parent/Child" from the scene root.
    std::string GetPath() const;

private:
    friend class GameObject;
    friend class Scene;
    friend class SiblingView;
    // Sibling lists are unlinked from in O(1): the place becomes a hole (null) that the next read of
    // the order closes, so a destroy step that removes many siblings stays linear. While a walk of
    // a list is open its holes stay (the walk reads places by index).
    static void CloseHoles(std::vector<Transform*>& list, size_t& holes);
    std::vector<Transform*>& SiblingList();  // as stored: may hold holes
    size_t& SiblingHoles();
    uint32_t& SiblingWalks();  // open walks of the sibling list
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
    mutable uint32_t childWalks_ = 0;           // open walks of children_ (SiblingView)
    size_t siblingIndex_ = 0;               // place in the stored sibling list

    // The cache of world values, valid while !dirty_ (the inverse while inverseValid_ too).
    mutable glm::mat4 world_{1.0f};
    mutable glm::mat4 worldInverse_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 lossyScale_{1.0f};
    mutable bool dirty_ = true;
    mutable bool inverseValid_ = false;
};

inline SiblingView::SiblingView(std::vector<Transform*>& list, size_t& holes, uint32_t& walks)
    : list_(&list), holes_(&holes), walks_(&walks) {
    if (holes && walks == 0) Transform::CloseHoles(list, holes);
    ++walks;
}

inline SiblingView::SiblingView(const SiblingView& other)
    : list_(other.list_), holes_(other.holes_), walks_(other.walks_) {
    ++*walks_;
}

// Quaternion for Euler angles in degrees (z, then x, then y).
glm::quat EulerToQuat(const glm::vec3& degrees);
// Euler angles in degrees, each in [0, 360).
glm::vec3 QuatToEuler(const glm::quat& q);

}  // namespace engine

// Walks. A loop over Children() (or the engine's walks of a scene's roots, VisitObjects and
// VisitDepthFirst) may run callbacks that edit the tree, e.g. SetActive(false) calling an
// OnDisable that re-parents objects. What the walk of one sibling list then sees:
//   - every sibling present when the walk began is visited once, in sibling order, unless it
//     left the list (re-parented) before the walk reached it;
//   - a sibling that joins the list during the walk (re-parented into it, made under it, or one
//     that left and came back, which goes last) is not visited by that walk;
//   - reads during the walk (ChildCount, GetChild, GetSiblingIndex, a nested walk of the same
//     list) see the order as it is now;
//   - the list cannot be reordered while it is walked: SetSiblingIndex, SetAsFirstSibling and
//     SetAsLastSibling of its members are refused with a logged error.
// A walk of the whole tree (VisitObjects, VisitDepthFirst) takes each list as it finds it when it
// gets there: an object moved to a place the walk has not reached yet is visited there (again, if
// it was visited before); one moved to a place already passed is not visited.
// The cost: while a walk of a list is open, siblings that leave it keep their place as a hole;
// the holes are closed by the first read of the order after the last walk of the list ended.
