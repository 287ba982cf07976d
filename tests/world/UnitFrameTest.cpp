// The unit's frame and physics steps through real loop frames: the order of abilities, the action
// poll and the current action; the permission quota and table; health, death, the view circle
// and turning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"
#include "world/UnitActionPermissionHandler.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

// Drives units through whole engine ticks and compares what ran, in order, with an expected list.
// The helper actions and the ability append a line to one shared journal as their hooks run; the
// fixture builds a level and spends one tick on the start steps, after which a test reads the
// journal frame by frame. The journal is a function-local static that outlives a test, so the
// fixture empties it on construction, and a test that looks at a single frame has to clear it
// again before ticking. The tests of health, the view circle and turning call the unit directly.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// An action that competes the way the game's actions do: when the unit is of another type, its
// condition holds and the table lets it interrupt the current type, it starts.
class GateAction : public AbstractUnitAction {
public:
    // Set in the initializer list, before the constructor body calls SetActionType, which copies
    // it to actionType. The base constructor could not make that call, because this member does
    // not exist yet while it runs.
    UnitActionType typeToSet;
    std::string label;
    bool condition = true;
    GateAction(AbstractUnit* owner, UnitActionType type, std::string name)
        : AbstractUnitAction(owner), typeToSet(type), label(std::move(name)) {
        SetActionType();
    }
    void SetActionType() override { actionType = typeToSet; }
    // Answers whether this action is the current one after the poll, not whether its condition
    // holds. An action that is already current therefore keeps answering true after its condition
    // has turned false, and goes on shielding the actions behind it in the list.
    bool CheckAction() override {
        Journal().push_back("check " + label);
        AbstractUnit* owner = unit.Get();
        // Without a handler the condition alone decides. The table is asked last, so an action
        // that is already current or whose condition fails causes no lookup.
        auto* handler = owner->GetRef<UnitActionPermissionHandler>();
        if (owner->unitActionType != actionType && condition &&
            (!handler || handler->CheckPermission(actionType, owner->unitActionType)))
            StartAction();
        return owner->unitActionType == actionType;
    }
    void Update() override { Journal().push_back(label + ".Update"); }
    void FixedUpdate() override { Journal().push_back(label + ".FixedUpdate"); }
    void OnFinish() override { Journal().push_back(label + ".OnFinish()"); }
    // Receives the type that takes over. The two overloads leave different entries, so a test can
    // tell which was called and in what order.
    void OnFinish(UnitActionType by) override {
        Journal().push_back(label + ".OnFinish(" + std::string(ToString(by)) + ")");
    }
};

class JournalAbility : public AbstractUnitAbility {
public:
    explicit JournalAbility(AbstractUnit* owner) : AbstractUnitAbility(owner) { SetAbilityType(); }
    void SetAbilityType() override { abilityType = AbilityType::movement; }
    void Update() override { Journal().push_back("ability.Update"); }
    void FixedUpdate() override { Journal().push_back("ability.FixedUpdate"); }
    void SetAnimationPhase(int value) override { Journal().push_back("phase " + std::to_string(value)); }
};

// Members are built in this order and destroyed in reverse: the engine outlives the level that
// refers to it, and the log capture is in place before the level starts to load.
struct Units {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    PlannerLevel level{engine, {.world = "templates/units/World.json"}};
    TestUnit* worker = level.Get<TestUnit>("Worker");
    TestUnit* sleeper = level.Get<TestUnit>("Sleeper");
    UnitActionPermissionHandler* handler = level.Get<UnitActionPermissionHandler>("Permissions");

    Units() {
        Journal().clear();
        engine.Tick(0.02);  // start steps
        Journal().clear();
    }
    // Ticks until a frame in which the worker's actions were polled (a unit alone is granted every
    // other frame: each round ends with a frame that grants nobody); that frame's journal.
    std::vector<std::string> PolledFrame() {
        // Three ticks are enough to meet a granted frame. The journal is emptied before each, so
        // the returned copy holds one frame only; if no poll turns up, the empty list makes the
        // caller's comparison fail.
        for (int i = 0; i < 3; ++i) {
            Journal().clear();
            engine.Tick(0.02);
            for (const std::string& entry : Journal())
                if (entry.starts_with("check ")) return Journal();
        }
        return {};
    }
    // Appends, and the list order is the poll order, so a test sets priorities by the order of its
    // Add calls. The caller shares the action with the unit and can change its condition between
    // frames.
    std::shared_ptr<GateAction> Add(TestUnit* unit, UnitActionType type, std::string label) {
        auto action = std::make_shared<GateAction>(unit, type, std::move(label));
        unit->unitActionsList.push_back(action);
        return action;
    }
};

}  // namespace

