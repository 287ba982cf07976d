// The storage base through a real level: capacity by level, free and filling space under the
// reservations, reservations and their release, what a taker is offered, the stock-change
// announcement and the upgrade paid from stock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "foundation/EventBus.h"
#include "foundation/Events.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

constexpr ResourceType Tool = ResourceType::tool;
constexpr ResourceType Capacity = ResourceType::Capacity;
using Counts = std::vector<CollectablesItemCount>;

// A fresh planner level for each test or case. The log is declared before the level so that it
// also hears what building the level reports, and the storages are looked up once the level
// exists. The kiosk and the turnstile serve as two different takers, since take reservations are
// kept by the taker's transform.
struct Storages {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    PlannerLevel level{engine};
    TestStorage* A = level.Get<TestStorage>("Storages/A");
    TestStorage* C = level.Get<TestStorage>("Storages/C");
    Transform& kiosk = level.Get<TestCraftItem>("Kiosk")->GetTransform();
    Transform& turnstile = level.Get<TestCraftItem>("Turnstile")->GetTransform();
    Storages() { engine.Tick(0.02); }
};

// Keeps what an observer is told, in order. std::any_cast needs the exact stored type and throws
// otherwise, so the announcement has to carry a CollectablesItemCount first and the sender as an
// IObjectObservable pointer second, not as a pointer to the storage class.
struct Watcher : IObjectObserver {
    std::vector<std::pair<CollectablesItemCount, IObjectObservable*>> heard;
    void OnObjectObservableChanged(const ObservableData& data) override {
        heard.emplace_back(std::any_cast<CollectablesItemCount>(data[0]), std::any_cast<IObjectObservable*>(data[1]));
    }
};

}  // namespace

// Both answers subtract the reservations of the kind asked for: free space is capacity - stock -
// reserved, filling space is stock - reserved, and neither goes below 0.
TEST(StorageSpace, FreeAndFillingSpaceCountTheReservationAsked) {
    struct Case {
        const char* what;
        int level;
        float stock;
        float fill;       // fill reservation
        float takeKiosk;  // take reservations of two takers
        float takeTurnstile;
        ResourceType type;
        StorageReserveType kind;
        float free;
        float filling;
    };
    // Worked through for the fill row: capacity 10, stock 4 and 3 reserved give 10 - 4 - 3 = 3
    // free and 4 - 3 = 1 filling. For the two takers, 3 + 1 = 4 is reserved, so 10 - 4 - 4 = 2 is
    // free and 4 - 4 = 0 can be given.
    const Case cases[] = {
        {"unbuilt: no room whatever the capacity", 0, 0, 0, 0, 0, Tool, StorageReserveType::none, 0, 0},
        {"unbuilt with stock: no room, the stock can be given", 0, 3, 0, 0, 0, Tool, StorageReserveType::none, 0, 3},
        {"level 1, 4 of 10", 1, 4, 0, 0, 0, Tool, StorageReserveType::none, 6, 4},
        {"level 2 doubles the capacity", 2, 4, 0, 0, 0, Tool, StorageReserveType::none, 16, 4},
        {"fill reservations count for fill", 1, 4, 3, 0, 0, Tool, StorageReserveType::fill, 3, 1},
        {"... and not for take", 1, 4, 3, 0, 0, Tool, StorageReserveType::take, 6, 4},
        {"take reservations of every taker count for take", 1, 4, 0, 3, 1, Tool, StorageReserveType::take, 2, 0},
        {"... and not for none", 1, 4, 0, 3, 1, Tool, StorageReserveType::none, 6, 4},
        {"more reserved than there is: 0, never negative", 1, 4, 20, 0, 0, Tool, StorageReserveType::fill, 0, 0},
        {"a type the storage has no room for", 1, 0, 0, 0, 0, ResourceType::Money, StorageReserveType::none, 0, 0},
        {"its second type", 1, 1, 0, 0, 0, Capacity, StorageReserveType::none, 1, 1},
    };
    for (const Case& c : cases) {
        // Stock and reservations stay in a storage, so each case gets a level of its own.
        Storages s;
        TestStorage& storage = *s.C;
        storage.level = c.level;
        // The receive does not check for room: at level 0 the 3 tools go in and are read back as
        // filling space.
        if (c.stock > 0) storage.ReceiveResource(c.type, c.stock, false);
        // Fill reservations are kept by resource type alone and need no taker, so null is passed;
        // take reservations below name theirs.
        if (c.fill > 0) storage.ReserveResource(c.type, c.fill, StorageReserveType::fill, nullptr);
        if (c.takeKiosk > 0) storage.ReserveResource(c.type, c.takeKiosk, StorageReserveType::take, &s.kiosk);
        if (c.takeTurnstile > 0)
            storage.ReserveResource(c.type, c.takeTurnstile, StorageReserveType::take, &s.turnstile);
        EXPECT_EQ(storage.GetStorageFreeSpace(c.type, c.kind), c.free) << c.what;
        EXPECT_EQ(storage.GetStorageFillingSpace(c.type, c.kind), c.filling) << c.what;
    }
}

