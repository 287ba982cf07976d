/*
 * Keeps each object's local pose, derives the world pose on demand and edits the tree. Setters
 * change local values and call Invalidate(); world reads rely on UpdateWorld(), which freshens the
 * parents first. World setters convert into the parent's space and store the result as local
 * values. Sibling lists may hold null holes, so code that reads an order closes, skips or counts
 * them. SetParent() leaves the list edits to the scene, while SetSiblingIndex() reorders the list
 * itself.
 */
#include "engine/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // -90 becomes 270. A tiny negative such as -0.000001 rounds to exactly 360 here, as floats of
    // that size lie about 0.00003 apart; the next check turns it into 0.
    if (d < 0) d += 360.0f;
    // fmod may return 360 - tiny; keep [0, 360)
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

}  // namespace

glm::quat EulerToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
    float yaw = 0, pitch = 0, roll = 0;
    // The pitch comes out within -90..90, so the angles may differ from those set while the
    // rotation is the same: (100, 0, 0) reads back as about (80, 180, 180).
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
    return {Wrap360(glm::degrees(pitch)), Wrap360(glm::degrees(yaw)), Wrap360(glm::degrees(roll))};
}

glm::vec3 Transform::GetLocalEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = EulerToQuat(degrees);
    Invalidate();
}

void Transform::Invalidate() {
    if (dirty_) return;
    dirty_ = true;
    for (Transform* child : children_)
        if (child) child->Invalidate();  // holes left by unlinking are null
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1.0f), localScale_);
    if (parent_) {
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        // Rotation and scale are carried beside the matrix, since neither can be read straight
        // from a matrix that mixes both. The scale is a plain product per axis and ignores
        // rotations between the levels.
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        lossyScale_ = parent_->lossyScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
    }
    inverseValid_ = false;
    dirty_ = false;
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

glm::mat4 Transform::WorldToLocalMatrix() const {
    UpdateWorld();
    if (!inverseValid_) {
        worldInverse_ = glm::inverse(world_);
        inverseValid_ = true;
    }
    return worldInverse_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::GetPosition() const {
    if (!parent_) return localPosition_;
    // The parent's matrix times the local position: what the uncached walk computed.
    parent_->UpdateWorld();
    return glm::vec3(parent_->world_ * glm::vec4(localPosition_, 1.0f));
}

void Transform::SetPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Invalidate();
}

glm::quat Transform::GetRotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
    // Solves parent * local = q for local.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->GetRotation()) * q : q);
    Invalidate();
}

glm::vec3 Transform::GetEulerAngles() const { return QuatToEuler(GetRotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

glm::vec3 Transform::GetLossyScale() const {
    UpdateWorld();
    return lossyScale_;
}

void Transform::LookAt(const glm::vec3& worldPoint) {
    glm::vec3 dir = worldPoint - GetPosition();
    // A point within about 1e-6 units gives no usable direction, so the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 up(0, 1, 0);
    // Within about 0.8 degrees of straight up or down, world up is almost parallel to the
    // direction and cannot fix the roll, so z takes its place.
    if (std::abs(glm::dot(dir, up)) > 0.9999f) up = glm::vec3(0, 0, 1);
    SetRotation(glm::quatLookAtLH(dir, up));
}

// Roots have no parent to hold their list, so the scene holds it. SiblingHoles() and
// SiblingWalks() must choose by the same test, as the three describe one list.
std::vector<Transform*>& Transform::SiblingList() {
    return parent_ ? parent_->children_ : GetGameObject().GetScene().roots_;
}

size_t& Transform::SiblingHoles() { return parent_ ? parent_->childHoles_ : GetGameObject().GetScene().rootHoles_; }

uint32_t& Transform::SiblingWalks() { return parent_ ? parent_->childWalks_ : GetGameObject().GetScene().rootWalks_; }

Transform* SiblingView::At(const std::vector<Transform*>& list, size_t holes, size_t index) {
    if (holes == 0) return index < list.size() ? list[index] : nullptr;
    // Counts down on real siblings only: in [A, null, B], index 1 gives B.
    for (Transform* t : list)
        if (t && index-- == 0) return t;
    return nullptr;
}

std::vector<Transform*> SiblingView::ToVector() const {
    std::vector<Transform*> out;
    out.reserve(size());
    for (Transform* t : *list_)
        if (t) out.push_back(t);
    return out;
}

void Transform::CloseHoles(std::vector<Transform*>& list, size_t& holes) {
    // The write place never runs ahead of the read place, so the list can be packed in itself: [A,
    // null, B] becomes [A, B], with B at place 1.
    size_t out = 0;
    for (Transform* t : list)
        if (t) {
            t->siblingIndex_ = out;
            list[out++] = t;
        }
    list.resize(out);
    holes = 0;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    GameObject& go = GetGameObject();
    // IsChildOf() counts the transform itself, so this also catches parent == this. A cycle would
    // make loops up the parents, such as GetRoot(), endless.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("SetParent: '{}' cannot become a child of itself or of its own descendant '{}'", go.name,
                   parent->GetGameObject().name);
        return;
    }
    if (parent && &parent->GetGameObject().GetScene() != &go.GetScene()) {
        Log::Error("SetParent: '{}' and '{}' are in different scenes", go.name, parent->GetGameObject().name);
        return;
    }
    // A destroy takes the tree as the destroy step finds it: what is queued or dying stays put, and
    // nothing joins a queued tree (it would go with it, or be freed untold).
    if (go.destroyQueued_ || go.dying_) {
        Log::Error("SetParent: '{}' is queued for destruction and cannot move; move it before destroying it (or "
                   "its parent), or make a new object",
                   go.name);
        return;
    }
    if (parent && parent->GetGameObject().IsDestroyQueued()) {
        Log::Error("SetParent: '{}' cannot go under '{}', which is queued for destruction; choose a live parent",
                   go.name, parent->GetGameObject().name);
        return;
    }
    // Taken before the links change; afterwards these reads would go through the new parent.
    const glm::vec3 worldPos = GetPosition();
    const glm::quat worldRot = GetRotation();
    const glm::vec3 worldScale = GetLossyScale();

    Scene& scene = go.GetScene();
    scene.Unlink(*this);
    scene.Link(*this, parent);
    Invalidate();  // a new chain above: this subtree's world values are stale

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = parent_ ? parent_->GetLossyScale() : glm::vec3(1.0f);
        // Divides out the new parent's scale per axis: world 2 under a parent of 4 gives local
        // 0.5. Where the parent's scale is 0 no local value can restore it, so the world figure is
        // stored.
        localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                                ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
        Invalidate();
    }

    // Settled last, once links and pose are final. The tree is activated or deactivated only if
    // the move changed the object's state and the scene is live.
    const bool wasActive = go.ActiveInHierarchy();
    go.RefreshActiveInHierarchy();
    if (wasActive != go.ActiveInHierarchy() && scene.IsLive()) {
        if (go.ActiveInHierarchy())
            scene.ActivateTree(go);
        else
            scene.DeactivateTree(go);
    }
}