TEST(UnitFrame, AbilitiesThenThePollThenTheCurrentActionAndPhysicsStepsLikewise) {
    Units u;
    u.worker->abilitiesPair[AbilityType::movement] = std::make_shared<JournalAbility>(u.worker);
    auto unload = u.Add(u.worker, UnitActionType::checkUnloadBackpack, "unload");
    unload->condition = false;
    auto craft = u.Add(u.worker, UnitActionType::checkCraftSomething, "craft");

    // No craft.FixedUpdate yet: the physics step runs before the frame step, and craft becomes
    // current only in this frame's poll. Unload is asked first but does not start, since its
    // condition is false.
    EXPECT_EQ(u.PolledFrame(), (std::vector<std::string>{"ability.FixedUpdate", "ability.Update",
                                                         "check unload", "check craft", "craft.Update"}));
    Journal().clear();
    u.engine.Tick(0.02);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"ability.FixedUpdate", "craft.FixedUpdate",
                                                   "ability.Update", "craft.Update"}))
        << "a frame whose poll is refused still updates the current action";
    EXPECT_EQ(u.PolledFrame(),
              (std::vector<std::string>{"ability.FixedUpdate", "craft.FixedUpdate", "ability.Update",
                                        "check unload", "check craft", "craft.Update"}))
        << "the craft check is current and answers true";

    // The journal still holds the last frame here, so only its newest entry is compared.
    u.worker->SetAnimationPhase(3);
    EXPECT_EQ(Journal().back(), "phase 3");
}

TEST(UnitFrame, ADisabledUnitRunsItsAbilitiesButPollsAndUpdatesNoAction) {
    Units u;
    u.sleeper->abilitiesPair[AbilityType::movement] = std::make_shared<JournalAbility>(u.sleeper);
    auto craft = u.Add(u.sleeper, UnitActionType::checkCraftSomething, "craft");
    // Makes craft current by hand. The missing craft entries below then come from the unit being
    // disabled, not from the lack of a current action.
    craft->StartAction();
    // Several frames in a row, so the result does not hinge on one that would have granted no poll
    // anyway.
    for (int i = 0; i < 3; ++i) {
        Journal().clear();
        u.engine.Tick(0.02);
        EXPECT_EQ(Journal(), (std::vector<std::string>{"ability.FixedUpdate", "ability.Update"}))
            << "frame " << i;
    }
}

TEST(UnitFrame, PollingStopsAtTheFirstActionThatAnswersTrue) {
    Units u;
    auto unload = u.Add(u.worker, UnitActionType::checkUnloadBackpack, "unload");
    auto craft = u.Add(u.worker, UnitActionType::checkCraftSomething, "craft");
    auto idle = u.Add(u.worker, UnitActionType::idler, "idle");
    // Craft may interrupt the unload by the table, yet it is not even asked, because unload
    // answers true before it.
    EXPECT_EQ(u.PolledFrame(), (std::vector<std::string>{"check unload", "unload.Update"}))
        << "the first true shields every later action";
    EXPECT_EQ(u.worker->unitAction, unload);

    // The craft check may interrupt the unload: it takes over once the unload's condition fails
    // and the unit is polled again (after the round's one frame without grants).
    unload->condition = false;
    // Needed because unload is still current and would answer true despite its failed condition.
    // With idle current, the next poll passes unload by, craft is permitted over the idler and
    // starts, and idle is finished with craft's type.
    u.worker->SetActionTypeForced(UnitActionType::idler);  // idle is current now
    EXPECT_EQ(u.worker->unitAction, idle);
    Journal().clear();
    for (int i = 0; i < 3 && u.worker->unitAction != craft; ++i) u.engine.Tick(0.02);
    EXPECT_EQ(u.worker->unitAction, craft);
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "idle.OnFinish(checkCraftSomething)"),
              Journal().end());
}

