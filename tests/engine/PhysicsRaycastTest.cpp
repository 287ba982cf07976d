// Ray casts through Physics:: against scenes built in code: layer masks, triggers, distances,
// oriented and scaled shapes, ordering of RaycastAll, and which colliders count.

#include <gtest/gtest.h>

#include <glm/gtx/string_cast.hpp>

#include "PhysicsScene.h"
#include "engine/physics/Physics.h"

using namespace engine;
using namespace physics_test;

namespace {

// Absolute tolerance, used for distances and for each component of a vector.
constexpr float kTol = 1e-4f;

// Copes with a hit that has no collider, so failure messages can be built after a miss as well.
std::string NameOf(const RaycastHit& hit) {
    return hit.collider ? hit.collider->GetName() : "(null)";
}

// Each component must differ by less than kTol. A NaN component makes its comparison false, so a
// broken normal or point fails the check.
bool Near(glm::vec3 a, glm::vec3 b) {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(kTol)));
}

// One ray and what it should hit first ("" for nothing).
struct RayCase {
    const char* what;
    glm::vec3 origin;
    // Need not be unit length; CheckNearest normalizes it before working out the expected point.
    glm::vec3 direction;
    float maxDistance;
    int layerMask;
    bool hitTriggers;
    std::string expected;
    // Measured in world units from the origin, whatever the length of direction. Neither this nor
    // normal is read when expected is empty.
    float distance;
    glm::vec3 normal;
};

// Sends one ray through Raycast, RaycastAll and the Ray overload with the same filters, then
// checks that they agree on the nearest hit.
void CheckNearest(const RayCase& c) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    // A value no real hit can have, so the miss branch can tell whether Raycast wrote to the hit.
    hit.distance = -1;
    const bool found =
        Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.layerMask, c.hitTriggers);
    const auto all = Physics::RaycastAll(c.origin, c.direction, c.maxDistance, c.layerMask, c.hitTriggers);
    if (c.expected.empty()) {
        EXPECT_FALSE(found) << "hit " << NameOf(hit) << " at " << hit.distance;
        EXPECT_EQ(hit.distance, -1) << "a miss leaves the hit alone";
        // GoogleTest evaluates the streamed message only when the check fails, so all.front() is
        // never called on an empty list.
        EXPECT_TRUE(all.empty()) << "RaycastAll found " << all.size() << ", first " << NameOf(all.front());
        return;
    }
    // A fatal failure leaves this function only, so the caller's loop goes on to the next case. It
    // must be fatal because hit.collider is dereferenced below.
    ASSERT_TRUE(found) << "expected " << c.expected;
    EXPECT_EQ(NameOf(hit), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, kTol);
    EXPECT_TRUE(Near(hit.normal, c.normal)) << glm::to_string(hit.normal);
    // For the slanted ray, {0, -3, 4} has length 5 and becomes {0, -0.6, 0.8}; 5 units from {0, 3,
    // -10} gives the point {0, 0, -6}. A zero direction never gets here, since its case expects
    // nothing.
    const glm::vec3 unit = glm::normalize(c.direction);
    EXPECT_TRUE(Near(hit.point, c.origin + unit * c.distance)) << glm::to_string(hit.point);
    ASSERT_TRUE(hit.transform);
    EXPECT_EQ(hit.transform.Get(), &hit.collider->GetTransform());
    // The nearest hit is the first of all hits.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(NameOf(all.front()), c.expected);
    EXPECT_NEAR(all.front().distance, hit.distance, kTol);
    // The Ray overload agrees.
    RaycastHit viaRay;
    ASSERT_TRUE(
        Physics::Raycast(Ray(c.origin, c.direction), viaRay, c.maxDistance, c.layerMask, c.hitTriggers));
    EXPECT_EQ(viaRay.collider, hit.collider);
    EXPECT_NEAR(viaRay.distance, hit.distance, kTol);
}

constexpr float kInf = Physics::Infinity;
constexpr int kAll = Physics::AllLayers;

}  // namespace

