// What a unit senses and shows through the engine: the colliders near it (sphere overlaps), its
// view circle on a line renderer, and the timed turn toward a point (a rotate tween).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/LineRenderer.h"
#include "engine/tween/Tween.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

// Checks a unit against real engine parts in a level with two units: the worker, which has
// colliders and a line renderer around it, and the loner, which has neither close by. The
// fixture's single tick runs the start steps, in which the unit finds its line renderer and draws
// its first circle. Collider queries and circle drawing take effect at once, whereas tweens and
// destruction need further ticks. After a unit is destroyed and a tick has passed, its raw pointer
// in the fixture must not be used.
struct Senses {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    PlannerLevel level{engine, {.world = "templates/units/Senses.json"}};
    TestUnit* worker = level.Get<TestUnit>("Worker");
    TestUnit* loner = level.Get<TestUnit>("Loner");

    Senses() { engine.Tick(0.02); }  // start steps
};

// Joins the names in the order of the hits, so the expected strings fix that order as well. No
// hits give an empty string.
std::string Names(const std::vector<Ref<Collider>>& hits) {
    std::string out;
    for (const Ref<Collider>& c : hits) out += (out.empty() ? "" : ",") + c->GetGameObject().name;
    return out;
}

// A do-nothing action, to ask through an action as the game's actions do.
class LookAction : public AbstractUnitAction {
public:
    explicit LookAction(AbstractUnit* owner) : AbstractUnitAction(owner) { SetActionType(); }
    void SetActionType() override { actionType = UnitActionType::idler; }
    bool CheckAction() override { return false; }
};

}  // namespace

