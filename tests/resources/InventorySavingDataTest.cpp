// The inventory record: counts with their rounding, observers, resource ids, the stored entries,
// its saved form and its saves through a real level.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "foundation/Errors.h"
#include "resources/InventorySavingData.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using nlohmann::json;

namespace {

// The tests often pass this value twice, once as the inventory type and once as the resource type
// inside the record. `(Money, Money)` then names one single entry.
constexpr ResourceType Money = ResourceType::Money;

// An observer that writes down what it hears: (type, count) and whether the sender was `expected`.
struct Listener : IObjectObserver {
    std::vector<CollectablesItemCount> heard;
    // Index i here belongs to `heard[i]`. The pointers are only compared for identity and own
    // nothing.
    std::vector<const IObjectObservable*> senders;
    // The payload is untyped, so each cast must name exactly the stored type: the count by value,
    // the sender as a non-const `IObjectObservable*`. Any other type throws std::bad_any_cast
    // instead of converting. ASSERT_EQ returns from this method on a wrong size, which keeps the
    // indexing below it in range.
    void OnObjectObservableChanged(const ObservableData& data) override {
        ASSERT_EQ(data.size(), 2u);
        heard.push_back(std::any_cast<CollectablesItemCount>(data[0]));
        senders.push_back(std::any_cast<IObjectObservable*>(data[1]));
    }
};

// The same as a component, to show that a destroyed observer is never called.
struct ListenerComponent : Component, IObjectObserver {
    int calls = 0;
    void OnObjectObservableChanged(const ObservableData&) override { ++calls; }
};

// Every call makes a new inventory, so neither tests nor the rows of a table share entries or
// observers.
std::shared_ptr<InventorySavingData> Fresh() { return std::make_shared<InventorySavingData>(); }

}  // namespace

// Each row gets its own inventory, an optional starting entry and one operation. AddInventory and
// RemoveInventory round the resulting total to a whole number, with ties going to the even one,
// and then raise a negative total to 0. ChangeInventory stores the amount as given, so fractions
// and negatives survive it.
TEST(Inventory, CountsAreRoundedHalfToEvenAsFloatsThenFlooredAtZero) {
    enum Op { Add, Remove, Change };
    struct Case {
        const char* name;
        std::optional<float> start;  // none: no entry yet
        Op op;
        float amount;
        float expected;
    };
    // The rows show that the total is rounded, not the amount: 5 - 1.5 is 3.5 and becomes 4,
    // whereas rounding 1.5 to 2 first would give 3. 16777216 is 2^24, and the next float above it
    // is 16777218, so adding 1 is lost in the sum.
    const Case cases[] = {
        {"2.5 alone", std::nullopt, Add, 2.5f, 2},
        {"3.5 alone", std::nullopt, Add, 3.5f, 4},
        {"2 + 0.5 (2.5)", 2, Add, 0.5f, 2},
        {"2 + 1.5 (3.5)", 2, Add, 1.5f, 4},
        {"2 + 0.4", 2, Add, 0.4f, 2},
        {"2 + 0.6", 2, Add, 0.6f, 3},
        {"-2.5 alone: -2, floored", std::nullopt, Add, -2.5f, 0},
        {"1 - 0.5 (0.5 -> 0)", 1, Remove, 0.5f, 0},
        {"5 - 2.5 (2.5)", 5, Remove, 2.5f, 2},
        {"5 - 1.5 (3.5)", 5, Remove, 1.5f, 4},
        {"3 - 10: never negative", 3, Remove, 10, 0},
        {"float sum: 16777216 + 1 stays 16777216", 16777216, Add, 1, 16777216},
        {"change keeps fractions", 2, Change, 2.5f, 2.5f},
        {"change keeps negatives", 2, Change, -3, -3},
        {"change adds a missing entry", std::nullopt, Change, 7.25f, 7.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inventory = Fresh();
        // ChangeInventory sets up the start because it stores the count unrounded. It runs before
        // the observer is added, so this first change is not among the notifications counted
        // below.
        if (c.start) inventory->ChangeInventory(Money, {Money, *c.start});
        Listener listener;
        inventory->AddObjectObserver(listener);
        const CollectablesItemCount amount(Money, c.amount);
        switch (c.op) {
            case Add: inventory->AddInventory(Money, amount); break;
            case Remove: inventory->RemoveInventory(Money, amount); break;
            case Change: inventory->ChangeInventory(Money, amount); break;
        }
        EXPECT_EQ(inventory->GetInventoryCount(Money, Money), c.expected);
        // An operation that leaves the count as it was, such as 2 + 0.4 giving 2, still sends its
        // notification. This is an ASSERT because the next checks read element 0.
        ASSERT_EQ(listener.heard.size(), 1u) << "one notification per change";
        EXPECT_EQ(listener.heard[0], CollectablesItemCount(Money, c.expected)) << "observers see the stored value";
        EXPECT_EQ(listener.senders[0], inventory.get());
        // The entries live in a list, which by itself would accept a second entry for the same
        // pair. The size shows that an existing entry is updated in place.
        EXPECT_EQ(inventory->inventoryList.size(), 1u) << "one entry per (inventory type, resource type)";
    }
}

// Removing does not create an entry, while adding a negative amount does, with count 0.
// GetInventoryCount gives 0 in both situations, so only `inventoryList` tells an absent entry from
// an empty one.
TEST(Inventory, RemovingFromAMissingEntryIsIgnoredAndTellsNobody) {
    auto inventory = Fresh();
    Listener listener;
    inventory->AddObjectObserver(listener);
    inventory->RemoveInventory(Money, {Money, 5});
    EXPECT_TRUE(inventory->inventoryList.empty());
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 0) << "an absent type counts 0";
}

