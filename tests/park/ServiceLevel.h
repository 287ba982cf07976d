#pragma once
// ServiceLevel: the services fixture level (tests/fixtures/services) read through the real scene
// reader: the start-up gate, the game root with a camera, the shared objects with the
// "Employyer" and "NewLevelParticles" templates, the planner, the character factory and a
// saving manager of the park's service records, and one ice-cream kiosk service with its
// references, queue place, goods manager and start handle.
//
// ServicesSavingManager registers the inventory, the park's craft-item record and the staff
// record, loads each from the default file and saves them all in SaveData (the park's own
// manager is built elsewhere).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneReader.h"
#include "engine/scene/Engine.h"
#include "foundation/Main.h"
#include "park/Employyer.h"
#include "park/GameContent.h"
#include "park/NewCraftItemsSavingData.h"
#include "park/ServiceCraftItem.h"
#include "park/ServiceRefsProvider.h"
#include "park/UnitsSavingData.h"
#include "resources/AbstractSavingManager.h"
#include "resources/InventorySavingData.h"

namespace testsupport {

class ServicesSavingManager : public game::AbstractSavingManager {
public:
    void AddSavingDatasToList() override {
        AddSavingData(game::SavingDataType::Inventory, std::make_shared<game::InventorySavingData>());
        AddSavingData(game::SavingDataType::CraftItems, std::make_shared<game::NewCraftItemsSavingData>());
        AddSavingData(game::SavingDataType::Units, std::make_shared<game::UnitsSavingData>());
        for (const auto& [type, record] : savingDataPairs) record->Init(this);
    }
    void LoadData() override {
        for (const auto& [type, record] : savingDataPairs) LoadES3Data(*record, "");
        AbstractSavingManager::LoadData();
    }
    void SaveData(bool collectParams) override {
        if (dontSave) return;
        for (const auto& [type, record] : savingDataPairs) record->SaveData(collectParams, true);
        AbstractSavingManager::SaveData(collectParams);
    }
};

inline engine::EngineSettings ServiceSettings() {
    engine::EngineSettings settings;
    settings.contentDir = std::string(PARK_TEST_FIXTURES) + "/services";
    return settings;
}

// The level, live after one frame. Make a TempDataDir before it: the engine goes first.
struct ServiceLevel {
    engine::Engine engine{ServiceSettings()};
    engine::Scene* scene = nullptr;

    explicit ServiceLevel(const std::string& file = "scenes/Services Level.json") {
        game::RegisterGameContent(engine::ComponentRegistry::Global(), engine::AssetRegistry::Global());
        engine::ComponentRegistry::Global().Register<ServicesSavingManager>("ServicesSavingManager");
        scene = &engine.AddScene(engine.GetService<engine::SceneReader>().ReadScene(file));
        engine.Tick(0.02);
    }

    void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / 0.02 + 0.5); i < n; ++i) engine.Tick(0.02);
    }

    game::ServiceCraftItem& Kiosk() const {
        return *scene->FindByPath("World/Kiosk")->GetComponent<game::ServiceCraftItem>();
    }
    game::ServiceRefsProvider& KioskRefs() const {
        return *scene->FindByPath("World/Kiosk")->GetComponent<game::ServiceRefsProvider>();
    }
    bool Active(const std::string& path) const { return scene->FindByPath(path)->ActiveSelf(); }
    ServicesSavingManager& Manager() const {
        return *scene->FindByPath("Systems/SavingManager")->GetComponent<ServicesSavingManager>();
    }
    std::shared_ptr<game::InventorySavingData> Inventory() const {
        return Manager().GetSavingData<game::InventorySavingData>();
    }
    float Money() const {
        return Inventory()->GetInventoryCount(game::ResourceType::Money, game::ResourceType::Money);
    }
    void SetMoney(float count) const {
        Inventory()->ChangeInventory(game::ResourceType::Money, {game::ResourceType::Money, count});
    }
    std::vector<game::Employyer*> Staff() const {
        std::vector<game::Employyer*> out;
        for (game::Employyer* e : scene->Registry<game::Employyer>(engine::RegistryMembership::Attached))
            if (e && !e->GetGameObject().IsDestroyQueued()) out.push_back(e);
        return out;
    }
};

}  // namespace testsupport
