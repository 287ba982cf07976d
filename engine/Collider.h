#pragma once
// Colliders and bodies: the shapes that ray casts hit and that triggers overlap, in the space of
// their object's transform (position, rotation and scale).

#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};  // local offset of the shape
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};  // local extent (full size, not half)
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // local; scaled by the largest axis of the object's scale
};

// A body on an object makes its colliders take part in trigger events; kinematic bodies are moved
// by code or agents, never by forces.
class Rigidbody : public Component {
public:
    bool isKinematic = true;
};

}  // namespace engine
