/*
 * MakeObject creates a named object and poses it, and AddBox or AddSphere then attaches a collider
 * to the object it returned. The helpers hand back raw pointers, so a test can go on to add bodies
 * and logs or change the collider.
 */
#pragma once
// Builds physics test scenes in code: objects with a box or sphere collider at a pose.

#include <glm/glm.hpp>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace physics_test {

// The defaults form the identity pose, so {} places an object unmoved and {{x, 0, 0}} sets the
// position alone.
struct Pose {
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};  // degrees
    glm::vec3 scale{1.0f};
};

inline engine::GameObject* MakeObject(engine::Scene& scene, const std::string& name, const Pose& pose,
                                      int layer = 0, engine::Transform* parent = nullptr) {
    engine::GameObject* go = scene.CreateGameObject(name, parent);
    go->layer = layer;
    engine::Transform& t = go->GetTransform();
    // The pose is local: under a parent at x = 0.2, a position of -0.2 ends up at world x = 0.
    t.SetLocalPosition(pose.position);
    t.SetLocalEulerAngles(pose.euler);
    t.SetLocalScale(pose.scale);
    return go;
}

inline engine::BoxCollider* AddBox(engine::GameObject* go, glm::vec3 size, bool trigger = false,
                                   glm::vec3 center = glm::vec3(0.0f)) {
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    box->center = center;
    return box;
}

inline engine::SphereCollider* AddSphere(engine::GameObject* go, float radius, bool trigger = false,
                                         glm::vec3 center = glm::vec3(0.0f)) {
    auto* sphere = go->AddComponent<engine::SphereCollider>();
    sphere->radius = radius;
    sphere->isTrigger = trigger;
    sphere->center = center;
    return sphere;
}

}  // namespace physics_test
