// The craft item base through real levels: level prices from data assets, levels from child
// objects, assembling on the loop's physics steps, the completion order with its published event,
// deliveries, carried amounts and observers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "foundation/EventBus.h"
#include "foundation/Events.h"
#include "resources/InventorySavingData.h"
#include "resources/RequiredResourcesSO.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

constexpr ResourceType Tool = ResourceType::tool;
constexpr ResourceType Money = ResourceType::Money;
using Counts = std::vector<CollectablesItemCount>;

// Members are built from top to bottom: the save directory first, then the engine, then the level
// that lives in it. Teardown goes the other way, so the directory outlasts the engine and the
// level.
struct World {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    PlannerLevel level;
    explicit World(PlannerLevelOptions options = {}) : level(engine, std::move(options)) {
        // The journal is shared by the whole test program, so entries from an earlier test or from
        // building the level would break the exact comparisons made later.
        HookJournal().clear();
        engine.Tick(0.02);
    }
    // A craft item made in the live level, with child objects named `children`.
    TestCraftItem* MakeItem(const std::string& name, std::shared_ptr<CraftItemSO> asset,
                            const std::vector<std::string>& children = {}, int startLevel = 0) {
        level.scene.BeginBatch();
        GameObject* go = level.scene.CreateGameObject(name, &level.world->GetTransform());
        // Children are made in the order given, so children[i] is GetChild(i) of the item. The
        // tests that look for the first or the last level child rely on this.
        for (const std::string& child : children) level.scene.CreateGameObject(child, &go->GetTransform());
        auto* item = go->AddComponent<TestCraftItem>();
        // The asset and the level are in place before the batch ends and before the frame below,
        // so the start step already sees them and shows the right level child.
        item->SOData = std::move(asset);
        item->level = startLevel;
        level.scene.EndBatch();
        engine.Tick(0.02);  // its start step
        return item;
    }
};

struct Entry {
    ResourceType type;
    float count;
    int fromLevel;
};

// The defaults give a flat price: with coefficient 1 and no overrides, each level costs the plain
// count. Entries keep their order, which the price tests use to match a price to its entry.
std::shared_ptr<CraftItemSO> Asset(std::vector<Entry> entries, float coef = 1,
                                   std::vector<CraftParameters::CoefOverride> overrides = {}) {
    auto asset = std::make_shared<CraftItemSO>();
    asset->craftItem = ResourceType::IceCreamKiosk;
    for (const Entry& e : entries)
        asset->needResourceList.push_back(
            std::make_shared<NeedResource>(CollectablesItemCount(e.type, e.count), e.fromLevel));
    asset->craftParams->coef = coef;
    asset->craftParams->coefOverridesList = std::move(overrides);
    return asset;
}

std::vector<float> Amounts(const Counts& counts) {
    std::vector<float> out;
    for (const auto& c : counts) out.push_back(c.count);
    return out;
}

// Looks only at direct children and at each child's own active flag, in child order, so the
// expected lists must name the children in that order too.
std::vector<std::string> ActiveLevelChildren(const AbstractCraftItem& item) {
    std::vector<std::string> out;
    for (const Transform* child : item.GetTransform().Children())
        if (child->GetGameObject().ActiveSelf()) out.push_back(child->GetGameObject().name);
    return out;
}

// An observer of a game's panel: remembers every notification.
struct Watcher : IObjectObserver {
    std::vector<std::pair<CollectablesItemCount, IObjectObservable*>> heard;
    void OnObjectObservableChanged(const ObservableData& data) override {
        // The payload must hold the amount first and the sender second, in exactly these types.
        // The any_cast throws on any other type, a pointer to the concrete item class included, so
        // a changed payload fails the test.
        heard.emplace_back(std::any_cast<CollectablesItemCount>(data[0]), std::any_cast<IObjectObservable*>(data[1]));
    }
};

}  // namespace

// ---- prices ------------------------------------------------------------------------------------

