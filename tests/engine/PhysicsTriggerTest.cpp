// Trigger enter, stay and exit through the real physics steps of Engine::Tick.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "PhysicsScene.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

using namespace engine;
using namespace physics_test;

namespace {

// The tests count on one Tick(kStep) running one physics step, and on two ticks of 0.01 adding up
// to the same.
constexpr double kStep = 0.02;

using Journal = std::vector<std::string>;

// Writes "<label> enter|stay|exit <other object>" for each trigger call it gets.
struct TriggerLog : Component {
    // Not owned. The log writes through this pointer whenever a pair ends, so the journal has to
    // stay alive and in place as long as the component can still get calls. While it is null,
    // calls are only counted.
    Journal* journal = nullptr;
    std::string label;
    int enters = 0, stays = 0, exits = 0;
    void Write(const char* what, const Collider& other) {
        // Without a label the object's name is used, which is enough for one log per object.
        // Several logs on one object need labels, or their lines could not be told apart.
        if (journal)
            journal->push_back((label.empty() ? GetName() : label) + " " + what + " " + other.GetName());
    }
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        Write("enter", other);
    }
    void OnTriggerStay(Collider& other) override {
        ++stays;
        Write("stay", other);
    }
    void OnTriggerExit(Collider& other) override {
        ++exits;
        Write("exit", other);
    }
};

// Logs on one object are called in the order they were added, and the expected journals depend on
// that order.
TriggerLog* AddLog(GameObject* go, Journal& journal, std::string label = {}) {
    auto* log = go->AddComponent<TriggerLog>();
    log->journal = &journal;
    log->label = std::move(label);
    return log;
}

// Moves its object by `velocity` (units per second) every physics step.
struct Mover : Component {
    // Scaled by the fixed step and not the frame time, so a velocity of 25 moves the object 25 *
    // 0.02 = 0.5 per step.
    glm::vec3 velocity{0.0f};
    void FixedUpdate() override { GetTransform().Translate(velocity * Time::FixedDeltaTime()); }
};

// One frame of exactly one physics step; returns what was written during it.
Journal Step(Engine& engine, Journal& journal) {
    // Clearing first leaves only this frame's lines. The result is a copy, so the next call's
    // clear does not touch it.
    journal.clear();
    engine.Tick(kStep);
    return journal;
}

}  // namespace

// A kinematic cart driven through a zone by FixedUpdate: enter on the first overlapping step
// (moved in that same step's FixedUpdate), stay while inside, exit on the first step outside.
TEST(PhysicsTriggers, EnterStayExitFollowAKinematicBodyMovedByCode) {
    Journal journal;  // outlives the engine
    Engine engine;
    Scene& scene = engine.CreateScene("Ride");
    GameObject* zone = MakeObject(scene, "Zone", {{0, 0, 0}});
    AddBox(zone, {2, 2, 2}, true);
    // Two logs on the same object show that each component gets the call, in the order added,
    // before the cart's side is told.
    AddLog(zone, journal, "Zone.first");
    AddLog(zone, journal, "Zone.second");
    GameObject* cart = MakeObject(scene, "Cart", {{-3.25f, 0, 0}});
    AddBox(cart, {1, 1, 1});
    // The only body in the scene. Without it the zone and the cart would not be a trigger pair at
    // all.
    cart->AddComponent<Rigidbody>();
    cart->AddComponent<Mover>()->velocity = {25, 0, 0};  // 0.5 per step
    AddLog(cart, journal);

    // Cart spans [x - 0.5, x + 0.5] with x = -3.25 + 0.5 * step; the zone spans [-1, 1].
    const Journal enter = {"Zone.first enter Cart", "Zone.second enter Cart", "Cart enter Zone"};
    const Journal stay = {"Zone.first stay Cart", "Zone.second stay Cart", "Cart stay Zone"};
    const Journal exit = {"Zone.first exit Cart", "Zone.second exit Cart", "Cart exit Zone"};
    // At step 3 the cart's right edge is at -1.25, still outside; at step 4 it is at -0.75,
    // inside. At step 9 the left edge is at 0.75, at step 10 it is at 1.25. The start of -3.25
    // keeps every edge 0.25 or more from the zone's faces, so rounding cannot shift the result.
    // Steps 11 and 12 check that nothing follows the exit.
    for (int step = 1; step <= 12; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const Journal expected = step < 4     ? Journal{}
                                 : step == 4  ? enter
                                 : step < 10  ? stay
                                 : step == 10 ? exit
                                              : Journal{};
        EXPECT_EQ(Step(engine, journal), expected);
        // The contact is already gone in the step that sends the exit, so step 10 expects 0.
        EXPECT_EQ(scene.GetPhysicsWorld().ContactCount(), step >= 4 && step < 10 ? 1u : 0u);
    }
}

