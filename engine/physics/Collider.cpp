/*
 * Registers colliders with their scene's physics world while they are enabled, and derives
 * world-space boxes and spheres from the transform on each call, so a moved object needs no update
 * here.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace engine {

Collider::~Collider() {
    // Normally out already (OnDisable runs before a component dies); never leave a dangling entry.
    if (world_) world_->Remove(*this, false);
}

Rigidbody* Collider::GetAttachedRigidbody() const {
    return GetGameObject().GetComponentInParent<Rigidbody>();
}

void Collider::OnEnable() {
    GetScene().GetPhysicsWorld().Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this, true);
}

OrientedBox BoxCollider::GetWorldBox() const {
    const Transform& t = GetTransform();
    OrientedBox box;
    box.center = t.TransformPoint(center);
    // Normalized first, since a quaternion that is not unit length would not give unit axes.
    box.axes = glm::mat3_cast(glm::normalize(t.GetRotation()));
    // The absolute value keeps mirrored objects valid: size 2 at scale -3 gives a half extent of
    // 3.
    box.halfExtents = glm::abs(size * t.GetLossyScale()) * 0.5f;
    return box;
}

std::optional<RayIntersection> BoxCollider::IntersectRay(const Ray& ray, float maxDistance) const {
    return Intersect(ray, GetWorldBox(), maxDistance);
}

Sphere SphereCollider::GetWorldSphere() const {
    const Transform& t = GetTransform();
    const glm::vec3 s = glm::abs(t.GetLossyScale());
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, -4, 2) gives 2.
    return Sphere{t.TransformPoint(center), std::abs(radius) * std::max({s.x, s.y, s.z})};
}

std::optional<RayIntersection> SphereCollider::IntersectRay(const Ray& ray, float maxDistance) const {
    return Intersect(ray, GetWorldSphere(), maxDistance);
}

}  // namespace engine
