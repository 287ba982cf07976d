// Transports: seating on the current level's seat points once a unit reached the vehicle, the
// seat count, leaving, and what a unit destroyed on the way or on its seat leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"
#include "world/AbstractTransport.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

// Counts the state saves instead of carrying them out, so a test can tell how often leaving units
// asked for one.
class TestTransport : public AbstractTransport {
public:
    int saves = 0;
    // Hands on to the base class because this type adds no field that a template could set.
    static void Describe(auto& f) { AbstractTransport::Describe(f); }
    void SaveTransportState() override { ++saves; }
};

bool RegisterTransport() {
    RegisterPlannerTestTypes();
    ComponentRegistry::Global().Register<TestTransport>("TestTransport");
    return true;
}

// A level with one vehicle of three places and two seats, so the third unit can enter but finds no
// seat.
struct Ride {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    // Declared before the level, because members are built in order and the template can create a
    // TestTransport only once its type is registered. The static inside makes the registration run
    // once, however many tests build a Ride.
    bool registered = [] {
        static const bool once = RegisterTransport();
        return once;
    }();
    PlannerLevel level{engine, {.world = "templates/units/Transport.json"}};
    TestTransport* cart = level.Get<TestTransport>("Cart");
    TestUnit* a = level.Get<TestUnit>("A");
    TestUnit* b = level.Get<TestUnit>("B");
    TestUnit* c = level.Get<TestUnit>("C");
    Transform* seatA = level.world->GetTransform().Find("Cart/Level 1/PointsFolder/Seat A");
    Transform* seatB = level.world->GetTransform().Find("Cart/Level 1/PointsFolder/Seat B");

    Ride() { engine.Tick(0.02); }
    // Boarding takes two steps: CanEnter puts the unit on the list, then the report of its arrival
    // starts the seating. A failed ASSERT_TRUE returns from this helper, not from the test that
    // called it.
    void Board(TestUnit* unit) {
        ASSERT_TRUE(cart->CanEnter(*unit));
        cart->OnQueuePlaceReached(*unit);
    }
};

}  // namespace

TEST(Transport, ReachedUnitsTakeTheFreeSeatsOfTheCurrentLevelInOrder) {
    Ride r;
    ASSERT_NE(r.cart, nullptr);
    r.Board(r.a);
    r.Board(r.b);
    // The tests let a tick pass between boarding and looking at the seats, which gives the seating
    // time to run.
    r.engine.Tick(0.02);
    EXPECT_EQ(r.a->GetTransform().GetParent(), r.seatA);
    EXPECT_EQ(r.b->GetTransform().GetParent(), r.seatB);
    EXPECT_EQ(r.a->GetTransform().GetLocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 2);
    // Free space counts places, not seats: 3 places - 2 listed units = 1, although both seats are
    // taken.
    EXPECT_EQ(r.cart->GetFreeSpace(), 1);
}

TEST(Transport, AUnitWithoutAFreeSeatIsNotCountedAsSeated) {
    Ride r;
    r.Board(r.a);
    r.Board(r.b);
    r.Board(r.c);  // three places, two seats
    r.engine.Tick(0.02);
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 2) << "only the seated units count";
    EXPECT_EQ(r.cart->seatsBusyCount, 2);
    EXPECT_FALSE(r.cart->IsSeated(*r.c));
    EXPECT_TRUE(r.log.HasPart(LogLevel::Error, "no free seat for C"));
    EXPECT_TRUE(r.cart->CanEnter(*r.a)) << "a listed unit may always enter";

    // The unit without a seat still leaves the list, but the seat count has to stay at 2.
    // Subtracting one for every exit would report a free seat while both are occupied.
    r.cart->OnTransportExit(*r.c, false);
    RunSteps(r.engine, 3);
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 2) << "the exit of an unseated unit frees no seat";
    EXPECT_EQ(r.cart->GetMyQueueIndex(*r.c), -1);
}

