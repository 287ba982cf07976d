// Park services through the services fixture level: the sublevel arithmetic, buying a service
// with a tap, sublevels that complete levels, the queue length that follows the level, and the
// staff a service hires, saved to and restored from real save files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ServiceLevel.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "foundation/EventBus.h"
#include "foundation/Events.h"
#include "foundation/SharedObjects.h"
#include "park/EmployyerWorkAbility.h"
#include "park/SublevelHelper.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

// Builds a price asset in memory, so the arithmetic can be checked without reading a scene. The
// base price is in Money, and the sublevel list is taken by value and moved into the asset.
SublevelCraftItemSO Asset(float base, float coef, std::vector<int> sublevels) {
    SublevelCraftItemSO asset;
    asset.sublevelBasePrice = {ResourceType::Money, base};
    asset.sublevelCoef = coef;
    asset.sublevelsCountInLevel = std::move(sublevels);
    return asset;
}

// Buys one sublevel the way the upgrade window does: price, IncreaseSublevel, a completed level
// when the sublevels bought reach the level's total (and a level is left), then the payment.
void BuySublevel(ServiceLevel& park, ServiceCraftItem& service) {
    // The price depends on the current sublevel, so it is read before the increase: going from
    // sublevel 3 to 4 costs 10 x 2^3 = 80, while reading it afterwards would give 160.
    const CollectablesItemCount price = SublevelHelper::CalculatePrice(*service.SOData, service);
    service.IncreaseSublevel();
    // The total is that of the level the service is at now, compared with the sublevel just
    // reached. With [3, 5] at level 1 the total is 8, so sublevel 3 completes nothing and sublevel
    // 8 completes the level. The second condition stops this at the last level child.
    if (SublevelHelper::GetResultSublevelsForCraftItemLevel(*service.SOData, service.level) ==
            service.sublevel &&
        service.level < service.GetLevelsCount())
        service.AssemblingComplete();
    // This helper does not compare the balance with the price, so a test must put enough money in
    // the inventory first.
    park.Inventory()->RemoveInventory(ResourceType::Money, price);
}

// Taps the service and runs the loop until the camera alignment has ended.
void Tap(ServiceLevel& park, ServiceCraftItem& service) {
    // The tap only starts the process; the alignment needs frames to play out, so results are
    // checked after the 3 s, which Run turns into 150 ticks of 0.02 s.
    service.OnItemChosenForAssembly();
    park.Run(3);
    // A fatal assertion returns from this helper alone, so the calling test still goes on to its
    // own checks after a failure here.
    ASSERT_FALSE(Main::shared->alignTargetData.speed > 0) << "the camera alignment ended";
}

}  // namespace

// ---- the arithmetic ------------------------------------------------------------------------------

TEST(SublevelHelper, PricesAndSublevelTotals) {
    // Each expected price is base x coef^sublevel, rounded up to a whole number.
    struct PriceCase {
        const char* what;
        float base, coef;
        int sublevel;
        float price;
    } prices[] = {
        {"base 10, coef 2, s = 3", 10, 2, 3, 80},
        {"sublevel 0 costs the base", 10, 2, 0, 10},
        {"sublevel 0 costs the base rounded up", 10.2f, 2, 0, 11},
        {"rounded up: 10 x 1.5^3 = 33.75", 10, 1.5f, 3, 34},
        {"single precision: 10 x 1.1^2 is just above 12.1", 10, 1.1f, 2, 13},
    };
    for (const PriceCase& c : prices) {
        const SublevelCraftItemSO asset = Asset(c.base, c.coef, {});
        // This overload takes the sublevel as a plain number, so no service is needed.
        const CollectablesItemCount price = SublevelHelper::CalculatePrice(asset, c.sublevel);
        EXPECT_EQ(price.count, c.price) << c.what;
        EXPECT_EQ(price.resourceType, ResourceType::Money) << c.what;
    }

    // A total sums the list entries from 0 up to and including the level: for {3, 5} at level 1
    // that is 3 + 5 = 8. Levels outside the list are legal input and read no entry beyond its
    // ends.
    struct TotalCase {
        const char* what;
        std::vector<int> list;
        int level;
        int total;
    } totals[] = {
        {"level 0: the first entry", {3, 5}, 0, 3},
        {"level 1: both", {3, 5}, 1, 8},
        {"beyond the list adds nothing", {3, 5}, 4, 8},
        {"an empty list", {}, 2, 0},
        {"a negative level", {3, 5}, -1, 0},
    };
    for (const TotalCase& c : totals)
        EXPECT_EQ(SublevelHelper::GetResultSublevelsForCraftItemLevel(Asset(10, 2, c.list), c.level), c.total)
            << c.what;
    // The count covers the whole list whatever the level: 3 + 5 + 7 = 15.
    EXPECT_EQ(SublevelHelper::GetSublevelsCount(Asset(10, 2, {3, 5, 7})), 15);
}

