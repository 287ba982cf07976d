// park: runs the default park from content/. Headless (the default without a display) it runs game
// time at fixed steps as fast as the machine allows, prints a status line per game minute and a
// summary, and can write a JSON report at exit.

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "app/Content.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/DataDirectoryLock.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/SceneManager.h"
#include "foundation/SceneLoader.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

struct Options {
    std::string contentDir;
    std::string dataDir;
    bool headless = false;
    std::optional<double> seconds;
    uint64_t seed = 1;
    bool debug = false;
    bool quiet = false;
    std::string reportFile;
    std::string logFile;
};

// A short line per game minute; later steps add the park's own figures.
void PrintStatus(const engine::Engine& engine) {
    const int minutes = static_cast<int>(engine.GetTime() / 60.0 + 1e-6);
    std::fprintf(stdout, "[park] %3d min  scene=%s  frames=%llu\n", minutes,
                 engine::SceneManager::GetActiveSceneName().c_str(),
                 static_cast<unsigned long long>(engine.FrameCount()));
    std::fflush(stdout);
}

// A terminal progress line while a loading scene runs its loader.
class LoadingLine {
public:
    LoadingLine() : terminal_(isatty(fileno(stdout)) != 0) {}
    void Update() {
        engine::Scene* scene = engine::Engine::Current().GetActiveScene();
        // Every frame: the scene's registry, not a search of the scene.
        game::SceneLoader* loader = scene ? scene->Registry<game::SceneLoader>().First() : nullptr;
        if (!loader) {
            if (shown_ >= 0) std::fputs(terminal_ ? "\n" : "[park] loading done\n", stdout);
            shown_ = -1;
            return;
        }
        const int percent = static_cast<int>(loader->barProgress * 100.0f + 0.5f);
        if (percent == shown_) return;
        shown_ = percent;
        if (!terminal_) return;  // a log file gets one line, not a redrawn bar
        const int filled = percent / 5;
        std::fprintf(stdout, "\r[park] loading [%-20s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                     percent);
        std::fflush(stdout);
    }

private:
    bool terminal_;
    int shown_ = -1;
};

nlohmann::json Report(const engine::Engine& engine) {
    return {
        {"scene", engine::SceneManager::GetActiveSceneName()},
        {"gameSeconds", std::round(engine.GetTime() * 1000.0) / 1000.0},
        {"frames", engine.FrameCount()},
        {"physicsSteps", engine.PhysicsStepCount()},
        // Durable save writes that failed (full disk, unwritable data directory): those files
        // kept their last good version.
        {"failedSaves", engine::SaveFiles::FailedWrites()},
    };
}

// A park that cannot have its data directory to itself does not start: it writes no save file,
// only the report asked for (its "error" says why) and the log.
int RefuseDataDirectory(const engine::DataDirectoryLock& lock, const std::filesystem::path& dataDir,
                        const Options& options) {
    const std::string message =
        lock.GetState() == engine::DataDirectoryLock::State::InUse
            ? fmt::format(
                  "park: the data directory {} is in use by another park process; close it or use --data-dir",
                  dataDir.string())
            : fmt::format("park: cannot lock the data directory {} ({}); make it writable or use --data-dir",
                          dataDir.string(), lock.Error());
    engine::Log::Error("{}", message);
    if (!options.reportFile.empty()) {
        std::ofstream out(options.reportFile);
        out << nlohmann::json{{"error", message}}.dump(2) << '\n';
        if (!out) engine::Log::Error("park: cannot write the report to {}", options.reportFile);
    }
    return 1;
}

int Run(const Options& options) {
    engine::EngineSettings settings;
    settings.contentDir = options.contentDir;
    settings.dataDir = options.dataDir.empty() ? engine::SaveFiles::DefaultDataDirectory() : std::filesystem::path(options.dataDir);
    // Before anything can touch the directory, and held until after the engine is gone (its quit
    // saves): two parks on one directory would write the same save files over each other.
    const engine::DataDirectoryLock dataLock(settings.dataDir);
    if (!dataLock.IsHeld()) return RefuseDataDirectory(dataLock, settings.dataDir, options);
    settings.seed = options.seed;
    engine::Engine engine(settings);
    engine::SaveFiles::SetDataDirectory(settings.dataDir);
    RegisterContentComponents(engine::ComponentRegistry::Global());

    engine::Log::Info("park: content {}, data {}", settings.contentDir.string(), settings.dataDir.string());
    if (!engine::SceneManager::LoadScene("Loading Scene")) {
        engine::Log::Error("park: the loading scene could not be loaded from {}", settings.contentDir.string());
        return 1;
    }

    // The loading scene's loader: a level that cannot load leaves its error there (found once;
    // the Ref reads null once the level replaced the loading scene).
    engine::Scene* loadingScene = engine.GetActiveScene();
    const engine::Ref<game::SceneLoader> loader(loadingScene ? loadingScene->FindObjectOfType<game::SceneLoader>()
                                                             : nullptr);

    // Fixed frames: every run with the same seed and content repeats exactly.
    const double frame = engine.FixedDeltaTime();
    double nextStatus = 60.0;
    LoadingLine loading;
    std::string failure;
    while (!g_stop) {
        if (options.seconds && engine.GetTime() + frame / 2 > *options.seconds) break;
        engine.Tick(frame);
        loading.Update();
        // Headless, nothing could show the error and wait: the run ends with it.
        if (const game::SceneLoader* l = loader.Get(); l && l->HasFailed()) {
            failure = l->GetLoadError();
            break;
        }
        if (engine.GetTime() + 1e-9 >= nextStatus) {
            PrintStatus(engine);
            nextStatus += 60.0;
        }
    }
    engine.SendApplicationQuit();
    // Every save is on disk before the report counts the failed ones.
    engine::SaveFiles::Flush();

    nlohmann::json report = Report(engine);
    if (!failure.empty()) {
        report["error"] = failure;
        engine::Log::Error("park: cannot start the park: {}; fix that scene file under {} or run without --content",
                           failure, settings.contentDir.string());
    } else {
        std::fprintf(stdout, "[park] done: %.1f game seconds, %llu frames, scene %s\n", engine.GetTime(),
                     static_cast<unsigned long long>(engine.FrameCount()),
                     report["scene"].get<std::string>().c_str());
    }
    if (!options.reportFile.empty()) {
        std::ofstream out(options.reportFile);
        out << report.dump(2) << '\n';
        if (!out) {
            engine::Log::Error("park: cannot write the report to {}", options.reportFile);
            return 1;
        }
    }
    return failure.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"park: an idle amusement park"};
    Options options;
    options.contentDir = DefaultContentDirectory(argc > 0 ? argv[0] : "park");
    cli.add_option("--content", options.contentDir, "the game's content folder")->check(CLI::ExistingDirectory);
    cli.add_option("--data-dir", options.dataDir, "where the save files live (default: $XDG_DATA_HOME/park)");
    cli.add_flag("--headless", options.headless, "run without a window (the default when there is no display)");
    cli.add_option("--seconds", options.seconds, "stop after this many seconds of game time")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", options.seed, "seed of the game's random numbers");
    cli.add_flag("--debug", options.debug, "also log engine detail lines");
    cli.add_flag("--quiet", options.quiet, "log only warnings and errors");
    cli.add_option("--report", options.reportFile, "write a JSON summary to this file at exit");
    cli.add_option("--log", options.logFile, "also write the log to this file");
    CLI11_PARSE(cli, argc, argv);

    engine::Log::SetConsoleLevel(options.debug   ? engine::LogLevel::Debug
                                 : options.quiet ? engine::LogLevel::Warning
                                                 : engine::LogLevel::Info);
    // --quiet quiets the terminal only; the file keeps the information lines.
    if (!options.logFile.empty())
        engine::Log::SetFile(options.logFile, options.debug ? engine::LogLevel::Debug : engine::LogLevel::Info);
    if (!options.headless) {
        // The window mode is not built yet: the park runs headless either way.
        options.headless = true;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return Run(options);
}