// Leaving has two stages. The units change their parent within the call, while the list, the seat
// count and the state save are settled after the delay, which three steps cover.
TEST(Transport, LeavingUnitsReturnToTheFolderAndLeaveTheListAfterTheDelay) {
    Ride r;
    r.Board(r.a);
    r.Board(r.b);
    r.engine.Tick(0.02);
    r.cart->ExitTransportAllUnits();
    Transform* folder = r.cart->unitsFolder.Get();
    EXPECT_EQ(r.a->GetTransform().GetParent(), folder);
    EXPECT_EQ(r.b->GetTransform().GetParent(), folder);
    EXPECT_EQ(r.cart->GetUnitsList().size(), 2u) << "still listed until the delay is over";
    RunSteps(r.engine, 3);
    EXPECT_TRUE(r.cart->GetUnitsList().empty());
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 0);
    EXPECT_EQ(r.cart->saves, 2) << "one state save per unit that left";
}

TEST(Transport, AUnitDestroyedOnItsWayIsNeverSeated) {
    Ride r;
    // The reference turns false once the unit is gone, whereas the plain pointer in the fixture
    // must not be followed after that.
    Ref<TestUnit> a(r.a);
    r.Board(r.a);
    // Destroyed before any tick has run since boarding, so the seating finds its unit gone.
    Destroy(&r.a->GetGameObject());
    RunSteps(r.engine, 3);
    EXPECT_FALSE(a);
    EXPECT_EQ(r.seatA->ChildCount(), 0u);
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 0);
    EXPECT_EQ(r.cart->GetFreeSpace(), 3) << "the destroyed unit holds no place";
}

// No exit is called here, so the seat has to be recognized as free from the unit's absence alone;
// otherwise the next unit would be put on seat B.
TEST(Transport, ASeatedUnitDestroyedFreesItsSeat) {
    Ride r;
    r.Board(r.a);
    r.engine.Tick(0.02);
    ASSERT_EQ(r.cart->GetBusySeatsCount(), 1);
    Destroy(&r.a->GetGameObject());
    r.engine.Tick(0.02);
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 0);
    r.Board(r.b);
    r.engine.Tick(0.02);
    EXPECT_EQ(r.b->GetTransform().GetParent(), r.seatA) << "the first seat is free again";
}

TEST(Transport, AnExitPendingWhenTheVehicleGoesTouchesNothing) {
    Ride r;
    r.Board(r.a);
    r.engine.Tick(0.02);
    // Fetched while the vehicle exists, since its members cannot be read after the destruction
    // below.
    Transform* folder = r.cart->unitsFolder.Get();
    r.cart->OnTransportExit(*r.a, false);
    // The exit's delay is still running at this point. Its remaining work must not reach for the
    // vehicle once that is gone.
    Destroy(&r.cart->GetGameObject());
    RunSteps(r.engine, 3);
    EXPECT_EQ(r.a->GetTransform().GetParent(), folder) << "the unit stays where it went";
}

// Reaching the vehicle does not seat a unit that is still moving; the transport waits for it to
// stop. The wait has to end with the unit, leaving no child on the seat and no error in the log.
TEST(Transport, TheWaitForAMovingUnitEndsWhenTheUnitIsDestroyed) {
    Ride r;
    TestUnit* walker = r.level.Get<TestUnit>("Walker");
    ASSERT_FALSE(walker->IsAgentStopped()) << "under way: the transport waits";
    r.Board(walker);
    RunSteps(r.engine, 5);
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 0) << "not seated while it moves";
    Destroy(&walker->GetGameObject());
    RunSteps(r.engine, 5);
    EXPECT_EQ(r.cart->GetBusySeatsCount(), 0);
    EXPECT_EQ(r.seatA->ChildCount(), 0u);
    EXPECT_EQ(r.log.Count(LogLevel::Error), 0u) << "the wait ended quietly, touching nothing";

    r.Board(r.a);  // a standing unit is seated at once on the free seat
    r.engine.Tick(0.02);
    EXPECT_EQ(r.a->GetTransform().GetParent(), r.seatA);
}