TEST(SublevelHelper, ThePriceOfAServiceFollowsItsSublevel) {
    TempDataDir data;
    ServiceLevel park;
    ServiceCraftItem& kiosk = park.Kiosk();
    // The sublevel is set directly, without a purchase. The overload that takes the service must
    // then read it from there: 10 x 2^3 = 80, while the base price stays at 10.
    kiosk.SetSublevel(3);
    EXPECT_EQ(SublevelHelper::CalculatePrice(*kiosk.SOData, kiosk).count, 80.0f);
    EXPECT_EQ(kiosk.GetBasePrice(), CollectablesItemCount(ResourceType::Money, 10));
}

// ---- buying ---------------------------------------------------------------------------------------

TEST(ServicePurchase, ExactlyThePriceShowsTheActiveZoneAndATapBuysIt) {
    TempDataDir data;
    ServiceLevel park;
    LogCapture log;
    ServiceCraftItem& kiosk = park.Kiosk();
    ASSERT_EQ(kiosk.level, 0);
    EXPECT_EQ(park.KioskRefs().unitPlace->GetQueueLength(), 0) << "an unbuilt service's queue is closed";
    EXPECT_FALSE(park.Active("World/Kiosk/Level 0/ZoneActive")) << "no money yet";
    EXPECT_TRUE(park.Active("World/Kiosk/Level 0/ZoneInactive"));

    // 50 is the exact price, so this pins the boundary as "enough"; the next test uses 49. No tick
    // runs before the checks below, so the zones have to switch within the inventory change
    // itself.
    park.SetMoney(50);  // the inventory tells the service
    EXPECT_TRUE(park.Active("World/Kiosk/Level 0/ZoneActive"));
    EXPECT_FALSE(park.Active("World/Kiosk/Level 0/ZoneInactive"));
    EXPECT_EQ(kiosk.priceTextActive->text, "<sprite index=0>50");
    // Both labels carry the price, so it is right whichever of the two zones is shown.
    EXPECT_EQ(kiosk.priceTextInactive->text, "<sprite index=0>50");

    std::vector<ResourceType> completed;
    // The handler writes to a local by reference while the bus is reached statically, so it has to
    // be unsubscribed before the test ends.
    EventBus::Subscribe<AssemblingCompleteEvnt>(
        nullptr, [&](AssemblingCompleteEvnt e) { completed.push_back(e.type); });
    Tap(park, kiosk);
    EventBus::Unsubscribe<AssemblingCompleteEvnt>(nullptr);

    EXPECT_EQ(kiosk.level, 1);
    // The purchase takes the price once: 50 - 50 = 0.
    EXPECT_EQ(park.Money(), 0.0f);
    EXPECT_EQ(completed, std::vector<ResourceType>{ResourceType::IceCreamKiosk});
    EXPECT_EQ(park.KioskRefs().unitPlace->GetQueueLength(), 1);
    EXPECT_FALSE(park.Active("World/Kiosk/Level 0"));
    EXPECT_TRUE(park.Active("World/Kiosk/Level 1"));
    EXPECT_FALSE(park.Active("World/Kiosk/Fence")) << "hidden on buy";
    EXPECT_TRUE(park.Active("World/Kiosk/Sign")) << "shown on buy";
    EXPECT_TRUE(park.Active("World/Kiosk/BuyParticles"));
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

TEST(ServicePurchase, LessThanThePriceOnlyMovesTheCamera) {
    TempDataDir data;
    ServiceLevel park;
    park.SetMoney(49);
    ServiceCraftItem& kiosk = park.Kiosk();
    EXPECT_FALSE(park.Active("World/Kiosk/Level 0/ZoneActive"));
    EXPECT_TRUE(park.Active("World/Kiosk/Level 0/ZoneInactive"));
    // The position is copied before the tap, so the later comparison is with the old place and not
    // with the moving camera.
    const glm::vec3 before = Main::shared->mainCamera->GetTransform().GetPosition();
    Tap(park, kiosk);
    EXPECT_NE(Main::shared->mainCamera->GetTransform().GetPosition(), before)
        << "the camera moved to the service";
    // The tap must leave the level, the money, the queue and the shown child as they were; the
    // camera move is its one effect checked here.
    EXPECT_EQ(kiosk.level, 0);
    EXPECT_EQ(park.Money(), 49.0f);
    EXPECT_EQ(park.KioskRefs().unitPlace->GetQueueLength(), 0);
    EXPECT_TRUE(park.Active("World/Kiosk/Level 0"));
}

TEST(ServicePurchase, ABuiltServiceAsksForItsUpgradeWindow) {
    TempDataDir data;
    ServiceLevel park;
    ServiceCraftItem& kiosk = park.Kiosk();
    park.SetMoney(50);
    Tap(park, kiosk);
    // The rest makes sense only for a built service, so the test stops here if the purchase did
    // not go through.
    ASSERT_EQ(kiosk.level, 1);
    int requests = 0;
    EventBus::Subscribe<ServiceUpgradePanelRequestEvnt>(nullptr, [&](ServiceUpgradePanelRequestEvnt e) {
        EXPECT_EQ(e.service.Get(), &kiosk);
        ++requests;
    });
    // Tap is not used here because it runs the loop, which would let the first alignment finish
    // before the second tap arrives.
    kiosk.OnItemChosenForAssembly();
    kiosk.OnItemChosenForAssembly();  // tapped again while the camera moves: one answer
    park.Run(3);
    EventBus::Unsubscribe<ServiceUpgradePanelRequestEvnt>(nullptr);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(kiosk.level, 1) << "a tap never upgrades a built service";
}

TEST(ServicePurchase, ANewLevelShowsItsParticlesForFiveSeconds) {
    TempDataDir data;
    ServiceLevel park;
    // Completing the assembly directly raises the level from 0 to 1 without money or a camera
    // move, so the time measured below starts here.
    park.Kiosk().AssemblingComplete();
    GameObject* particles = park.scene->FindByPath("World/Kiosk/Level 1/NewLevelParticles");
    ASSERT_NE(particles, nullptr);
    // The raw pointer would dangle once the particles are destroyed; the Ref turns false instead,
    // which lets the test ask whether the object is still alive.
    Ref<GameObject> effect(particles);
    // 4.9 s is 245 ticks and the following 0.2 s adds 10, so the two checks fall at 4.9 s and 5.1
    // s, on either side of the 5 s limit.
    park.Run(4.9);
    EXPECT_TRUE(effect);
    park.Run(0.2);
    EXPECT_FALSE(effect) << "destroyed 5 s later";
}

// ---- sublevels ------------------------------------------------------------------------------------

TEST(ServiceSublevels, SublevelsCompleteLevelsUpToTheLastAndEachRaisesOneEvent) {
    TempDataDir data;
    ServiceLevel park;
    ServiceCraftItem& kiosk = park.Kiosk();
    kiosk.AssemblingComplete();  // bought: level 1 of the two level children past 0
    // The ten purchases cost 10 x (2^10 - 1) = 10230 in all, so the balance stays well above zero.
    park.SetMoney(100000);
    std::vector<int> heard;  // the sublevel each event carried
    EventBus::Subscribe<CraftItemChangeSublevelEvnt>(nullptr, [&](CraftItemChangeSublevelEvnt e) {
        EXPECT_EQ(e.type, ResourceType::IceCreamKiosk);
        EXPECT_EQ(e.craftItem.Get(), &kiosk);
        // The sublevel is read inside the handler, so the list also proves that the new value is
        // already set when the event goes out: the first entry is 1, not 0.
        heard.push_back(e.craftItemSublevel->GetSublevel());
    });
    struct Step {
        int sublevel;  // after the purchase
        int level;
        float moneySpent;  // by this purchase: 10 x 2^(sublevel before)
    };
    // [3, 5]: 3 at level 0 and 8 up to level 1, so level 2 comes at sublevel 8; level 2 is the
    // last level child, so later sublevels raise no level.
    const Step steps[] = {{1, 1, 10},  {2, 1, 20},  {3, 1, 40},   {4, 1, 80},   {5, 1, 160},
                          {6, 1, 320}, {7, 1, 640}, {8, 2, 1280}, {9, 2, 2560}, {10, 2, 5120}};
    for (const Step& s : steps) {
        const float before = park.Money();
        BuySublevel(park, kiosk);
        EXPECT_EQ(kiosk.sublevel, s.sublevel);
        EXPECT_EQ(kiosk.level, s.level) << "at sublevel " << s.sublevel;
        // Exact comparison works here because the balances and prices are whole numbers small
        // enough for a float to hold without rounding.
        EXPECT_EQ(before - park.Money(), s.moneySpent) << "at sublevel " << s.sublevel;
        EXPECT_EQ(park.KioskRefs().unitPlace->GetQueueLength(), kiosk.level) << "queue length = level";
    }
    EventBus::Unsubscribe<CraftItemChangeSublevelEvnt>(nullptr);
    // Completing level 2 at sublevel 8 must add no event of its own, or 8 would appear twice.
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "one event per increase";
    EXPECT_TRUE(park.Active("World/Kiosk/Level 2"));
    EXPECT_FALSE(park.Active("World/Kiosk/Level 1"));
}

TEST(ServiceSublevels, EarlierLevelsStayVisibleWhenAsked) {
    TempDataDir data;
    ServiceLevel park;
    ServiceCraftItem& kiosk = park.Kiosk();
    // The flag is set before SetItemLevel, which decides there which level children to show.
    kiosk.isShowPrevStates = true;
    kiosk.level = 2;
    kiosk.SetItemLevel(2);
    EXPECT_TRUE(park.Active("World/Kiosk/Level 0"));
    EXPECT_TRUE(park.Active("World/Kiosk/Level 1"));
    EXPECT_TRUE(park.Active("World/Kiosk/Level 2"));
    // Going back to level 1 hides the child above it even with the flag set: the flag keeps
    // earlier levels visible, not later ones.
    kiosk.SetItemLevel(1);
    EXPECT_FALSE(park.Active("World/Kiosk/Level 2"));
}

TEST(ServiceSublevels, LevelAndSublevelComeBackFromTheParkRecord) {
    TempDataDir data;
    {
        ServiceLevel park;
        park.Kiosk().AssemblingComplete();
        // Level 1 and sublevel 4 differ on purpose, so values swapped on the way through the
        // record would show up.
        park.Kiosk().SetSublevel(4);
        // The inner scope ends right after the save, so the first level is gone before the second
        // one starts from the same data directory.
        park.Manager().SaveData(true);
    }
    // The test makes no load call: the saved state has to be in place after the level's start-up
    // and first frame.
    ServiceLevel park;
    EXPECT_EQ(park.Kiosk().level, 1);
    EXPECT_EQ(park.Kiosk().sublevel, 4);
    EXPECT_EQ(park.KioskRefs().unitPlace->GetQueueLength(), 1);
    EXPECT_TRUE(park.Active("World/Kiosk/Level 1"));
    EXPECT_FALSE(park.Active("World/Kiosk/Level 0"));
}

// ---- staff ----------------------------------------------------------------------------------------

TEST(ServiceStaff, AHiredStaffMemberIsSwitchedOffBoundAndPlacedAtTheQueue) {
    TempDataDir data;
    ServiceLevel park;
    ServiceCraftItem& kiosk = park.Kiosk();
    kiosk.AssemblingComplete();
    // Two are hired so that the working indices can be seen to count up from 0 to 1.
    Ref<AbstractUnit> first = kiosk.CreateEmployyer();
    Ref<AbstractUnit> second = kiosk.CreateEmployyer();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(first->isEnable);
    EXPECT_EQ(first->GetName(), "Employyer");
    EXPECT_EQ(first->GetTransform().GetParent(), &park.scene->FindByPath("CharactersFolder")->GetTransform());
    auto work = first->GetUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork);
    EXPECT_EQ(work->GetGoodsManager(), park.KioskRefs().goodsManager.Get());
    EXPECT_EQ(work->GetUnitPlace(), park.KioskRefs().unitPlace.Get());
    EXPECT_EQ(work->GetCraftItem(), &kiosk);
    EXPECT_EQ(work->GetServiceID(), "Kiosk");
    EXPECT_EQ(work->GetWorkingIndex(), 0);
    EXPECT_EQ(second->GetUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork)->GetWorkingIndex(), 1);
    const glm::vec3 point = park.scene->FindByPath("World/Kiosk/Queue/Point 0")->GetTransform().GetPosition();
    // No tick runs between the hire and this check, so the unit cannot have walked there.
    EXPECT_EQ(first->GetTransform().GetPosition(), point) << "warped to its target point";
}