TEST(CraftItemPrices, PricesGrowByTheCoefficientWithOverridesAndAreRoundedUp) {
    using O = CraftParameters::CoefOverride;
    // The two lists differ in what they leave out: `full` keeps a place for each entry, even one
    // priced 0 or of type none, while `short_` drops those.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        float coef;
        std::vector<O> overrides;
        float multiplier;
        int forLevel;
        std::vector<float> full;   // GetCraftPrices with the full list
        std::vector<float> short_;  // GetCraftPrices1, filtered
    };
    // A price is the count times one factor per level step, times the planner's multiplier,
    // rounded up at the end. The first step has factor 1 unless level 1 has an override; later
    // steps use the override for their level, or else the coefficient. So count 10 with
    // coefficient 2 and 5 for level 2 costs 10 * 1 * 5 * 2 = 100 at level 3, and 7 at 1.5 costs
    // 15.75, so 16. FromLevel only decides whether an entry is priced: it must be below the asked
    // level, and the earlier steps still count.
    const Case cases[] = {
        {"level 0 costs nothing", {{Tool, 10, 0}}, 2, {}, 1, 0, {0}, {}},
        {"level 1: the count", {{Tool, 10, 0}}, 2, {}, 1, 1, {10}, {10}},
        {"level 2: one coefficient", {{Tool, 10, 0}}, 2, {}, 1, 2, {20}, {20}},
        {"level 3: two coefficients", {{Tool, 10, 0}}, 2, {}, 1, 3, {40}, {40}},
        {"an override for level 1 scales even the first step", {{Tool, 10, 0}}, 2, {{1, 3}}, 1, 1, {30}, {30}},
        {"... and the coefficient follows it", {{Tool, 10, 0}}, 2, {{1, 3}}, 1, 2, {60}, {60}},
        {"an override for level 2", {{Tool, 10, 0}}, 2, {{2, 5}}, 1, 3, {100}, {100}},
        {"the first override of a level counts", {{Tool, 10, 0}}, 2, {{2, 5}, {2, 7}}, 1, 2, {50}, {50}},
        {"FromLevel equal to the level: 0, filtered out", {{Tool, 10, 2}}, 2, {}, 1, 2, {0}, {}},
        {"FromLevel below it: every step counts", {{Tool, 10, 2}}, 2, {}, 1, 3, {40}, {40}},
        {"rounded up: 4.5 -> 5", {{Tool, 3, 0}}, 1.5f, {}, 1, 2, {5}, {5}},
        {"rounded up: 6.75 -> 7", {{Tool, 3, 0}}, 1.5f, {}, 1, 3, {7}, {7}},
        {"rounded up, however small the fraction: 3.3 -> 4", {{Tool, 3, 0}}, 1.1f, {}, 1, 2, {4}, {4}},
        {"the planner's multiplier: 12.5 -> 13", {{Tool, 10, 0}}, 1, {}, 1.25f, 1, {13}, {13}},
        {"a whole multiplied price stays whole: 11", {{Tool, 10, 0}}, 1, {}, 1.1f, 1, {11}, {11}},
        {"equal counts price equally in any order", {{Money, 7, 0}, {Tool, 7, 0}}, 1.5f, {}, 1, 3, {16, 16}, {16, 16}},
        {"an entry of type none is only in the full list", {{ResourceType::none, 4, 0}, {Tool, 2, 0}}, 1, {}, 1, 1,
         {4, 2}, {2}},
    };
    for (const Case& c : cases) {
        World w;
        // The multiplier belongs to the planner, not to the asset, and has to be set before prices
        // are asked for. A new world for each case keeps it from carrying over.
        w.level.planner->priceMultiplier = c.multiplier;
        TestCraftItem* item = w.MakeItem("Item", Asset(c.entries, c.coef, c.overrides));
        const auto list = item->SOData->GetIPricesFromNeedResourceList();
        const auto full = item->GetCraftPrices(c.forLevel, list, true);
        std::vector<float> fullAmounts;
        for (const auto& [price, entry] : full) fullAmounts.push_back(price.count);
        EXPECT_EQ(fullAmounts, c.full) << c.what;
        EXPECT_EQ(Amounts(item->GetCraftPrices1(c.forLevel, list, false)), c.short_) << c.what;
        // This has to stop the test on a mismatch, because the loop below indexes `list` with
        // positions taken from `full`.
        ASSERT_EQ(full.size(), list.size()) << c.what;
        for (size_t i = 0; i < full.size(); ++i)
            EXPECT_EQ(full[i].second, list[i]) << c.what << ": each price names the entry it came from";
    }
}

