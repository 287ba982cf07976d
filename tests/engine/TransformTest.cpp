// Transform math: Euler angles, world and local poses, re-parenting, sibling order.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// Compares component by component. The three checks are non-fatal, so one call can report x, y and
// z together. A failure is reported at a line in this helper, so `what` is what tells the calls
// apart.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, const std::string& what, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace

// Angles are in degrees: x is pitch, y is yaw, z is roll. Two directions are checked because one
// does not fix a rotation: a turn about the forward axis leaves forward in place and shows in up
// alone.
TEST(Transform, EulerAnglesApplyRollThenPitchThenYaw) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward;  // where (0, 0, 1) ends up
        glm::vec3 up;       // where (0, 1, 0) ends up
    };
    // The last row depends on the order. Pitch 45 takes (0, 0, 1) to (0, -0.7071, 0.7071), then
    // yaw 90 turns +z to +x and gives (0.7071, -0.7071, 0). With yaw first, forward would lie on
    // +x, the pitch axis, and the pitch would leave it at (1, 0, 0).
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
        // Angles can be compared directly here because the pitches stay between 10 and 50, or at
        // 0. At a pitch of 90, yaw and roll turn about the same axis, and many angle triples
        // describe one rotation.
        const glm::vec3 back = QuatToEuler(EulerToQuat(e));
        ExpectNear(back, e, "round trip", 1e-3f);
    }
    // The same rotation comes back as -10 + 360 = 350 and -90 + 360 = 270.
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
    // Scale first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), the yaw turns it
    // to (2, 0, 0), and the parent's position makes it (12, 0, 0).
    ExpectNear(child.GetPosition(), {12, 0, 0}, "scaled and turned by the parent");
    ExpectNear(child.GetForward(), {1, 0, 0}, "forward turned by the parent");
    ExpectNear(child.GetLossyScale(), {2, 2, 2}, "scale");
    ExpectNear(parent.InverseTransformPoint({12, 0, 0}), {0, 0, 1}, "inverse");
    ExpectNear(parent.TransformPoint(parent.InverseTransformPoint({3, 4, 5})), {3, 4, 5}, "round trip");
    // The way back: the offset from the parent is (0, 0, -4). Undoing the yaw gives (4, 0, 0), and
    // dividing by the scale of 2 gives (2, 0, 0).
    child.SetPosition({10, 0, -4});
    ExpectNear(child.GetLocalPosition(), {2, 0, 0}, "world position set through the parent");

    // Re-parenting keeps the world pose unless asked not to.
    child.SetParent(nullptr);
    ExpectNear(child.GetPosition(), {10, 0, -4}, "kept");
    ExpectNear(child.GetForward(), {1, 0, 0}, "rotation kept");
    // The local scale was 1 under a parent of scale 2. As a root the child must carry the 2 itself
    // to look the same.
    ExpectNear(child.GetLocalScale(), {2, 2, 2}, "scale kept");
    // With false the local values stay and the world pose jumps instead: local (10, 0, -4) now
    // lands at (2, 0, -20).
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
    // The order goes from A, B, C to C, A, B here, to C, B, A when A goes last, and back to C, A,
    // B when B is sent to 99. A's index changes from 0 to 1 although only C was moved.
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
    // Five down over five forward is 45 degrees, and looking down is a positive pitch.
    ExpectNear(eye.GetEulerAngles(), {45, 0, 0}, "as a pitch of 45", 1e-3f);
}

// ---- the cache of world values ---------------------------------------------------------------

namespace {

// World values computed from the locals alone, without any cache: the reference.
struct WorldByHand {
    // The defaults are the identity, so a root can be combined with a "parent" like any other
    // transform.
    glm::mat4 matrix{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};
WorldByHand ComputeByHand(const Transform& t) {
    WorldByHand parent;
    // Recurses up to the root, reading nothing but parents and local values. Using a world getter
    // here would make the reference depend on the cache it is meant to check.
    if (const Transform* p = t.GetParent()) parent = ComputeByHand(*p);
    // A point meets the rightmost factor first: scale, then rotation, then translation.
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.GetLocalPosition()) * glm::mat4_cast(t.GetLocalRotation()) *
                            glm::scale(glm::mat4(1.0f), t.GetLocalScale());
    return {parent.matrix * local, parent.rotation * t.GetLocalRotation(), parent.scale * t.GetLocalScale()};
}

// Besides comparing, this reads world values and so fills the cache of the transform and its
// ancestors. Where it stands relative to a HasCachedWorld check therefore matters.
void ExpectMatchesTheLocals(const Transform& t, const std::string& what) {
    const WorldByHand expected = ComputeByHand(t);
    const glm::mat4 m = t.LocalToWorldMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected.matrix[c][r], 1e-4f) << what << " matrix " << c << r;
    // glm stores matrices by column, and column 3 holds the translation.
    ExpectNear(t.GetPosition(), glm::vec3(expected.matrix[3]), what + ": position");
    // q and -q are the same rotation, so the dot product may be 1 or -1. Hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(t.GetRotation(), expected.rotation)), 1.0f, 1e-5f) << what << ": rotation";
    ExpectNear(t.GetLossyScale(), expected.scale, what + ": scale");
    ExpectNear(t.InverseTransformPoint(t.TransformPoint({1, 2, 3})), {1, 2, 3}, what + ": inverse", 1e-3f);
}

