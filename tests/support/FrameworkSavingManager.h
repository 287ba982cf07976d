#pragma once
// FrameworkSavingManager: a concrete saving manager for tests, the way a game of the framework
// makes one: it registers the framework's records (or the list a test gives), loads each from
// its file, saves them all in SaveData and saves on focus loss. A real subclass of the base.
//
// SavingLevel: a level scene with the start-up gate, the game root, debug tools and this
// manager, built so that the gate fires as the scene wakes (as a level scene does).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/data/SaveFiles.h"
#include "foundation/Initializer.h"
#include "foundation/Main.h"
#include "resources/AbstractSavingManager.h"
#include "resources/LootContainerSavingData.h"
#include "resources/CraftItemsSavingData.h"
#include "resources/GeneralSavingData.h"
#include "resources/InventorySavingData.h"
#include "resources/QuestsSavingData.h"
#include "resources/ResourceProducersSavingData.h"
#include "world/DebugTools.h"

namespace testsupport {

class FrameworkSavingManager : public game::AbstractSavingManager {
public:
    using Factory = std::function<std::shared_ptr<game::AbstractSavingData>()>;
    using Entry = std::pair<game::SavingDataType, Factory>;

    // Every framework record, each under its own type.
    static std::vector<Entry> FrameworkRecords() {
        using game::SavingDataType;
        return {
            {SavingDataType::Inventory, [] { return std::make_shared<game::InventorySavingData>(); }},
            {SavingDataType::General, [] { return std::make_shared<game::GeneralSavingData>(); }},
            {SavingDataType::CraftItems, [] { return std::make_shared<game::CraftItemsSavingData>(); }},
            {SavingDataType::Quests, [] { return std::make_shared<game::QuestsSavingData>(); }},
            {SavingDataType::Containers, [] { return std::make_shared<game::ContainerSavingData>(); }},
            {SavingDataType::ResourceProducers, [] { return std::make_shared<game::ResourceProducersSavingData>(); }},
        };
    }

    // What AddSavingDatasToList registers, in order; set before the level wakes.
    std::vector<Entry> records = FrameworkRecords();
    // The records that SaveData(collectParams) writes; empty: every record.
    std::vector<game::SavingDataType> savedBySaveData;
    bool saveOnFocusLoss = true;
    int loadCalls = 0;

    void AddSavingDatasToList() override {
        for (const Entry& e : records) AddSavingData(e.first, e.second());
        for (const auto& [type, record] : savingDataPairs)
            if (record) record->Init(this);
    }

    // Each record from its own file ("" for the default file), then loading is complete.
    void LoadData() override {
        ++loadCalls;
        sceneIndex = game::Main::GetSceneIndex();
        for (const auto& [type, record] : savingDataPairs) {
            if (!record) continue;
            const std::string file = record->DefaultFileName();
            LoadES3Data(*record, file == engine::SaveFiles::DefaultFile ? std::string() : file);
        }
        AbstractSavingManager::LoadData();
    }

    void SaveData(bool collectParams) override {
        if (dontSave) return;
        for (const auto& [type, record] : savingDataPairs) {
            if (!record || !SavedBySaveData(type)) continue;
            record->SaveData(collectParams, true);
        }
        AbstractSavingManager::SaveData(collectParams);
    }

    void OnApplicationFocus(bool hasFocus) override {
        AbstractSavingManager::OnApplicationFocus(hasFocus);
        if (!hasFocus && saveOnFocusLoss) SaveData(true);
    }

private:
    bool SavedBySaveData(game::SavingDataType type) const {
        if (savedBySaveData.empty()) return true;
        for (game::SavingDataType t : savedBySaveData)
            if (t == type) return true;
        return false;
    }
};

// A record that counts the writes of its own file and its loads (a real subclass: the base's
// write path).
template <typename R>
class Counted : public R {
public:
    int writes = 0;
    int loads = 0;
    bool SaveDataObject() override {
        if (!this->Write(this->DefaultFileName())) return false;
        ++writes;
        return true;
    }
    using R::SaveDataObject;
    void LoadData() override {
        ++loads;
        R::LoadData();
    }
};

struct LevelOptions {
    std::string sceneName = "Level";
    bool debug = false;
    // False: the gate waits for a system that never reports, so the saved data is never loaded.
    bool gateFires = true;
    std::function<void(FrameworkSavingManager&)> configureManager = {};
    std::function<void(game::DebugTools&)> configureDebugTools = {};
};

class SavingLevel {
public:
    explicit SavingLevel(engine::Engine& engine, LevelOptions options = {})
        : scene(engine.CreateScene(options.sceneName)) {
        scene.BeginBatch();  // fields first: the gate fires in the creation step of the last reporter
        gate = scene.CreateGameObject("Initializer")->AddComponent<game::Initializer>();
        gate->systemRefs.resize(options.gateFires ? 2 : 3);
        debugTools = scene.CreateGameObject("DebugTools")->AddComponent<game::DebugTools>();
        debugTools->isDebugActive = options.debug;
        if (options.configureDebugTools) options.configureDebugTools(*debugTools);
        main = scene.CreateGameObject("Main")->AddComponent<game::Main>();
        main->debugTools = debugTools;
        manager = scene.CreateGameObject("SavingManager")->AddComponent<FrameworkSavingManager>();
        if (options.configureManager) options.configureManager(*manager);
        scene.EndBatch();
    }

    template <typename T>
    std::shared_ptr<T> Record() const {
        return manager->GetSavingData<T>();
    }

    engine::Scene& scene;
    game::Initializer* gate = nullptr;
    game::DebugTools* debugTools = nullptr;
    game::Main* main = nullptr;
    FrameworkSavingManager* manager = nullptr;
};

// Runs the loop for `seconds` of game time in steps of `dt`.
inline void RunFor(engine::Engine& engine, double seconds, double dt = 0.02) {
    const int steps = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < steps; ++i) engine.Tick(dt);
}

// The helpers below look at the disk: they first wait for the save library's background writer
// to put every queued write there.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    engine::SaveFiles::Flush();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    engine::SaveFiles::Flush();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The JSON of a save file as it is on disk (not through the library's cache); null when absent.
inline nlohmann::json ReadSaveFile(std::string_view file) {
    const std::filesystem::path path = engine::SaveFiles::FilePath(file);
    engine::SaveFiles::Flush();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return nullptr;
    return nlohmann::json::parse(ReadFileBytes(path));
}

// Every file of the data directory with its bytes.
inline std::vector<std::pair<std::string, std::string>> DataFiles() {
    std::vector<std::pair<std::string, std::string>> out;
    engine::SaveFiles::Flush();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(engine::SaveFiles::DataDirectory(), ec))
        if (entry.is_regular_file()) out.emplace_back(entry.path().filename().string(), ReadFileBytes(entry.path()));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testsupport