TEST(PhysicsLayers, MasksAreBitsOfTheLayers) {
    EXPECT_EQ(Physics::LayerMask(0), 1);
    EXPECT_EQ(Physics::LayerMask(5), 32);
    // Layer 31 is the sign bit, so its mask is a negative int. Code that tests masks must compare
    // with zero by inequality, not by "greater than".
    EXPECT_EQ(Physics::LayerMask(31), static_cast<int>(0x80000000u));
    EXPECT_EQ(Physics::LayerMask(32), 0) << "out of range: no layer";
    EXPECT_EQ(Physics::LayerMask(-1), 0);
    // Bits 1 and 3 make 2 + 8 = 0xA, and bit 31 adds 0x80000000.
    EXPECT_EQ(Physics::LayerMask({1, 3, 31}), static_cast<int>(0x8000000Au));
    EXPECT_TRUE(Physics::IsInLayerMask(31, Physics::AllLayers));
    EXPECT_TRUE(Physics::IsInLayerMask(8, Physics::LayerMask({8, 9})));
    EXPECT_FALSE(Physics::IsInLayerMask(10, Physics::LayerMask({8, 9})));
    // A layer outside 0 to 31 is in no mask, not even the full one. Shifting a 32-bit value by 40
    // would be undefined, so the range has to be tested first.
    EXPECT_FALSE(Physics::IsInLayerMask(40, Physics::AllLayers));
    EXPECT_FALSE(Physics::IsInLayerMask(0, Physics::NoLayers));
}

// A ground, a trigger zone, a wall and a ball in a row along +z, each on its own layer.
TEST(PhysicsRaycast, NearestHitByLayerMaskTriggersAndDistance) {
    Engine engine;
    Scene& scene = engine.CreateScene("Rays");
    // Centred half a unit down, so its top is at y = 0 and the rays along y = 1 pass above it.
    AddBox(MakeObject(scene, "Ground", {{0, -0.5f, 0}}, 0), {100, 1, 100});
    // Its near face is at z = -0.5, which is 9.5 from the start at z = -10.
    AddBox(MakeObject(scene, "Zone", {{0, 1, 0}}, 10), {1, 1, 1}, true);
    // The near face is at z = 2.5, 12.5 from the start; the case with exactly that maximum shows
    // the limit is inclusive.
    AddBox(MakeObject(scene, "Wall", {{0, 1, 3}}, 8), {4, 2, 1});
    // Its nearest point is z = 7: 17 from the start, or 4 for the ray that begins in the middle of
    // the wall.
    AddSphere(MakeObject(scene, "Ball", {{0, 1, 8}}, 9), 1.0f);
    // The underside is at y = 19.5, 14.5 above the upward ray's origin at y = 5.
    AddBox(MakeObject(scene, "Ceiling", {{0, 20, 0}}, 31), {100, 1, 100});

    // back and down serve twice, as ray directions and as the expected normals of faces met by
    // rays going ahead or up.
    const glm::vec3 start(0, 1, -10), ahead(0, 0, 1), back(0, 0, -1), down(0, -1, 0);
    const int ground = Physics::LayerMask(0), wall = Physics::LayerMask(8), ball = Physics::LayerMask(9),
              zone = Physics::LayerMask(10);
    // clang-format off
    const RayCase cases[] = {
        {"everything: the trigger zone is first", start, ahead, kInf, kAll, true, "Zone", 9.5f, back},
        {"triggers left out: the wall", start, ahead, kInf, kAll, false, "Wall", 12.5f, back},
        {"ball layer only: through the wall", start, ahead, kInf, ball, true, "Ball", 17.0f, back},
        {"wall and ball layers: the wall", start, ahead, kInf, wall | ball, true, "Wall", 12.5f, back},
        {"all but the wall's layer", start, ahead, kInf, ~wall, false, "Ball", 17.0f, back},
        {"zone layer with triggers left out", start, ahead, kInf, zone, false, "", 0, {}},
        {"a layer nobody is on", start, ahead, kInf, Physics::LayerMask(3), true, "", 0, {}},
        {"no layers", start, ahead, kInf, Physics::NoLayers, true, "", 0, {}},
        {"too short for the wall", start, ahead, 12.0f, kAll, false, "", 0, {}},
        {"exactly as long as the wall is far", start, ahead, 12.5f, kAll, false, "Wall", 12.5f, back},
        {"down onto the ground", {0, 5, -10}, down, kInf, kAll, true, "Ground", 5.0f, {0, 1, 0}},
        {"down with the ground's layer masked out", {0, 5, -10}, down, kInf, ~ground, true, "", 0, {}},
        {"up to the ceiling on layer 31", {0, 5, -10}, {0, 1, 0}, kInf, kAll, true, "Ceiling", 14.5f, down},
        {"direction not unit length", start, {0, 0, 7}, kInf, kAll, true, "Zone", 9.5f, back},
        {"zero direction hits nothing", start, {0, 0, 0}, kInf, kAll, true, "", 0, {}},
        {"pointing away", start, back, kInf, kAll, true, "", 0, {}},
        {"negative max distance", start, ahead, -1.0f, kAll, true, "", 0, {}},
        {"starting inside the wall: not the wall", {0, 1, 3}, ahead, kInf, kAll, true, "Ball", 4.0f, back},
        {"starting inside the ground, going down: nothing", {0, -0.5f, 0}, down, kInf, kAll, true, "", 0, {}},
        {"slanted down onto the ground", {0, 3, -10}, {0, -3, 4}, kInf, ground, true, "Ground", 5.0f,
         {0, 1, 0}},
    };
    // clang-format on
    for (const RayCase& c : cases) CheckNearest(c);
}

