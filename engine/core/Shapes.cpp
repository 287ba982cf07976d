#include "engine/core/Shapes.h"

#include <cmath>

namespace engine {
namespace {

// Below this squared length a cross product of two box axes means the axes are parallel; that
// direction is then already covered by a face axis.
constexpr float kParallelEpsilon = 1e-10f;
// Below this a direction component counts as zero for the slab test.
constexpr float kDirectionEpsilon = 1e-12f;

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Half the length of `box` projected on `axis` (any length; the result scales with it).
float ProjectedRadius(const OrientedBox& box, const glm::vec3& axis) {
    return box.halfExtents.x * std::abs(glm::dot(box.axes[0], axis)) +
           box.halfExtents.y * std::abs(glm::dot(box.axes[1], axis)) +
           box.halfExtents.z * std::abs(glm::dot(box.axes[2], axis));
}

}  // namespace

Ray::Ray(const glm::vec3& o, const glm::vec3& d) : origin(o), direction(SafeNormalize(d)) {}

glm::vec3 SafeNormalize(const glm::vec3& v) {
    if (!Finite(v)) return glm::vec3(0.0f);
    const float length = glm::length(v);
    if (!(length > 1e-20f) || !std::isfinite(length)) return glm::vec3(0.0f);
    return v / length;
}

Aabb OrientedBox::Bounds() const {
    glm::vec3 extent(0.0f);
    for (int i = 0; i < 3; ++i) extent += glm::abs(axes[i]) * halfExtents[i];
    return {center - extent, center + extent};
}

Aabb Sphere::Bounds() const {
    return {center - glm::vec3(radius), center + glm::vec3(radius)};
}

bool Overlap(const OrientedBox& a, const OrientedBox& b) {
    const glm::vec3 offset = b.center - a.center;
    // A separating axis exists when the centres' distance along it exceeds the two projected radii.
    auto separated = [&](const glm::vec3& axis) {
        return std::abs(glm::dot(offset, axis)) > ProjectedRadius(a, axis) + ProjectedRadius(b, axis);
    };
    for (int i = 0; i < 3; ++i)
        if (separated(a.axes[i]) || separated(b.axes[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const glm::vec3 axis = glm::cross(a.axes[i], b.axes[j]);
            if (glm::dot(axis, axis) < kParallelEpsilon) continue;
            if (separated(axis)) return false;
        }
    return true;
}

bool Overlap(const Sphere& sphere, const OrientedBox& box) {
    // Closest point of the box to the sphere's centre, in the box's frame.
    const glm::vec3 d = sphere.center - box.center;
    float distanceSq = 0;
    for (int i = 0; i < 3; ++i) {
        const float along = glm::dot(d, box.axes[i]);
        const float outside = std::abs(along) - box.halfExtents[i];
        if (outside > 0) distanceSq += outside * outside;
    }
    return distanceSq <= sphere.radius * sphere.radius;
}

bool Overlap(const Sphere& a, const Sphere& b) {
    const glm::vec3 d = b.center - a.center;
    const float reach = a.radius + b.radius;
    return glm::dot(d, d) <= reach * reach;
}

std::optional<RayIntersection> Intersect(const Ray& ray, const OrientedBox& box, float maxDistance) {
    if (!(maxDistance >= 0)) return std::nullopt;
    // In the box's frame the box is axis-aligned; the axes are orthonormal, so distances keep.
    const glm::vec3 rel = ray.origin - box.center;
    float tEnter = -INFINITY;
    float tExit = INFINITY;
    int enterAxis = -1;
    float enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        const float o = glm::dot(rel, box.axes[i]);
        const float d = glm::dot(ray.direction, box.axes[i]);
        const float e = box.halfExtents[i];
        if (std::abs(d) < kDirectionEpsilon) {
            if (std::abs(o) > e) return std::nullopt;  // parallel to this slab and outside it
            continue;
        }
        float t0 = (-e - o) / d;
        float t1 = (e - o) / d;
        // Entering through the face that faces the ray: -e when moving along +axis.
        float sign = d > 0 ? -1.0f : 1.0f;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
            enterSign = sign;
        }
        if (t1 < tExit) tExit = t1;
        if (tEnter > tExit) return std::nullopt;
    }
    // A ray from inside enters at a negative distance: no hit, by the convention above.
    if (enterAxis < 0 || tEnter < 0 || tEnter > maxDistance) return std::nullopt;
    return RayIntersection{tEnter, box.axes[enterAxis] * enterSign};
}

std::optional<RayIntersection> Intersect(const Ray& ray, const Sphere& sphere, float maxDistance) {
    if (!(maxDistance >= 0)) return std::nullopt;
    const glm::vec3 m = ray.origin - sphere.center;
    const float c = glm::dot(m, m) - sphere.radius * sphere.radius;
    if (c < 0) return std::nullopt;  // starts inside
    const float b = glm::dot(m, ray.direction);
    if (b > 0) return std::nullopt;  // outside and pointing away
    const float discriminant = b * b - c;
    if (discriminant < 0) return std::nullopt;
    const float t = std::max(0.0f, -b - std::sqrt(discriminant));
    if (t > maxDistance) return std::nullopt;
    const glm::vec3 point = ray.GetPoint(t);
    glm::vec3 normal = SafeNormalize(point - sphere.center);
    if (normal == glm::vec3(0.0f)) normal = -ray.direction;  // a zero-radius sphere
    return RayIntersection{t, normal};
}

}  // namespace engine