TEST(UnitFrame, ForcingATypeNoActionHasLetsAPermittedActionInterruptIt) {
    Units u;
    auto craft = u.Add(u.worker, UnitActionType::checkCraftSomething, "craft");
    craft->condition = false;
    // The unit is left with a type but no current action. Permission is judged by that type, so
    // the poll below asks whether craft may interrupt checkUnloadBackpack; having no action does
    // not by itself let craft in.
    u.worker->SetActionTypeForced(UnitActionType::checkUnloadBackpack);
    EXPECT_EQ(u.worker->unitAction, nullptr);
    craft->condition = true;
    for (int i = 0; i < 3 && !u.worker->unitAction; ++i) u.engine.Tick(0.02);
    EXPECT_EQ(u.worker->unitAction, craft) << "craft may interrupt checkUnloadBackpack";
}

TEST(PermissionQuota, TwoHundredFiftyUnitsUnderAQuotaOfOneHundredCycle) {
    Units u;
    std::vector<TestUnit*> units;
    u.level.scene.BeginBatch();
    for (int i = 0; i < 250; ++i) {
        auto* unit = u.level.scene.CreateGameObject("Unit" + std::to_string(i))->AddComponent<TestUnit>();
        unit->hasCollector = false;
        unit->isEnable = true;
        units.push_back(unit);
    }
    u.level.scene.EndBatch();
    // Leaves the quota to the new units. An enabled worker would use up a grant that the counters
    // below do not see, so a full frame could show 99 instead of 100.
    u.worker->isEnable = false;
    u.engine.Tick(0.02);  // their start steps

    // Each unit's one action records its polls: count how many units were polled per frame.
    std::vector<int> polls(units.size(), 0);
    class CountAction : public AbstractUnitAction {
    public:
        int* count;
        CountAction(AbstractUnit* owner, int* c) : AbstractUnitAction(owner), count(c) { SetActionType(); }
        void SetActionType() override { actionType = UnitActionType::idler; }
        // Does not call StartAction, so the action never becomes current through a poll. With one
        // action per unit, one poll of the unit adds exactly one to its counter.
        bool CheckAction() override {
            ++*count;
            return false;
        }
    };
    for (size_t i = 0; i < units.size(); ++i)
        units[i]->unitActionsList.push_back(std::make_shared<CountAction>(units[i], &polls[i]));

    // Find the start of a round (a frame with no grants), then read two cycles.
    auto frame = [&] {
        std::vector<int> before = polls;
        u.engine.Tick(0.02);
        int granted = 0;
        for (size_t i = 0; i < polls.size(); ++i) granted += polls[i] - before[i];
        return granted;
    };
    // The loop condition does the ticking. A round is four frames long, so at most four ticks
    // reach the empty frame, and the reading below starts with a fresh round.
    for (int i = 0; i < 4 && frame() != 0; ++i) {
    }
    std::vector<int> granted;
    for (int i = 0; i < 8; ++i) granted.push_back(frame());
    // 250 units use up 100, 100 and 50 grants, then the round closes with its empty frame; eight
    // frames make two rounds.
    EXPECT_EQ(granted, (std::vector<int>{100, 100, 50, 0, 100, 100, 50, 0}));
    // A lower bound, because the ticks spent on finding the start of a round may have added polls
    // of their own.
    for (int p : polls) EXPECT_GE(p, 2) << "every unit is polled in every round";
}

TEST(PermissionTable, AnswersFromTheSceneTable) {
    struct Case {
        const char* what;
        // The type that wants to start; active is the one it would interrupt. The relation has a
        // direction: craft over the unload is allowed, the unload over craft is not.
        UnitActionType ask;
        UnitActionType active;
        bool allowed;
    };
    const Case cases[] = {
        {"craft interrupts the idler", UnitActionType::checkCraftSomething, UnitActionType::idler, true},
        {"craft interrupts the unload", UnitActionType::checkCraftSomething,
         UnitActionType::checkUnloadBackpack, true},
        {"the second craft entry is ignored", UnitActionType::checkCraftSomething,
         UnitActionType::readyForCraft, false},
        {"unload interrupts the idler", UnitActionType::checkUnloadBackpack, UnitActionType::idler, true},
        {"unload does not interrupt craft", UnitActionType::checkUnloadBackpack,
         UnitActionType::checkCraftSomething, false},
        {"the idler interrupts nothing", UnitActionType::idler, UnitActionType::checkCraftSomething, false},
        {"an empty list does not allow its own type", UnitActionType::idler, UnitActionType::idler, false},
        {"a type without an entry is denied", UnitActionType::checkCollectingTask, UnitActionType::idler,
         false},
    };
    Units u;
    // Relies on the log not having been cleared since the fixture was built.
    EXPECT_TRUE(u.log.HasPart(LogLevel::Error, "checkCraftSomething is listed twice"));
    for (const Case& c : cases) EXPECT_EQ(u.handler->CheckPermission(c.ask, c.active), c.allowed) << c.what;
}