// The storages start at level 1, so the first answer is the bare entry of 10 tools. At level 3 the
// entry of 2 for Capacity gives 2 x 3 = 6, and a type without an entry gives 0 instead of failing.
TEST(StorageSpace, CapacityIsTheEntryTimesTheLevel) {
    Storages s;
    EXPECT_TRUE(s.C->CanStorageKeepThisResource(Capacity));
    EXPECT_FALSE(s.A->CanStorageKeepThisResource(Capacity));
    EXPECT_EQ(s.C->GetStorageCapacity(Tool), 10);
    s.C->level = 3;
    EXPECT_EQ(s.C->GetStorageCapacity(Capacity), 6);
    EXPECT_EQ(s.A->GetStorageCapacity(Capacity), 0);
}

TEST(StorageReservations, ATakerWithAReservationIsOfferedExactlyIt) {
    Storages s;
    s.A->ReceiveResource(Tool, 10, false);
    s.A->ReserveResource(Tool, 3, StorageReserveType::take, &s.kiosk);
    // A taker with a reservation gets that amount and not the free rest on top, so it cannot take
    // more than it asked for. The others share 10 - 3 = 7.
    EXPECT_EQ(s.A->HowMuchResourcesCanBeGiven(Tool, &s.kiosk), 3) << "its reservation, though 7 more are free";
    EXPECT_EQ(s.A->HowMuchResourcesCanBeGiven(Tool, &s.turnstile), 7) << "another taker: what nobody reserved";
    EXPECT_EQ(s.A->HowMuchResourcesCanBeGiven(Tool, nullptr), 7);
    s.A->ReserveResource(Tool, 2, StorageReserveType::take, &s.kiosk);
    EXPECT_EQ(s.A->HowMuchResourcesCanBeGiven(Tool, &s.kiosk), 5) << "a taker's reservations add up";
    // A reservation of 0 has to count as none. Otherwise a taker that released everything would be
    // offered 0 from then on instead of the free 10.
    s.A->ReleaseReservedResources(Tool, 5, StorageReserveType::take, &s.kiosk);
    EXPECT_EQ(s.A->HowMuchResourcesCanBeGiven(Tool, &s.kiosk), 10) << "released to 0: the free stock again";
}