TEST(PhysicsTriggers, EventsRunOnEveryPhysicsStepOfAFrameAndOnlyThen) {
    Journal journal;  // outlives the engine
    Engine engine;
    Scene& scene = engine.CreateScene("Steps");
    AddBox(MakeObject(scene, "Zone", {}), {2, 2, 2}, true);
    GameObject* guest = MakeObject(scene, "Guest", {});
    AddSphere(guest, 0.5f);
    guest->AddComponent<Rigidbody>();
    TriggerLog* log = AddLog(guest, journal);

    // Half a step: the time is kept for the next tick, but no physics runs.
    engine.Tick(0.01);
    EXPECT_EQ(log->enters, 0) << "no physics step yet";
    engine.Tick(0.01);
    EXPECT_EQ(log->enters, 1) << "the accumulated time makes one step";
    // The enter has already been sent, so all three steps of this frame count as stays.
    engine.Tick(0.06);
    EXPECT_EQ(log->stays, 3) << "three steps in one frame";
    // At normal speed the next tick of 0.1 would hold five steps, so an unchanged stay count shows
    // that scaled time feeds the physics.
    engine.SetTimeScale(0);
    engine.Tick(0.1);
    EXPECT_EQ(log->stays, 3) << "paused: no steps";
}

// Which pairs are trigger pairs: at least one trigger, and at least one with a body on its object
// or a parent; never two colliders of one object or of one body.
TEST(PhysicsTriggers, RigidbodyRule) {
    // Names where the Rigidbody goes. OnBParent means Root for a separate B, but A when sameObject
    // is set, because B is then A's child. OnBothRoots puts one on A and one on Root.
    enum Body { None, OnA, OnB, OnBParent, OnBothRoots, OnSibling };
    struct RuleCase {
        const char* what;
        bool aTrigger;
        bool bTrigger;
        Body body;
        // With OnBParent, B is instead a child of A, so the two colliders sit on different objects
        // under one body.
        bool sameObject;  // B's collider on A's object
        bool events;
    };
    // clang-format off
    const RuleCase cases[] = {
        {"trigger and a solid with a body", true, false, OnB, false, true},
        {"trigger with a body and a solid", true, false, OnA, false, true},
        {"two triggers, one with a body", true, true, OnA, false, true},
        {"trigger and a solid whose parent has the body", true, false, OnBParent, false, true},
        {"bodies on both", true, false, OnBothRoots, false, true},
        {"trigger and a solid, no body", true, false, None, false, false},
        {"two triggers, no body", true, true, None, false, false},
        {"two solids with bodies", false, false, OnBothRoots, false, false},
        {"the body is on a sibling, not a parent", true, false, OnSibling, false, false},
        {"trigger and solid on one object with a body", true, false, OnA, true, false},
        {"trigger and solid under one body (child and parent)", true, false, OnBParent, true, false},
    };
    // clang-format on
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;  // outlives the engine
        Engine engine;
        Scene& scene = engine.CreateScene("Rule");
        // Root at 0.2 and B at -0.2 below it put B at the world origin, right on A. The shapes
        // therefore overlap in every row, and only the pairing rule can decide the result.
        GameObject* root = MakeObject(scene, "Root", {{0.2f, 0, 0}});
        GameObject* a = MakeObject(scene, "A", {});
        GameObject* b = c.sameObject
                            ? (c.body == OnBParent ? MakeObject(scene, "B", {}, 0, &a->GetTransform()) : a)
                            : MakeObject(scene, "B", {{-0.2f, 0, 0}}, 0, &root->GetTransform());
        AddBox(a, {1, 1, 1}, c.aTrigger);
        AddSphere(b, 0.5f, c.bTrigger);
        // Shares Root as parent with a separate B but is no ancestor of it, so a body here must
        // not count for B's collider.
        GameObject* sibling = MakeObject(scene, "Sibling", {}, 0, &root->GetTransform());
        switch (c.body) {
            case None:
                break;
            case OnA:
                a->AddComponent<Rigidbody>();
                break;
            case OnB:
                b->AddComponent<Rigidbody>();
                break;
            case OnBParent:
                (c.sameObject ? a : root)->AddComponent<Rigidbody>();
                break;
            case OnBothRoots:
                a->AddComponent<Rigidbody>();
                root->AddComponent<Rigidbody>();
                break;
            case OnSibling:
                sibling->AddComponent<Rigidbody>();
                break;
        }
        TriggerLog* logA = AddLog(a, journal, "A");
        // When both colliders share one object, a second log there would only record the same
        // calls again, so logB aliases logA.
        TriggerLog* logB = b == a ? logA : AddLog(b, journal, "B");
        // Root never has a collider, yet it holds B's body in some rows. It stays at zero there,
        // which shows that the body's object is not called on its child's behalf.
        TriggerLog* logRoot = AddLog(root, journal, "Root");
        engine.Tick(kStep);
        EXPECT_EQ(logA->enters, c.events ? 1 : 0);
        EXPECT_EQ(logB->enters, c.events ? 1 : 0);
        EXPECT_EQ(logRoot->enters, 0) << "calls go to the colliders' objects, not the body's";
        EXPECT_EQ(scene.GetPhysicsWorld().ContactCount(), c.events ? 1u : 0u);
        // A's collider was added first, so its side is told first. This holds wherever the body
        // sits.
        if (c.events) {
            EXPECT_EQ(journal, (Journal{"A enter B", "B enter A"}));
        }
    }
}