TEST(ServiceStaff, StaffAreSavedAndRestoredThroughTheSaveFiles) {
    TempDataDir data;
    // The IDs are kept outside the block because the first level and its staff are destroyed
    // before the comparison.
    std::vector<std::string> ids;
    {
        ServiceLevel park;
        park.Kiosk().AssemblingComplete();
        for (int i = 0; i < 2; ++i) ids.push_back(park.Kiosk().CreateEmployyer()->GetID());
        park.Manager().SaveData(true);
    }
    // Flush comes before the read, so that saves still waiting to be written are in the file when
    // it is opened.
    const nlohmann::json file = nlohmann::json::parse([] {
        SaveFiles::Flush();
        std::ifstream in(SaveFiles::FilePath(SaveFiles::DefaultFile));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    // The record's map is written as an array of Key and Value objects, which is why entries are
    // reached by index here.
    const nlohmann::json& pairs = file.at("UnitsSavingData").at("pairs");
    ASSERT_EQ(pairs.size(), 2u) << file.dump();
    EXPECT_EQ(pairs[0].at("Key"), ids[0]);
    EXPECT_EQ(pairs[0].at("Value").at("serviceID"), "Kiosk");
    EXPECT_EQ(pairs[0].at("Value").at("name"), "Employyer");
    EXPECT_EQ(pairs[0].at("Value").at("id"), "Employyer");

    ServiceLevel park;
    const std::vector<Employyer*> staff = park.Staff();
    ASSERT_EQ(staff.size(), 2u);
    std::vector<std::string> restored;
    for (Employyer* e : staff) {
        restored.push_back(e->GetID());
        auto work = e->WorkAbility();
        EXPECT_EQ(work->GetGoodsManager(), park.KioskRefs().goodsManager.Get());
        EXPECT_EQ(work->GetServiceID(), "Kiosk");
    }
    // Comparing the vectors checks the order as well as the IDs: staff come back in the order they
    // were hired.
    EXPECT_EQ(restored, ids);
}

// ---- faults mended --------------------------------------------------------------------------------

TEST(ServiceStaffFaults, AStaffMemberBoundToNoServiceIsSavedWithAnEmptyServiceID) {
    TempDataDir data;
    ServiceLevel park;
    LogCapture log;
    // The unit is put together by hand rather than hired through the kiosk, so nothing binds it to
    // a service.
    GameObject* loose = park.scene->CreateGameObject("Employyer");
    auto* unit = loose->AddComponent<Employyer>();
    // Saving is switched on and an ID given by hand; the ID is the key the record is looked up by
    // below.
    unit->isNeedSave = true;
    unit->SetID("loose");
    park.Manager().SaveData(true);
    auto record = park.Manager().GetSavingData<UnitsSavingData>();
    ASSERT_TRUE(record->pairs.contains("loose"));
    EXPECT_EQ(record->pairs.at("loose").serviceID, "");
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(ServiceStaff, CollectingTheStaffForASaveDoesNotSearchTheScene) {
    TempDataDir data;
    ServiceLevel park;
    park.Kiosk().CreateEmployyer();
    park.Manager().SaveData(true);  // the first save may make the registries it reads
    // The counter is taken between two saves, so it must stay unchanged over the second one.
    const uint64_t walks = park.scene->SceneWalkCount();
    park.Manager().SaveData(true);
    EXPECT_EQ(park.scene->SceneWalkCount(), walks);
    // This shows that the save did collect the staff member, so the unchanged counter is not the
    // result of doing nothing. It also shows that saving twice leaves one entry.
    EXPECT_EQ(park.Manager().GetSavingData<UnitsSavingData>()->pairs.size(), 1u);
}

TEST(ServiceStaffFaults, TwoSavedStaffWithOneIDAreBothKeptAndRestored) {
    TempDataDir data;
    {
        ServiceLevel park;
        park.Kiosk().AssemblingComplete();
        park.Kiosk().CreateEmployyer()->SetID("same");
        park.Kiosk().CreateEmployyer()->SetID("same");
        park.Manager().SaveData(true);
        // The record is keyed, so two entries mean that the second unit with the ID "same" was
        // stored under a different key instead of replacing the first.
        EXPECT_EQ(park.Manager().GetSavingData<UnitsSavingData>()->pairs.size(), 2u);
    }
    ServiceLevel park;
    EXPECT_EQ(park.Staff().size(), 2u);
}

TEST(ServiceStaffFaults, AStaffMemberRestoredBeforeItsGoodsManagerFindsItWhenFirstNeeded) {
    TempDataDir data;
    ServiceLevel park;
    ServiceRefsProvider& refs = park.KioskRefs();
    const Ref<GoodsManager> goods = refs.goodsManager;
    // Only the provider's reference is emptied; the goods manager stays in the scene, and the copy
    // above lets the test put it back.
    refs.goodsManager.Reset();  // not there yet
    NewUnitData saved;
    saved.id = saved.name = "Employyer";
    saved.serviceID = "Kiosk";
    // The unit is restored straight from a record filled in by hand, so no save file is involved.
    // The first argument becomes its ID, while the record names the template and the service.
    Ref<AbstractUnit> unit = park.Kiosk().CreateEmployyerFromSavings("saved", saved);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->GetID(), "saved");
    auto work = unit->GetUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork);
    EXPECT_EQ(work->GetGoodsManager(), nullptr);
    EXPECT_EQ(work->GetServiceID(), "Kiosk") << "still saved with its service";
    refs.goodsManager = goods;
    // The same getter returned null above, so an empty result must not be remembered: it has to
    // look again on a later call.
    EXPECT_EQ(work->GetGoodsManager(), goods.Get());
}

TEST(ServiceStaffFaults, AMissingTemplateHiresNobodyAndSaysSo) {
    TempDataDir data;
    ServiceLevel park;
    LogCapture log;
    // With the shared list empty the kiosk finds no template to build staff from. The hire then
    // has to return an empty reference and leave nobody behind in the scene.
    SharedObjects::shared->iDGameObjectDatasList.clear();
    EXPECT_FALSE(park.Kiosk().CreateEmployyer());
    EXPECT_TRUE(park.Staff().empty());
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "no staff member was made, so the hire must not be charged"));
}