TEST(StorageReservations, ATakerIsNeverOfferedMoreThanTheStock) {
    // Reservations outlive the stock they were made on: another collector, the upgrade paid from
    // stock or a take by hand can leave less than was reserved.
    struct Case {
        const char* what;
        float stock;
        float reserved;
        float taken;  // by hand, after the reservation
        float offered;
    };
    // The offer is the smaller of the reservation and what is left. In the second row 10 - 7
    // leaves 3, which is less than the 6 reserved, so 3 is offered.
    const Case cases[] = {
        {"reserved within the stock: the reservation", 10, 3, 0, 3},
        {"stock taken below the reservation: what is left", 10, 6, 7, 3},
        {"reserved more than there ever was: the stock", 2, 5, 0, 2},
        {"stock all gone: nothing", 4, 4, 4, 0},
    };
    for (const Case& c : cases) {
        Storages s;
        s.A->ReceiveResource(Tool, c.stock, false);
        s.A->ReserveResource(Tool, c.reserved, StorageReserveType::take, &s.kiosk);
        // A take by hand pays no heed to reservations, which is how the stock falls below them
        // here.
        if (c.taken > 0) s.A->TakeStorageResource(Tool, c.taken);
        EXPECT_EQ(s.A->HowMuchResourcesCanBeGiven(Tool, &s.kiosk), c.offered) << c.what;
        TestCraftItem* kiosk = s.level.Get<TestCraftItem>("Kiosk");
        // Asks for one more than the offer, for example 4 when 3 are offered. If the planner
        // trusted the reservation instead of the stock, it would send a collector for tools that
        // are not there.
        EXPECT_FALSE(s.level.planner->HaveStoragesThisResource(Tool, c.offered + 1, kiosk))
            << c.what << ": the planner counts no more than is there";
    }
}

// Releases stop at zero: 3 - 5 and 2 - 4 both leave 0. A negative reservation would later add to
// the free space instead of taking from it.
TEST(StorageReservations, ReleasingMoreThanWasReservedLeavesZero) {
    Storages s;
    s.A->ReserveResource(Tool, 3, StorageReserveType::take, &s.kiosk);
    s.A->ReserveResource(Tool, 2, StorageReserveType::fill, nullptr);
    s.A->ReleaseReservedResources(Tool, 5, StorageReserveType::take, &s.kiosk);
    s.A->ReleaseReservedResources(Tool, 4, StorageReserveType::fill, nullptr);
    // The entry stays in the map with count 0 after a full release; at() throws if the key is
    // gone, so this line checks both.
    EXPECT_EQ(s.A->reservedResourceTakePair.at(Ref<Transform>(&s.kiosk)), (Counts{{Tool, 0}}));
    EXPECT_EQ(s.A->reservedResourceFillPair.at(Tool), 0);

    // A release for a taker or a type that never reserved must not create an entry, as plain
    // operator[] access on the map would.
    s.A->ReleaseReservedResources(Tool, 1, StorageReserveType::take, &s.turnstile);
    s.A->ReleaseReservedResources(Capacity, 1, StorageReserveType::fill, nullptr);
    EXPECT_FALSE(s.A->reservedResourceTakePair.contains(Ref<Transform>(&s.turnstile))) << "nothing to release";
    EXPECT_FALSE(s.A->reservedResourceFillPair.contains(Capacity));
    // The kind none neither adds nor releases, so the kiosk's entry keeps the 0 it had before.
    s.A->ReserveResource(Tool, 5, StorageReserveType::none, &s.kiosk);
    s.A->ReleaseReservedResources(Tool, 5, StorageReserveType::none, &s.kiosk);
    EXPECT_EQ(s.A->reservedResourceTakePair.at(Ref<Transform>(&s.kiosk)), (Counts{{Tool, 0}})) << "none: nothing";
}

// Reservations are keyed by a reference to the taker's transform, so a destroyed taker has nobody
// left to release them. The 4 reserved tools have to come free by themselves: 6 - 4 = 2 before, 6
// after.
TEST(StorageReservations, AReservationOfATakerThatIsGoneNoLongerHoldsTheStock) {
    Storages s;
    s.A->ReceiveResource(Tool, 6, false);
    GameObject* visitor = s.level.scene.CreateGameObject("Visitor");
    s.A->ReserveResource(Tool, 4, StorageReserveType::take, &visitor->GetTransform());
    EXPECT_EQ(s.A->GetStorageFillingSpace(Tool, StorageReserveType::take), 2);
    Destroy(visitor);
    // The tick carries the destruction out; the reservation is dropped for a taker that is really
    // gone.
    s.engine.Tick(0.02);
    EXPECT_EQ(s.A->GetStorageFillingSpace(Tool, StorageReserveType::take), 6);
    EXPECT_TRUE(s.A->reservedResourceTakePair.empty());
}