TEST(CraftItemPrices, AnAssetWithoutCraftParametersPricesWithCoefficientOne) {
    World w;
    auto asset = Asset({{Tool, 10, 0}});
    // Cleared only after Asset has returned, since Asset itself writes the coefficient through
    // this pointer.
    asset->craftParams = nullptr;
    TestCraftItem* item = w.MakeItem("Item", asset);
    EXPECT_EQ(item->GetCraftPrices1(3, asset->GetIPricesFromNeedResourceList(), false), (Counts{{Tool, 10}}));
    EXPECT_TRUE(item->GetCraftPrices1(3, {}, false).empty());
}

// ---- levels from children ----------------------------------------------------------------------

TEST(CraftItemLevels, TheLevelsCountIsTheNumberOfTheLastLevelChild) {
    struct Case {
        const char* what;
        std::vector<std::string> children;
        int expected;
    };
    const Case cases[] = {
        {"Level 0, Level 1, Level 3: a gap changes nothing", {"Level 0", "Level 1", "Level 3"}, 3},
        {"Level 2, Level 1: the last one, not the largest", {"Level 2", "Level 1"}, 1},
        {"no level children", {"Queue", "Roof"}, 0},
        {"other children are passed over", {"Level 4", "Queue"}, 4},
        {"a level child without a number is passed over", {"Level 1", "Level x", "Levels"}, 1},
    };
    for (const Case& c : cases) {
        World w;
        TestCraftItem* item = w.MakeItem("Item", Asset({}), c.children);
        EXPECT_EQ(item->GetLevelsCount(), c.expected) << c.what;
    }
}

TEST(CraftItemLevels, TheLevelChildIsFoundByNumberOrByName) {
    World w;
    // The order is mixed on purpose for the lookups: Level 2 sits at index 0, and Level 1 appears
    // at both index 1 and index 3, where the first one must win.
    TestCraftItem* item = w.MakeItem("Item", Asset({}), {"Level 2", "Level 1", "Queue", "Level 1"}, 1);
    ASSERT_NE(item->GetCurrentLevelTransform(), nullptr);
    EXPECT_EQ(item->GetCurrentLevelTransform(), item->GetTransform().GetChild(1)) << "the first Level 1";
    EXPECT_EQ(item->GetLevelTransform(2), item->GetTransform().GetChild(0));
    EXPECT_EQ(item->GetLevelTransform(3), nullptr);
    // Writing the field moves no children. The current level child is looked up from the field at
    // each call, so a level without a child gives null.
    item->level = 5;
    EXPECT_EQ(item->GetCurrentLevelTransform(), nullptr);
}

TEST(CraftItemLevels, TheStartStepShowsTheLevelAndSetItemLevelShowsOnlyThatChild) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    EXPECT_EQ(ActiveLevelChildren(*kiosk), (std::vector<std::string>{"Level 0", "Queue"}));
    kiosk->SetItemLevel(2);
    EXPECT_EQ(ActiveLevelChildren(*kiosk), (std::vector<std::string>{"Level 2", "Queue"}));
    EXPECT_EQ(kiosk->level, 0) << "SetItemLevel shows; it does not change the level";
    kiosk->SetItemLevel(7);
    EXPECT_EQ(ActiveLevelChildren(*kiosk), (std::vector<std::string>{"Queue"})) << "no such child: all hidden";
    // The next level is worked out from the `level` field, still 0, and not from the 7 that was
    // last asked to be shown. It becomes 1, and this time the shown child follows it.
    kiosk->ImproveLevel();
    EXPECT_EQ(kiosk->level, 1);
    EXPECT_EQ(ActiveLevelChildren(*kiosk), (std::vector<std::string>{"Level 1", "Queue"}));

    TestCraftItem* plain = w.MakeItem("Plain", Asset({}), {"Roof", "Door"});
    // An item without any level child has nothing to switch, so its other children stay as they
    // are instead of being hidden.
    plain->SetItemLevel(1);
    EXPECT_EQ(ActiveLevelChildren(*plain), (std::vector<std::string>{"Roof", "Door"}));
    EXPECT_EQ(plain->GetLevelsCount(), 0);
}