// Boxes turned by their transform's rotation, stretched by its scale and moved by `center`; each
// ray would hit or miss differently on an axis-aligned, unscaled box.
TEST(PhysicsRaycast, OrientedAndScaledBoxes) {
    struct BoxCase {
        const char* what;
        // Position, then rotation in degrees, then scale; parts left out keep their defaults.
        Pose pose;
        // Full edge lengths before scaling: an edge of 1 at scale 3 reaches 1.5 from the centre,
        // so a ray at x = 1.2 hits and one at x = 1.6 misses.
        glm::vec3 size;
        // An offset in the object's own space, so it is scaled and turned with the object. At
        // scale 3 an offset of 2 along z becomes 6; after 90 degrees about y it lies along world
        // +x.
        glm::vec3 center;
        glm::vec3 origin;
        glm::vec3 direction;
        bool hits;
        float distance;
        glm::vec3 normal;
    };
    const float r = 0.70710678f;  // cos 45
    // Half the diagonal of a 2 by 2 square. Turned 45 degrees, the box's front surface is at z =
    // |x| - diag, so at x = 0.5 the ray from z = -10 travels 10 + 0.5 - 1.414 = 9.086. The point x
    // = 1.2, z = -1.2 is outside, since 1.2 + 1.2 exceeds diag, though it lies within the box's
    // axis-aligned bounds.
    const float diag = 1.41421356f;
    // clang-format off
    const BoxCase cases[] = {
        {"turned 45 about y: the slanted face", {{0, 0, 0}, {0, 45, 0}}, {2, 2, 2}, {}, {0.5f, 0, -10},
         {0, 0, 1}, true, 10.0f + 0.5f - diag, {r, 0, -r}},
        {"turned 45 about y: hit beyond the unturned extent", {{0, 0, 0}, {0, 45, 0}}, {2, 2, 2}, {},
         {1.2f, 0, -10}, {0, 0, 1}, true, 10.0f + 1.2f - diag, {r, 0, -r}},
        {"turned 45 about y: through a corner of its bounds, missing the box", {{0, 0, 0}, {0, 45, 0}},
         {2, 2, 2}, {}, {1.2f, -10, -1.2f}, {0, 1, 0}, false, 0, {}},
        {"turned 90 about x: tall instead of deep", {{0, 0, 0}, {90, 0, 0}}, {1, 1, 4}, {}, {0, 1.8f, -10},
         {0, 0, 1}, true, 9.5f, {0, 0, -1}},
        {"scaled 3 along x", {{0, 0, 0}, {}, {3, 1, 1}}, {1, 1, 1}, {}, {1.2f, 0, -10}, {0, 0, 1}, true, 9.5f,
         {0, 0, -1}},
        {"scaled 3 along x, past its end", {{0, 0, 0}, {}, {3, 1, 1}}, {1, 1, 1}, {}, {1.6f, 0, -10},
         {0, 0, 1}, false, 0, {}},
        {"negative scale is a mirror, not a hole", {{0, 0, 0}, {}, {-2, 1, 1}}, {1, 1, 1}, {}, {0.8f, 0, -10},
         {0, 0, 1}, true, 9.5f, {0, 0, -1}},
        {"scaled along x then turned 90 about y: long along z", {{0, 0, 0}, {0, 90, 0}, {4, 1, 1}}, {1, 1, 1},
         {}, {-10, 0, 1.5f}, {1, 0, 0}, true, 9.5f, {-1, 0, 0}},
        {"center offset turns with the object", {{0, 0, 0}, {0, 90, 0}}, {1, 1, 1}, {0, 0, 2}, {2, 0, -10},
         {0, 0, 1}, true, 9.5f, {0, 0, -1}},
        {"center offset: nothing left at the pivot", {{0, 0, 0}, {0, 90, 0}}, {1, 1, 1}, {0, 0, 2},
         {0, 0, -10}, {0, 0, 1}, false, 0, {}},
        {"center offset scales with the object", {{0, 0, 0}, {}, {1, 1, 3}}, {1, 1, 1}, {0, 0, 2},
         {0, 0, -10}, {0, 0, 1}, true, 10.0f + 6.0f - 1.5f, {0, 0, -1}},
        {"turned 45 about z, hit from below", {{0, 0, 0}, {0, 0, 45}}, {2, 2, 2}, {}, {0.3f, -10, 0},
         {0, 1, 0}, true, 10.0f + 0.3f - diag, {r, -r, 0}},
    };
    // clang-format on
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, because a ray is tested against every live scene and boxes
        // from earlier cases would get in the way.
        Engine engine;
        Scene& scene = engine.CreateScene("Boxes");
        AddBox(MakeObject(scene, "Box", c.pose), c.size, false, c.center);
        RaycastHit hit;
        const bool found = Physics::Raycast(c.origin, c.direction, hit);
        // On a mismatch this ends the whole test, so later cases do not run; the trace above names
        // the one that failed.
        ASSERT_EQ(found, c.hits) << "distance " << hit.distance;
        // A miss leaves the hit untouched, so there is no distance or normal to compare.
        if (!found) continue;
        EXPECT_NEAR(hit.distance, c.distance, kTol);
        EXPECT_TRUE(Near(hit.normal, c.normal)) << glm::to_string(hit.normal);
    }
}

