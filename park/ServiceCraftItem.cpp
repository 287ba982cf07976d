/*
 * Runs one purchasable service from its unbuilt state through purchase and upgrades, with level as
 * the state that nearly every step reads. Start, a finished assembly and inventory changes all
 * lead to CheckLevel0Visibility, which recomputes the display from scratch instead of tracking
 * differences. A tap passes through the camera alignment before OnCameraAligned decides between
 * the upgrade request and the purchase. Queue length and staff binding both go through the lazily
 * found provider.
 */
#include "park/ServiceCraftItem.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "foundation/Main.h"
#include "foundation/SharedObjects.h"
#include "park/CharacterFactory.h"
#include "park/EmployyerWorkAbility.h"
#include "park/NewUnitData.h"
#include "park/ServiceRefsProvider.h"
#include "resources/InventorySavingData.h"
#include "ui/DigitsToCharPriceConverter.h"
#include "world/AbstractUnit.h"

namespace game {

void ServiceCraftItem::Start() {
    // The base start comes first because everything below reads level.
    SimpleSublevelCraftItem::Start();
    provider = AbstractRefsProvider::GetRefsProvider<ServiceRefsProvider>(*this);
    // Goes through GetProvider, which searches again and logs when the lookup above found nothing.
    SetQueueLevel();
    CheckLevel0Visibility();
    if (level == 0)
        if (std::shared_ptr<InventorySavingData> inventory = Inventory()) {
            // The display was already set by the call above, so observing only has to cover later
            // changes. A service that starts at level 1 or higher does not subscribe, as prices
            // and purchase zones matter only at level 0.
            inventory->AddObjectObserver(*this);
            // Held weakly, so the service does not prolong the record's life, and OnDestroy
            // unsubscribes from the very record used here.
            observedInventory = inventory;
        }
}

void ServiceCraftItem::OnDestroy() {
    // The record outlives the service: its observers must not keep a dying one.
    if (std::shared_ptr<InventorySavingData> inventory = observedInventory.lock())
        inventory->RemoveObjectObserver(*this);
    observedInventory.reset();
    SimpleSublevelCraftItem::OnDestroy();
}

// Only a successful lookup is kept: while no provider is found, each call searches and logs again.
ServiceRefsProvider* ServiceCraftItem::GetProvider() {
    if (!provider) {
        provider = AbstractRefsProvider::GetRefsProvider<ServiceRefsProvider>(*this, true);
        if (!provider)
            engine::Log::Error("{}: no ServiceRefsProvider lists this service; add one with it as craftItem",
                               GetName());
    }
    return provider.Get();
}

void ServiceCraftItem::SetQueueLevel() {
    ServiceRefsProvider* refs = GetProvider();
    // A service at level 3 gets queue length 3; without a provider or queue place nothing is set.
    if (QueueUnitPlace* place = refs ? refs->unitPlace.Get() : nullptr) place->SetQueueLenght(level);
}

float ServiceCraftItem::MoneyCount() {
    const std::shared_ptr<InventorySavingData> inventory = Inventory();
    // No inventory record counts as no money, so a price above 0 then shows as not affordable.
    return inventory ? inventory->GetInventoryCount(ResourceType::Money, ResourceType::Money) : 0.0f;
}

void ServiceCraftItem::CheckLevel0Visibility() {
    if (engine::Transform* level0 = GetLevelTransform(0)) {
        level0->GetGameObject().SetActive(level == 0);
    } else if (!reportedNoLevel0) {
        // This method runs on every inventory change, so the flag keeps the warning from
        // repeating.
        reportedNoLevel0 = true;
        engine::Log::Warning(
            "{}: no \"Level 0\" child, so the unbuilt service shows nothing of its own; add one", GetName());
    }
    if (level == 0) {
        const float price = SOData ? SOData->purchasePrice : 0.0f;
        const std::string text = "<sprite index=0>" + DigitsToCharPriceConverter::Convert(price, false);
        if (engine::Text* t = priceTextActive.Get()) t->text = text;
        if (engine::Text* t = priceTextInactive.Get()) t->text = text;
        // Uses the same limit as the purchase in OnCameraAligned: at a price of 500, holding 500
        // shows the active zone and 499 the inactive one.
        const bool affordable = price <= MoneyCount();
        if (engine::Transform* zone = purchaseZoneActive.Get()) zone->GetGameObject().SetActive(affordable);
        if (engine::Transform* zone = purchaseZoneInactive.Get())
            zone->GetGameObject().SetActive(!affordable);
    }
    ShowHideObjectsList(hideObjectsOnBuy, level == 0);
    ShowHideObjectsList(showObjectsOnBuy, level != 0);
}

void ServiceCraftItem::OnAssemblingCompleteProcedure() {
    // The calls below read level, so they must follow the base procedure.
    SimpleSublevelCraftItem::OnAssemblingCompleteProcedure();
    SetQueueLevel();
    CheckLevel0Visibility();
    ShowNewLevelParticles();
}

void ServiceCraftItem::ShowNewLevelParticles() {
    if (SharedObjects* objects = SharedObjects::shared.Get())
        if (engine::Transform* levelChild = GetLevelTransform(level))
            if (auto* effect = objects->InstantiateObject<engine::GameObject>(
                    std::string(NewLevelParticlesID), levelChild))
                GetScene().Destroy(*effect, NewLevelParticlesSeconds);
    // Only reaching level 1, the purchase itself, switches these on; an upgrade to level 2 gets
    // just the timed effect above.
    if (level == 1)
        if (engine::GameObject* particles = serviceBuyParticles.Get()) particles->SetActive(true);
}

void ServiceCraftItem::ShowHideObjectsList(const std::vector<engine::Ref<engine::GameObject>>& list,
                                           bool show) {
    for (const engine::Ref<engine::GameObject>& ref : list)
        if (engine::GameObject* go = ref.Get()) go->SetActive(show);
}

bool ServiceCraftItem::BindStaff(AbstractUnit& unit) {
    // Checked before anything else, so a unit without the ability is neither bound nor moved.
    auto work = unit.FindUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork);
    if (!work) {
        engine::Log::Error(
            "{}: the staff member {} has no EmployyerWork ability; give its template an Employyer", GetName(),
            unit.GetName());
        return false;
    }
    ServiceRefsProvider* refs = GetProvider();
    GoodsManager* goods = refs ? refs->goodsManager.Get() : nullptr;
    if (goods)
        work->SetGoodsManager(goods);
    else
        work->BindService(*this);  // its goods manager is resolved when first needed
    // Without a queue place the unit stays where the factory put it.
    if (QueueUnitPlace* place = refs ? refs->unitPlace.Get() : nullptr)
        unit.GetTransform().SetPosition(place->GetTargetPoint(unit).GetPosition());
    return true;
}