TEST(Inventory, EntriesAreKeptPerInventoryTypeAndResourceType) {
    auto inventory = Fresh();
    inventory->AddInventory(Money, {Money, 10});
    inventory->AddInventory(Money, {ResourceType::ProfitX, 2});
    inventory->AddInventory(ResourceType::storage, {Money, 3});
    // The amount joins the first entry although others were added since: 10 + 5 gives the 15
    // checked below.
    inventory->AddInventory(Money, {Money, 5});
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 15);
    EXPECT_EQ(inventory->GetInventoryCount(Money, ResourceType::ProfitX), 2);
    EXPECT_EQ(inventory->GetInventoryCount(ResourceType::storage, Money), 3);
    EXPECT_EQ(inventory->GetInventoryCount(ResourceType::storage, ResourceType::ProfitX), 0);
    const auto money = inventory->GetListByInventoryType(Money);
    // Entries come back in the order they were first added, and the later 5 did not move the Money
    // entry. The size is asserted first because both elements are read.
    ASSERT_EQ(money.size(), 2u);
    EXPECT_EQ(money[0]->resourceType, Money);
    EXPECT_EQ(money[1]->resourceType, ResourceType::ProfitX);
    EXPECT_TRUE(inventory->GetListByInventoryType(ResourceType::Bus).empty());
}

// The returned list holds pointers to the stored entries. A write through them skips the
// notification as well as the rounding and the floor at 0, so code that needs any of these has to
// go through the inventory's own methods.
TEST(Inventory, TheListedEntriesAreTheStoredOnesAndChangeTheInventorySilently) {
    auto inventory = Fresh();
    inventory->AddInventory(Money, {Money, 10});
    Listener listener;
    inventory->AddObjectObserver(listener);
    inventory->GetListByInventoryType(Money)[0]->count = 42;
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 42);
    EXPECT_TRUE(listener.heard.empty());
}

TEST(Inventory, TheCallersRecordIsCopiedNeverStored) {
    auto inventory = Fresh();
    CollectablesItemCount price(Money, 10);  // e.g. a data asset's price
    inventory->AddInventory(Money, price);
    price.count = 999;
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 10);
    // The second add reads the caller's record as it is now: 10 + 999 gives 1009.
    inventory->AddInventory(Money, price);
    EXPECT_EQ(price.count, 999) << "the caller's record is not rounded or changed";
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 1009);

    // The same rule for ChangeInventory when it has to add a missing entry. The fraction stays,
    // since this method does not round.
    CollectablesItemCount reward(ResourceType::ProfitX, 1.5f);
    inventory->ChangeInventory(Money, reward);
    reward.count = 100;
    EXPECT_EQ(inventory->GetInventoryCount(Money, ResourceType::ProfitX), 1.5f);
    // Index 1 is the ProfitX entry, because the Money entry was created first. The addresses are
    // compared, so an equal copy passes and the caller's own object would not.
    EXPECT_NE(inventory->GetListByInventoryType(Money)[1].get(), &reward);
}