TEST(PhysicsRaycast, BoxUnderScaledAndTurnedParents) {
    Engine engine;
    Scene& scene = engine.CreateScene("Tree");
    // The parent has no collider of its own; it only passes on its position, turn and scale.
    GameObject* parent = MakeObject(scene, "Parent", {{0, 0, 5}, {0, 90, 0}, {2, 2, 2}});
    // Local +x of the parent is world -z; 1 along it at scale 2 puts the child at z = 3.
    AddBox(MakeObject(scene, "Child", {{1, 0, 0}}, 0, &parent->GetTransform()), {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit));
    EXPECT_EQ(NameOf(hit), "Child");
    EXPECT_NEAR(hit.distance, 12.0f, kTol) << "child at z = 3, half size 1 after the parent's scale";
    // Moving the parent moves the shape, with no step in between.
    parent->GetTransform().SetPosition({0, 0, 7});
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit));
    // The child moved with its parent from z = 3 to z = 5, so its near face is at 4. No tick runs
    // in between, so a shape cached from the first cast would still give 12.
    EXPECT_NEAR(hit.distance, 14.0f, kTol);
}

TEST(PhysicsRaycast, Spheres) {
    struct SphereCase {
        const char* what;
        Pose pose;
        // Radius before scaling. The largest scale axis multiplies it, so the shape stays a sphere
        // under uneven scale.
        float radius;
        glm::vec3 center;
        glm::vec3 origin;
        glm::vec3 direction;
        float maxDistance;
        bool hits;
        float distance;
        glm::vec3 normal;
    };
    // Half the chord of a sphere of radius 3 at x = 2.5: the square root of 9 - 6.25, about 1.658.
    // The ray enters at z = -z3, giving a distance of about 8.342 and a normal of that point
    // divided by 3. With the x scale of 1 alone the ray would miss.
    const float z3 = std::sqrt(9.0f - 6.25f);
    // clang-format off
    const SphereCase cases[] = {
        {"head on", {}, 1, {}, {0, 0, -10}, {0, 0, 1}, kInf, true, 9, {0, 0, -1}},
        {"off centre", {}, 1, {}, {0.6f, 0, -10}, {0, 0, 1}, kInf, true, 9.2f, {0.6f, 0, -0.8f}},
        {"just past the rim", {}, 1, {}, {1.05f, 0, -10}, {0, 0, 1}, kInf, false, 0, {}},
        {"radius scaled by the largest axis", {{}, {}, {1, 3, 1}}, 1, {}, {2.5f, 0, -10}, {0, 0, 1}, kInf,
         true, 10 - z3, {2.5f / 3, 0, -z3 / 3}},
        {"center offset turns with the object", {{}, {0, 90, 0}}, 1, {0, 0, 2}, {2, 0, -10}, {0, 0, 1}, kInf,
         true, 9, {0, 0, -1}},
        {"from inside: no hit", {}, 1, {}, {0, 0, 0.5f}, {0, 0, 1}, kInf, false, 0, {}},
        {"beyond max distance", {}, 1, {}, {0, 0, -10}, {0, 0, 1}, 8.9f, false, 0, {}},
        {"moving away", {}, 1, {}, {0, 0, -10}, {0, 0, -1}, kInf, false, 0, {}},
    };
    // clang-format on
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.what);
        // As with the boxes, a fresh engine keeps each sphere alone in the world.
        Engine engine;
        Scene& scene = engine.CreateScene("Spheres");
        AddSphere(MakeObject(scene, "Ball", c.pose), c.radius, false, c.center);
        RaycastHit hit;
        const bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance);
        ASSERT_EQ(found, c.hits) << "distance " << hit.distance;
        if (!found) continue;
        EXPECT_NEAR(hit.distance, c.distance, kTol);
        EXPECT_TRUE(Near(hit.normal, c.normal)) << glm::to_string(hit.normal);
    }
}

