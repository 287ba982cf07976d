#pragma once
// ServiceCraftItem: a park service (the turnstile, the cashier, the ice-cream kiosk, a ride): a
// sublevel craft item whose level sets its queue place's length, that shows a purchase zone with
// its price while unbuilt (level 0) and is bought by a tap, and that hires its staff.
//
// Start step: the sublevel item's start; its ServiceRefsProvider is looked up (a missing one is
// an error); SetQueueLevel; CheckLevel0Visibility; an unbuilt service observes the inventory
// record (money changes switch the purchase zone) until its destroy step.
//
// A tap (OnItemChosenForAssembly) aligns the camera on the service; when the alignment ends, a
// built service asks for its upgrade window (ServiceUpgradePanelRequestEvnt) and an unbuilt one
// is bought when the money suffices: completed to level 1, then purchasePrice of Money removed.
// With less money only the camera moves.
//
// Staff: CreateEmployyer hires one ("Employyer" template of the character factory), switched
// off, bound to the service's goods manager and placed on its queue place's target point; it
// answers null (logged) when none could be made, and a caller must then not charge for the hire.
// CreateEmployyerFromSavings makes one saved staff member the same way.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UI.h"
#include "foundation/EventBus.h"
#include "foundation/Observables.h"
#include "park/SimpleSublevelCraftItem.h"

namespace game {

class AbstractUnit;
class InventorySavingData;
class ServiceCraftItem;
class ServiceRefsProvider;
struct NewUnitData;
struct SystemGetter;

// A built service was tapped: its upgrade window is to open. The window subscribes to it.
struct ServiceUpgradePanelRequestEvnt : IBusEvent {
    engine::Ref<ServiceCraftItem> service;
};

class ServiceCraftItem : public SimpleSublevelCraftItem, public IObjectObserver {
public:
    static constexpr std::string_view TypeName = "ServiceCraftItem";
    static constexpr std::string_view EmployyerID = "Employyer";
    static constexpr std::string_view NewLevelParticlesID = "NewLevelParticles";
    static constexpr float NewLevelParticlesSeconds = 5;  // scaled seconds until the effect goes
    static constexpr float CameraAlignSpeed = 25;
    static constexpr float CameraAlignOffsetZ = -7;  // world units

    engine::Ref<engine::Transform> purchaseZoneActive;    // shown while unbuilt and affordable
    engine::Ref<engine::Transform> purchaseZoneInactive;  // shown while unbuilt and not affordable
    engine::Ref<engine::Transform> upgradeIndicatorTarget;
    engine::Ref<engine::Text> priceTextActive;
    engine::Ref<engine::Text> priceTextInactive;
    engine::Ref<engine::GameObject> serviceBuyParticles;  // shown once bought
    std::vector<engine::Ref<engine::GameObject>> hideObjectsOnBuy;
    std::vector<engine::Ref<engine::GameObject>> showObjectsOnBuy;
    std::shared_ptr<SystemGetter> systemGetter;  // injected
    engine::Ref<ServiceRefsProvider> provider;   // found at start (or when staff are made before)

    static void Describe(auto& f) {
        SimpleSublevelCraftItem::Describe(f);
        f("purchaseZoneActive", &ServiceCraftItem::purchaseZoneActive)(
            "purchaseZoneInactive", &ServiceCraftItem::purchaseZoneInactive)(
            "upgradeIndicatorTarget", &ServiceCraftItem::upgradeIndicatorTarget)(
            "priceTextActive", &ServiceCraftItem::priceTextActive)("priceTextInactive",
                                                                   &ServiceCraftItem::priceTextInactive)(
            "serviceBuyParticles", &ServiceCraftItem::serviceBuyParticles)(
            "hideObjectsOnBuy", &ServiceCraftItem::hideObjectsOnBuy)("showObjectsOnBuy",
                                                                     &ServiceCraftItem::showObjectsOnBuy);
    }
    static void Inject(auto& i) { i("systemGetter", &ServiceCraftItem::systemGetter); }

    void Start() override;
    // Ends the inventory observation.
    void OnDestroy() override;

    // The provider's queue place gets queue length = level.
    void SetQueueLevel();
    // "Level 0" child active exactly at level 0 (a service without one is logged once); at level
    // 0 the price texts and the purchase zone that fits the money; then the hide and show lists.
    void CheckLevel0Visibility();
    // The base procedure, SetQueueLevel, CheckLevel0Visibility, ShowNewLevelParticles.
    void OnAssemblingCompleteProcedure() override;
    // "NewLevelParticles" under the new level's child for 5 s; at level 1 also serviceBuyParticles.
    void ShowNewLevelParticles();
    static void ShowHideObjectsList(const std::vector<engine::Ref<engine::GameObject>>& list, bool show);

    // One new staff member (see above); null when none could be made.
    engine::Ref<AbstractUnit> CreateEmployyer();
    // One saved staff member with the ID `key`; its enabled flag as the template makes it; null
    // when none could be made.
    engine::Ref<AbstractUnit> CreateEmployyerFromSavings(const std::string& key, const NewUnitData& data);

    void OnItemChosenForAssembly() override;
    // Inventory changes: CheckLevel0Visibility.
    void OnObjectObservableChanged(const ObservableData& data) override;

    // The provider, looked up when not known yet; null (logged) when none holds this service.
    ServiceRefsProvider* GetProvider();

private:
    void OnCameraAligned();
    // Binds the staff member to the service and places it; false (logged) when it cannot work.
    bool BindStaff(AbstractUnit& unit);
    float MoneyCount();

    std::weak_ptr<InventorySavingData> observedInventory;
    bool awaitingCameraAlign = false;
    bool reportedNoLevel0 = false;
};

}  // namespace game
