/*
 * Builds navigation meshes from box colliders and checks them through the static NavMesh queries:
 * nearest point, path, raycast and closest edge. Most tests load a scene through the fixture,
 * which adds the surface first, lets a callback add geometry or change settings, and then makes
 * the scene live, which starts the build. The expected points are worked out from the boxes' sizes
 * less the agent's radius, within tolerances that allow for the voxel grid. Later tests cover
 * failed builds, rebuilding, and which scene's surface answers a query.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"

using namespace engine;

namespace {

// The mesh lies up to one cellHeight (0.05) above the geometry it was built from.
constexpr float kHeightTolerance = 0.06f;
// Contours are simplified by up to 1.3 cells (0.1 m each).
constexpr float kEdgeTolerance = 0.15f;
// On a 30 degree slope the voxel tops add up to cellSize x tan(30) on top of that.
constexpr float kSlopeHeightTolerance = 0.15f;
// Has to equal the surface's own agentRadius, which the fixture leaves at its default: the
// expected walls at 1 + 0.3 = 1.3 m from the obstacle's middle rest on it.
constexpr float kAgentRadius = 0.3f;
// Used as a bit position: the surface's layer mask clears bit 8, and boxes meant to be left out
// are put on layer 8.
constexpr int kExcludedLayer = 8;

// The pieces join into a single message that is looked up as a whole line, so its wording and
// spaces have to match exactly.
const std::string kNoGeometry =
    "NavMeshSurface 'Level': no walkable geometry (enabled, non-trigger BoxColliders on active objects of "
    "the "
    "included layers)";
// Differs from the message above in that colliders were found, but nothing on them was left to
// walk on.
const std::string kNoPolygons =
    "NavMeshSurface 'Level': build failed: no walkable polygons (surfaces too small, too steep or too low "
    "for the "
    "agent)";

// The defaults let a test name just what differs. Designated initializers have to follow the
// declaration order, so moving a field here breaks the callers that name it.
struct BoxShape {
    std::string name = "Box";
    glm::vec3 position{0.0f};  // local, like the rest
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
    glm::vec3 euler{0.0f};
    glm::vec3 scale{1.0f};
    int layer = 0;
    // Null puts the box at the top level of the scene; otherwise position, rotation and scale are
    // relative to this parent.
    Transform* parent = nullptr;
};

// Returns the collider so that a test can go on to disable it, make it a trigger or reach its
// object.
BoxCollider* AddBox(Scene& scene, const BoxShape& shape) {
    GameObject* go = scene.CreateGameObject(shape.name, shape.parent);
    go->layer = shape.layer;
    Transform& t = go->GetTransform();
    t.SetLocalPosition(shape.position);
    t.SetLocalEulerAngles(shape.euler);
    t.SetLocalScale(shape.scale);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = shape.size;
    box->center = shape.center;
    return box;
}

// A 10 x 10 ground whose top is at y = 0 (x and z from -5 to 5 around `at`).
BoxShape Ground(glm::vec3 at = glm::vec3(0.0f)) {
    // The top is position.y + center.y + half the height, 0 - 0.5 + 0.5 = 0, so `at` can be given
    // as a point on the surface.
    return {.name = "Ground", .position = at, .size = {10, 1, 10}, .center = {0, -0.5f, 0}};
}

// A 2 x 2 x 2 block standing on the ground in the middle (x and z from -1 to 1, y from 0 to 2).
BoxShape Obstacle() {
    return {.name = "Obstacle", .position = {0, 1, 0}, .size = {2, 2, 2}};
}

// The middle of the top face of a thin ramp box, in world space.
glm::vec3 RampTop(glm::vec3 position, glm::vec3 euler, float thickness) {
    // The offset to the top face is turned with the ramp. With a thickness of 0.2 and 30 degrees
    // about z, the 0.1 m offset becomes 0.05 sideways and 0.087 up, so the middle of the gentle
    // ramp's top is at a height of about 1.087.
    return position + EulerToQuat(euler) * glm::vec3(0, thickness / 2, 0);
}

// Shared by LoadPark and the sampling test, so the expected points move along when a ramp is
// changed. The gentle one has to be walkable and the steep one not.
const glm::vec3 kGentleRampAt{-20, 1, 0}, kGentleRampEuler{0, 0, 30};
const glm::vec3 kSteepRampAt{-20, 2, 10}, kSteepRampEuler{0, 0, 60};
constexpr float kRampThickness = 0.2f;

// True when segment ab (plan view, x and z) passes through the open square |x|, |z| < half.
bool SegmentCrossesSquare(glm::vec3 a, glm::vec3 b, float half) {
    // Narrows the part of the segment, from 0 to 1, that lies inside the square's strip along x
    // and then along z. From (-3, 0) to (3, 0) with half 1.15 the x strip leaves 0.31 to 0.69; z
    // does not change and lies inside its strip, so the result is true.
    float t0 = 0, t1 = 1;
    const float start[2] = {a.x, a.z}, delta[2] = {b.x - a.x, b.z - a.z};
    for (int i = 0; i < 2; ++i) {
        // Parallel to this strip: dividing by the tiny delta would be meaningless. The segment is
        // either outside for its whole length or not limited by this axis.
        if (std::abs(delta[i]) < 1e-9f) {
            if (std::abs(start[i]) >= half) return false;
            continue;
        }
        float lo = (-half - start[i]) / delta[i], hi = (half - start[i]) / delta[i];
        // A segment that runs towards the negative side reaches the far border first, so the two
        // ends are put in order.
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        // With >=, a segment that just touches a corner does not count as crossing, which fits the
        // open square.
        if (t0 >= t1) return false;
    }
    return true;
}

// Joined into one line for failure messages; it is empty when there were no errors.
std::string Errors(const LogCapture& log) {
    std::string all;
    for (const std::string& m : log.Messages(LogLevel::Error)) all += m + " | ";
    return all;
}

std::string Str(glm::vec3 v) {
    return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z);
}

// The height check is lopsided on purpose: the mesh may lie above the geometry by the tolerance,
// but no more than 1 cm below it.
void ExpectOnMeshNear(glm::vec3 actual, glm::vec3 expected, float horizontal = kEdgeTolerance,
                      float vertical = kHeightTolerance) {
    EXPECT_NEAR(actual.x, expected.x, horizontal) << "at " << Str(actual);
    EXPECT_NEAR(actual.z, expected.z, horizontal) << "at " << Str(actual);
    EXPECT_GE(actual.y, expected.y - 0.01f) << "below the geometry at " << Str(actual);
    EXPECT_LE(actual.y, expected.y + vertical) << "above the geometry at " << Str(actual);
}

class NavMeshTest : public ::testing::Test {
protected:
    LogCapture log;  // first: it sees the engine's last messages too
    Engine engine;
    // Not owned: it belongs to the scene loaded last, so it is stale as soon as another scene
    // replaces that one.
    NavMeshSurface* surface = nullptr;

    // A scene whose first object "Level" holds the surface (so it wakes before the geometry's
    // objects), made live in place of any earlier scene.
    Scene& LoadScene(const std::function<void(Scene&, NavMeshSurface&)>& build) {
        auto scene = engine.NewScene("Test");
        surface = scene->CreateGameObject("Level")->AddComponent<NavMeshSurface>();
        // Runs while the scene is not yet live, so settings changed on the surface here already
        // count for the first build.
        build(*scene, *surface);
        return engine.ReplaceScenes(std::move(scene));
    }

    // The park: ground, obstacle, and pads far apart that each test one kind of geometry.
    Scene& LoadPark() {
        return LoadScene([](Scene& s, NavMeshSurface& surface) {
            // Every bit but the excluded layer's. It has to be set before the scene goes live, or
            // the excluded pad would be built in.
            surface.includeLayers = ~(1u << kExcludedLayer);
            AddBox(s, Ground());
            AddBox(s, Obstacle());
            AddBox(s, {.name = "ExcludedPad",
                       .position = {20, 0, 0},
                       .size = {4, 1, 4},
                       .center = {0, -0.5f, 0},
                       .layer = kExcludedLayer});
            // Turned by 45 degrees, the 4 x 4 square reaches 2.83 m along x and z. The sampled
            // point 2 m along x therefore lies inside it, while the one at 1.5 m in both
            // directions (1.5 + 1.5 = 3) lies outside, though the unturned square would hold it.
            AddBox(s, {.name = "RotatedPad",
                       .position = {20, 0, 20},
                       .size = {4, 1, 4},
                       .center = {0, -0.5f, 0},
                       .euler = {0, 45, 0}});
            // A unit box scaled by its object to 4 x 1 x 2 under a moved parent.
            GameObject* pads = s.CreateGameObject("Pads");
            // The child keeps a local position of 0, so its place in the world comes from this
            // parent alone: x from -2 to 2 and z from -21 to -19.
            pads->GetTransform().SetPosition({0, 0, -20});
            AddBox(s, {.name = "ScaledPad",
                       .center = {0, -0.5f, 0},
                       .scale = {4, 1, 2},
                       .parent = &pads->GetTransform()});
            // Negative scale mirrors the box; its top must still face up.
            AddBox(s, {.name = "MirroredPad",
                       .position = {-20, 0, -20},
                       .center = {0, -0.5f, 0},
                       .scale = {-4, 1, 4}});
            AddBox(s, {.name = "GentleRamp",
                       .position = kGentleRampAt,
                       .size = {4, kRampThickness, 3},
                       .euler = kGentleRampEuler});
            // A pad under a roof 1.4 m above it: too low for the agent, so only the roof's top counts.
            AddBox(
                s,
                {.name = "CoveredPad", .position = {0, 0, 20}, .size = {4, 1, 4}, .center = {0, -0.5f, 0}});
            // The underside is at 1.5 - 0.1 = 1.4 m and the top at 1.6 m, the height at which the
            // sampling test expects to stand on it.
            AddBox(s, {.name = "LowRoof", .position = {0, 1.5f, 20}, .size = {4, 0.2f, 4}});
            AddBox(s, {.name = "SteepRamp",
                       .position = kSteepRampAt,
                       .size = {4, kRampThickness, 3},
                       .euler = kSteepRampEuler});
        });
    }
};

}  // namespace

TEST_F(NavMeshTest, BuildsWhenTheSceneGoesLiveAndLogsTheResult) {
    LoadScene([](Scene& s, NavMeshSurface& surface) {
        AddBox(s, Ground());
        AddBox(s, Obstacle());
        // Checked inside the callback, the one moment when the geometry exists but the scene is
        // not live.
        EXPECT_FALSE(surface.HasMesh()) << "nothing is built before the scene is live";
    });
    ASSERT_TRUE(surface->HasMesh());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << Errors(log);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_GT(surface->PolygonCount(), 0);

    // The ground keeps agentRadius (plus the one-cell ledge) from its outer drop; the obstacle's roof
    // is the highest walkable place.
    const glm::vec3 lo = surface->BoundsMin(), hi = surface->BoundsMax();
    // The ground's edge at 5, less the radius of 0.3 and one cell of 0.1, gives 4.6.
    EXPECT_NEAR(lo.x, -4.6f, kEdgeTolerance);
    EXPECT_NEAR(lo.z, -4.6f, kEdgeTolerance);
    EXPECT_NEAR(hi.x, 4.6f, kEdgeTolerance);
    EXPECT_NEAR(hi.z, 4.6f, kEdgeTolerance);
    EXPECT_NEAR(lo.y, 0.0f, kHeightTolerance);
    EXPECT_NEAR(hi.y, 2.0f, kHeightTolerance);

    // Put together from the surface's own numbers, because the polygon count is a result of the
    // build and not something the test can fix in advance.
    const std::string line = fmt::format(
        "NavMeshSurface 'Level': {} polygons, bounds ({:.2f}, {:.2f}, {:.2f}) to ({:.2f}, {:.2f}, {:.2f})",
        surface->PolygonCount(), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    EXPECT_TRUE(log.Has(LogLevel::Info, line)) << "expected: " << line;
    EXPECT_EQ(NavMesh::ActiveSurface(), surface);
}

TEST_F(NavMeshTest, SamplePositionFindsTheNearestWalkablePoint) {
    LoadPark();
    ASSERT_TRUE(surface->HasMesh());
    const glm::vec3 gentleTop = RampTop(kGentleRampAt, kGentleRampEuler, kRampThickness);
    const glm::vec3 steepTop = RampTop(kSteepRampAt, kSteepRampEuler, kRampThickness);
    // Distances follow from the eroded edges. The mesh begins at x = 1.3 beside the obstacle, so
    // from 1.15 it is 0.15 away and from 0.6 it is 0.7 away, which a search of 1 m finds and one
    // of 0.5 m does not. At the outer edge, 4.9 is 0.3 from 4.6.
    struct Case {
        const char* what;
        glm::vec3 point;
        float maxDistance;
        bool found;
        glm::vec3 expected{0.0f};    // when found
        float expectedDistance = 0;  // when found, +- kEdgeTolerance
        // Rows that set this have to spell out the two fields before it: in "no area in the mask"
        // the first 0 is the distance and the last one is the mask.
        int areaMask = NavMesh::AllAreas;
        // Raised for the ramp row, where the voxel steps lift the mesh further above the slope
        // than on flat ground.
        float heightTolerance = kHeightTolerance;
    };
    // clang-format off
    const Case cases[] = {
        {"open ground", {3, 0, 3}, 0.5f, true, {3, 0, 3}, 0},
        {"just above the ground", {3, 0.4f, -3}, 1, true, {3, 0, -3}, 0.4f},
        {"inside the ground box, under its top", {-3, -0.3f, 3}, 1, true, {-3, 0, 3}, 0.3f},
        {"above the ground, beyond maxDistance", {3, 1.5f, 3}, 1, false},
        {"next to the obstacle, within agentRadius", {1.15f, 0, 0}, 0.5f, true, {1 + kAgentRadius, 0, 0}, 0.15f},
        {"inside the obstacle, near its +x side", {0.6f, 0, 0}, 1, true, {1 + kAgentRadius, 0, 0}, 0.7f},
        {"inside the obstacle, short search", {0.6f, 0, 0}, 0.5f, false},
        {"near the ground's outer edge", {4.9f, 0, 0}, 0.5f, true, {4.6f, 0, 0}, 0.3f},
        {"far off the mesh", {50, 0, 50}, 5, false},
        {"on a box of an excluded layer", {20, 0, 0}, 1, false},
        {"rotated pad, in its diamond but off the unrotated square", {22, 0, 20}, 0.1f, true, {22, 0, 20}, 0},
        {"rotated pad, at a corner of the unrotated square", {21.5f, 0, 21.5f}, 0.3f, false},
        {"scaled child box, inside its scaled footprint", {1.2f, 0, -20}, 0.1f, true, {1.2f, 0, -20}, 0},
        {"scaled child box, beyond its scaled footprint", {0, 0, -18.8f}, 0.3f, false},
        {"mirrored box, on its top", {-21, 0, -20}, 0.1f, true, {-21, 0, -20}, 0},
        {"30 degree ramp, middle of its top", gentleTop, 0.2f, true, gentleTop, 0, NavMesh::AllAreas,
         kSlopeHeightTolerance},
        {"60 degree ramp, middle of its top", steepTop, 0.3f, false},
        {"pad under a low roof", {0, 0, 20}, 0.5f, false},
        {"on the low roof", {0, 1.6f, 20}, 0.2f, true, {0, 1.6f, 20}, 0},
        {"open ground, no area in the mask", {3, 0, 3}, 0.5f, false, {}, 0, 0},
        {"open ground, walkable area in the mask", {3, 0, 3}, 0.5f, true, {3, 0, 3}, 0, 1 << NavMesh::WalkableArea},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshHit hit;
        // Starts as the opposite of the expected answer, so a query that leaves the field
        // untouched fails the check.
        hit.hit = !c.found;  // must be overwritten either way
        const bool found = NavMesh::SamplePosition(c.point, hit, c.maxDistance, c.areaMask);
        EXPECT_EQ(found, c.found) << "nearest " << Str(hit.position) << " at " << hit.distance;
        EXPECT_EQ(hit.hit, found);
        if (found != c.found) continue;  // the other rows still run
        if (!c.found) {
            // A miss reports an infinite distance, so it cannot be taken for a near hit.
            EXPECT_TRUE(std::isinf(hit.distance));
            continue;
        }
        ExpectOnMeshNear(hit.position, c.expected, kEdgeTolerance, c.heightTolerance);
        // The tolerance is wide enough to let a point slightly beyond maxDistance through, so the
        // limit is checked separately on the next line.
        EXPECT_NEAR(hit.distance, c.expectedDistance, kEdgeTolerance);
        EXPECT_LE(hit.distance, c.maxDistance);
        EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.point), 1e-4f)
            << "distance is to the point found";
        // The mask holds a bit for the area, not the area's number.
        EXPECT_EQ(hit.mask, 1 << NavMesh::WalkableArea);
    }
}

TEST_F(NavMeshTest, PathGoesAroundTheObstacle) {
    LoadPark();
    // Both points lie on the x axis, so the straight line runs through the middle of the obstacle.
    const glm::vec3 from{-3, 0, 0}, to{3, 0, 0};
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(from, to, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The start and the end already count as two corners; a third means that the path bends.
    ASSERT_GT(path.corners.size(), 2u) << "a straight line would cross the obstacle";
    // The ends lie on open mesh, so they must keep their x and z to within a millimetre; the
    // height alone may shift.
    ExpectOnMeshNear(path.corners.front(), from, 1e-3f);
    ExpectOnMeshNear(path.corners.back(), to, 1e-3f);
    for (size_t i = 0; i < path.corners.size(); ++i) {
        const glm::vec3 c = path.corners[i];
        SCOPED_TRACE(fmt::format("corner {} at {}", i, Str(c)));
        // The larger of |x| and |z| tells how big a square around the obstacle's middle the corner
        // lies on. It must be at least 1 + 0.3 - 0.15 = 1.15.
        EXPECT_GE(std::max(std::abs(c.x), std::abs(c.z)), 1 + kAgentRadius - kEdgeTolerance)
            << "corners keep agentRadius from the obstacle";
        EXPECT_NEAR(c.y, 0.0f, kHeightTolerance) << "the path stays on the ground";
        if (i > 0) {
            // Good corners are not enough: two of them on opposite sides would pass the check
            // above while the leg between them cuts through the block.
            EXPECT_FALSE(SegmentCrossesSquare(path.corners[i - 1], c, 1 + kAgentRadius - kEdgeTolerance))
                << "the leg from " << Str(path.corners[i - 1]) << " cuts through the obstacle";
        }
    }
    // Around the block's side: longer than the 6 m straight line, shorter than going via a corner
    // of the ground.
    EXPECT_GT(path.Length(), 6.0f);
    // The shortest way past two eroded corners, (-1.3, 1.3) and (1.3, 1.3), is 2.14 + 2.6 + 2.14 =
    // 6.88 m, comfortably between the two limits.
    EXPECT_LT(path.Length(), 8.0f);
}

TEST_F(NavMeshTest, CalculatePathReportsCompletePartialAndInvalidPaths) {
    LoadPark();
    struct Case {
        const char* what;
        glm::vec3 from, to;
        // True for a partial path as well, so the return value alone does not tell that the target
        // can be reached; the status does.
        bool returns;
        NavMeshPathStatus status;
        // A range and not an exact number: the partial path may bend where it follows the mesh,
        // and the test leaves that open.
        size_t minCorners, maxCorners;
        int areaMask = NavMesh::AllAreas;
    };
    // clang-format off
    using S = NavMeshPathStatus;
    const Case cases[] = {
        {"straight across open ground", {-3, 0, -3}, {3, 0, -3}, true, S::PathComplete, 2, 2},
        {"to the rotated pad, which no ground joins", {3, 0, 3}, {20, 0, 20}, true, S::PathPartial, 2, 4},
        {"to the excluded pad, not on the mesh", {3, 0, 3}, {20, 0, 0}, false, S::PathInvalid, 0, 0},
        {"from high above the ground", {3, 10, 3}, {3, 0, -3}, false, S::PathInvalid, 0, 0},
        {"with no area in the mask", {-3, 0, -3}, {3, 0, -3}, false, S::PathInvalid, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshPath path;
        path.corners = {glm::vec3(99.0f)};  // stale corners must go
        EXPECT_EQ(NavMesh::CalculatePath(c.from, c.to, path, c.areaMask), c.returns);
        EXPECT_EQ(path.status, c.status);
        EXPECT_GE(path.corners.size(), c.minCorners);
        EXPECT_LE(path.corners.size(), c.maxCorners);
        // Invalid paths have no corners, and front() or back() on an empty vector is undefined.
        if (path.corners.empty()) continue;
        ExpectOnMeshNear(path.corners.front(), c.from, 1e-3f);
        // A complete path has to end at the target itself; a partial one ends elsewhere and is
        // checked below.
        if (c.status == NavMeshPathStatus::PathComplete) ExpectOnMeshNear(path.corners.back(), c.to, 1e-3f);
        if (c.status == NavMeshPathStatus::PathPartial) {
            // It ends on the ground's edge nearest to the target.
            ExpectOnMeshNear(path.corners.back(), {4.6f, 0, 4.6f});
        }
    }
}

TEST_F(NavMeshTest, RaycastAndClosestEdgeFindTheObstacleWall) {
    LoadPark();
    NavMeshHit hit;
    // The return value means "blocked", so true is the bad news here, the other way round from
    // SamplePosition.
    EXPECT_TRUE(NavMesh::Raycast({-3, 0, 0}, {3, 0, 0}, hit)) << "the obstacle stands in the way";
    EXPECT_TRUE(hit.hit);
    ExpectOnMeshNear(hit.position, {-1 - kAgentRadius, 0, 0});
    // From x = -3 to the eroded wall at -1.3 is 1.7 m.
    EXPECT_NEAR(hit.distance, 3 - 1 - kAgentRadius, kEdgeTolerance);
    EXPECT_NEAR(hit.normal.x, -1.0f, 0.05f) << "the wall faces the source";

    EXPECT_FALSE(NavMesh::Raycast({-3, 0, -3}, {3, 0, -3}, hit)) << "open ground all the way";
    EXPECT_FALSE(hit.hit);
    // An unblocked ray reports its end point and its full length, here 6 m from x = -3 to 3.
    ExpectOnMeshNear(hit.position, {3, 0, -3}, 1e-3f);
    EXPECT_NEAR(hit.distance, 6.0f, 0.01f);

    // A start that is off the mesh counts as blocked with a distance of 0, not as a clear way.
    EXPECT_TRUE(NavMesh::Raycast({50, 0, 50}, {51, 0, 50}, hit)) << "off the mesh it stops at once";
    EXPECT_EQ(hit.distance, 0.0f);

    // From x = -2 the obstacle's eroded wall (0.7 m) is nearer than the ground's edge (2.6 m).
    ASSERT_TRUE(NavMesh::FindClosestEdge({-2, 0, 0}, hit));
    ExpectOnMeshNear(hit.position, {-1 - kAgentRadius, 0, 0});
    EXPECT_NEAR(hit.distance, 0.7f, kEdgeTolerance);
    EXPECT_NEAR(hit.normal.x, -1.0f, 0.05f);
    EXPECT_FALSE(NavMesh::FindClosestEdge({50, 0, 50}, hit));
}

TEST_F(NavMeshTest, BuildFailuresAreLoggedAndLeaveQueriesEmpty) {
    using Setup = std::function<void(Scene&, NavMeshSurface&)>;
    struct Case {
        const char* what;
        // Passed to LoadScene, so it runs before the build and can spoil the geometry as well as
        // the surface's settings.
        Setup setup;
        std::string error;
    };
    // Ordered comparisons with NaN are false, so a check written as agentRadius < 0 would let it
    // through. The row demands the same refusal as for a negative radius.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"no colliders at all", [](Scene&, NavMeshSurface&) {}, kNoGeometry},
        {"only a trigger", [](Scene& s, NavMeshSurface&) { AddBox(s, Ground())->isTrigger = true; },
         kNoGeometry},
        {"only a disabled collider",
         [](Scene& s, NavMeshSurface&) { AddBox(s, Ground())->SetEnabled(false); }, kNoGeometry},
        {"only an inactive object",
         [](Scene& s, NavMeshSurface&) { AddBox(s, Ground())->GetGameObject().SetActive(false); },
         kNoGeometry},
        {"only a child of an inactive parent",
         [](Scene& s, NavMeshSurface&) {
             // The ground object itself stays active and its parent does not, so the build has to
             // go by the state of the whole chain above a collider.
             GameObject* parent = s.CreateGameObject("Parent");
             BoxShape ground = Ground();
             ground.parent = &parent->GetTransform();
             AddBox(s, ground);
             parent->SetActive(false);
         },
         kNoGeometry},
        {"only a layer the surface leaves out",
         [](Scene& s, NavMeshSurface& surface) {
             surface.includeLayers = ~(1u << kExcludedLayer);
             BoxShape ground = Ground();
             ground.layer = kExcludedLayer;
             AddBox(s, ground);
         },
         kNoGeometry},
        {"only a sphere collider",
         [](Scene& s, NavMeshSurface&) {
             s.CreateGameObject("Ball")->AddComponent<SphereCollider>()->radius = 5;
         },
         kNoGeometry},
        {"only a box too steep to walk",
         [](Scene& s, NavMeshSurface&) {
             // Thin, so that its tilted ends are too narrow to stand on as well.
             AddBox(s, {.size = {10, 0.2f, 10}, .euler = {0, 0, 60}});
         },
         kNoPolygons},
        {"only a box too small for the agent",
         [](Scene& s, NavMeshSurface&) {
             // Taking the radius of 0.3 off both sides of a 0.5 m box leaves nothing to stand on.
             AddBox(s, {.size = {0.5f, 1, 0.5f}});
         },
         kNoPolygons},
        {"cellSize 0",
         [](Scene& s, NavMeshSurface& surface) {
             AddBox(s, Ground());
             surface.cellSize = 0;
         },
         "NavMeshSurface 'Level': build failed: cellSize and cellHeight must be > 0"},
        {"agentHeight under 3 cellHeights",
         [](Scene& s, NavMeshSurface& surface) {
             AddBox(s, Ground());
             // Three cells of 0.05 m make 0.15 m, so 0.1 is too low.
             surface.agentHeight = 0.1f;
         },
         "NavMeshSurface 'Level': build failed: agentHeight must be at least 3 cellHeights"},
        {"agentMaxSlope over 90",
         [](Scene& s, NavMeshSurface& surface) {
             AddBox(s, Ground());
             surface.agentMaxSlope = 120;
         },
         "NavMeshSurface 'Level': build failed: agentMaxSlope must be 0..90 degrees"},
        {"agentRadius not a number",
         [nan](Scene& s, NavMeshSurface& surface) {
             AddBox(s, Ground());
             surface.agentRadius = nan;
         },
         "NavMeshSurface 'Level': build failed: agentRadius and agentMaxClimb must be >= 0"},
        {"a level wider than 2048 cells",
         [](Scene& s, NavMeshSurface&) {
             // At 0.1 m per cell, 300 m by 10 m gives the 3000 x 100 cells named in the message;
             // the longer side alone is over the limit.
             AddBox(s, {.size = {300, 1, 10}, .center = {0, -0.5f, 0}});
         },
         "NavMeshSurface 'Level': build failed: the level is 3000 x 100 cells, more than 2048 per side; "
         "raise "
         "cellSize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several rows expect the same message, so one left over from an earlier row would hide a
        // missing error.
        log.Clear();
        LoadScene(c.setup);
        EXPECT_TRUE(log.Has(LogLevel::Error, c.error)) << "errors: " << Errors(log);
        // The line reporting a finished build names its polygons, so none may appear after a
        // failure.
        EXPECT_FALSE(log.HasPart(LogLevel::Info, "polygons"));
        EXPECT_FALSE(surface->HasMesh());
        EXPECT_EQ(surface->PolygonCount(), 0);

        NavMeshHit hit;
        // The search reaches 100 m, so a mesh left over from an earlier scene at the origin would
        // be found.
        EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100));
        EXPECT_FALSE(hit.hit);
        NavMeshPath path;
        EXPECT_FALSE(NavMesh::CalculatePath({-3, 0, 0}, {3, 0, 0}, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
        EXPECT_TRUE(path.corners.empty());
        EXPECT_FALSE(NavMesh::FindClosestEdge({0, 0, 0}, hit));
        // Without a mesh a ray is blocked where it starts, the same answer as for a start off the
        // mesh.
        EXPECT_TRUE(NavMesh::Raycast({0, 0, 0}, {1, 0, 0}, hit));
        EXPECT_EQ(hit.distance, 0.0f);
        // A surface without a mesh has to get through ordinary frames as well.
        for (int frame = 0; frame < 3; ++frame) engine.Tick(0.02);
    }
}

TEST_F(NavMeshTest, RebuildTakesInChangedGeometry) {
    // In a live scene the surface builds at once from the geometry already there.
    Scene& scene = engine.CreateScene("Live");
    AddBox(scene, Ground());
    BoxCollider* obstacle = AddBox(scene, Obstacle());
    // Added after the boxes on purpose: in a live scene the build starts within AddComponent, and
    // a surface added first would find nothing to build from.
    surface = scene.CreateGameObject("Level")->AddComponent<NavMeshSurface>();
    ASSERT_TRUE(surface->HasMesh());
    const uint32_t firstBuild = surface->BuildVersion();
    NavMeshHit hit;
    // The nearest ground is 0.7 m away, beyond the search of 0.2 m; once the obstacle is gone the
    // same query has to succeed.
    EXPECT_FALSE(NavMesh::SamplePosition({0.6f, 0, 0}, hit, 0.2f)) << "the obstacle blocks the ground";

    AddBox(scene, Ground({30, 0, 0}));
    EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, hit, 0.2f)) << "new geometry waits for Rebuild";

    Destroy(&obstacle->GetGameObject());
    // The tick lets the destruction take effect, so that Rebuild no longer collects the obstacle.
    engine.Tick(0.02);
    EXPECT_TRUE(surface->Rebuild());
    EXPECT_GT(surface->BuildVersion(), firstBuild);
    EXPECT_TRUE(NavMesh::SamplePosition({30, 0, 0}, hit, 0.2f));
    ASSERT_TRUE(NavMesh::SamplePosition({0.6f, 0, 0}, hit, 0.2f)) << "the obstacle is gone";
    ExpectOnMeshNear(hit.position, {0.6f, 0, 0}, 1e-3f);
    size_t buildLines = 0;
    // Finding the prefix at position 0 means that the line starts with it. The count is taken
    // before the rebuilds further down: one line for the first build and one for the rebuild.
    for (const std::string& m : log.Messages(LogLevel::Info))
        if (m.rfind("NavMeshSurface 'Level': ", 0) == 0) ++buildLines;
    EXPECT_EQ(buildLines, 2u) << "one result line per build";

    // A rebuild that fails leaves nothing behind.
    surface->cellSize = 0;
    EXPECT_FALSE(surface->Rebuild());
    EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, hit, 0.2f));
    // With the cell size put back the next rebuild succeeds, so a failed build does not spoil the
    // surface for good. It also provides a mesh for RemoveData to take away.
    surface->cellSize = 0.1f;
    EXPECT_TRUE(surface->Rebuild());
    surface->RemoveData();
    EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, hit, 0.2f));
}

TEST_F(NavMeshTest, QueriesUseTheActiveScenesSurface) {
    NavMeshHit hit;
    // The engine already exists but has no scene, and the query has to cope with that.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1)) << "no scene yet";

    Scene& first = engine.CreateScene("First");  // the active scene
    AddBox(first, Ground());
    NavMeshSurface* firstSurface = first.CreateGameObject("Level")->AddComponent<NavMeshSurface>();
    // Creating a second scene does not make it the active one; the first stays active, and the
    // rest of the test depends on that.
    Scene& second = engine.CreateScene("Second");
    AddBox(second, Ground({50, 0, 0}));
    NavMeshSurface* secondSurface = second.CreateGameObject("Level")->AddComponent<NavMeshSurface>();
    ASSERT_EQ(engine.GetActiveScene(), &first);

    EXPECT_EQ(NavMesh::ActiveSurface(), firstSurface);
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f));
    EXPECT_FALSE(NavMesh::SamplePosition({50, 0, 0}, hit, 0.2f)) << "the other scene's mesh is not asked";
    // Asked on the surface itself, which answers from its own mesh whichever scene is active.
    EXPECT_TRUE(secondSurface->SamplePosition({50, 0, 0}, hit, 0.2f, NavMesh::AllAreas));

    firstSurface->SetEnabled(false);
    EXPECT_EQ(NavMesh::ActiveSurface(), nullptr) << "a disabled surface serves no queries";
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f));
    // Enabling is enough to get answers again; no Rebuild call is needed.
    firstSurface->SetEnabled(true);
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f));

    // A scene switch: both scenes and their surfaces go; the new scene's surface answers.
    auto next = engine.NewScene("Next");
    AddBox(*next, Ground({-50, 0, 0}));
    NavMeshSurface* nextSurface = next->CreateGameObject("Level")->AddComponent<NavMeshSurface>();
    // The switch is queued and takes place during the next tick. After it the two earlier surface
    // pointers must not be used.
    engine.QueueSceneActivation(std::move(next));
    engine.Tick(0.02);
    EXPECT_EQ(NavMesh::ActiveSurface(), nextSurface);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f));
    EXPECT_TRUE(NavMesh::SamplePosition({-50, 0, 0}, hit, 0.2f));

    // Destroys the surface component and leaves its object and the scene in place, so what is
    // tested is an active scene without a surface.
    Destroy(nextSurface);
    engine.Tick(0.02);
    EXPECT_EQ(NavMesh::ActiveSurface(), nullptr);
    EXPECT_FALSE(NavMesh::SamplePosition({-50, 0, 0}, hit, 0.2f));
}

// A plain TEST, because the fixture would create an engine: the static queries have to give a
// clear "nothing" even when there is none to ask for a scene.
TEST(NavMeshWithoutEngine, QueriesFindNothing) {
    NavMeshHit hit;
    NavMeshPath path;
    EXPECT_EQ(NavMesh::ActiveSurface(), nullptr);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100));
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, path));
    EXPECT_FALSE(NavMesh::FindClosestEdge({0, 0, 0}, hit));
}
