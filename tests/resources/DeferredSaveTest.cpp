// The base deferred save through the real loop at fixed 0.01 s steps: requests close together
// give one write 0.5 s after the last (the debounce), and a record that keeps being asked is
// still written within 2 s of its first pending request (the maximum wait), so a crash never
// loses more than that of play.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/SaveFiles.h"
#include "engine/scene/Engine.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

constexpr double Step = 0.01;  // seconds of one tick: the requests' 0.03 s grid falls on ticks

enum class Do { Request, Flush, DontSaveOn, DontSaveOff };

struct At {
    double seconds;  // game time of the action, on the 0.01 s grid
    Do what;
};

struct Scenario {
    const char* name;
    std::vector<At> actions;
    double runSeconds;
    std::vector<double> writes;  // game times of the writes, in order
};

// Requests from `from` to `to` (inclusive) every `every` seconds.
std::vector<At> Requests(double from, double to, double every) {
    std::vector<At> out;
    const long count = std::lround((to - from) / every);
    for (long i = 0; i <= count; ++i) out.push_back({from + static_cast<double>(i) * every, Do::Request});
    return out;
}

std::vector<At> Merge(std::vector<At> a, const std::vector<At>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

long TickOf(double seconds) {
    return std::lround(seconds / Step);
}

std::string Times(const std::vector<double>& times) {
    std::ostringstream out;
    for (double t : times) out << t << " ";
    return out.str();
}

// The name the container record held when its file was last written.
std::string NameOnDisk() {
    const nlohmann::json file = ReadSaveFile(SaveFiles::DefaultFile);
    if (!file.is_object() || !file.contains("ContainerSavingData")) return "";
    return file["ContainerSavingData"]["pairs"][0]["Value"]["name"].get<std::string>();
}

// Runs one scenario in a level of its own: the container record, asked by the test between ticks.
void RunScenario(const Scenario& s) {
    TempDataDir data;
    Engine engine;
    std::shared_ptr<Counted<ContainerSavingData>> record;
    LevelOptions options;
    options.configureManager = [&record](FrameworkSavingManager& m) {
        m.records = {{SavingDataType::Containers, [&record] {
                          record = std::make_shared<Counted<ContainerSavingData>>();
                          return record;
                      }}};
    };
    SavingLevel level(engine, options);
    ASSERT_TRUE(record);
    ASSERT_TRUE(level.manager->isSavingDataLoadComplete);
    record->pairs["Box"].id = "Box";

    std::vector<double> writes;
    std::string lastRequest;
    int requestCount = 0;
    const long ticks = TickOf(s.runSeconds);
    for (long tick = 0; tick <= ticks; ++tick) {
        for (const At& a : s.actions) {
            if (TickOf(a.seconds) != tick) continue;
            switch (a.what) {
                case Do::Request:
                    // Play changes the record, then asks for its save.
                    lastRequest = "request " + std::to_string(++requestCount);
                    record->pairs["Box"].name = lastRequest;
                    record->SaveData(false, true);
                    break;
                case Do::Flush:
                    record->FlushPendingSave();
                    break;
                case Do::DontSaveOn:
                    level.manager->dontSave = true;
                    break;
                case Do::DontSaveOff:
                    level.manager->dontSave = false;
                    break;
            }
        }
        const int before = record->writes;
        if (before != static_cast<int>(writes.size())) {
            writes.push_back(tick * Step);  // written by an action at this tick (a flush)
            EXPECT_EQ(NameOnDisk(), lastRequest) << "the flush at " << tick * Step << " s";
        }
        if (tick == ticks) break;
        engine.Tick(Step);
        if (record->writes != static_cast<int>(writes.size())) {
            writes.push_back((tick + 1) * Step);
            EXPECT_EQ(NameOnDisk(), lastRequest)
                << "the write at " << (tick + 1) * Step << " s holds the latest play";
        }
    }
    ASSERT_EQ(writes.size(), s.writes.size()) << "writes at " << Times(writes);
    for (size_t i = 0; i < writes.size(); ++i)
        EXPECT_NEAR(writes[i], s.writes[i], Step * 1.1)
            << "write " << i << "; all writes at " << Times(writes);
}

}  // namespace

TEST(DeferredSave, DebouncesButNeverWaitsMoreThanTheMaximumSinceTheFirstPendingRequest) {
    const Scenario scenarios[] = {
        {"ten requests within 0.27 s: one write 0.5 s after the last",
         Requests(0.0, 0.27, 0.03),
         2.0,
         {0.77}},
        {"a request every 0.3 s for 10 s: a write within 2 s of each first pending request",
         Requests(0.0, 9.9, 0.3),
         10.0,
         {2.0, 4.1, 6.2, 8.3}},
        {"the requests stop: the last pending one still waits only its 0.5 s",
         Requests(0.0, 3.0, 0.3),
         5.0,
         {2.0, 3.5}},
        {"a flush writes at once and a later request starts a new wait",
         Merge(Requests(0.0, 3.0, 0.3), {{1.0, Do::Flush}}),
         5.0,
         {1.0, 3.2}},
        {"a lone request flushed early: written by the flush only",
         {{0.0, Do::Request}, {0.2, Do::Flush}},
         2.0,
         {0.2}},
        {"dontSave drops the pending save; requests after it start a new wait",
         Merge(Requests(0.0, 5.7, 0.3), {{1.0, Do::DontSaveOn}, {3.1, Do::DontSaveOff}}),
         6.0,
         {5.3}},
        {"a flush while dontSave is set drops the pending save",
         {{0.0, Do::Request}, {0.1, Do::DontSaveOn}, {0.2, Do::Flush}, {0.3, Do::DontSaveOff}},
         2.0,
         {}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        RunScenario(s);
    }
}

TEST(DeferredSave, TheMaximumWaitIsScaledSecondsLikeTheDebounce) {
    EXPECT_EQ(AbstractSavingData::DeferredSaveSeconds, 0.5f);
    EXPECT_EQ(AbstractSavingData::MaxDeferredSaveSeconds, 2.0f);
    // At half speed a request every 0.3 s of game time is written after 2 s of game time, 4 s of
    // real time.
    TempDataDir data;
    Engine engine;
    std::shared_ptr<Counted<ContainerSavingData>> record;
    LevelOptions options;
    options.configureManager = [&record](FrameworkSavingManager& m) {
        m.records = {{SavingDataType::Containers, [&record] {
                          record = std::make_shared<Counted<ContainerSavingData>>();
                          return record;
                      }}};
    };
    SavingLevel level(engine, options);
    engine.SetTimeScale(0.5);
    double firstWrite = -1;
    for (int tick = 0; tick < 800 && firstWrite < 0; ++tick) {
        if (tick % 60 == 0) record->SaveData(false, true);  // every 0.6 s real, 0.3 s of game time
        engine.Tick(Step);
        if (record->writes > 0) firstWrite = (tick + 1) * Step;
    }
    EXPECT_NEAR(firstWrite, 4.0, Step * 2.1) << "real seconds to the first write";
}