// The exact shapes decide, not their bounds: most pairs' bounds meet, but only some shapes do.
TEST(PhysicsTriggers, ExactShapeOverlap) {
    enum Shape { Box, Ball };
    struct Placed {
        Shape shape;
        glm::vec3 size;  // box: size; sphere: x is the radius
        Pose pose;
    };
    // A box of size 2 turned 45 degrees reaches sqrt(2) = 1.414 along x instead of 1. At 2.3 its
    // corner lies at 0.886, inside the other box's face at 1; at 2.5 it lies at 1.086, outside.
    // For two boxes turned alike, the offset (2, 0, 2) is 2.83 along the shared face normal, more
    // than the 2 they need to touch, although their bounds overlap. The offset (1.41, 0, 1.41)
    // gives 1.994, just touching.
    struct OverlapCase {
        const char* what;
        Placed a;
        Placed b;
        // For a sphere near the corner (1, 1), a centre at 1.3 is 0.3 * 1.414 = 0.424 away, within
        // the radius 0.5, while 1.4 gives 0.566, out of reach. The sphere scaled by (1, 3, 1) has
        // radius 0.5 * 3 = 1.5, so with the other's 0.5 it reaches 2.0, past the distance of 1.9.
        bool overlap;
    };
    // clang-format off
    const OverlapCase cases[] = {
        {"boxes: a turned corner pokes in", {Box, {2, 2, 2}, {}},
         {Box, {2, 2, 2}, {{2.3f, 0, 0}, {0, 45, 0}}}, true},
        {"boxes: a turned corner stops short", {Box, {2, 2, 2}, {}},
         {Box, {2, 2, 2}, {{2.5f, 0, 0}, {0, 45, 0}}}, false},
        {"boxes: turned alike, side by side across their bounds", {Box, {2, 2, 2}, {{}, {0, 45, 0}}},
         {Box, {2, 2, 2}, {{2, 0, 2}, {0, 45, 0}}}, false},
        {"boxes: turned alike, faces touching", {Box, {2, 2, 2}, {{}, {0, 45, 0}}},
         {Box, {2, 2, 2}, {{1.41f, 0, 1.41f}, {0, 45, 0}}}, true},
        {"boxes: crossed edges apart (only an edge-pair axis separates)", {Box, {2, 2, 2}, {{}, {0, 45, 0}}},
         {Box, {2, 2, 2}, {{-2.1f, -2.1f, -1.2f}, {45, 0, 0}}}, false},
        {"boxes: crossed edges meeting", {Box, {2, 2, 2}, {{}, {0, 45, 0}}},
         {Box, {2, 2, 2}, {{-1.8f, -1.8f, -1.0f}, {45, 0, 0}}}, true},
        {"boxes: one scaled long", {Box, {1, 1, 1}, {{}, {}, {6, 1, 1}}}, {Box, {1, 1, 1}, {{2.9f, 0, 0}}},
         true},
        {"sphere by a box corner, touching", {Box, {2, 2, 2}, {}}, {Ball, {0.5f, 0, 0}, {{1.3f, 0, 1.3f}}},
         true},
        {"sphere by a box corner, inside the bounds only", {Box, {2, 2, 2}, {}},
         {Ball, {0.5f, 0, 0}, {{1.4f, 0, 1.4f}}}, false},
        {"sphere by a turned box's corner", {Box, {2, 2, 2}, {{}, {0, 45, 0}}},
         {Ball, {0.5f, 0, 0}, {{1.8f, 0, 0}}}, true},
        {"sphere beyond a turned box's corner", {Box, {2, 2, 2}, {{}, {0, 45, 0}}},
         {Ball, {0.5f, 0, 0}, {{2.0f, 0, 0}}}, false},
        {"sphere inside a box", {Box, {4, 4, 4}, {}}, {Ball, {0.5f, 0, 0}, {{0.5f, 0.5f, 0}}}, true},
        {"spheres close", {Ball, {1, 0, 0}, {}}, {Ball, {1, 0, 0}, {{1.9f, 0, 0}}}, true},
        {"spheres diagonal, bounds only", {Ball, {1, 0, 0}, {}}, {Ball, {1, 0, 0}, {{1.5f, 1.5f, 0}}}, false},
        {"sphere scaled by its largest axis", {Ball, {0.5f, 0, 0}, {{}, {}, {1, 3, 1}}},
         {Ball, {0.5f, 0, 0}, {{1.9f, 0, 0}}}, true},
    };
    // clang-format on
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pair is built in both orders, since the answer must not depend on which collider
        // joined the world first.
        for (bool swap : {false, true}) {
            SCOPED_TRACE(swap ? "B made first" : "A made first");
            Engine engine;
            Scene& scene = engine.CreateScene("Shapes");
            auto make = [&](const Placed& p, const char* name, bool trigger) {
                GameObject* go = MakeObject(scene, name, p.pose);
                if (p.shape == Box)
                    AddBox(go, p.size, trigger);
                else
                    AddSphere(go, p.size.x, trigger);
                return go;
            };
            // B is remembered in either order because it always carries the body. With A always
            // the trigger, each pair meets the pairing rule and the shapes alone decide.
            GameObject* b = nullptr;
            if (swap) b = make(c.b, "B", false);
            make(c.a, "A", true);
            if (!swap) b = make(c.b, "B", false);
            b->AddComponent<Rigidbody>();
            engine.Tick(kStep);
            EXPECT_EQ(scene.GetPhysicsWorld().ContactCount(), c.overlap ? 1u : 0u);
        }
    }
}