namespace {

// Runs a hook from OnDisable, once.
struct OnDisableHook : Component {
    std::function<void()> hook;
    void OnDisable() override {
        // The hook is moved out before it is called. If the call itself causes another OnDisable,
        // or one comes later, the member is already empty and nothing runs twice.
        if (auto h = std::exchange(hook, {})) h();
    }
};

}  // namespace

// Hiding Level 0 runs foreign code in the middle of SetItemLevel, and that code changes the very
// list of children being gone through. A child leaving or joining at that moment must neither be
// missed nor upset the switch to Level 2.
TEST(CraftItemLevels, SetItemLevelCopesWithAnOnDisableThatMovesChildren) {
    struct Case {
        const char* what;
        std::function<void(World&, TestCraftItem&)> move;  // run by Level 0's OnDisable
        std::vector<std::string> activeChildren;            // of the item, after SetItemLevel(2)
        const char* movedAway;                              // a level that left the item, or null
    };
    const Case cases[] = {
        {"it moves Level 1 out of the item",
         [](World& w, TestCraftItem& item) {
             item.GetTransform().Find("Level 1")->SetParent(&w.level.world->GetTransform());
         },
         {"Level 2", "Queue"}, "Level 1"},
        {"it moves a sign into the item",
         [](World& w, TestCraftItem& item) {
             // The sign is created outside the item and then moved in, so it becomes the last
             // child. It is not a level child, so it must stay active, which is why the expected
             // list ends with it.
             w.level.scene.CreateGameObject("Sign")->GetTransform().SetParent(&item.GetTransform());
         },
         {"Level 2", "Queue", "Sign"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        TestCraftItem* item = w.MakeItem("Item", Asset({}), {"Level 0", "Level 1", "Level 2", "Queue"});
        // Level 0 has to be active at this point, or hiding it would not call OnDisable and the
        // case would test nothing.
        ASSERT_EQ(ActiveLevelChildren(*item), (std::vector<std::string>{"Level 0", "Queue"}));
        GameObject& level0 = item->GetTransform().Find("Level 0")->GetGameObject();
        // The hook holds references to the world and to the case. Both outlive the SetItemLevel
        // call below, which is where it runs, and it empties itself after that one use.
        level0.AddComponent<OnDisableHook>()->hook = [&w, item, &c] { c.move(w, *item); };
        item->SetItemLevel(2);
        EXPECT_EQ(ActiveLevelChildren(*item), c.activeChildren);
        if (c.movedAway) {
            EXPECT_EQ(item->GetTransform().Find(c.movedAway), nullptr);
            EXPECT_NE(w.level.world->GetTransform().Find(c.movedAway), nullptr);
        }
        EXPECT_EQ(w.log.Count(LogLevel::Error), 0u);
        w.engine.Tick(0.02);
    }
}

// ---- assembling --------------------------------------------------------------------------------

TEST(CraftItemAssembling, AnAssemblyCompletesOnThePhysicsStepItsCounterRunsOut) {
    struct Case {
        const char* what;
        float seconds;
        int count;
        int increaseAfter;  // steps before IncreaseAssemblingCount, -1: never
        int increases;
        int expectedSteps;
    };
    // One second is 50 physics steps of 0.02 s, and each step takes off as many units as there are
    // assemblers. Three assemblers need 17 steps, as 16 steps only cover 48. When the number rises
    // after 10 steps, 40 units are left: at 2 per step that is 20 more, at 3 per step 14 more.
    const Case cases[] = {
        {"1 s at one step per step: 50 steps", 1, 1, -1, 0, 50},
        {"three steps per step: 17", 1, 3, -1, 0, 17},
        {"one more assembler after 10 steps: 40 left at 2, 20 more", 1, 1, 10, 1, 30},
        {"two more after 10 steps: 40 left at 3, 14 more", 1, 1, 10, 2, 24},
        {"0.5 s: 25 steps", 0.5f, 1, -1, 0, 25},
    };
    for (const Case& c : cases) {
        World w;
        TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
        kiosk->StartAssembling(c.seconds, c.count);
        EXPECT_TRUE(kiosk->isInImproveProgress) << c.what;
        int steps = 0;
        // The limit of 200 steps ends the loop if the assembly never completes, and the step count
        // below then reports the failure.
        while (kiosk->level == 0 && steps < 200) {
            // Checked before the frame runs, so the extra assemblers join after exactly 10
            // finished steps. The value -1 never matches because the count starts at 0.
            if (steps == c.increaseAfter)
                for (int i = 0; i < c.increases; ++i) kiosk->IncreaseAssemblingCount();
            w.engine.Tick(0.02);
            ++steps;
        }
        EXPECT_EQ(steps, c.expectedSteps) << c.what;
        EXPECT_EQ(kiosk->level, 1) << c.what;
        EXPECT_FALSE(kiosk->isInImproveProgress) << c.what;
    }
}

TEST(CraftItemAssembling, ACompletionWhileTheTimerRunsEndsTheAssemblyOnce) {
    // The upgrade window completes an assembly directly (a paid speed-up) while its timer runs.
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    int completions = 0;
    kiosk->OnAssemblingComplete.Add([&] { ++completions; });
    kiosk->StartAssembling(1, 1);
    RunSteps(w.engine, 10);
    // Only 10 of the 50 steps have passed, so the timer still has 40 to go. Completing has to stop
    // it as well, or it would raise the level again when it ran out.
    kiosk->AssemblingComplete();
    EXPECT_EQ(kiosk->level, 1);
    EXPECT_FALSE(kiosk->craftTimer.isTimerActive()) << "the assembly it completed is over";
    EXPECT_EQ(kiosk->craftTimer.GetRemainSeconds(), 0) << "nothing left of it to save or resume";
    // Far more than the 40 steps that were left, so a timer that was still running would have
    // completed within them.
    RunSteps(w.engine, 100);
    EXPECT_EQ(kiosk->level, 1) << "the timer did not complete the same assembly a second time";
    EXPECT_EQ(completions, 1);

    // Stopping the timer must not leave it unusable: the same timer takes a new time of 25 steps
    // and completes level 2.
    kiosk->StartAssembling(0.5f, 1);
    RunSteps(w.engine, 25);
    EXPECT_EQ(kiosk->level, 2) << "the next assembly runs on the timer as ever";
    EXPECT_EQ(completions, 2);
}

TEST(CraftItemAssembling, ChangingTheTimeRestartsTheAssemblyAtOneStepPerStep) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    kiosk->StartAssembling(1, 2);
    RunSteps(w.engine, 10);
    // At two units per step, 20 of the 50 are done by now. The change drops that progress and the
    // second assembler, so the new time takes its full 25 steps: 24 leave the level at 0 and one
    // more completes it. With two assemblers kept it would have taken 13.
    kiosk->ChangeAssemblingTime(0.5f);
    EXPECT_EQ(kiosk->craftTimer.count, 1);
    RunSteps(w.engine, 24);
    EXPECT_EQ(kiosk->level, 0);
    RunSteps(w.engine, 1);
    EXPECT_EQ(kiosk->level, 1);
    RunSteps(w.engine, 100);
    EXPECT_EQ(kiosk->level, 1) << "the timer does not loop";
}

TEST(CraftItemAssembling, StartingRaisesTheHookAndBothStartNotifications) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    std::vector<std::string> heard;
    kiosk->OnAssemblingStart.Add([&] { heard.push_back("OnAssemblingStart"); });
    kiosk->OnAssemblingStartSendItem.Add([&](AbstractCraftItem* item) {
        heard.push_back(item == kiosk ? "OnAssemblingStartSendItem(Kiosk)" : "wrong item");
    });
    kiosk->StartAssembling(1, 1);
    // The hook and the notifications are written to separate lists, so this fixes the order within
    // each list but not between them.
    EXPECT_EQ(HookJournal(), (std::vector<std::string>{"Kiosk.OnAssemblingStartProcedure"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"OnAssemblingStart", "OnAssemblingStartSendItem(Kiosk)"}));
}