// A chain Root -> N1 -> ... -> N(depth-1), each a little moved, turned and scaled.
std::vector<Transform*> MakeChain(Scene& scene, int depth) {
    std::vector<Transform*> chain;
    for (int i = 0; i < depth; ++i) {
        // Each new object hangs under the last one made, so index 0 is the root and a higher index
        // is deeper.
        Transform* t = &scene.CreateGameObject("N" + std::to_string(i), chain.empty() ? nullptr : chain.back())
                            ->GetTransform();
        // Height and pitch depend on the level: N0 has y 0 and pitch 0, N7 has y 3.5 and pitch 35.
        // Mixing up two levels thus changes the result.
        t->SetLocalPosition({1.0f, 0.5f * static_cast<float>(i), -0.25f});
        t->SetLocalEulerAngles({5.0f * static_cast<float>(i), 20, 0});
        // The scale is uneven on purpose of the check: together with the rotations, the order of
        // the matrix factors matters.
        t->SetLocalScale({1.1f, 1.0f, 0.9f});
        chain.push_back(t);
    }
    return chain;
}

}  // namespace

TEST(TransformCache, EveryChangeAboveALeafThatWasReadReachesIt) {
    struct Case {
        const char* what;
        int at;  // index in the chain of the transform that changes
        std::function<void(Transform&)> change;
    };
    const Case cases[] = {
        {"root SetLocalPosition", 0, [](Transform& t) { t.SetLocalPosition({3, 4, 5}); }},
        {"root SetLocalRotation", 0, [](Transform& t) { t.SetLocalRotation(EulerToQuat({0, 90, 0})); }},
        {"root SetLocalEulerAngles", 0, [](Transform& t) { t.SetLocalEulerAngles({10, 0, 30}); }},
        {"root SetLocalScale", 0, [](Transform& t) { t.SetLocalScale({2, 3, 4}); }},
        {"middle SetPosition", 3, [](Transform& t) { t.SetPosition({-7, 1, 2}); }},
        {"middle SetRotation", 3, [](Transform& t) { t.SetRotation(EulerToQuat({0, 45, 0})); }},
        {"middle SetEulerAngles", 4, [](Transform& t) { t.SetEulerAngles({30, 60, 0}); }},
        {"middle Translate", 5, [](Transform& t) { t.Translate({0, 2, 0}); }},
        {"middle LookAt", 2, [](Transform& t) { t.LookAt({10, 0, 10}); }},
        {"the leaf's parent SetLocalScale", 6, [](Transform& t) { t.SetLocalScale({0.5f, 0.5f, 0.5f}); }},
        {"the leaf itself SetLocalPosition", 7, [](Transform& t) { t.SetLocalPosition({0, 0, 9}); }},
    };
    // Each case builds its own engine and chain, so no change or cached value carries over to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Scene& scene = engine.CreateScene("S");
        std::vector<Transform*> chain = MakeChain(scene, 8);
        Transform& leaf = *chain.back();
        // This read fills the cache. Without it there would be nothing for the change to make
        // stale.
        ExpectMatchesTheLocals(leaf, "before");
        for (Transform* t : chain) EXPECT_TRUE(t->HasCachedWorld()) << "a read leaves the chain cached";
        const glm::vec3 before = leaf.GetPosition();

        c.change(*chain[static_cast<size_t>(c.at)]);
        // Must come before the next world read, which would fill the cache again. For a change at
        // index 3, indices 0 to 2 stay cached and 3 to 7 are stale.
        for (size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(chain[i]->HasCachedWorld(), static_cast<int>(i) < c.at) << "stale from the change down, index " << i;
        // The leaf is read first, while the levels between it and the change are still stale, so
        // this read has to refresh them on its way.
        ExpectMatchesTheLocals(leaf, "after");
        // Guards the case itself: a change that left the leaf in place could not show a stale
        // value.
        EXPECT_NE(leaf.GetPosition(), before) << "the leaf moved";
        for (Transform* t : chain) ExpectMatchesTheLocals(*t, std::string("every level after: ") + t->GetGameObject().name);
    }
}