namespace {

// Reads how many observers the inventory still has while the destroy step runs.
class ObserverProbe : public Component {
public:
    // A weak pointer keeps the probe from prolonging the inventory's life.
    std::weak_ptr<InventorySavingData> inventory;
    // The result goes to a variable of the test because the probe itself is gone by the time it is
    // read; that variable must outlive the tick that destroys the probe.
    size_t* seen = nullptr;
    void OnDestroy() override {
        if (auto record = inventory.lock()) *seen = record->OnObjectObservableChanged.Count();
    }
};

}  // namespace

// The inventory's observer list also skips and drops observers that are gone, so this pins the
// service's own removal rather than a failure that could be seen without it.
TEST(ServiceStaffFaults, AnUnbuiltServiceStopsObservingTheInventoryInItsDestroyStep) {
    TempDataDir data;
    ServiceLevel park;
    // Holding a shared pointer keeps the inventory alive through the destruction, so the probe can
    // lock it.
    const std::shared_ptr<InventorySavingData> inventory = park.Inventory();
    ASSERT_EQ(inventory->OnObjectObservableChanged.Count(), 1u) << "the unbuilt kiosk observes";
    // Starting at 99 makes a probe that did not run fail the final check, which a start at 0 would
    // hide.
    size_t seen = 99;
    auto* probe = park.scene->CreateGameObject("Probe")->AddComponent<ObserverProbe>();
    probe->inventory = inventory;
    probe->seen = &seen;
    // The kiosk is queued before the probe, and the test relies on that order: the probe has to
    // count after the kiosk's destroy step has run.
    park.scene->Destroy(park.scene->FindByPath("World/Kiosk")->GetTransform().GetGameObject());
    park.scene->Destroy(probe->GetGameObject());
    // Both objects are still only queued until this tick, which carries out their destroy steps
    // together.
    park.engine.Tick(0.02);
    EXPECT_EQ(seen, 0u) << "gone in the service's destroy step, not only once it is freed";
}

TEST(ServiceStaffFaults, AServiceWithoutALevel0ChildIsReportedOnce) {
    TempDataDir data;
    ServiceLevel park;
    LogCapture log;
    ServiceCraftItem& kiosk = park.Kiosk();
    // Renaming the child is enough to make the lookup by name fail, while the object stays in the
    // scene.
    park.scene->FindByPath("World/Kiosk/Level 0")->name = "Base";
    // The amounts are 0, 30 and 60, so the display is checked both below and above the price of
    // 50, and the three checks must still give one warning.
    for (int i = 0; i < 3; ++i) park.SetMoney(static_cast<float>(i * 30));  // each change checks the display
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.HasPart(LogLevel::Warning, "Kiosk: no \"Level 0\" child"));
    // Having 60, more than the price, does not buy the service by itself; that takes a tap.
    EXPECT_EQ(kiosk.level, 0);
}