TEST(CraftItemAssembling, CompletionRunsInItsOrderAndIsPublishedWithTheItemsType) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    auto inventory = w.level.Record<InventorySavingData>();
    inventory->AddInventory(Money, {Money, 120});
    // Fills the collected list, so that finding it empty after the completion shows it was
    // cleared.
    kiosk->ReceiveResource(Tool, 10, false);
    std::vector<std::string>& journal = HookJournal();
    // Each entry stores the level and the money at the moment of the call. This shows not only the
    // order of the calls but also that the level and the payment were settled before the listeners
    // ran: 120 - 50 = 70.
    auto note = [&](const std::string& what) {
        journal.push_back(what + " level " + std::to_string(kiosk->level) + " money " +
                          std::to_string(static_cast<int>(inventory->GetInventoryCount(Money, Money))));
    };
    kiosk->OnAssemblingComplete.Add([&] { note("OnAssemblingComplete"); });
    kiosk->OnAssemblingCompleteSendItem.Add([&](AbstractCraftItem*) { note("OnAssemblingCompleteSendItem"); });
    kiosk->OnAssemblingCompleteUnsubscribe.AddListener([&] { note("OnAssemblingCompleteUnsubscribe"); }, true);
    std::vector<AssemblingCompleteEvnt> published;
    // The address of `published` serves as the subscriber's key, and the same address is needed to
    // unsubscribe. The handler uses locals of this test, so it must be removed before they go out
    // of scope, as the bus is not tied to this world.
    EventBus::Subscribe<AssemblingCompleteEvnt>(&published, [&](AssemblingCompleteEvnt e) {
        note("AssemblingCompleteEvnt");
        published.push_back(e);
    });
    kiosk->StartAssembling(0.1f, 1);
    // 0.1 s is five steps of 0.02 s, so the completion falls on the last of them.
    RunSteps(w.engine, 5);
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "Kiosk.OnAssemblingStartProcedure",
                           "Kiosk.OnAssemblingCompleteProcedure level 1 done",
                           "OnAssemblingComplete level 1 money 70",
                           "OnAssemblingCompleteSendItem level 1 money 70",
                           "OnAssemblingCompleteUnsubscribe level 1 money 70",
                           "AssemblingCompleteEvnt level 1 money 70",
                       }))
        << "the level rose and its inventory price (50) was paid before the hook";
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].craftItem.Get(), kiosk);
    EXPECT_EQ(published[0].type, ResourceType::IceCreamKiosk);
    EXPECT_TRUE(kiosk->collectedList.empty()) << "the base procedure empties the collected list";

    journal.clear();
    // Called directly with no start before it, so no start hook is journalled. The four entries
    // are the completion hook, the two lasting notifications and the published event.
    kiosk->AssemblingComplete();
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 0) << "level 2 costs 100 of the 70: nothing is left";
    EXPECT_EQ(journal.size(), 4u) << "the one-shot listener heard only the first completion";
    EventBus::Unsubscribe<AssemblingCompleteEvnt>(&published);
}