TEST(TransformCache, ReparentingMovesTheSubtreeOntoTheNewChain) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Transform& oldParent = scene.CreateGameObject("Old")->GetTransform();
    Transform& newParent = scene.CreateGameObject("New")->GetTransform();
    oldParent.SetPosition({10, 0, 0});
    newParent.SetPosition({0, 0, 10});
    newParent.SetEulerAngles({0, 90, 0});
    Transform& child = scene.CreateGameObject("Child", &oldParent)->GetTransform();
    Transform& grandchild = scene.CreateGameObject("Grandchild", &child)->GetTransform();
    child.SetLocalPosition({1, 0, 0});
    grandchild.SetLocalPosition({0, 0, 1});
    // Also puts the values under the old parent in the cache, so the reads after the re-parenting
    // would show them if they were kept.
    ExpectNear(grandchild.GetPosition(), {11, 0, 1}, "under the old parent");

    // Local values kept: the subtree follows the new parent.
    child.SetParent(&newParent, false);
    // The yaw of 90 turns the child's local (1, 0, 0) to (0, 0, -1), and the parent's z of 10
    // makes it 9. The grandchild's local (0, 0, 1) turns to (1, 0, 0) and is added to that.
    ExpectNear(child.GetPosition(), {0, 0, 9}, "turned by the new parent");
    ExpectNear(grandchild.GetPosition(), {1, 0, 9}, "the grandchild too");
    oldParent.SetPosition({50, 50, 50});
    ExpectNear(grandchild.GetPosition(), {1, 0, 9}, "the old parent no longer moves it");
    newParent.SetPosition({0, 5, 10});
    ExpectNear(grandchild.GetPosition(), {1, 5, 9}, "the new parent does");
    ExpectMatchesTheLocals(grandchild, "grandchild");

    // World pose kept: nothing moves, then it follows the root it is under now.
    child.SetParent(nullptr, true);
    ExpectNear(grandchild.GetPosition(), {1, 5, 9}, "kept in place");
    newParent.SetPosition({100, 0, 0});
    ExpectNear(grandchild.GetPosition(), {1, 5, 9}, "a root of its own now");
    // The old parent stands at (50, 50, 50) by now, so keeping the child at (0, 5, 9) needs a new
    // local position of (-50, -45, -41).
    child.SetParent(&oldParent, true);
    ExpectNear(grandchild.GetPosition(), {1, 5, 9}, "kept in place under the old parent");
    oldParent.Translate({1, 0, 0});
    ExpectNear(grandchild.GetPosition(), {2, 5, 9}, "and follows it");
    ExpectMatchesTheLocals(grandchild, "grandchild at the end");
}

TEST(TransformCache, ObjectsCreatedUnderACachedParentAndSiblingMovesReadTheRightValues) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    std::vector<Transform*> chain = MakeChain(scene, 4);
    ExpectMatchesTheLocals(*chain.back(), "leaf");
    Transform& late = scene.CreateGameObject("Late", chain.back())->GetTransform();
    // A new object starts without cached values, even though its parent has them.
    EXPECT_FALSE(late.HasCachedWorld());
    late.SetLocalPosition({0, 1, 0});
    ExpectMatchesTheLocals(late, "a child made under a cached leaf");
    Transform& sibling = scene.CreateGameObject("Sibling", chain.back())->GetTransform();
    // The two moves swap the siblings and swap them back. Late was read above, so it has a cache
    // that could be lost.
    late.SetAsLastSibling();
    sibling.SetAsLastSibling();
    EXPECT_TRUE(late.HasCachedWorld()) << "a sibling move changes no world value";
    ExpectMatchesTheLocals(late, "after sibling moves");
    // Index 1 is three levels above Late and Sibling, so the change has to pass through the rest
    // of the chain to reach them.
    chain[1]->SetLocalEulerAngles({0, 0, 45});
    EXPECT_FALSE(late.HasCachedWorld());
    EXPECT_FALSE(sibling.HasCachedWorld());
    ExpectMatchesTheLocals(late, "after a change high up");
    ExpectMatchesTheLocals(sibling, "the sibling too");
}