engine::Ref<AbstractUnit> ServiceCraftItem::CreateEmployyer() {
    CharacterFactory* factory = CharacterFactory::shared.Get();
    if (!factory) {
        engine::Log::Error("{}: no CharacterFactory in the level, so no staff member is hired; add one",
                           GetName());
        return {};
    }
    const UnitData data{std::string(EmployyerID)};
    const std::vector<engine::Ref<AbstractUnit>> units = factory->CreateCharacters(1, &data, "");
    AbstractUnit* unit = units.empty() ? nullptr : units.front().Get();
    if (!unit) {
        engine::Log::Error("{}: no staff member was made, so the hire must not be charged", GetName());
        return {};
    }
    unit->isEnable = false;
    BindStaff(*unit);
    return unit;
}

engine::Ref<AbstractUnit> ServiceCraftItem::CreateEmployyerFromSavings(const std::string& key,
                                                                       const NewUnitData& data) {
    // Clearing the cached reference makes GetProvider search again when BindStaff asks for it.
    provider.Reset();  // the references may have changed since the last lookup
    CharacterFactory* factory = CharacterFactory::shared.Get();
    if (!factory) {
        engine::Log::Error(
            "{}: no CharacterFactory in the level, so the saved staff member {} is not restored", GetName(),
            key);
        return {};
    }
    const std::vector<engine::Ref<AbstractUnit>> units = factory->CreateCharacters(1, &data, key);
    AbstractUnit* unit = units.empty() ? nullptr : units.front().Get();
    if (!unit) return {};  // the factory logged why
    BindStaff(*unit);
    return unit;
}

void ServiceCraftItem::OnItemChosenForAssembly() {
    SimpleSublevelCraftItem::OnItemChosenForAssembly();
    Main* root = GetRef<Main>();
    if (!root) {
        OnCameraAligned();  // no camera to move
        return;
    }
    if (awaitingCameraAlign) return;  // one answer per alignment, however often it is tapped
    // Set before the handler is added and the camera moves, so even an alignment that ends at once
    // finds the flag set and clears it.
    awaitingCameraAlign = true;
    // Captures a reference instead of a bare this, so an alignment that ends after the service is
    // gone does nothing.
    root->OnCameraEndAlign.Add([self = engine::Ref<ServiceCraftItem>(this)] {
        if (ServiceCraftItem* service = self.Get()) {
            service->awaitingCameraAlign = false;
            service->OnCameraAligned();
        }
    });
    root->AlignCameraOnTarget(GetTransform().GetPosition(), true, true, CameraAlignSpeed, CameraAlignOffsetZ);
}

// Level and money are judged when the camera arrives, not at the tap, so money gained or spent in
// between counts.
void ServiceCraftItem::OnCameraAligned() {
    if (IsEnable()) {
        ServiceUpgradePanelRequestEvnt request;
        request.service = this;
        EventBus::Publish(request);
        return;
    }
    const std::shared_ptr<InventorySavingData> inventory = Inventory();
    if (!SOData || !inventory) return;  // nothing to pay with: nothing bought
    const float price = SOData->purchasePrice;
    // With a price of 200, holding 150 buys nothing, while holding exactly 200 buys and leaves 0.
    if (price > inventory->GetInventoryCount(ResourceType::Money, ResourceType::Money)) return;
    // Completed before paying, so observers told of the money change find the service already
    // built and do not refresh its purchase zone.
    AssemblingComplete();
    inventory->RemoveInventory(ResourceType::Money, CollectablesItemCount(ResourceType::Money, price));
}

void ServiceCraftItem::OnObjectObservableChanged(const ObservableData& /*data*/) {
    // The change data is ignored, so a change in another resource also triggers the full refresh.
    // Observation lasts past the purchase, when only the level 0 child and the two object lists
    // are still updated.
    CheckLevel0Visibility();
}

}  // namespace game
