// Transform math: Euler angles, world and local poses, re-parenting, sibling order.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, const std::string& what, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace

TEST(Transform, EulerAnglesApplyRollThenPitchThenYaw) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward;  // where (0, 0, 1) ends up
        glm::vec3 up;       // where (0, 1, 0) ends up
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},        // yaw turns forward to +x
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},       // pitch down: forward looks at the ground
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},       // roll leaves forward alone
        {{45, 90, 0}, {0.7071f, -0.7071f, 0}, {0.7071f, 0.7071f, 0}},  // pitch first, then yaw
    };
    for (const Case& c : cases) {
        const glm::quat q = EulerToQuat(c.euler);
        ExpectNear(q * glm::vec3(0, 0, 1), c.forward, "forward of " + std::to_string(c.euler.x) + "," +
                                                          std::to_string(c.euler.y) + "," + std::to_string(c.euler.z));
        ExpectNear(q * glm::vec3(0, 1, 0), c.up, "up");
    }
    // Back to angles in [0, 360).
    for (glm::vec3 e : {glm::vec3(30, 200, 10), glm::vec3(50, 0, 0), glm::vec3(10, 350, 0), glm::vec3(0, 90, 45)}) {
        const glm::vec3 back = QuatToEuler(EulerToQuat(e));
        ExpectNear(back, e, "round trip", 1e-3f);
    }
    ExpectNear(QuatToEuler(EulerToQuat({-10, -90, 0})), {350, 270, 0}, "negative angles wrap", 1e-3f);
}

TEST(Transform, WorldAndLocalPosesFollowTheParent) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Transform& parent = scene.CreateGameObject("Parent")->GetTransform();
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& child = scene.CreateGameObject("Child", &parent)->GetTransform();
    child.SetLocalPosition({0, 0, 1});
    ExpectNear(child.GetPosition(), {12, 0, 0}, "scaled and turned by the parent");
    ExpectNear(child.GetForward(), {1, 0, 0}, "forward turned by the parent");
    ExpectNear(child.GetLossyScale(), {2, 2, 2}, "scale");
    ExpectNear(parent.InverseTransformPoint({12, 0, 0}), {0, 0, 1}, "inverse");
    ExpectNear(parent.TransformPoint(parent.InverseTransformPoint({3, 4, 5})), {3, 4, 5}, "round trip");
    child.SetPosition({10, 0, -4});
    ExpectNear(child.GetLocalPosition(), {2, 0, 0}, "world position set through the parent");

    // Re-parenting keeps the world pose unless asked not to.
    child.SetParent(nullptr);
    ExpectNear(child.GetPosition(), {10, 0, -4}, "kept");
    ExpectNear(child.GetForward(), {1, 0, 0}, "rotation kept");
    ExpectNear(child.GetLocalScale(), {2, 2, 2}, "scale kept");
    child.SetParent(&parent, false);
    ExpectNear(child.GetLocalPosition(), {10, 0, -4}, "local kept instead");
}

TEST(Transform, SiblingOrderAndLookAt) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Transform& root = scene.CreateGameObject("Root")->GetTransform();
    Transform& a = scene.CreateGameObject("A", &root)->GetTransform();
    Transform& b = scene.CreateGameObject("B", &root)->GetTransform();
    Transform& c = scene.CreateGameObject("C", &root)->GetTransform();
    c.SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0), &c);
    EXPECT_EQ(a.GetSiblingIndex(), 1u);
    a.SetAsLastSibling();
    EXPECT_EQ(root.GetChild(2), &a);
    b.SetSiblingIndex(99);
    EXPECT_EQ(root.GetChild(2), &b) << "an index past the end means last";

    Transform& eye = scene.CreateGameObject("Eye")->GetTransform();
    eye.SetPosition({0, 5, -5});
    eye.LookAt({0, 0, 0});
    ExpectNear(eye.GetForward(), glm::normalize(glm::vec3(0, -5, 5)), "looks at the point");
    ExpectNear(eye.GetEulerAngles(), {45, 0, 0}, "as a pitch of 45", 1e-3f);
}