TEST(StorageStock, EveryStockChangeIsAnnouncedToObserversTheBusAndTheDisplay) {
    Storages s;
    Watcher watcher;
    s.A->AddObjectObserver(watcher);
    std::vector<StorageChangedResourcesEvnt> published;
    // The address of the list is the subscription's key, and the handler holds the list by
    // reference. The matching Unsubscribe has to run before the list goes out of scope.
    EventBus::Subscribe<StorageChangedResourcesEvnt>(&published,
                                                     [&](StorageChangedResourcesEvnt e) { published.push_back(e); });
    s.A->ReceiveResource(Tool, 4, false);
    s.A->TakeStorageResource(Tool, 1.5f);
    // Takes 9 where 2.5 are left. The change is still announced, with the new stock of 0.
    s.A->TakeStorageResource(Tool, 9);
    EXPECT_EQ(s.A->GetItemsList(), (Counts{{Tool, 0}})) << "a take never leaves less than nothing";
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[0].count, 4);
    EXPECT_EQ(published[1].count, 2.5f);
    EXPECT_EQ(published[2].count, 0);
    EXPECT_EQ(published[2].type, Tool);
    EXPECT_EQ(published[2].storageSender.Get(), s.A);
    // The display is given the stock after each change, not the difference: 4, then 2.5, then 0.
    EXPECT_EQ(s.A->visualUpdates, (std::vector<std::pair<ResourceType, float>>{{Tool, 4}, {Tool, 2.5f}, {Tool, 0}}));
    // The receive tells the observers as a craft item does and then announces the stock.
    ASSERT_EQ(watcher.heard.size(), 4u);
    EXPECT_EQ(watcher.heard[0].first, (CollectablesItemCount{Tool, 4}));
    EXPECT_EQ(watcher.heard[1].first, (CollectablesItemCount{Tool, 4}));
    EXPECT_EQ(watcher.heard[3].first, (CollectablesItemCount{Tool, 0}));
    EXPECT_EQ(watcher.heard[3].second, static_cast<IObjectObservable*>(s.A));
    EventBus::Unsubscribe<StorageChangedResourcesEvnt>(&published);
}

TEST(StorageUpgrade, TheUpgradeIsPaidFromTheStockAndTheStockStays) {
    // Level 2 costs 4 x 1.5 = 6 tools, level 3 costs 4 x 1.5 x 1.5 = 9.
    Storages s;
    s.A->ReceiveResource(Tool, 10, false);
    std::vector<StorageChangedResourcesEvnt> published;
    EventBus::Subscribe<StorageChangedResourcesEvnt>(&published,
                                                     [&](StorageChangedResourcesEvnt e) { published.push_back(e); });
    std::vector<std::pair<ResourceType, float>> changes;
    s.A->OnResourceCountChanged.Add([&](ResourceType t, float c) { changes.emplace_back(t, c); });
    // Completing the assembly raises the level and takes the price of the level reached: from 1 to
    // 2 costs 6, so 10 - 6 = 4 stay.
    s.A->AssemblingComplete();
    EXPECT_EQ(s.A->level, 2);
    EXPECT_EQ(s.A->GetItemsList(), (Counts{{Tool, 4}})) << "10 - 6; the stock is not cleared";
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].count, 4);
    // One callback for the payment, carrying the remaining 4 and not the 6 that were paid.
    EXPECT_EQ(changes, (std::vector<std::pair<ResourceType, float>>{{Tool, 4}}));

    // The second price of 9 exceeds the 4 in stock. The level rises all the same and the payment
    // stops at 0.
    s.A->AssemblingComplete();
    EXPECT_EQ(s.A->level, 3);
    EXPECT_EQ(s.A->GetItemsList(), (Counts{{Tool, 0}})) << "9 of 4: nothing left, never less";

    // A storage without stock of the price's type pays nothing and announces nothing.
    published.clear();
    // The list was emptied just before, so an event found now could come only from this upgrade.
    // The level still rises although nothing is paid.
    s.C->AssemblingComplete();
    EXPECT_EQ(s.C->level, 2);
    EXPECT_TRUE(published.empty());
    EventBus::Unsubscribe<StorageChangedResourcesEvnt>(&published);
}