// When one of a touching pair leaves (collider disabled or destroyed, object deactivated or
// destroyed), both sides get their exit at once, so enters and exits always balance.
TEST(PhysicsTriggers, LeavingEndsThePairWithExits) {
    enum How { DisableCollider, DeactivateObject, DeactivateParent, DestroyObject, DestroyCollider };
    struct LeaveCase {
        const char* what;
        How how;
        bool leaverIsTrigger;
        bool atOnce;     // exits during the call itself, not in the destroy step
        bool canReturn;  // can come back and enter again
    };
    // clang-format off
    const LeaveCase cases[] = {
        {"collider disabled", DisableCollider, false, true, true},
        {"trigger collider disabled", DisableCollider, true, true, true},
        {"object deactivated", DeactivateObject, false, true, true},
        {"parent deactivated", DeactivateParent, false, true, true},
        {"object destroyed", DestroyObject, false, false, false},
        {"trigger's object destroyed", DestroyObject, true, false, false},
        {"collider destroyed", DestroyCollider, false, false, false},
    };
    // clang-format on
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;  // outlives the engine
        Engine engine;
        Scene& scene = engine.CreateScene("Leave");
        GameObject* holder = MakeObject(scene, "Holder", {});
        // The body sits on the parent, so the leaver's collider depends on it for its pairing, and
        // the same setup serves the row that deactivates the parent.
        holder->AddComponent<Rigidbody>();
        GameObject* leaver = MakeObject(scene, "Leaver", {}, 0, &holder->GetTransform());
        Collider* leaving = AddBox(leaver, {1, 1, 1}, c.leaverIsTrigger);
        TriggerLog* leaverLog = AddLog(leaver, journal);
        GameObject* stayer = MakeObject(scene, "Stayer", {{0.5f, 0, 0}});
        // Exactly one of the two is a trigger in every row, so the pair is valid whichever side
        // leaves. The box spans [-0.5, 0.5] in x and the sphere [0, 1].
        AddSphere(stayer, 0.5f, !c.leaverIsTrigger);
        TriggerLog* stayerLog = AddLog(stayer, journal);

        // The first tick sends the enters, the second the stays. The asserts stop the test here if
        // the pair never formed, since the checks below would mean nothing.
        engine.Tick(kStep);
        engine.Tick(kStep);
        ASSERT_EQ(stayerLog->enters, 1);
        ASSERT_EQ(stayerLog->stays, 1);
        journal.clear();

        switch (c.how) {
            case DisableCollider:
                leaving->SetEnabled(false);
                break;
            case DeactivateObject:
                leaver->SetActive(false);
                break;
            case DeactivateParent:
                holder->SetActive(false);
                break;
            case DestroyObject:
                Destroy(leaver);
                break;
            case DestroyCollider:
                Destroy(leaving);
                break;
        }
        // Checked before any further tick, so these exits can only come from the call above.
        if (c.atOnce) {
            EXPECT_EQ(journal, (Journal{"Leaver exit Stayer", "Stayer exit Leaver"}));
            EXPECT_EQ(scene.GetPhysicsWorld().ContactCount(), 0u);
            EXPECT_EQ(Step(engine, journal), Journal{}) << "nothing more once it left";
        } else {
            // A destroyed object or collider still takes part in the coming step. That one tick
            // therefore holds both the stays and the exits, and the tick after it is silent.
            EXPECT_EQ(journal, Journal{}) << "destroy waits for the end of the frame";
            const Journal expected = {"Leaver stay Stayer", "Stayer stay Leaver", "Leaver exit Stayer",
                                      "Stayer exit Leaver"};
            EXPECT_EQ(Step(engine, journal), expected) << "stays in the step, exits in the destroy step";
            EXPECT_EQ(scene.GetPhysicsWorld().ContactCount(), 0u);
            EXPECT_EQ(Step(engine, journal), Journal{});
        }
        EXPECT_EQ(stayerLog->enters, stayerLog->exits);
        // Besides deciding whether a return is tested, this keeps leaverLog and leaving from being
        // used after the rows that destroy them. Only the stayer's log, which no row destroys, is
        // read outside the branch.
        if (c.canReturn) {
            EXPECT_EQ(leaverLog->enters, leaverLog->exits);
            // Undoes all three ways of leaving without asking which was used; the two that do not
            // apply set a state that already holds.
            leaving->SetEnabled(true);
            leaver->SetActive(true);
            holder->SetActive(true);
            EXPECT_EQ(Step(engine, journal), (Journal{"Stayer enter Leaver", "Leaver enter Stayer"}))
                << "back in: a new pair (the returner joined last, so it comes second)";
        }
    }
}

