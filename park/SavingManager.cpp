#include "park/SavingManager.h"

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "foundation/Main.h"
#include "park/BusinessImprovementManager.h"
#include "park/BusinessImprovementSavingData.h"
#include "park/NewCraftItemsSavingData.h"
#include "park/TutorialSavingData.h"
#include "park/UnitsSavingData.h"
#include "resources/CollectAndCraftFunctions.h"
#include "resources/GeneralSavingData.h"
#include "resources/InventorySavingData.h"
#include "resources/QuestsSavingData.h"
#include "resources/ResourceProducersSavingData.h"
#include "world/AbstractCraftItem.h"

namespace game {

engine::Container& SavingManager::RecordsContainer() {
    engine::Container& own = GetScene().GetContainer();
    if (!systemGetter) systemGetter = own.TryResolve<SystemGetter>();
    if (systemGetter)
        if (engine::Container* bound = systemGetter->container.Get()) return *bound;
    return own;
}

void SavingManager::AddSavingDatasToList() {
    // Each added record with its injection by its own class (the container fills the fields
    // that class declares).
    std::vector<std::pair<std::shared_ptr<AbstractSavingData>, std::function<void(engine::Container&)>>>
        added;
    auto add = [&]<typename T>(SavingDataType type, std::shared_ptr<T> record) {
        if (!AddSavingData(type, record)) return;
        added.emplace_back(record, [record](engine::Container& c) { c.Inject(*record); });
    };
    add(SavingDataType::Inventory, std::make_shared<InventorySavingData>());
    add(SavingDataType::General, std::make_shared<GeneralSavingData>());
    add(SavingDataType::CraftItems, std::make_shared<NewCraftItemsSavingData>());
    add(SavingDataType::Units, std::make_shared<UnitsSavingData>());
    add(SavingDataType::Tutorial, std::make_shared<TutorialSavingData>());
    add(SavingDataType::BusinessImprovement, std::make_shared<BusinessImprovementSavingData>());
    // The quest runtime reads its record under Quests by type: without it every quest read fails.
    add(SavingDataType::Quests, std::make_shared<QuestsSavingData>());

    engine::Container& container = RecordsContainer();
    // The improvement record is injected with the level's improvement manager; a level whose
    // installer does not bind it has it bound here, from the scene.
    if (!container.HasBinding<BusinessImprovementManager>())
        if (auto* improvements = GetScene().FindObjectOfType<BusinessImprovementManager>(true))
            container.BindInstance(improvements);
    for (const auto& [record, inject] : added) {
        inject(container);
        record->Init(this);
    }
}

std::string SavingManager::SnapshotKey() {
    const std::string file(customSavingDataPath);
    std::string key = engine::SaveFiles::Load<std::string>(CustomSavingDataKey, std::string(), file);
    if (key.empty()) return key;
    bool usable = IsUsableSnapshotKey(key);  // logs a refusal
    if (usable && !engine::SaveFiles::FileExists(SnapshotFileOf(key))) {
        engine::Log::Error(
            "{}: the snapshot \"{}\" has no file {}; starting from the default save instead (it is "
            "kept as it is)",
            GetName(), engine::PrintableText(key), engine::PrintableText(SnapshotFileOf(key)));
        usable = false;
    }
    if (usable) return key;
    // Asked for again on every start otherwise.
    engine::SaveFiles::Save(CustomSavingDataKey, std::string(), file);
    return {};
}

void SavingManager::LoadRecords(const std::string& file) {
    for (const auto& [type, record] : savingDataPairs)
        if (record) LoadES3Data(*record, file);
}

void SavingManager::LoadData() {
    const std::string key = SnapshotKey();
    if (!key.empty()) {
        LoadSnapshot(key);
        AbstractSavingManager::LoadData();
        return;
    }
    const bool newPark = !engine::SaveFiles::FileExists(engine::SaveFiles::DefaultFile);
    sceneIndex = Main::GetSceneIndex();
    LoadRecords("");
    AbstractSavingManager::LoadData();
    if (!newPark) {
        engine::Log::Info("{}: loaded the saved park from {}", GetName(), engine::SaveFiles::DefaultFile);
        return;
    }
    // A new park's save holds every record and the scene index from its first start.
    engine::Log::Info("{}: no saved park yet; a new park starts", GetName());
    SaveAllData();
}

void SavingManager::LoadSnapshot(const std::string& key) {
    const std::string path = SnapshotFileOf(key);
    sceneIndex = engine::SaveFiles::Load<int>(SceneIndexKey, 0, path);
    LoadRecords(path);
    engine::SaveFiles::Save(CustomSavingDataKey, std::string(), std::string(customSavingDataPath));
    // The manager's own routine: it ends with the manager and never runs against it gone.
    StartCoroutine(Main::ActionCoroutine([this] { SaveAllData(); }, SnapshotSaveDelaySeconds));
    DeleteProducerFilesPast(sceneIndex);
    engine::Log::Info("{}: loaded the snapshot \"{}\" from {}", GetName(), engine::PrintableText(key),
                      engine::PrintableText(path));
}

void SavingManager::DeleteProducerFilesPast(int index) {
    for (int i = index + 1; i < ProducerFileSearchEnd; ++i) {
        const std::string file = ResourceProducersSavingData::FileOf(i);
        if (!engine::SaveFiles::FileExists(file)) break;
        engine::SaveFiles::DeleteFile(file);
    }
}

void SavingManager::SaveData(bool collectParams) {
    if (dontSave) return;
    {
        engine::SaveFiles::Batch batch;  // the four records share the default file: one write
        for (SavingDataType type : {SavingDataType::Inventory, SavingDataType::CraftItems,
                                    SavingDataType::Units, SavingDataType::BusinessImprovement}) {
            auto it = savingDataPairs.find(type);
            if (it == savingDataPairs.end() || !it->second) continue;
            const std::shared_ptr<AbstractSavingData>& record = it->second;
            engine::Guarded(record->GetTypeName(), "SaveData",
                            [&record, collectParams] { record->SaveData(collectParams, true); });
        }
        batch.Commit();
    }
    AbstractSavingManager::SaveData(collectParams);
}

void SavingManager::OnApplicationFocus(bool hasFocus) {
    AbstractSavingManager::OnApplicationFocus(hasFocus);
    if (hasFocus || !isSavingDataLoadComplete) return;  // the base said why nothing is saved
    SaveData(true);
    // The game may be stopped while in the background.
    engine::SaveFiles::Flush();
}

void SavingManager::Start() {
    MainRefs::Start();
    CollectAndCraftFunctions* planner = GetRef<CollectAndCraftFunctions>();
    for (const auto& [ref, data] : inProgressItemsList)
        if (AbstractCraftItem* item = ref.Get(); item && planner) planner->AddNewCraftTask(*item);
}

}  // namespace game
