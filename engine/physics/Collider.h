#pragma once
// Colliders and bodies: the shapes that ray casts hit and that triggers overlap, in the space of
// their object's transform (position, rotation and scale).
//
// A collider takes part in physics while it is enabled on an active object of a live scene: its
// OnEnable adds it to the scene's PhysicsWorld and its OnDisable (also on deactivation and destroy)
// takes it out. A type derived from a collider that overrides OnEnable or OnDisable must call the
// base. Field changes (size, isTrigger, the object's layer) count from the next query or step.

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>

#include "engine/scene/Component.h"
#include "engine/core/Shapes.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

// Collider: the base of the shapes; abstract.
class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};  // local offset of the shape

    ~Collider() override;

    // The body that moves this collider: a Rigidbody on its object or the nearest parent; null if none.
    Rigidbody* GetAttachedRigidbody() const;
    // World-space bounds of the shape now.
    virtual Aabb GetBounds() const = 0;
    // Where `ray` (unit direction) first enters the shape within maxDistance (world units, >= 0).
    virtual std::optional<RayIntersection> IntersectRay(const Ray& ray, float maxDistance) const = 0;
    // In a physics world now (enabled on an active object of a live scene).
    bool IsInWorld() const { return world_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;  // set while registered
    size_t worldIndex_ = 0;          // place in the world's collider list
    uint64_t worldSerial_ = 0;       // per registration; orders contacts and events
};

// BoxCollider: a box of `size` around `center`, turned by the transform's rotation and stretched by
// its scale.
class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};  // local extent (full size, not half)

    OrientedBox GetWorldBox() const;
    Aabb GetBounds() const override { return GetWorldBox().Bounds(); }
    std::optional<RayIntersection> IntersectRay(const Ray& ray, float maxDistance) const override;
};

// SphereCollider: a sphere around `center`.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // local; scaled by the largest axis of the object's scale

    Sphere GetWorldSphere() const;
    Aabb GetBounds() const override { return GetWorldSphere().Bounds(); }
    std::optional<RayIntersection> IntersectRay(const Ray& ray, float maxDistance) const override;
};

// A body on an object makes its colliders take part in trigger events; kinematic bodies are moved
// by code or agents, never by forces. Bodies are not simulated (no forces, gravity or contacts);
// a body counts for triggers while it exists, whatever its enabled flag.
class Rigidbody : public Component {
public:
    bool isKinematic = true;
};

}  // namespace engine
