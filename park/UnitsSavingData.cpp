#include "park/UnitsSavingData.h"

#include <fmt/format.h>

#include <vector>

#include "engine/scene/Scene.h"
#include "park/EmployyerWorkAbility.h"
#include "park/ServiceCraftItem.h"
#include "resources/AbstractSavingManager.h"
#include "world/AbstractUnit.h"

namespace game {
namespace {

// The unit's ID, or, when a unit saved before holds it, the first free "<ID>#<n>" from 2 on:
// two staff members may share an ID, and both must come back.
std::string FreeKey(const OrderedMap<std::string, NewUnitData>& pairs, const std::string& id) {
    if (!pairs.contains(id)) return id;
    for (int n = 2;; ++n) {
        std::string key = fmt::format("{}#{}", id, n);
        if (!pairs.contains(key)) return key;
    }
}

}  // namespace

void UnitsSavingData::SaveData(bool /*collectParams*/, bool isSave) {
    pairs.clear();
    // Runs on save only: the scene's registry of units, inactive ones included, never a walk.
    if (AbstractSavingManager* manager = savingManager.Get())
        for (AbstractUnit* unit : manager->GetScene().Registry<AbstractUnit>(engine::RegistryMembership::Attached)) {
            if (!unit || !unit->isNeedSave || unit->GetGameObject().IsDestroyQueued()) continue;
            NewUnitData data;
            data.id = unit->GetName();
            data.name = unit->GetName();
            const auto work = unit->FindUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork);
            data.serviceID = work ? work->GetServiceID() : std::string();
            pairs.insert({FreeKey(pairs, unit->GetID()), std::move(data)});
        }
    if (!SavingIsOff() && isSave) SaveDataObject();
}

void UnitsSavingData::LoadData() {
    AbstractSavingManager* manager = savingManager.Get();
    if (!manager || pairs.empty()) return;
    std::vector<engine::Ref<ServiceCraftItem>> services;
    for (ServiceCraftItem* service :
         manager->GetScene().Registry<ServiceCraftItem>(engine::RegistryMembership::Attached))
        if (service) services.emplace_back(service);
    for (const engine::Ref<ServiceCraftItem>& ref : services) {
        ServiceCraftItem* service = ref.Get();
        if (!service) continue;
        const std::string serviceID = service->GetID();
        if (serviceID.empty()) continue;  // "" is the ID of staff bound to no service
        for (const auto& [key, entry] : pairs)
            if (entry.serviceID == serviceID) service->CreateEmployyerFromSavings(key, entry);
    }
}

}  // namespace game