TEST(PhysicsTriggers, AnExceptionInOnTriggerEnterIsLoggedAndTheOtherCallsStillRun) {
    // Throws on enter only, so the next step can show that the pair survived and sends its normal
    // stays.
    struct Thrower : Component {
        void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
    };
    Journal journal;  // outlives the engine
    Engine engine;
    Scene& scene = engine.CreateScene("Guard");
    GameObject* zone = MakeObject(scene, "Zone", {});
    AddBox(zone, {2, 2, 2}, true);
    AddLog(zone, journal, "Zone.before");
    // Placed between two logs: the one after it shows that the rest of this object's components
    // are still called, and the guest's log that the other side is too.
    zone->AddComponent<Thrower>();
    AddLog(zone, journal, "Zone.after");
    GameObject* guest = MakeObject(scene, "Guest", {});
    AddSphere(guest, 0.5f);
    guest->AddComponent<Rigidbody>();
    AddLog(guest, journal);

    LogCapture capture;
    EXPECT_EQ(Step(engine, journal),
              (Journal{"Zone.before enter Guest", "Zone.after enter Guest", "Guest enter Zone"}));
    // The message names the object and the callback. The check for an empty list guards front(),
    // which must not be called on an empty container.
    EXPECT_TRUE(capture.Has(LogLevel::Error, "Zone: OnTriggerEnter raised: boom"))
        << (capture.Entries().empty() ? "" : capture.Entries().front().message);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_EQ(Step(engine, journal),
              (Journal{"Zone.before stay Guest", "Zone.after stay Guest", "Guest stay Zone"}))
        << "the pair carries on";
}