TEST(UnitNearColliders, WhatIsInRangeAndOnTheLayerIsFoundAndNothingElse) {
    Senses s;
    const struct {
        const char* what;
        float dist;
        int mask;
        const char* expected;
    } cases[] = {
        {"everything within 5 m, a trigger and a collider half inside the sphere too", 5, Physics::AllLayers,
         "Kiosk,Fence,Edge,Zone"},
        {"layer 9 only", 5, Physics::LayerMask(9), "Kiosk,Edge,Zone"},
        {"layer 12 only", 5, Physics::LayerMask(12), "Fence"},
        {"a layer nobody is on", 5, Physics::LayerMask(3), ""},
        {"within 1.6 m: the kiosk's and the fence's near faces", 1.6f, Physics::AllLayers, "Kiosk,Fence"},
        {"within 1.4 m: nothing reaches that close", 1.4f, Physics::AllLayers, ""},
        {"the far one comes in at 11 m", 11, Physics::LayerMask(9), "Kiosk,Edge,Zone,Faraway"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(s.worker->FindNearColliders(c.dist, c.mask)), c.expected) << c.what;

    // The mask is left out here, so the default applies.
    EXPECT_EQ(Names(s.loner->FindNearColliders(5)), "") << "round the unit's own position, not the origin";
    // No tick lies between the move and the query, so the query has to use the new position
    // immediately.
    s.worker->GetTransform().SetPosition({12, 0, 3});
    EXPECT_EQ(Names(s.worker->FindNearColliders(3)), "Faraway") << "the sphere follows the unit";

    // The action is not in the unit's list and belongs to the test, so it can still be asked after
    // the unit is gone.
    auto look = std::make_shared<LookAction>(s.worker);
    EXPECT_EQ(Names(look->FindNearColliders(3)), "Faraway") << "an action asks round its unit";
    // Faraway is on layer 9, so a mask for layer 12 filters it out of the same sphere.
    EXPECT_EQ(Names(look->FindNearColliders(3, Physics::LayerMask(12))), "");
    Destroy(&s.worker->GetGameObject());
    s.engine.Tick(0.02);
    EXPECT_TRUE(look->FindNearColliders(100).empty()) << "an action whose unit is gone finds nothing";
}

TEST(UnitViewCircle, TheLineRendererGetsThePointsOrNoneForRadiusZero) {
    Senses s;
    LineRenderer* line = s.level.Get<LineRenderer>("Worker/ViewCircle");
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(s.worker->lineRenderer.Get(), line) << "found among the unit's children at start";
    ASSERT_EQ(line->positionCount, 37) << "the start step draws the circle of the watching distance, 10 m";
    for (int i = 0; i < line->positionCount; ++i) {
        const glm::vec3 p = line->GetPosition(i);
        const float angle = glm::radians(10.0f * static_cast<float>(i));
        EXPECT_NEAR(p.x, std::cos(angle) * 10, 1e-4f) << i;
        EXPECT_NEAR(p.y, std::sin(angle) * 10, 1e-4f) << i;
        EXPECT_FLOAT_EQ(p.z, 0.2f) << i;
    }
    // An exact comparison: both lists must hold identical values, not merely close ones.
    EXPECT_EQ(line->GetPositions(), s.worker->viewCirclePoints)
        << "the unit keeps its own list of the points";

    s.worker->DrawViewCircle(3);
    // Drawing again replaces the points and does not append to them, so the count stays at 37.
    ASSERT_EQ(line->positionCount, 37);
    EXPECT_NEAR(line->GetPosition(9).y, 3, 1e-4f);
    s.worker->Die();  // clears the circle
    EXPECT_EQ(line->positionCount, 0);
    EXPECT_TRUE(s.worker->viewCirclePoints.empty());

    EXPECT_EQ(s.loner->lineRenderer.Get(), nullptr);
    s.loner->DrawViewCircle(10);
    EXPECT_EQ(s.loner->viewCirclePoints.size(), 37u) << "without a line the points are still kept";
}

TEST(UnitTimedTurning, TheUnitTurnsTowardThePointOverTheDuration) {
    Senses s;
    Transform& t = s.worker->GetTransform();
    t.SetEulerAngles({0, 30, 0});
    // Facing 30 degrees, the point straight to the left of the origin is 120 degrees to its left.
    TweenHandle turn = s.worker->ObjectFinishTurning({-5, 0, 0}, 1.0f);
    EXPECT_TRUE(turn.IsActive());
    // 25 ticks of 0.02 make 0.5 of the 1.0 duration.
    for (int i = 0; i < 25; ++i) s.engine.Tick(0.02);
    const float halfway = t.GetEulerAngles().y;
    // The short way from 30 to 270 runs down through 0, so it passes angles below 30 or above 270;
    // the long way would show something in between. The margin of 1 rules out a turn that has not
    // begun or is already over.
    EXPECT_TRUE(halfway < 30 - 1 || halfway > 270 + 1)
        << "under way at half time, the short way: " << halfway;
    // Brings the total to 1.3, past the end of the turn.
    for (int i = 0; i < 40; ++i) s.engine.Tick(0.02);
    EXPECT_FALSE(turn.IsActive());
    EXPECT_NEAR(t.GetEulerAngles().y, 270, 1e-2f) << "facing the point: 30 - 120";
    EXPECT_NEAR(s.worker->ObjectFinishTurning({-5, 0, 0}, -30, 30, false), 0, 1e-2f);
}

TEST(UnitTimedTurning, TheTurnEndsWithTheUnit) {
    Senses s;
    TweenHandle turn = s.worker->ObjectFinishTurning({5, 0, 0}, 2.0f);
    s.engine.Tick(0.02);
    ASSERT_TRUE(turn.IsActive());
    Destroy(&s.worker->GetGameObject());
    // The unit goes at the end of this frame, so the tween gets one more tick to end. The duration
    // of 2 is far from over, so completion cannot explain the inactive handle.
    s.engine.Tick(0.02);
    s.engine.Tick(0.02);
    EXPECT_FALSE(turn.IsActive()) << "the tween ends with its unit";

    // A turn of a unit whose component alone goes ends too (the object and transform remain).
    TweenHandle lonerTurn = s.loner->ObjectFinishTurning({5, 0, -40}, 2.0f);
    s.engine.Tick(0.02);
    ASSERT_TRUE(lonerTurn.IsActive());
    // Taken before the component is destroyed, because it cannot be reached through s.loner
    // afterwards.
    Transform& lonerTransform = s.loner->GetTransform();
    Destroy(s.loner);
    s.engine.Tick(0.02);
    const glm::vec3 stopped = lonerTransform.GetEulerAngles();
    for (int i = 0; i < 10; ++i) s.engine.Tick(0.02);
    EXPECT_FALSE(lonerTurn.IsActive());
    EXPECT_EQ(lonerTransform.GetEulerAngles(), stopped) << "nothing turns the object once its unit went";
}
