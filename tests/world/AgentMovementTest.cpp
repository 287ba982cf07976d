// Units walking a real navigation mesh through real loop frames: arrival at points and objects,
// the arrival callback, the movement ability's "Run", and no callback for a disabled agent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Log.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Engine.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"
#include "world/AgentMovementAbility.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

// The height is left out, so a unit standing a little above or below its target still counts as
// having arrived: (1, 5, 2) and (1, 0, 2) are 0 apart.
float PlanDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The order of the members matters. The data directory is set before the engine and the level are
// built, and since members are destroyed in reverse, it is removed only after both are gone.
struct Walk {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    PlannerLevel level{engine, {.world = "templates/units/Walk.json"}};
    TestUnit* walker = level.Get<TestUnit>("Walker");
    TestUnit* other = level.Get<TestUnit>("Other");
    Transform* goal = level.world->GetTransform().Find("Goal");

    Walk() { engine.Tick(0.02); }
    // Frames of 0.02 s until `done` or `seconds` pass; true when done.
    bool RunUntil(double seconds, const std::function<bool()>& done) {
        // The condition is checked after each frame, so even one that already holds costs a frame.
        // 30 seconds give at most 1500 frames, and a condition that stays false turns the call
        // into a plain wait.
        for (int i = 0; i < static_cast<int>(seconds / 0.02); ++i) {
            engine.Tick(0.02);
            if (done()) return true;
        }
        return false;
    }
};

}  // namespace

TEST(AgentMovement, UnitsReachPointsAndObjectsAroundTheWallAndAreCalledOnce) {
    Walk w;
    ASSERT_TRUE(w.walker->agent && w.walker->agent->IsOnNavMesh());
    int walkerArrivals = 0;
    int otherArrivals = 0;
    w.walker->MoveToTarget(*w.goal, [&] { ++walkerArrivals; });
    const glm::vec3 point{6, 0, 6};
    w.other->MoveToTarget(
        point, [&] { ++otherArrivals; }, 0.5f);
    ASSERT_TRUE(w.RunUntil(30, [&] { return walkerArrivals > 0 && otherArrivals > 0; }))
        << "walker at " << w.walker->GetTransform().GetPosition().x << ", "
        << w.walker->GetTransform().GetPosition().z;
    EXPECT_LT(PlanDistance(w.walker->GetTransform().GetPosition(), w.goal->GetPosition()), 0.5f);
    EXPECT_LT(PlanDistance(w.other->GetTransform().GetPosition(), point), 0.5f);
    EXPECT_TRUE(w.walker->agent->isStopped) << "the agent is stopped on arrival";
    // Another 50 frames after both arrivals, so that a callback repeated on a later frame would
    // raise the counts checked below.
    w.RunUntil(1, [] { return false; });
    EXPECT_EQ(walkerArrivals, 1);
    EXPECT_EQ(otherArrivals, 1);
    EXPECT_EQ(w.log.Count(LogLevel::Error), 0u);
}

TEST(AgentMovement, ADisabledAgentNeverCallsBack) {
    struct Case {
        const char* what;
        bool disableBefore;  // before the walk starts (after the delay) or on the way
    };
    for (const Case c : {Case{"disabled before the walk", true}, Case{"disabled on the way", false}}) {
        Walk w;
        int arrivals = 0;
        if (c.disableBefore) w.walker->SetAgentEnabled(false);
        w.walker->MoveToTarget(glm::vec3{-6, 0, 6}, [&] { ++arrivals; });
        // In the second case the unit walks for 50 frames before its agent is disabled. The 15
        // seconds that follow leave time for a wrong callback to show up.
        if (!c.disableBefore) {
            w.RunUntil(1, [] { return false; });
            w.walker->SetAgentEnabled(false);
        }
        w.RunUntil(15, [] { return false; });
        EXPECT_EQ(arrivals, 0) << c.what;
    }
}

TEST(AgentMovement, RunFollowsWhetherTheAgentIsAskedToMove) {
    Walk w;
    w.walker->abilitiesPair[AbilityType::movement] = std::make_shared<AgentMovementAbility>(w.walker);
    w.engine.Tick(0.02);
    EXPECT_FALSE(w.walker->animator->GetBool("Run")) << "standing";
    bool arrived = false;
    w.walker->MoveToTarget(glm::vec3{0, 0, -6}, [&] { arrived = true; });
    // The flag is polled over up to 100 frames because the ability sets it while frames run, not
    // inside MoveToTarget.
    EXPECT_TRUE(w.RunUntil(2, [&] { return w.walker->animator->GetBool("Run"); })) << "walking";
    ASSERT_TRUE(w.RunUntil(20, [&] { return arrived; }));
    EXPECT_TRUE(w.RunUntil(2, [&] { return !w.walker->animator->GetBool("Run"); })) << "arrived";
}