TEST(PermissionTable, AMissingEntryIsLoggedOnceAndKeepsTheCurrentActionRunning) {
    Units u;
    // Added first so that it is polled ahead of craft. Its denied check answers false, which lets
    // the poll reach craft, and it asks for the missing entry again in later granted frames, where
    // a repeated message would show up.
    auto collect = u.Add(u.worker, UnitActionType::checkCollectingTask, "collect");
    auto craft = u.Add(u.worker, UnitActionType::checkCraftSomething, "craft");
    u.worker->SetActionTypeForced(UnitActionType::idler);
    u.log.Clear();
    for (int i = 0; i < 10; ++i) u.engine.Tick(0.02);
    EXPECT_EQ(u.worker->unitAction, craft) << "the action after the one without an entry still runs";
    const auto errors = u.log.Messages(LogLevel::Error);
    EXPECT_EQ(
        std::count_if(errors.begin(), errors.end(),
                      [](const std::string& m) {
                          return m.find("no permission entry for the action type checkCollectingTask") !=
                                 std::string::npos;
                      }),
        1)
        << "once, not every frame";
    // With a grant in every other frame, craft starts in the first or second of the ten ticks and
    // updates from then on, which gives nine or ten entries; eight leaves a margin.
    EXPECT_GE(std::count(Journal().begin(), Journal().end(), "craft.Update"), 8);
    EXPECT_EQ(Journal().back(), "craft.Update") << "the current action keeps its frame update";
}

TEST(UnitActionStart, StartingFinishesThePreviousActionFirstThenSwitches) {
    Units u;
    u.worker->logUnitActionType = true;
    auto idle = u.Add(u.worker, UnitActionType::idler, "idle");
    auto craft = u.Add(u.worker, UnitActionType::checkCraftSomething, "craft");
    idle->StartAction();
    Journal().clear();
    u.log.Clear();
    // Bypasses CheckAction, so the gate's condition and its table lookup play no part in this
    // switch.
    craft->StartAction();
    // The previous action gets both calls, the plain one first and then the one that names its
    // successor.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"idle.OnFinish()", "idle.OnFinish(checkCraftSomething)"}));
    EXPECT_EQ(u.worker->unitAction, craft);
    EXPECT_EQ(u.worker->unitActionType, UnitActionType::checkCraftSomething);
    EXPECT_TRUE(u.log.Has(LogLevel::Debug, "Worker, checkCraftSomething"));
    Journal().clear();
    craft->StartAction();
    EXPECT_TRUE(Journal().empty()) << "restarting the current action finishes nothing";
}

TEST(UnitHealth, DamageClampsAndReportsTheChangeItMade) {
    struct Case {
        const char* what;
        float damage;
        int health;
        int reported;
    };
    // Health is stored as an integer, and the report is the difference between the stored values,
    // not the damage. 100 - 10.5 = 89.5 is kept as 89 and reported as 89 - 100 = -11.
    const Case cases[] = {
        {"a plain hit", 30, 70, -30},
        {"a fractional hit takes the integer part of what is left", 10.5f, 89, -11},
        {"a hit beyond the health reports only what it took", 250, 0, -100},
        {"a negative hit heals nothing", -20, 100, 0},
    };
    for (const Case& c : cases) {
        // A new level for each row, since a hit lowers the health the next row would start from.
        Units u;
        ASSERT_EQ(u.worker->health, 100) << "the default unit data's health at start";
        std::vector<std::pair<int, int>> reports;
        auto listener = [&](int change, int now) { reports.emplace_back(change, now); };
        u.worker->OnHealthChanged.Add(listener);
        u.worker->SetDamage(c.damage);
        EXPECT_EQ(u.worker->health, c.health) << c.what;
        // One report is expected even for the negative hit, whose change is 0.
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0], std::make_pair(c.reported, c.health)) << c.what;
    }
}