// A NaN that got into a count would turn every later sum into NaN, so such amounts are refused
// before they reach an entry. Each refusal logs one error and notifies nobody.
TEST(Inventory, AnAmountThatIsNotAFiniteNumberChangesNothing) {
    auto inventory = Fresh();
    LogCapture log;
    inventory->AddInventory(Money, {Money, 10});
    Listener listener;
    inventory->AddObjectObserver(listener);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        inventory->AddInventory(Money, {Money, bad});
        inventory->RemoveInventory(Money, {Money, bad});
        inventory->ChangeInventory(Money, {Money, bad});
        // This resource type has no entry yet, so the call shows that a refused amount does not
        // leave a new entry behind either.
        inventory->AddInventory(Money, {ResourceType::Bus, bad});
    }
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 10);
    EXPECT_EQ(inventory->inventoryList.size(), 1u);
    EXPECT_TRUE(listener.heard.empty());
    // Three bad values times four calls give 12 errors; the valid add at the start logs none.
    EXPECT_EQ(log.Count(LogLevel::Error), 12u);
}

TEST(Inventory, ObserversAskForStateComeAndGoAndDeadOnesAreNeverCalled) {
    auto inventory = Fresh();
    inventory->AddInventory(Money, {Money, 30});
    Listener a, b;
    // `a` is not subscribed at this point. The request answers just the observer passed in,
    // through the same callback that changes use, and a type without an entry is reported with
    // count 0.
    inventory->GetObjectObservableState(a, {Money, Money});
    inventory->GetObjectObservableState(a, {Money, ResourceType::ProfitX});
    EXPECT_EQ(a.heard, (std::vector<CollectablesItemCount>{{Money, 30}, {ResourceType::ProfitX, 0}}));
    EXPECT_EQ(a.senders[0], inventory.get());
    {
        // The capture lives only in this block, so it counts the errors of these two requests
        // alone: one parameter too few, then a string where a resource type belongs. Neither
        // reaches the observer, so `heard` stays at 2.
        LogCapture log;
        inventory->GetObjectObservableState(a, {Money});
        inventory->GetObjectObservableState(a, {std::string("Money"), Money});
        EXPECT_EQ(log.Count(LogLevel::Error), 2u) << "a request needs two resource types";
        EXPECT_EQ(a.heard.size(), 2u);
    }
    a.heard.clear();

    inventory->AddObjectObserver(a);
    inventory->AddObjectObserver(b);
    inventory->AddInventory(Money, {Money, 1});
    inventory->RemoveObjectObserver(a);
    inventory->AddInventory(Money, {Money, 1});
    EXPECT_EQ(a.heard.size(), 1u);
    EXPECT_EQ(b.heard.size(), 2u);
    // The reset empties the data but keeps the subscriptions: `b` is still the registered observer
    // counted at the end of the test.
    inventory->ResetData(false);
    EXPECT_EQ(b.heard.size(), 2u) << "a reset tells nobody";
    EXPECT_TRUE(inventory->IsDataEmpty());

    Engine engine;
    Scene& scene = engine.CreateScene("Level");
    auto* panel = scene.CreateGameObject("Panel")->AddComponent<ListenerComponent>();
    inventory->AddObjectObserver(*panel);
    inventory->AddInventory(Money, {Money, 1});
    EXPECT_EQ(panel->calls, 1);
    Destroy(&panel->GetGameObject());
    // From here on the raw `panel` pointer is not read again, because its object has been
    // destroyed. The remaining check goes through the inventory.
    engine.Tick(0.02);
    inventory->AddInventory(Money, {Money, 1});  // would touch a dead panel if it were held raw
    EXPECT_EQ(inventory->OnObjectObservableChanged.Count(), 1u) << "only b is left";
}

// The observable interface asks for a transform, which a plain record cannot give. The call throws
// instead of returning an empty result.
TEST(Inventory, ItHasNoPlaceInTheWorld) {
    auto inventory = Fresh();
    EXPECT_THROW(inventory->GetObjectObservableTransform(), NotImplementedError);
}

