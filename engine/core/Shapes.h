#pragma once
// Shapes: world-space rays, boxes and spheres and the exact tests between them that the physics
// world and ray casts use. All lengths are world units.
//
// Conventions: an overlap test counts touching shapes as overlapping. A ray that starts inside a
// shape does not hit that shape (it reports the surfaces it enters, not the ones it leaves).

#include <glm/glm.hpp>
#include <optional>

namespace engine {

// Ray: a half line from `origin` along `direction` (unit length, or zero: a ray that hits nothing).
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    // `direction` is normalised; a zero (or non-finite) direction stays zero.
    Ray(const glm::vec3& origin, const glm::vec3& direction);
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Unit vector along `v`, or zero when `v` is (nearly) zero or not finite.
glm::vec3 SafeNormalize(const glm::vec3& v);

// Axis-aligned bounds.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool Overlaps(const Aabb& other) const {
        return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y &&
               min.z <= other.max.z && other.min.z <= max.z;
    }
};

// A box oriented in the world: centre, three unit axes (columns) and the half extent along each.
struct OrientedBox {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};         // columns: the box's local x, y, z in world space, orthonormal
    glm::vec3 halfExtents{0.5f};  // >= 0
    Aabb Bounds() const;
};

struct Sphere {
    glm::vec3 center{0.0f};
    float radius = 0.5f;  // >= 0
    Aabb Bounds() const;
};

// Where a ray enters a shape: distance along the ray and the outward surface normal (unit).
struct RayIntersection {
    float distance = 0;
    glm::vec3 normal{0.0f};
};

// Separating axes: the 3 + 3 face axes and the 9 edge-pair axes.
bool Overlap(const OrientedBox& a, const OrientedBox& b);
bool Overlap(const Sphere& sphere, const OrientedBox& box);
bool Overlap(const Sphere& a, const Sphere& b);

// The entry point of `ray` (unit direction) within [0, maxDistance]; none when missed or when the
// ray starts inside. The box test runs in the box's local frame (slabs).
std::optional<RayIntersection> Intersect(const Ray& ray, const OrientedBox& box, float maxDistance);
std::optional<RayIntersection> Intersect(const Ray& ray, const Sphere& sphere, float maxDistance);

}  // namespace engine