// ---- deliveries --------------------------------------------------------------------------------

TEST(CraftItemDeliveries, ADeliveryAddsToTheCollectedListAndIsAnnounced) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    Watcher watcher;
    kiosk->AddObjectObserver(watcher);
    std::vector<std::string> heard;
    kiosk->OnReceiveResource.Add(
        [&](ResourceType t, float c) { heard.push_back(fmt::format("receive {} {}", ToString(t), c)); });
    kiosk->OnResourceCountChanged.Add(
        [&](ResourceType t, float c) { heard.push_back(fmt::format("count {} {}", ToString(t), c)); });
    // Both notifications come with each delivery but carry different amounts: "receive" has what
    // was just delivered, "count" the new total. The last delivery of 1.5 on top of 2 is announced
    // as 1.5 and then as 3.5. Deliveries of one type are added to its existing entry, so the list
    // stays at two entries.
    kiosk->ReceiveResource(Tool, 2, false);
    kiosk->ReceiveResource(Money, 1, false);
    kiosk->ReceiveResource(Tool, 1.5f, false);
    EXPECT_EQ(kiosk->collectedList, (Counts{{Tool, 3.5f}, {Money, 1}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"receive tool 2", "count tool 2", "receive Money 1", "count Money 1",
                                               "receive tool 1.5", "count tool 3.5"}));
    ASSERT_EQ(watcher.heard.size(), 3u);
    EXPECT_EQ(watcher.heard[2].first, (CollectablesItemCount{Tool, 3.5f}));
    // The cast matters: the observer gets a pointer to the observable base, so the item has to be
    // converted to that same type before the two are compared.
    EXPECT_EQ(watcher.heard[2].second, static_cast<IObjectObservable*>(kiosk));
    EXPECT_EQ(kiosk->GetAlreadyCollectedResource(Tool), 3.5f);
    EXPECT_EQ(kiosk->GetAlreadyCollectedResource(ResourceType::Capacity), 0);

    // The answer goes only into the observer passed in and is its fourth entry. After the observer
    // is removed, the next delivery leaves the number at 4.
    kiosk->GetObjectObservableState(watcher, {Money});
    EXPECT_EQ(watcher.heard.back().first, (CollectablesItemCount{Money, 1})) << "a state request is answered at once";
    kiosk->RemoveObjectObserver(watcher);
    kiosk->ReceiveResource(Tool, 1, false);
    EXPECT_EQ(watcher.heard.size(), 4u);
}