TEST(PhysicsRaycast, RaycastAllIsSortedByDistanceAndFiltered) {
    Engine engine;
    Scene& scene = engine.CreateScene("Row");
    // Made in an order unlike their distances, so the list order cannot leak through.
    AddBox(MakeObject(scene, "C", {{0, 0, 6}}), {1, 1, 1});
    // The near side is at z = 1.5, the smallest distance in the row, although this is the second
    // object made.
    AddSphere(MakeObject(scene, "A", {{0, 0, 2}}), 0.5f);
    // On layer 4, unlike the others, so that one mask can leave it out.
    AddBox(MakeObject(scene, "D", {{0, 0, 8}}, 4), {1, 1, 1});
    AddBox(MakeObject(scene, "Trigger", {{0, 0, 3}}), {1, 1, 1}, true);
    AddBox(MakeObject(scene, "B", {{0, 0, 4}}), {1, 1, 1});
    // Spans x from 4.5 to 5.5, so the ray along x = 0 never meets it and it must not show up in a
    // result.
    AddBox(MakeObject(scene, "Aside", {{5, 0, 4}}), {1, 1, 1});

    auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.collider->GetName());
        return out;
    };
    const auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(names(all), (std::vector<std::string>{"A", "Trigger", "B", "C", "D"}));
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].distance, all[i].distance);
    EXPECT_NEAR(all.front().distance, 1.5f, kTol);
    EXPECT_NEAR(all.back().distance, 7.5f, kTol);

    // The fifth argument leaves triggers out, and the rest keep their order.
    EXPECT_EQ(names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, kInf, kAll, false)),
              (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, kInf, ~Physics::LayerMask(4), false)),
              (std::vector<std::string>{"A", "B", "C"}));
    // The limit is in world units although the direction has length 2: B begins at 3.5 and is
    // kept, C begins at 5.5 and is not. A limit counted in direction lengths would reach 10 and
    // let C and D in.
    EXPECT_EQ(names(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 2}), 5.0f)),
              (std::vector<std::string>{"A", "Trigger", "B"}));
    EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {0, 0, 0}).empty());
}

