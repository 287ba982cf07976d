/*
 * Walks agents over small levels made of box colliders and checks their paths, their placement on
 * the mesh and their membership of the scene's crowd. The fixture holds one engine and a pointer
 * to the live scene: LoadPark has to run before AddAgent, and loading again replaces the scene, so
 * agents from the earlier one must not be used afterwards. Game time advances by explicit ticks of
 * a fixed length, mostly through Run and RunUntil, so nothing depends on the machine's speed. The
 * log is captured throughout, and many tests end by checking the exact number of errors.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshCrowd.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// Seconds per tick: 50 ticks make one second of game time at normal speed.
constexpr double kFrame = 0.02;

std::string Str(glm::vec3 v) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

// Leaves height out, because the mesh can lie slightly above the ground it was built from and that
// gap would count as distance.
float PlanDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The object's position and the collider's centre add up: the ground sits at y = 0 with a 1 m high
// box centred at -0.5, which puts its top at 0.
void AddBox(Scene& scene, const std::string& name, glm::vec3 position, glm::vec3 size, glm::vec3 center) {
    GameObject* go = scene.CreateGameObject(name);
    go->GetTransform().SetLocalPosition(position);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->center = center;
}

class NavMeshAgentTest : public ::testing::Test {
protected:
    // Declared before the engine, so it is destroyed after it and also catches what the engine
    // logs while shutting down.
    LogCapture log;
    Engine engine;
    // Not owned: the engine holds the scene. Null until LoadPark sets it, or a test does so
    // itself.
    Scene* scene = nullptr;

    // A 20 x 20 ground (top at y = 0) with a 2 x 2 block in the middle; the surface comes first so
    // that it is built before any agent wakes.
    void LoadPark(bool withMesh = true) {
        // The scene is filled before it goes live, so the surface finds both boxes when
        // ReplaceScenes wakes it and builds the mesh.
        auto s = engine.NewScene("Park");
        if (withMesh) {
            s->CreateGameObject("Level")->AddComponent<NavMeshSurface>();
            AddBox(*s, "Ground", {0, 0, 0}, {20, 1, 20}, {0, -0.5f, 0});
            AddBox(*s, "Block", {0, 1, 0}, {2, 2, 2}, {0, 0, 0});
        }
        scene = &engine.ReplaceScenes(std::move(s));
    }

    // The position is set before the component is added, because in a live scene the agent is
    // placed as soon as it is enabled. The other way round it would be placed at the origin, in
    // the middle of the block.
    NavMeshAgent* AddAgent(const std::string& name, glm::vec3 at) {
        GameObject* go = scene->CreateGameObject(name);
        go->GetTransform().SetPosition(at);
        return go->AddComponent<NavMeshAgent>();
    }

    void Run(double seconds) {
        // Rounded rather than truncated: a quotient such as 0.6 / 0.02 can come out just below a
        // whole number, and a plain cast would then lose a tick.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) engine.Tick(kFrame);
    }

    // Runs until `done` or `seconds` pass; true when done.
    bool RunUntil(double seconds, const std::function<bool()>& done) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) {
            // The condition is asked after a tick, so at least one frame runs even if it already
            // held beforehand.
            engine.Tick(kFrame);
            if (done()) return true;
        }
        return false;
    }

    static bool Arrived(const NavMeshAgent& a) {
        // The path is checked before the distance, so a leftover or infinite distance cannot pass
        // for an arrival while a new path is still being found.
        return !a.PathPending() && a.HasPath() && a.RemainingDistance() < 0.2f;
    }
};

}  // namespace

TEST_F(NavMeshAgentTest, WalksAroundTheBlockToItsTargetWithTheDistanceShrinking) {
    LoadPark();
    NavMeshAgent* agent = AddAgent("Walker", {-4, 0, -4});
    ASSERT_TRUE(agent->IsOnNavMesh()) << "placed when enabled";
    EXPECT_TRUE(std::isinf(agent->RemainingDistance())) << "no path yet";
    ASSERT_TRUE(agent->SetDestination({4, 0, 4}));
    // SetDestination accepts the target at once, but the path itself is found during later ticks.
    EXPECT_TRUE(agent->PathPending());
    EXPECT_NEAR(agent->GetDestination().x, 4.0f, 0.01f);

    Transform& t = agent->GetTransform();
    float last = std::numeric_limits<float>::infinity();
    bool facedItsWay = false;
    int samples = 0;
    const bool arrived = RunUntil(10, [&] {
        const glm::vec3 p = t.GetPosition();
        // Tests the agent's centre against the block's real footprint of 2 x 2 m, without the
        // radius margin, so a hit here means that it truly went through.
        EXPECT_FALSE(std::abs(p.x) < 1.0f && std::abs(p.z) < 1.0f)
            << "walked through the block at " << Str(p);
        // Sampled every tenth frame, because the strict less-than below would fail on two frames
        // with the same distance. Frames with a pending path are left out, as there is no path to
        // measure yet.
        if (!agent->PathPending() && engine.FrameCount() % 10 == 0) {
            const float remaining = agent->RemainingDistance();
            EXPECT_LT(remaining, last) << "at " << Str(p) << " after " << engine.GetTime() << " s";
            last = remaining;
            ++samples;
        }
        const glm::vec3 v = agent->Velocity();
        // The speed test comes first on purpose: normalizing a zero velocity gives NaN. A dot
        // product above 0.9 means that facing and movement are within about 26 degrees of each
        // other.
        if (glm::length(v) > 1.0f && glm::dot(t.GetForward(), glm::normalize(v)) > 0.9f) facedItsWay = true;
        return Arrived(*agent);
    });
    ASSERT_TRUE(arrived) << "ended at " << Str(t.GetPosition()) << ", remaining "
                         << agent->RemainingDistance();
    // Makes sure that the shrinking distance was really compared several times and not skipped on
    // every frame.
    EXPECT_GT(samples, 3);
    EXPECT_TRUE(facedItsWay) << "the transform's facing follows the way it walks";
    EXPECT_LT(PlanDistance(t.GetPosition(), {4, 0, 4}), 0.25f);
    // A unit waits for a remaining distance of at most stoppingDistance + 0.1: it must come.
    EXPECT_TRUE(RunUntil(2, [&] { return agent->RemainingDistance() <= 0.1f; }))
        << "remaining " << agent->RemainingDistance();
    // 11.3 m is the straight diagonal from (-4, -4) to (4, 4), which runs through the block, so
    // the real way is longer. At 3.5 m/s even that takes 3.2 s, a firm lower bound.
    EXPECT_GT(engine.GetTime(), 11.3 / 3.5) << "no faster than its speed over the shortest way";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(NavMeshAgentTest, WarpMovesAtOnceAndDropsThePathButRefusesPointsOffTheMesh) {
    LoadPark();
    NavMeshAgent* agent = AddAgent("Walker", {-4, 0, -4});
    ASSERT_TRUE(agent->SetDestination({4, 0, -4}));
    Run(0.5);
    ASSERT_TRUE(agent->HasPath());

    // Needs no tick in between: the new position and the dropped path are both visible right after
    // the call.
    ASSERT_TRUE(agent->Warp({3, 0, 5}));
    EXPECT_LT(PlanDistance(agent->GetTransform().GetPosition(), {3, 0, 5}), 0.01f);
    EXPECT_FALSE(agent->HasPath());
    Run(0.5);
    EXPECT_LT(PlanDistance(agent->GetTransform().GetPosition(), {3, 0, 5}), 0.05f) << "no path: it stays";

    const glm::vec3 before = agent->GetTransform().GetPosition();
    // The ground ends at 10, so this point is 50 m outside it along both axes. A refused warp has
    // to leave the position exactly as it was, hence the comparison without a tolerance.
    EXPECT_FALSE(agent->Warp({60, 0, 60}));
    EXPECT_EQ(agent->GetTransform().GetPosition(), before);
    EXPECT_TRUE(agent->IsOnNavMesh());
}

TEST_F(NavMeshAgentTest, StoppedAgentKeepsItsPathWithoutMovingAndGoesOnWhenReleased) {
    LoadPark();
    NavMeshAgent* agent = AddAgent("Walker", {-4, 0, -4});
    ASSERT_TRUE(agent->SetDestination({4, 0, -4}));
    Run(0.6);
    agent->isStopped = true;
    // Five frames for the stop to take effect before the position is noted; the second that
    // follows must then show no movement.
    Run(0.1);
    const glm::vec3 held = agent->GetTransform().GetPosition();
    Run(1.0);
    EXPECT_LT(PlanDistance(agent->GetTransform().GetPosition(), held), 0.001f);
    EXPECT_TRUE(agent->HasPath());
    EXPECT_EQ(glm::length(agent->Velocity()), 0.0f);

    // No new destination is given: arriving from here proves that the path was kept during the
    // stop.
    agent->isStopped = false;
    EXPECT_TRUE(RunUntil(5, [&] { return Arrived(*agent); }));
}

TEST_F(NavMeshAgentTest, StoppingDistanceEndsTheWalkShortOfTheTarget) {
    LoadPark();
    NavMeshAgent* agent = AddAgent("Walker", {-4, 0, -6});
    // The way at z = -6 is straight and passes clear of the block, so the plan distance to the
    // target equals the distance left to walk. The 8 m take under 3 s at 3.5 m/s, so after 6 s the
    // agent has come to rest about 2 m short.
    agent->stoppingDistance = 2.0f;
    ASSERT_TRUE(agent->SetDestination({4, 0, -6}));
    Run(6);
    const float left = PlanDistance(agent->GetTransform().GetPosition(), {4, 0, -6});
    EXPECT_GT(left, 1.5f);
    EXPECT_LT(left, 2.5f);
    EXPECT_LT(glm::length(agent->Velocity()), 0.05f);
}

TEST_F(NavMeshAgentTest, DisabledAgentStopsAndLeavesTheCrowdAndRejoinsWhenEnabled) {
    LoadPark();
    NavMeshAgent* agent = AddAgent("Walker", {-4, 0, -4});
    // The second agent keeps the crowd populated while the first leaves it, so the placed count
    // goes from 2 to 1 and back.
    AddAgent("Other", {4, 0, 4});
    ASSERT_TRUE(agent->SetDestination({4, 0, -4}));
    Run(0.5);
    NavMeshCrowd* crowd = NavMeshCrowd::Find(*scene);
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->PlacedCount(), 2);

    agent->SetEnabled(false);
    // Read without a tick in between: disabling takes the agent out of the crowd at once.
    EXPECT_EQ(crowd->PlacedCount(), 1);
    EXPECT_FALSE(agent->IsOnNavMesh());
    const glm::vec3 held = agent->GetTransform().GetPosition();
    Run(1);
    // Compared exactly, since nothing may move the transform of an agent that has left the crowd.
    EXPECT_EQ(agent->GetTransform().GetPosition(), held);
    EXPECT_FALSE(agent->SetDestination({0, 0, 5})) << "a disabled agent takes no destination";

    agent->SetEnabled(true);
    EXPECT_EQ(crowd->PlacedCount(), 2);
    EXPECT_LT(PlanDistance(agent->GetTransform().GetPosition(), held), 0.01f) << "rejoins where it stood";
    // Asked again after enabling, so this checks that a rejoined agent can walk, not that its old
    // path survived.
    ASSERT_TRUE(agent->SetDestination({4, 0, -4}));
    EXPECT_TRUE(RunUntil(5, [&] { return Arrived(*agent); }));

    // An inactive object disables its agent too.
    agent->GetGameObject().SetActive(false);
    EXPECT_EQ(crowd->PlacedCount(), 1);
}

TEST_F(NavMeshAgentTest, DestroyedAgentsLeaveTheCrowdAndTheLastTakesItAway) {
    LoadPark();
    NavMeshAgent* a = AddAgent("A", {-4, 0, -4});
    NavMeshAgent* b = AddAgent("B", {4, 0, 4});
    a->SetDestination({4, 0, -4});
    b->SetDestination({-4, 0, 4});
    Run(0.2);
    scene->Destroy(a->GetGameObject());
    // Destroy is followed by a few ticks before the crowd is read, so that the removal has been
    // carried out.
    Run(0.1);
    NavMeshCrowd* crowd = NavMeshCrowd::Find(*scene);
    ASSERT_NE(crowd, nullptr);
    // The two counts are checked separately: the destroyed agent must be gone from the member list
    // as well as from the placed agents.
    EXPECT_EQ(crowd->MemberCount(), 1u);
    EXPECT_EQ(crowd->PlacedCount(), 1);
    Run(0.2);  // steps on without the destroyed one

    scene->Destroy(b->GetGameObject());
    Run(0.1);
    // The pointer fetched earlier must not be used past this point, so the crowd is looked up
    // again.
    EXPECT_EQ(NavMeshCrowd::Find(*scene), nullptr) << "the crowd goes with its last agent";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(NavMeshAgentTest, AgentsOffTheMeshAreRefusedWithOneErrorAndNoCrash) {
    struct Case {
        const char* what;
        bool withMesh;
        glm::vec3 at;
        const char* expected;  // part of the error
    };
    const Case cases[] = {
        {"off the ground", true, {40, 0, 40}, "is not near the navigation mesh"},
        {"no mesh in the scene", false, {0, 0, 0}, "has no navigation mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row counts its own errors; without clearing, those of the row before would be
        // added.
        log.Clear();
        LoadPark(c.withMesh);
        NavMeshAgent* agent = AddAgent("Lost", c.at);
        Run(0.5);
        EXPECT_FALSE(agent->IsOnNavMesh());
        EXPECT_FALSE(agent->SetDestination({2, 0, 2}));
        // The second refusal must stay silent. Together with the placement error that makes two
        // messages, and the half seconds of ticks before and after show that retries do not log
        // again on every frame.
        EXPECT_FALSE(agent->SetDestination({2, 0, 2}));
        Run(0.5);
        // An agent that cannot be placed stays exactly where it was put and is not pulled to the
        // nearest mesh.
        EXPECT_EQ(agent->GetTransform().GetPosition(), c.at);
        EXPECT_TRUE(std::isinf(agent->RemainingDistance()));
        const auto errors = log.Messages(LogLevel::Error);
        ASSERT_EQ(errors.size(), 2u) << "one for the placement, one for the refused destinations";
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("SetDestination refused"), std::string::npos) << errors[1];
    }

    // A target off the mesh is refused too, and the agent keeps still.
    log.Clear();
    LoadPark();
    NavMeshAgent* agent = AddAgent("Walker", {0, 0, 5});
    EXPECT_FALSE(agent->SetDestination({0, 0, 40}));
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(NavMeshAgentTest, AnAgentBeforeTheSurfaceInSceneOrderIsPlacedOnceTheMeshIsBuilt) {
    auto s = engine.NewScene("Park");
    // Created before the surface, so this agent wakes while there is no mesh. That must not count
    // as an error, and the check at the end demands none.
    GameObject* early = s->CreateGameObject("Early");
    early->GetTransform().SetPosition({-4, 0, -4});
    auto* agent = early->AddComponent<NavMeshAgent>();
    s->CreateGameObject("Level")->AddComponent<NavMeshSurface>();
    AddBox(*s, "Ground", {0, 0, 0}, {20, 1, 20}, {0, -0.5f, 0});
    // Moving the owner does not move the scene itself, so the agent pointer taken above stays
    // valid.
    scene = &engine.ReplaceScenes(std::move(s));
    EXPECT_TRUE(agent->SetDestination({4, 0, -4})) << "placed on demand now that the mesh is there";
    EXPECT_TRUE(RunUntil(5, [&] { return Arrived(*agent); }));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(NavMeshAgentTest, ManyAgentsCrossTheParkTogetherAndTheCrowdGrows) {
    LoadPark();
    std::vector<NavMeshAgent*> agents;
    std::vector<glm::vec3> targets;
    // 60 agents (beyond the first capacity of 32) in rows at one end, each bound for the mirrored
    // place at the other end, so that they meet round the block.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 15; ++col) {
            // Columns run from x = -7.7 to 7.7 and rows from z = -8.5 to -5.2. At 1.1 m apart,
            // agents of radius 0.3 start with 0.5 m between them, so none begins by overlapping
            // another.
            const glm::vec3 at{-7.7f + 1.1f * col, 0, -8.5f + 1.1f * row};
            agents.push_back(AddAgent(fmt::format("Visitor{}", agents.size()), at));
            agents.back()->radius = 0.3f;  // a visitor's size: the mesh keeps 0.3 m from the walls
            targets.push_back(glm::vec3(-at.x, 0, -at.z));
        }
    NavMeshCrowd* crowd = NavMeshCrowd::Find(*scene);
    ASSERT_NE(crowd, nullptr);
    EXPECT_GE(crowd->Capacity(), 60);
    // The crowd has grown while agents were being added, so this also checks that those placed
    // before the growth kept their place.
    EXPECT_EQ(crowd->PlacedCount(), static_cast<int>(agents.size()));
    for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->SetDestination(targets[i])) << i;
    // The longest way, corner to corner, is about 23 m or 6.6 s at 3.5 m/s; the rest is time for
    // the jam round the block to clear.
    Run(25);
    int arrived = 0;
    for (size_t i = 0; i < agents.size(); ++i) {
        // A wide 1 m, because agents standing close together can keep one another from their exact
        // spots.
        if (PlanDistance(agents[i]->GetTransform().GetPosition(), targets[i]) < 1.0f) ++arrived;
    }
    // Multiplied before dividing, so the integer arithmetic gives 60 * 9 / 10 = 54.
    EXPECT_GE(arrived, static_cast<int>(agents.size()) * 9 / 10) << "most reach their target in a crowd";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(NavMeshAgentTest, TheCrowdStepsTheSameAtEveryClockSpeed) {
    struct Outcome {
        uint64_t steps;
        glm::vec3 position;
    };
    const auto runAt = [&](double timeScale) {
        // Reloading gives each run a new scene and with it a new crowd, so StepCount covers that
        // run alone.
        LoadPark();
        NavMeshAgent* agent = AddAgent("Walker", {-4, 0, -6});
        agent->SetDestination({4, 0, -6});
        engine.SetTimeScale(timeScale);
        // The run ends by the engine's own clock instead of after a set number of ticks. The 1e-9
        // in the loop keeps a rounding error just under 2 s from adding one more tick.
        const double start = engine.FrameTime();
        while (engine.FrameTime() - start < 2.0 - 1e-9) engine.Tick(kFrame);
        // The engine is shared by both runs, so the speed has to be put back before the next one
        // loads.
        engine.SetTimeScale(1);
        // Both values are copied out here, because the next run replaces the scene that holds the
        // crowd and the agent.
        return Outcome{NavMeshCrowd::Find(*scene)->StepCount(), agent->GetTransform().GetPosition()};
    };
    const Outcome normal = runAt(1), fast = runAt(4);
    // One step of tolerance, as the last frame may end just before or just after a step is due.
    EXPECT_NEAR(static_cast<double>(normal.steps), 2.0 / NavMeshCrowd::StepSeconds, 1.0);
    EXPECT_NEAR(static_cast<double>(fast.steps), static_cast<double>(normal.steps), 1.0);
    EXPECT_LT(PlanDistance(normal.position, fast.position), 0.2f)
        << Str(normal.position) << " against " << Str(fast.position);
}

TEST(NavMeshAgentLiveScene, AgentsAddedToASceneAddedLiveJoinItsCrowdBeyondItsFirstCapacity) {
    Engine engine;
    auto built = engine.NewScene("Level");
    // Stays valid after the move below, which hands over the owner and not the scene object.
    Scene& scene = *built;
    scene.CreateGameObject("Level")->AddComponent<NavMeshSurface>();
    AddBox(scene, "Ground", {0, -0.5f, 0}, {10, 1, 10}, {0, 0, 0});
    engine.AddScene(std::move(built));
    std::vector<NavMeshAgent*> agents;
    // Eight more than fit at first, so the crowd has to grow while the scene is already live. They
    // stand 16 to a row, 0.5 m apart, which with a radius of 0.2 leaves 0.1 m between neighbours.
    for (int i = 0; i < NavMeshCrowd::InitialCapacity + 8; ++i) {
        GameObject* go = scene.CreateGameObject(fmt::format("Visitor{}", i));
        go->GetTransform().SetPosition(
            {-4.0f + 0.5f * static_cast<float>(i % 16), 0, -4.0f + static_cast<float>(i / 16)});
        agents.push_back(go->AddComponent<NavMeshAgent>());
        agents.back()->radius = 0.2f;
    }
    for (NavMeshAgent* agent : agents) {
        // No tick has run since the agents were added, so they have to be placed on the mesh by
        // AddComponent itself.
        EXPECT_TRUE(agent->IsOnNavMesh()) << agent->GetName();
        EXPECT_TRUE(agent->SetDestination({0, 0, 3})) << agent->GetName();
    }
    const NavMeshCrowd* crowd = NavMeshCrowd::Find(scene);
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->PlacedCount(), static_cast<int>(agents.size()));
    EXPECT_GT(crowd->Capacity(), NavMeshCrowd::InitialCapacity);
}

TEST_F(NavMeshAgentTest, AgentsKeepWalkingWhenTheMeshIsBuiltAgain) {
    LoadPark();
    NavMeshAgent* agent = AddAgent("Walker", {-4, 0, -6});
    ASSERT_TRUE(agent->SetDestination({4, 0, -6}));
    Run(0.5);
    // Kept for the failure message below; it is not compared with anything.
    const float before = agent->RemainingDistance();
    auto* surface = scene->Find("Level")->GetComponent<NavMeshSurface>();
    ASSERT_TRUE(surface->Rebuild());
    Run(0.1);
    EXPECT_TRUE(agent->IsOnNavMesh());
    // Either state will do: whether the new path is already found after five frames is left open,
    // but the destination must not be lost.
    EXPECT_TRUE(agent->HasPath() || agent->PathPending()) << "its destination is asked again on the new mesh";
    EXPECT_TRUE(RunUntil(5, [&] { return Arrived(*agent); })) << "from " << before << " m";

    // The mesh removed under a walking agent: it is off the mesh (one error); when the mesh is
    // back it is placed again and walks on to the destination it had.
    ASSERT_TRUE(agent->SetDestination({-4, 0, -6}));
    Run(0.5);
    surface->RemoveData();
    // A few ticks for the agent to notice that its mesh is gone, which must be logged once and not
    // on every frame.
    Run(0.1);
    EXPECT_FALSE(agent->IsOnNavMesh());
    // This refusal must not be logged: the count below still allows a single error, the one for
    // losing the mesh.
    EXPECT_FALSE(agent->Warp({-4, 0, -6})) << "no mesh to warp onto";
    ASSERT_TRUE(surface->Rebuild());
    Run(0.1);
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // No destination is set again, so arriving shows that the old one was kept while there was no
    // mesh.
    EXPECT_TRUE(RunUntil(5, [&] { return Arrived(*agent); }));
    EXPECT_LT(PlanDistance(agent->GetTransform().GetPosition(), {-4, 0, -6}), 0.25f);
}
