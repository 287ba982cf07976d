// Queue places: entry order, who may proceed under the queue length, and the target points.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Engine.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"
#include "world/QueueUnitPlace.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

// A place with its units in a bare scene. The members are built in the order they stand, so the
// engine exists before the scene reference is taken from it.
struct Queue {
    TempDataDir data;
    Engine engine;
    Scene& scene = engine.CreateScene("Queue");
    QueueUnitPlace* place = nullptr;
    std::vector<TestUnit*> units;

    // Builds the place, its points and the units in one batch, then runs one tick so that the
    // tests meet them started. No unit is listed yet; the tests do that through CanEnter.
    explicit Queue(int length, int points = 0, int unitCount = 3) {
        scene.BeginBatch();
        GameObject* go = scene.CreateGameObject("Queue");
        // Ten units away from the origin, where the test units stand, which gives the distance
        // test its 10.
        go->GetTransform().SetPosition({10, 0, 0});
        place = go->AddComponent<QueueUnitPlace>();
        place->queueLength = length;
        for (int i = 0; i < points; ++i) {
            GameObject* point = scene.CreateGameObject("Point", &go->GetTransform());
            // The points lie behind the place at z = -1, -2 and so on, in the order of the queue
            // index.
            point->GetTransform().SetPosition({10, 0, -1.0f * static_cast<float>(i + 1)});
            place->targetPoints.emplace_back(&point->GetTransform());
        }
        for (int i = 0; i < unitCount; ++i) {
            auto* unit = scene.CreateGameObject("Unit")->AddComponent<TestUnit>();
            unit->hasCollector = false;
            units.push_back(unit);
        }
        scene.EndBatch();
        engine.Tick(0.02);
    }
};

}  // namespace

// CanEnter does two things: it lists a unit that is not listed yet and answers whether its index
// is below the queue length. With length 1, index 0 may proceed and index 1 waits.
TEST(QueueUnitPlace, TheFirstQueueLengthUnitsMayProceedInEntryOrder) {
    Queue q(1);
    TestUnit& a = *q.units[0];
    TestUnit& b = *q.units[1];
    EXPECT_TRUE(q.place->CanEnter(a));
    EXPECT_FALSE(q.place->CanEnter(b)) << "second: waits, but is listed";
    EXPECT_EQ(q.place->GetMyQueueIndex(b), 1);
    EXPECT_TRUE(q.place->IsOccupiedPlace());
    // Waiting units count too: 1 place - 2 listed units = -1, so callers have to expect a negative
    // number.
    EXPECT_EQ(q.place->GetEmptyPlaces(), -1);
    q.place->RemoveUnit(a);
    EXPECT_EQ(q.place->GetMyQueueIndex(a), -1);
    EXPECT_TRUE(q.place->CanEnter(b)) << "first once the other left";
}

TEST(QueueUnitPlace, LoweringTheLengthKeepsEveryUnitListed) {
    Queue q(3);
    // Asking in this order gives the units the indices 0, 1 and 2, on which the checks below rely.
    for (TestUnit* u : q.units) EXPECT_TRUE(q.place->CanEnter(*u));
    q.place->SetQueueLenght(1);
    EXPECT_EQ(q.place->GetUnitsList().size(), 3u);
    EXPECT_TRUE(q.place->CanEnter(*q.units[0]));
    EXPECT_FALSE(q.place->CanEnter(*q.units[1]));
    EXPECT_FALSE(q.place->CanEnter(*q.units[2]));
    // With length 0 not even index 0 is below the limit, so the unit at the head is refused as
    // well.
    q.place->SetQueueLenght(0);
    EXPECT_FALSE(q.place->IsEnable()) << "length 0 closes the place";
    EXPECT_FALSE(q.place->CanEnter(*q.units[0]));
}

TEST(QueueUnitPlace, TargetPointsFollowTheQueueIndex) {
    Queue q(3, 2);
    TestUnit& a = *q.units[0];
    TestUnit& b = *q.units[1];
    TestUnit& c = *q.units[2];
    // The answers are ignored here; the calls are made to list the units.
    for (TestUnit* u : q.units) q.place->CanEnter(*u);
    EXPECT_EQ(&q.place->GetTargetPoint(a), q.place->targetPoints[0].Get());
    EXPECT_EQ(&q.place->GetTargetPoint(b), q.place->targetPoints[1].Get());
    EXPECT_EQ(&q.place->GetTargetPoint(c), q.place->targetPoints[1].Get()) << "past the last point: the last";
    EXPECT_EQ(&q.place->GetLastTargetPoint(), q.place->targetPoints[1].Get());
    EXPECT_EQ(q.place->GetIndexByTargetPoint(*q.place->targetPoints[1]), 1);
    // A transform that is none of the target points gives index 0, not -1 as an unlisted unit
    // does.
    EXPECT_EQ(q.place->GetIndexByTargetPoint(q.place->GetTransform()), 0);
    // Measured to the place itself: from the origin to (10, 0, 0) is 10, while the first point at
    // (10, 0, -1) would give about 10.05.
    EXPECT_FLOAT_EQ(q.place->GetDistance(a), 10.0f);
}

TEST(QueueUnitPlace, WithoutTargetPointsEveryPointIsThePlaceItself) {
    Queue bare(1);
    // The unit was never listed, and asking for its target point still gives a usable transform.
    EXPECT_EQ(&bare.place->GetTargetPoint(*bare.units[0]), &bare.place->GetTransform());
    EXPECT_EQ(&bare.place->GetLastFreeTargetPoint(), &bare.place->GetTransform());
}

TEST(QueueUnitPlace, AUnitDestroyedWhileListedNoLongerBlocksThePlace) {
    Queue q(1);
    TestUnit& a = *q.units[0];
    TestUnit& b = *q.units[1];
    EXPECT_TRUE(q.place->CanEnter(a));
    EXPECT_FALSE(q.place->CanEnter(b));
    Destroy(&a.GetGameObject());
    // The tick lets the destruction take effect before the list is asked again.
    q.engine.Tick(0.02);
    EXPECT_EQ(q.place->GetEmptyPlaces(), 0) << "the destroyed unit counts no more: one live unit, one place";
    EXPECT_EQ(q.place->GetMyQueueIndex(b), 0);
    EXPECT_TRUE(q.place->CanEnter(b)) << "the waiting unit moves up";
    EXPECT_EQ(q.place->GetUnitsList().size(), 1u) << "the dead entry was dropped";
}