// Only colliders enabled on active objects of live scenes count; a destroyed collider counts until
// the destroy step of its frame, and a hit's Ref reads null afterwards.
TEST(PhysicsRaycast, OnlyEnabledCollidersOnActiveObjectsOfLiveScenes) {
    Engine engine;
    Scene& scene = engine.CreateScene("Live");
    // An empty parent at the origin, there so that Near can be switched off through its parent.
    GameObject* group = MakeObject(scene, "Group", {});
    BoxCollider* near = AddBox(MakeObject(scene, "Near", {{0, 0, 2}}, 0, &group->GetTransform()), {1, 1, 1});
    BoxCollider* far = AddBox(MakeObject(scene, "Far", {{0, 0, 6}}), {1, 1, 1});
    // Gives the name of the nearest collider on the +z axis, or an empty string for a miss. Near
    // begins at z = 1.5 and Far at 5.5, so Far is seen only when Near does not count.
    auto first = [] {
        RaycastHit hit;
        return Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit) ? NameOf(hit) : std::string();
    };
    EXPECT_EQ(first(), "Near");
    EXPECT_EQ(scene.GetPhysicsWorld().ColliderCount(), 2u);

    near->SetEnabled(false);
    EXPECT_EQ(first(), "Far") << "disabled collider";
    near->SetEnabled(true);
    EXPECT_EQ(first(), "Near") << "enabled again";

    group->SetActive(false);
    EXPECT_EQ(first(), "Far") << "parent deactivated";
    // Disabled while the parent is inactive, so reactivating the group must respect the collider's
    // own flag and not simply bring every child collider back.
    near->SetEnabled(false);
    group->SetActive(true);
    EXPECT_EQ(first(), "Far") << "active again, but the collider is still disabled";
    near->SetEnabled(true);
    EXPECT_EQ(first(), "Near");

    // A scene that is built but not live has no colliders in play.
    std::unique_ptr<Scene> pending = engine.NewScene("Pending");
    // Begins at z = 0.5, nearer than anything live, so it would win at once if scenes that are not
    // live were counted.
    AddBox(MakeObject(*pending, "Pending", {{0, 0, 1}}), {1, 1, 1});
    EXPECT_EQ(first(), "Near");
    // Ownership moves to the engine and pending is left null, so the scene is reached through the
    // returned reference from here on.
    Scene& second = engine.AddScene(std::move(pending));
    EXPECT_EQ(first(), "Pending") << "nearest over every live scene";
    engine.UnloadScene(second);
    EXPECT_EQ(first(), "Near");

    // Taken before the destruction, so that its Refs outlive the objects they point to.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // near is a plain pointer and, unlike the Refs in hit, does not turn null. It must not be used
    // after the next tick.
    Destroy(&near->GetGameObject());
    EXPECT_EQ(first(), "Near") << "until the destroy step";
    engine.Tick(0.02);
    EXPECT_EQ(first(), "Far");
    EXPECT_TRUE(hit.collider.IsNull()) << "the hit's Ref reads null once the collider is gone";
    EXPECT_TRUE(hit.transform.IsNull());

    // Destroys just the collider component, not the object it sits on, and the physics world must
    // drop it all the same.
    Destroy(far);
    engine.Tick(0.02);
    EXPECT_EQ(first(), "") << "collider component destroyed";
    EXPECT_EQ(scene.GetPhysicsWorld().ColliderCount(), 0u);
}

TEST(PhysicsRaycast, NoEngineOrEmptyWorldHitsNothing) {
    RaycastHit hit;
    // This runs before any Engine exists in the test, so the static calls must cope with having no
    // world to search and report a miss.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "no engine";
    EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).empty());
    Engine engine;
    engine.CreateScene("Empty");
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
}