// Callbacks that end pairs while the world is sending its events: every component still sees
// enters and exits balance, nothing is sent for a pair after its exit, and nothing crashes.
TEST(PhysicsTriggers, PairsEndedFromInsideTriggerCallbacksStayBalanced) {
    enum Act { DisableOther, DisableOwn, DeactivateOwnObject, DestroyOther, DisableOtherOnStay };
    struct Reacting : TriggerLog {
        Act act = DisableOther;
        void OnTriggerEnter(Collider& other) override {
            // Logged before reacting, because the reaction can send exits at once. The other way
            // round, this component's exit would be written ahead of its enter and the balance
            // check below would fail.
            TriggerLog::OnTriggerEnter(other);
            React(other, false);
        }
        void OnTriggerStay(Collider& other) override {
            TriggerLog::OnTriggerStay(other);
            React(other, true);
        }
        void React(Collider& other, bool onStay) {
            // Lets through only the matching callback. For DisableOtherOnStay the left side is
            // true, so an enter returns here and a stay goes on; for the other acts it is the
            // reverse.
            if ((act == DisableOtherOnStay) != onStay) return;
            switch (act) {
                case DisableOther:
                case DisableOtherOnStay:
                    other.SetEnabled(false);
                    break;
                case DisableOwn:
                    // The zone has a single collider, shared by its pairs with all three guests,
                    // so this ends every one of them from within one callback.
                    GetComponent<Collider>()->SetEnabled(false);
                    break;
                case DeactivateOwnObject:
                    GetGameObject().SetActive(false);
                    break;
                case DestroyOther:
                    // Takes effect at the end of the frame, so unlike the other acts the pair
                    // outlives this callback.
                    Destroy(&other.GetGameObject());
                    break;
            }
        }
    };
    struct ReactCase {
        const char* what;
        Act act;
    };
    // clang-format off
    const ReactCase cases[] = {
        {"disables the other collider on enter", DisableOther},
        {"disables its own collider on enter", DisableOwn},
        {"deactivates its own object on enter", DeactivateOwnObject},
        {"destroys the other object on enter", DestroyOther},
        {"disables the other collider on stay", DisableOtherOnStay},
    };
    // clang-format on
    for (const ReactCase& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;  // outlives the engine
        Engine engine;
        Scene& scene = engine.CreateScene("React");
        // One zone reacts; three guests overlap it, and each other guest's logs watch too.
        GameObject* zone = MakeObject(scene, "Zone", {});
        AddBox(zone, {4, 2, 2}, true);
        // One log is added before the reacting component and one after it. The later one is still
        // waiting for its call when the pair ends, which is where an exit without an enter could
        // slip in.
        AddLog(zone, journal, "Zone.watch");
        auto* reacting = zone->AddComponent<Reacting>();
        reacting->journal = &journal;
        reacting->label = "Zone.react";
        reacting->act = c.act;
        AddLog(zone, journal, "Zone.late");
        for (int i = 0; i < 3; ++i) {
            // Guests sit at x = -1, 0 and 1 with radius 0.4, all inside the zone's [-2, 2] and 0.2
            // apart from each other. They are solids, so the only pairs are zone with guest.
            GameObject* guest = MakeObject(scene, "Guest" + std::to_string(i), {{-1.0f + i, 0, 0}});
            AddSphere(guest, 0.4f);
            guest->AddComponent<Rigidbody>();
            AddLog(guest, journal);
        }
        // The first frame brings the enters and the second the first stays, so the act that waits
        // for a stay gets its turn, with frames to spare for anything sent late.
        for (int frame = 0; frame < 4; ++frame) engine.Tick(kStep);
        // Leave everything: each remaining pair ends with its exits.
        for (GameObject* go : scene.GetRootGameObjects()) go->SetActive(false);
        EXPECT_EQ(scene.GetPhysicsWorld().ContactCount(), 0u);

        // Per component and other object: enters balance exits, and nothing comes after an exit.
        std::map<std::string, int> open;
        int enters = 0;
        for (const std::string& line : journal) {
            // Splits "Zone.react enter Guest1" into who = "Zone.react / Guest1" and what =
            // "enter". This works only while labels and object names contain no spaces.
            const size_t first = line.find(' '), second = line.find(' ', first + 1);
            const std::string who = line.substr(0, first) + " / " + line.substr(second + 1);
            const std::string what = line.substr(first + 1, second - first - 1);
            if (what == "enter") {
                // The count goes from 0 to 1 here and back to 0 on exit. A second enter with no
                // exit between them finds 1 and fails.
                EXPECT_EQ(open[who]++, 0) << line << ": entered twice";
                ++enters;
            } else {
                // Looking up an unknown key creates it as 0, so a stay or exit that was never
                // preceded by an enter fails, as does one that follows the exit.
                EXPECT_EQ(open[who], 1) << line << " without its enter";
                if (what == "exit") open[who] = 0;
            }
        }
        // An empty journal would pass the balance checks without proving anything.
        EXPECT_GT(enters, 0);
        // A key still at 1 was entered and never left.
        for (const auto& [who, count] : open) EXPECT_EQ(count, 0) << who << " never got its exit";
    }
}