TEST(CraftItemDeliveries, TheGhostStaysUntilTheFirstPositiveDelivery) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    kiosk->CreateGhost(TemplateRef("templates/planner/Ghost.json"));
    ASSERT_TRUE(kiosk->ghostItem);
    EXPECT_EQ(kiosk->ghostItem->GetTransform().GetPosition(), glm::vec3(4, 0, 2)) << "placed at the item";
    // A handle of the test's own, so the check follows the object itself and does not depend on
    // what the item does with its field. It turns false once the object is destroyed.
    const Ref<GameObject> ghost = kiosk->ghostItem;
    kiosk->ReceiveResource(Tool, 0, false);
    w.engine.Tick(0.02);
    EXPECT_TRUE(ghost) << "a delivery of 0 keeps it";
    kiosk->ReceiveResource(Tool, 1, false);
    // The ghost is checked after a frame, which gives a destruction put off to the end of the
    // frame time to happen.
    w.engine.Tick(0.02);
    EXPECT_FALSE(ghost);

    kiosk->level = 1;
    kiosk->CreateGhost(TemplateRef("templates/planner/Ghost.json"));
    EXPECT_FALSE(kiosk->ghostItem) << "a built item gets no ghost";
    // Back to 0 so that the missing template is the only reason left for making no ghost.
    kiosk->level = 0;
    kiosk->CreateGhost(TemplateRef());
    EXPECT_FALSE(kiosk->ghostItem) << "no template, no ghost";
}