Transform* Transform::GetRoot() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        // Takes the first child of that name and never goes back: with two children "A" of which
        // only the second holds "B", "A/B" gives null.
        for (const Transform* child : current->Children())
            if (child->GetGameObject().name == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // An empty path never leaves the start and gives null, not this transform.
    return current == this ? nullptr : const_cast<Transform*>(current);
}

Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* child : Children()) {
        if (child->GetGameObject().name == name) return child;
        if (Transform* t = child->FindDeep(name)) return t;
    }
    return nullptr;
}

size_t Transform::GetSiblingIndex() const {
    auto* self = const_cast<Transform*>(this);
    size_t& holes = self->SiblingHoles();
    if (holes == 0) return siblingIndex_;
    const auto& list = self->SiblingList();
    if (self->SiblingWalks() == 0) {
        CloseHoles(self->SiblingList(), holes);
        return siblingIndex_;
    }
    // A walk reads the places by index: count the holes before this one instead of closing them.
    const auto here = list.begin() + static_cast<std::ptrdiff_t>(siblingIndex_);
    // In [A, null, B], B is stored at 2 and gets 2 - 1 = 1.
    return siblingIndex_ - static_cast<size_t>(std::count(list.begin(), here, nullptr));
}

void Transform::SetSiblingIndex(size_t index) {
    if (SiblingWalks() > 0) {
        Log::Error("SetSiblingIndex: '{}' cannot change its place while its siblings are being walked; reorder "
                   "after the loop, or loop over a copy of the list (Children().ToVector())",
                   GetGameObject().name);
        return;
    }
    auto& list = SiblingList();
    // No walk is open here, so the holes may close; the renumbering below needs a list without
    // nulls.
    if (size_t& holes = SiblingHoles()) CloseHoles(list, holes);
    const size_t from = siblingIndex_;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // Clamped after the erase: with four siblings, 3 and 9 both mean last.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
    // Places before the smaller index keep their numbers: moving D to 1 in [A, B, C, D] gives [A,
    // D, B, C], renumbered from 1.
    for (size_t i = std::min(from, index); i < list.size(); ++i) list[i]->siblingIndex_ = i;
}

// The stored size may count holes, but it is only an upper bound that SetSiblingIndex() clamps.
void Transform::SetAsLastSibling() { SetSiblingIndex(SiblingList().size()); }

std::string Transform::GetPath() const {
    std::string path = GetGameObject().name;
    for (const Transform* t = parent_; t; t = t->parent_) path = t->GetGameObject().name + "/" + path;
    return path;
}

}  // namespace engine