// Many colliders spread over a park: the broad phase only lets near pairs through, and what it
// finds is exactly what testing every pair would find.
TEST(PhysicsTriggers, BroadPhasePrunesFarPairsAndMissesNone) {
    {
        SCOPED_TRACE("a grid of zones");
        Engine engine;
        Scene& scene = engine.CreateScene("Park");
        // 30 x 30 static trigger zones 10 apart; one guest in each zone of the diagonal.
        for (int x = 0; x < 30; ++x)
            for (int z = 0; z < 30; ++z)
                AddBox(MakeObject(scene, "Zone", {{x * 10.0f, 0, z * 10.0f}}), {2, 2, 2}, true);
        for (int i = 0; i < 30; ++i) {
            // The shift of 0.5 puts the guest at [0, 1] in x, inside its own zone's [-1, 1] and
            // far from the next one, so there are exactly 30 contacts.
            GameObject* guest = MakeObject(scene, "Guest", {{i * 10.0f + 0.5f, 0, i * 10.0f}});
            AddSphere(guest, 0.5f);
            guest->AddComponent<Rigidbody>();
        }
        engine.Tick(kStep);
        const PhysicsWorld& world = scene.GetPhysicsWorld();
        EXPECT_EQ(world.ContactCount(), 30u);
        // As many exact tests as contacts: no pair that misses gets as far as the shape test.
        EXPECT_EQ(world.LastStepShapeTests(), 30u);
        const size_t n = world.ColliderCount();
        // With 900 zones and 30 guests there are 930 * 929 / 2 = 431985 pairs. The limit also
        // rules out comparing all zones that share an x column, as 30 columns of 435 pairs make
        // 13050.
        EXPECT_LT(world.LastStepPairChecks(), 2000u) << "of " << n * (n - 1) / 2 << " pairs";
    }
    {
        SCOPED_TRACE("a queue along z: the sweep follows the long axis");
        Engine engine;
        Scene& scene = engine.CreateScene("Queue");
        for (int i = 0; i < 400; ++i) {
            GameObject* guest = MakeObject(scene, "Guest", {{0, 0, i * 3.0f}});
            // Every second guest is a trigger and all have bodies, so neighbours qualify as
            // trigger pairs and only their distance, 3 against a reach of 1, keeps them apart.
            AddSphere(guest, 0.5f, i % 2 == 0);
            guest->AddComponent<Rigidbody>();
        }
        engine.Tick(kStep);
        const PhysicsWorld& world = scene.GetPhysicsWorld();
        EXPECT_EQ(world.ContactCount(), 0u);
        // All guests share the same x and y, so only z tells them apart; there are 400 * 399 / 2 =
        // 79800 pairs in total.
        EXPECT_LT(world.LastStepPairChecks(), 400u) << "a sweep along x would look at every pair";
    }
}