// The targets are set one after another without clearing the earlier one, so each step shows that
// the new target outranks those before it. No collector at all gives null.
TEST(StorageTargets, ACollectorWorksForItsCraftItemElseItsTaskElseItself) {
    Storages s;
    TestUnit* worker = s.level.Get<TestUnit>("Worker");
    ResourceCollectorAbility& collector = *worker->Collector();
    EXPECT_EQ(s.A->GetTargetFromAbility(nullptr), nullptr);
    EXPECT_EQ(s.A->GetTargetFromAbility(&collector), &worker->GetTransform());
    collector.collectTaskItem = &s.turnstile;
    EXPECT_EQ(s.A->GetTargetFromAbility(&collector), &s.turnstile);
    collector.craftItem = s.level.Get<TestCraftItem>("Kiosk");
    EXPECT_EQ(s.A->GetTargetFromAbility(&collector), &s.kiosk);
}

// Each returned entry is offered to the storages in list order, and each takes what it has room
// for before the next one gets the rest.
TEST(StorageReturns, CarriedResourcesGoBackToTheStoragesThatKeepThemInListOrder) {
    struct Case {
        const char* what;
        std::vector<CollectablesItemCount> returned;
        std::vector<float> stockBefore;  // tools in A, B, C
        std::vector<float> toolsAfter;
        float capacityInC;  // C also keeps Capacity (2 a level)
    };
    // In the first row A has room for 2, B for 10, and C gets the last 3 of 15. In the second only
    // 2 + 10 + 10 = 22 of 40 fit, so 18 are lost. In the third C keeps 2 of 5 Capacity, and the
    // tool goes to A.
    const Case cases[] = {
        {"15 tools into 8, 0, 0 of 10 each", {{Tool, 15}}, {8, 0, 0}, {10, 10, 3}, 0},
        {"more than all the free space: the rest is dropped", {{Tool, 40}}, {8, 0, 0}, {10, 10, 10}, 0},
        {"only C keeps Capacity; each entry in turn", {{Capacity, 5}, {Tool, 1}}, {0, 0, 0}, {1, 0, 0}, 2},
        {"a type no storage keeps is passed over",
         {{ResourceType::Money, 3}, {Tool, 2}}, {0, 0, 0}, {2, 0, 0}, 0},
        {"nothing returned: nothing changes", {{Tool, 0}}, {8, 0, 0}, {8, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Storages s;
        // This order has to match the columns of stockBefore and toolsAfter.
        TestStorage* storages[] = {s.A, s.level.Get<TestStorage>("Storages/B"), s.C};
        for (int i = 0; i < 3; ++i)
            if (c.stockBefore[i] > 0) storages[i]->ReceiveResource(Tool, c.stockBefore[i], false);
        std::vector<StorageChangedResourcesEvnt> published;
        // Subscribed after the initial stock is in, so the events heard come from the return
        // alone.
        EventBus::Subscribe<StorageChangedResourcesEvnt>(
            &published, [&](StorageChangedResourcesEvnt e) { published.push_back(e); });
        s.level.manager->ReturnResourcesFromBackpackes(c.returned);
        EventBus::Unsubscribe<StorageChangedResourcesEvnt>(&published);
        std::vector<float> tools;
        for (TestStorage* storage : storages) tools.push_back(storage->GetAlreadyCollectedResource(Tool));
        EXPECT_EQ(tools, c.toolsAfter) << c.what;
        EXPECT_EQ(s.C->GetAlreadyCollectedResource(Capacity), c.capacityInC) << c.what;
        // Fails when the stock changed and no event was heard; a case that changes nothing may
        // stay silent.
        EXPECT_FALSE(published.empty() && c.toolsAfter != c.stockBefore)
            << c.what << ": the storages announced it";
        EXPECT_EQ(s.log.Count(LogLevel::Error), 0u) << c.what;
    }
}