// The same pair may be stored more than once, and a removal takes out one match per call. Removing
// with a type needs both type and id to match; removing with the id alone ignores the type.
TEST(Inventory, ResourceTypeIdsAreAListWithDuplicates) {
    auto inventory = Fresh();
    const ResourceType service = ResourceType::NewService;
    EXPECT_FALSE(inventory->CheckResourceTypeID(service, "Kiosk"));
    inventory->AddResourceTypeID(service, "Kiosk");
    inventory->AddResourceTypeID(ResourceType::NewEmployyer, "Kiosk");
    inventory->AddResourceTypeID(service, "Kiosk");
    inventory->AddResourceTypeID(service, "Cups");
    EXPECT_TRUE(inventory->CheckResourceTypeID(service, "Kiosk"));
    EXPECT_FALSE(inventory->CheckResourceTypeID(ResourceType::Bus, "Kiosk"));
    EXPECT_FALSE(inventory->CheckResourceTypeID(service, "kiosk")) << "exact match";
    // The result is filtered by type, so the Kiosk stored under NewEmployyer is left out, while
    // the duplicate under the asked type stays.
    EXPECT_EQ(inventory->GetResourceTypeIDs(service), (std::vector<std::string>{"Kiosk", "Kiosk", "Cups"}));

    struct Step {
        std::function<void()> remove;
        std::vector<std::pair<ResourceType, std::string>> left;
    };
    // The steps run in order on one inventory, so each `left` is the result of all steps up to
    // that one. The first step changes nothing because Kiosk is not stored under Bus. The last
    // Kiosk needs a call of its own, since the id-only removal before it took just one.
    const Step steps[] = {
        {[&] { inventory->RemoveResourceTypeID(ResourceType::Bus, "Kiosk"); },
         {{service, "Kiosk"}, {ResourceType::NewEmployyer, "Kiosk"}, {service, "Kiosk"}, {service, "Cups"}}},
        {[&] { inventory->RemoveResourceTypeID(ResourceType::NewEmployyer, "Kiosk"); },
         {{service, "Kiosk"}, {service, "Kiosk"}, {service, "Cups"}}},
        {[&] { inventory->RemoveResourceTypeID("Kiosk"); }, {{service, "Kiosk"}, {service, "Cups"}}},
        {[&] { inventory->RemoveResourceTypeID("Nothing"); }, {{service, "Kiosk"}, {service, "Cups"}}},
        {[&] { inventory->RemoveResourceTypeID("Kiosk"); }, {{service, "Cups"}}},
    };
    int i = 0;
    for (const Step& step : steps) {
        step.remove();
        EXPECT_EQ(inventory->resourceTypeIDsList, step.left) << "after step " << i++;
    }
    // One remaining id is enough for the record to count as not empty, although `inventoryList`
    // has no entries.
    EXPECT_FALSE(inventory->IsDataEmpty());
}

TEST(Inventory, TheSavedFormIsBothListsAsKeyValuePairs) {
    auto inventory = Fresh();
    inventory->AddInventory(Money, {Money, 12});
    inventory->AddInventory(ResourceType::storage, {ResourceType::tool, 1});
    inventory->AddResourceTypeID(ResourceType::NewService, "Kiosk");
    // Enum values are written as numbers: here 3 is Money, 9 storage, 5 tool and 10 NewService.
    // Renumbering the enum would therefore change what existing saves mean.
    const json expected = json::parse(R"({
        "inventoryList": [
            {"Key": 3, "Value": {"resourceType": 3, "count": 12.0}},
            {"Key": 9, "Value": {"resourceType": 5, "count": 1.0}}],
        "resourceTypeIDsList": [{"Key": 10, "Value": "Kiosk"}]})");
    EXPECT_EQ(inventory->ToJson(), expected);

    auto loaded = Fresh();
    // ReadJson returns the problems it met, so an empty result means that everything was read.
    EXPECT_TRUE(loaded->ReadJson(expected).empty());
    EXPECT_EQ(loaded->GetInventoryCount(ResourceType::storage, ResourceType::tool), 1);
    EXPECT_EQ(loaded->ToJson(), expected);
    EXPECT_NE(loaded->inventoryList[0].second, inventory->inventoryList[0].second) << "entries are its own";
}

TEST(Inventory, ItWritesAtOnceWhenAskedAndNeverWhileSavingIsOff) {
    // Declared first and so destroyed last: the folder outlives the engine and the level that use
    // it.
    testsupport::TempDataDir data;
    Engine engine;
    testsupport::SavingLevel level(engine);
    auto inventory = level.Record<InventorySavingData>();
    inventory->AddInventory(Money, {Money, 3});
    EXPECT_TRUE(testsupport::ReadSaveFile(SaveFiles::DefaultFile).is_null()) << "adding does not save";
    // The data is in the file when this call returns, and nothing is left pending for later.
    inventory->SaveData(false, true);
    EXPECT_FALSE(inventory->HasPendingSave());
    EXPECT_EQ(testsupport::ReadSaveFile(SaveFiles::DefaultFile)["InventorySavingData"], inventory->ToJson());
    inventory->AddInventory(Money, {Money, 3});
    level.manager->dontSave = true;
    inventory->SaveData(false, true);
    // In memory the count is now 3 + 3 = 6. The file still holds the 3 of the earlier save, which
    // shows that the second SaveData wrote nothing.
    EXPECT_EQ(testsupport::ReadSaveFile(SaveFiles::DefaultFile)["InventorySavingData"]["inventoryList"][0]["Value"]["count"],
              3);
}