TEST(PhysicsTriggers, BroadPhaseAgreesWithTestingEveryPair) {
    struct Spread {
        const char* what;
        glm::vec3 extent;  // colliders are placed in [-extent, extent]
    };
    // clang-format off
    const Spread spreads[] = {
        {"a crowd", {6, 2, 6}},
        {"a line along z", {1, 1, 60}},
        {"a tower along y", {1.5f, 40, 1.5f}},
    };
    // clang-format on
    for (const Spread& spread : spreads) {
        SCOPED_TRACE(spread.what);
        // Declared outside the loop so that both journals outlive their engines and can be
        // compared at the end.
        Journal runs[2];
        for (Journal& run : runs) {
            EngineSettings settings;
            // Both runs need the same seed, and a new engine each time restarts its random
            // sequence.
            settings.seed = 7;
            Engine engine(settings);
            Scene& scene = engine.CreateScene("Crowd");
            Random& random = engine.GetRandom();
            std::vector<Collider*> colliders;
            auto coord = [&](float e) { return random.Range(-e, e); };
            for (int i = 0; i < 160; ++i) {
                // All random draws for the pose sit in one braced list, which C++ evaluates from
                // left to right. As separate function arguments their order would be unspecified,
                // and the layout could differ between compilers.
                GameObject* go =
                    MakeObject(scene, "C" + std::to_string(i),
                               {{coord(spread.extent.x), coord(spread.extent.y), coord(spread.extent.z)},
                                {random.Range(0.0f, 90.0f), random.Range(0.0f, 90.0f), 0},
                                glm::vec3(random.Range(0.5f, 2.0f))});
                // Drawn ahead of the shape choice. Adding, removing or moving a draw in this loop
                // changes every later object, and with it the scene the seed produces.
                const bool trigger = random.Value() < 0.4f;
                if (random.Value() < 0.5f)
                    colliders.push_back(AddBox(go, {random.Range(0.3f, 1.5f), 1, 1}, trigger));
                else
                    colliders.push_back(AddSphere(go, random.Range(0.2f, 0.8f), trigger));
                if (random.Value() < 0.3f) go->AddComponent<Rigidbody>();
                AddLog(go, run);
            }
            engine.Tick(kStep);

            // Every pair, tested directly with the exact shapes and the trigger rule.
            size_t expected = 0;
            // Starting j at i + 1 visits each of the 160 * 159 / 2 = 12720 pairs once, matching a
            // contact count that holds one entry per pair.
            for (size_t i = 0; i < colliders.size(); ++i)
                for (size_t j = i + 1; j < colliders.size(); ++j) {
                    Collider* p = colliders[i];
                    Collider* q = colliders[j];
                    if (!(p->isTrigger || q->isTrigger)) continue;
                    // The rule against pairs within one object or one body needs no check here, as
                    // each object has a single collider and no parent.
                    if (!p->GetAttachedRigidbody() && !q->GetAttachedRigidbody()) continue;
                    auto* pb = dynamic_cast<BoxCollider*>(p);
                    auto* qb = dynamic_cast<BoxCollider*>(q);
                    auto* ps = dynamic_cast<SphereCollider*>(p);
                    auto* qs = dynamic_cast<SphereCollider*>(q);
                    // Each collider is either a box or a sphere, so one of its two casts is
                    // non-null. In the last case p is the box and q the sphere, and the arguments
                    // swap because the mixed overlap takes the sphere first.
                    const bool touch = pb && qb   ? Overlap(pb->GetWorldBox(), qb->GetWorldBox())
                                       : ps && qs ? Overlap(ps->GetWorldSphere(), qs->GetWorldSphere())
                                       : ps       ? Overlap(ps->GetWorldSphere(), qb->GetWorldBox())
                                                  : Overlap(qs->GetWorldSphere(), pb->GetWorldBox());
                    if (touch) ++expected;
                }
            // With no contacts, a broad phase that found nothing would pass the comparison too.
            EXPECT_GT(expected, 5u) << "the scene should have some contacts";
            EXPECT_EQ(scene.GetPhysicsWorld().ContactCount(), expected);
            // A single tick can only bring enters, and each object carries one log, so 10 contacts
            // would give 20 lines.
            EXPECT_EQ(run.size(), 2 * expected) << "one enter for each side of each pair";
        }
        EXPECT_EQ(runs[0], runs[1]) << "the same seed gives the same events in the same order";
    }
}
