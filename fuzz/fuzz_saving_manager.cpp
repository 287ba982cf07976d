// fuzz_saving_manager: bytes as the record file of a level's saving manager. Each input becomes
// the default save file (and the resource producers' file of the scene index it names); a level
// with the framework's records loads it, runs a few frames, saves every record and goes. A
// second level then loads what the first one saved: each record must come back as the first
// one held it (a save the game wrote itself always loads). One engine serves the whole run.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzDataDir.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/Engine.h"
#include "foundation/Main.h"
#include "resources/AbstractSavingManager.h"
#include "resources/ResourceProducersSavingData.h"
#include "support/FrameworkSavingManager.h"

namespace {

using engine::SaveFiles;
using nlohmann::json;
using testsupport::FrameworkSavingManager;
using testsupport::SavingLevel;

engine::Engine& TheEngine() {
    // After the data directory: the engine goes first at exit.
    fuzzsupport::FuzzDataDir::Get();
    static engine::Engine engine{[] {
        engine::EngineSettings settings;
        settings.dataDir = fuzzsupport::FuzzDataDir::Get().Path();
        return settings;
    }()};
    return engine;
}

// Each record's JSON, in the manager's order.
std::vector<std::pair<std::string, json>> Records(const FrameworkSavingManager& manager) {
    std::vector<std::pair<std::string, json>> out;
    for (const auto& [type, record] : manager.savingDataPairs)
        if (record) out.emplace_back(std::string(record->GetTypeName()), record->ToJson());
    return out;
}

// A level loads the data directory as it is, runs, saves everything and is unloaded.
std::vector<std::pair<std::string, json>> LoadRunSave(engine::Engine& engine) {
    SavingLevel level(engine);
    for (int i = 0; i < 3; ++i) engine.Tick(0.02);
    level.manager->SaveAllData();
    auto records = Records(*level.manager);
    engine.UnloadScene(level.scene);
    engine.Tick(0.02);
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Engine& engine = TheEngine();
    auto& dir = fuzzsupport::FuzzDataDir::Get();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dir.Write(SaveFiles::DefaultFile, bytes);
    const int sceneIndex = game::Main::GetSceneIndex();
    if (sceneIndex >= 0 && sceneIndex < game::AbstractSavingManager::ProducerFileIndexCount)
        dir.Write(game::ResourceProducersSavingData::FileOf(sceneIndex), bytes);

    const auto first = LoadRunSave(engine);
    SaveFiles::ClearCache();
    const auto second = LoadRunSave(engine);
    if (first.size() != second.size()) fuzzsupport::Fail("the second level holds other records");
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] != second[i]) {
            std::fprintf(stderr, "%s saved as %s\nloaded back as %s\n", first[i].first.c_str(),
                         first[i].second.dump().c_str(), second[i].second.dump().c_str());
            fuzzsupport::Fail("a record the game saved loads back changed");
        }

    dir.Clear();
    return 0;
}
