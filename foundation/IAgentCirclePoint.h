#pragma once
// IAgentCirclePoint: a unit that stands on a circle around a target and has claimed a point of it.
// The game root's circle query keeps other units off the points already claimed.

#include <glm/glm.hpp>

namespace engine {
class Transform;
}

namespace game {

class IAgentCirclePoint {
public:
    virtual ~IAgentCirclePoint() = default;
    // The transform the unit stands around (null: none).
    virtual engine::Transform* GetCircleTarget() const = 0;
    // The point of the circle the unit has taken.
    virtual glm::vec3 GetCirclePoint() const = 0;
    virtual engine::Transform& GetUnitTransform() const = 0;
};

}  // namespace game
