#pragma once
// Vector3Serialized: a point or Euler angles as three saved floats, and its conversions.

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace game {

struct Vector3Serialized {
    float x = 0, y = 0, z = 0;

    Vector3Serialized() = default;
    Vector3Serialized(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
    bool operator==(const Vector3Serialized&) const = default;

    static void Describe(auto& f) { f("x", &Vector3Serialized::x)("y", &Vector3Serialized::y)("z", &Vector3Serialized::z); }
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Vector3Serialized, x, y, z)
};

// The static helpers of the records.
struct ExtensionClasses {
    static Vector3Serialized ConvertToVector3Serialized(const glm::vec3& v) { return {v.x, v.y, v.z}; }
    static glm::vec3 ConvertToVector3(const Vector3Serialized& v) { return {v.x, v.y, v.z}; }
    // True only when all three are exactly 0.
    static bool IsVector3SerializedEqualToZero(const Vector3Serialized& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
};

}  // namespace game