TEST(CraftItemDeliveries, CarriedAmountsFollowDeliveriesAndNeverGoBelowZero) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    kiosk->AddInProcessCollectingResourceCount(Tool, 5);
    kiosk->AddInProcessCollectingResourceCount(Tool, 1);
    EXPECT_EQ(kiosk->GetInProcessCollectingResourceCount(Tool), 6);
    // The last argument says whether the delivery was a carried one, and only then is the carried
    // amount lowered: 6 - 2 = 4. The later 9 against 4 stops at 0.
    kiosk->ReceiveResource(Tool, 2, true);
    EXPECT_EQ(kiosk->GetInProcessCollectingResourceCount(Tool), 4);
    kiosk->ReceiveResource(Tool, 2, false);
    EXPECT_EQ(kiosk->GetInProcessCollectingResourceCount(Tool), 4) << "not a carried delivery";
    kiosk->ReceiveResource(Tool, 9, true);
    EXPECT_EQ(kiosk->GetInProcessCollectingResourceCount(Tool), 0);
    kiosk->ReceiveResource(Money, 1, true);
    // The map itself is checked because an entry holding 0 and no entry at all are different
    // results. Lowering an amount must not create an entry for a type that was never carried.
    EXPECT_FALSE(kiosk->inProcessCollectingResourcePair.contains(Money)) << "nothing carried, nothing made";
    kiosk->AddInProcessCollectingResourceCount(Money, 2);
    kiosk->RemoveInProcessCollectingResourceCount(Money, 3);
    EXPECT_EQ(kiosk->GetInProcessCollectingResourceCount(Money), 0);
    kiosk->RemoveInProcessCollectingResourceCount(ResourceType::Capacity, 1);
    EXPECT_FALSE(kiosk->inProcessCollectingResourcePair.contains(ResourceType::Capacity));
}

TEST(CraftItemDeliveries, SpendingMoreThanCollectedLeavesZero) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    std::vector<std::pair<ResourceType, float>> changes;
    kiosk->OnResourceCountChanged.Add([&](ResourceType t, float c) { changes.emplace_back(t, c); });
    kiosk->ReceiveResource(Tool, 5, false);
    // 5 - 2 leaves 3, and spending 7 of those 3 stops at 0 instead of going to -4. The emptied
    // entry stays in the list with 0. Money was never delivered, so spending it neither adds an
    // entry nor notifies anyone.
    kiosk->SpendResource(Tool, 2);
    kiosk->SpendResource(Tool, 7);
    kiosk->SpendResource(Money, 1);
    EXPECT_EQ(kiosk->collectedList, (Counts{{Tool, 0}}));
    EXPECT_EQ(changes, (std::vector<std::pair<ResourceType, float>>{{Tool, 5}, {Tool, 3}, {Tool, 0}}))
        << "an absent type changes nothing";
}

// ---- identity and kinds ------------------------------------------------------------------------

TEST(CraftItemIdentity, TheItemAnswersItsIdDataAssetAndKind) {
    World w;
    TestCraftItem* kiosk = w.level.Get<TestCraftItem>("Kiosk");
    EXPECT_EQ(kiosk->GetID(), "Kiosk");
    kiosk->SetID("Other");
    EXPECT_EQ(kiosk->GetID(), "Other");
    // Addresses are compared, so the item must return itself through its base and not a copy or a
    // helper object.
    EXPECT_EQ(&kiosk->GetObject(), static_cast<IIDExtention*>(kiosk));
    EXPECT_EQ(&kiosk->GetObjectObservableTransform(), &kiosk->GetTransform());
    EXPECT_EQ(kiosk->GetSOData<CraftItemSO>(), kiosk->SOData);
    EXPECT_EQ(kiosk->GetScriptableObjectData(), kiosk->SOData);
    // An asset of another type is an error and throws, while a missing asset, checked at the end,
    // simply gives null. Callers have to handle the two differently.
    EXPECT_THROW(kiosk->GetSOData<RequiredResourcesSO>(), InvalidCastError);
    EXPECT_FALSE(kiosk->IsEnable());
    EXPECT_TRUE(w.level.Get<TestCraftItem>("Backpack")->IsEnable());
    EXPECT_FALSE(kiosk->IsIStorageItem());

    w.level.scene.BeginBatch();
    auto* station = w.level.scene.CreateGameObject("Station")->AddComponent<TestToolItem>();
    w.level.scene.EndBatch();
    EXPECT_TRUE(station->IsIStorageItem()) << "a tool station";
    kiosk->SOData = nullptr;
    EXPECT_EQ(kiosk->GetSOData<CraftItemSO>(), nullptr) << "none stays none";
}