TEST(UnitHealth, DeathIdlesDisablesClearsTheCircleAndDestroysTheUnit) {
    Units u;
    auto craft = u.Add(u.worker, UnitActionType::checkCraftSomething, "craft");
    craft->StartAction();
    // The raw pointer dangles once the unit is destroyed, while the Ref turns false, so only the
    // Ref may be used after the tick below.
    Ref<TestUnit> worker(u.worker);
    ASSERT_EQ(u.worker->viewCirclePoints.size(), 37u);
    Journal().clear();
    u.worker->SetDamage(100);
    // Death ends the running action with both calls and names idler as the successor, although the
    // test added no idle action.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"craft.OnFinish()", "craft.OnFinish(idler)"}));
    EXPECT_EQ(u.worker->unitActionType, UnitActionType::idler);
    EXPECT_FALSE(u.worker->isEnable);
    EXPECT_FALSE(u.worker->isApplyHit);
    EXPECT_TRUE(u.worker->viewCirclePoints.empty());
    u.engine.Tick(0.02);
    EXPECT_FALSE(worker) << "destroyed at the end of the frame";
}

TEST(UnitHealth, ResurrectionRestoresFullHealthAndReportsTheGain) {
    Units u;
    // The expected gain follows from this value: 100 - 40 = 60. The sleeper also starts disabled,
    // so the enable flag below is the work of Resurrect.
    u.sleeper->health = 40;
    std::vector<std::pair<int, int>> reports;
    auto listener = [&](int change, int now) { reports.emplace_back(change, now); };
    u.sleeper->OnHealthChanged.Add(listener);
    u.sleeper->Resurrect(0);
    EXPECT_EQ(u.sleeper->health, 100);
    EXPECT_TRUE(u.sleeper->isEnable);
    EXPECT_TRUE(u.sleeper->isApplyHit);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{60, 100}}));
}

TEST(UnitViewCircle, ThirtySevenPointsAroundTheUnitOrNoneForRadiusZero) {
    Units u;
    u.worker->DrawViewCircle(10);
    const std::vector<glm::vec3>& points = u.worker->viewCirclePoints;
    ASSERT_EQ(points.size(), 37u);
    // The points lie 10 degrees apart: 36 steps cover the full turn and the 37th point repeats the
    // first. Index 9 is therefore 90 degrees, where x is 0 and y is the radius.
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(glm::length(glm::vec2(points[i].x, points[i].y)), 10.0f, 1e-4f) << i;
        EXPECT_FLOAT_EQ(points[i].z, 0.2f) << i;
    }
    EXPECT_NEAR(points[9].x, 0.0f, 1e-4f);
    EXPECT_NEAR(points[9].y, 10.0f, 1e-4f) << "90 degrees at the tenth point";
    EXPECT_NEAR(glm::distance(points.front(), points.back()), 0.0f, 1e-4f) << "the circle is closed";
    u.worker->DrawViewCircle(0);
    EXPECT_TRUE(u.worker->viewCirclePoints.empty());
}

TEST(UnitTurning, TheSignedAngleIsRightEverywhereAroundTheUnit) {
    struct Case {
        const char* what;
        glm::vec3 target;
        float angle;
    };
    // The angle runs from the unit's forward z axis toward x, so {1, 0, -1} gives 135 and its
    // mirror image gives -135.
    const Case cases[] = {
        {"ahead", {0, 0, 5}, 0},
        {"right", {5, 0, 0}, 90},
        {"left, where z is 0", {-5, 0, 0}, -90},
        {"behind and to the right", {1, 0, -1}, 135},
        {"behind and to the left", {-1, 0, -1}, -135},
        {"ahead and to the left", {-1, 0, 1}, -45},
    };
    Units u;
    for (const Case& c : cases) {
        // False as the last argument leaves the unit unturned, so the rows do not affect one
        // another. The limits of -30 and 30 do not cut the returned angle.
        const float angle = u.worker->ObjectFinishTurning(c.target, -30, 30, false);
        EXPECT_NEAR(angle, c.angle, 1e-3f) << c.what;
        EXPECT_FALSE(std::isnan(angle)) << c.what;
    }
    const float angle = u.worker->ObjectFinishTurning({5, 0, 0}, -30, 30, true);
    EXPECT_NEAR(angle, 90, 1e-3f) << "the unclamped angle is returned";
    EXPECT_NEAR(u.worker->GetTransform().GetEulerAngles().y, 30, 1e-3f) << "the turn is clamped";

    // An action turns its unit toward a direction, clamped both ways.
    auto craft = u.Add(u.worker, UnitActionType::checkCraftSomething, "craft");
    craft->ObjectFinishTurning({-1, 0, 0}, 45);  // the unit faces 30 degrees: the direction is 120 to its left
    // The -120 degrees are clamped to -45, and 30 - 45 = -15 reads back as 345.
    EXPECT_NEAR(u.worker->GetTransform().GetEulerAngles().y, 345, 1e-3f);
}
