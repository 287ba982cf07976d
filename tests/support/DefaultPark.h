#pragma once
// The default park from content/, for tests of the real content: a fresh data directory, an
// engine that reads content/, the game's types registered, and the log captured from the
// engine's creation on. The members end in reverse order: the capture, then the engine (and its
// scenes), then the data directory.

#include <string>

#include "engine/core/Log.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "park/GameContent.h"
#include "support/TempDataDir.h"

namespace testsupport {

class DefaultPark {
public:
    DefaultPark() : engine(Settings()) {
        game::RegisterGameContent(engine::ComponentRegistry::Global(), engine::AssetRegistry::Global());
    }

    // Loads `scene` and runs `frames` frames of 0.02 s; false when the scene did not load.
    bool Load(const std::string& scene = "Park", int frames = 10) {
        if (!engine::SceneManager::LoadScene(scene)) return false;
        for (int i = 0; i < frames; ++i) engine.Tick(0.02);
        return true;
    }
    engine::Scene& Scene() { return *engine.GetActiveScene(); }

    static engine::EngineSettings Settings() {
        engine::EngineSettings settings;
        settings.contentDir = PARK_CONTENT_DIR;
        return settings;
    }

    TempDataDir data;
    engine::Engine engine;
    engine::LogCapture log;
};

}  // namespace testsupport
