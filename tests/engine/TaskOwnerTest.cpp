// Tasks that belong to a component: their frames end in the component's destroy step, while the
// component is still whole, however the component goes (its object, a parent, the component alone,
// the scene, the engine). A task with a free token keeps running until its token fires.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// A Keeper holds this in its marker from construction until its destructor zeroes it, so a Hold
// that ends in between can tell that the component still stands.
constexpr uint32_t kWhole = 0xC0FFEE;

// Records its own end in the journal. The order of "OnDestroy" and "released" entries is what the
// tests compare.
struct Keeper : Component {
    // Must be set before a Hold ends or the component is destroyed, since both push through it
    // without a null check. The vector has to outlive the engine for the same reason.
    Journal* journal = nullptr;
    uint32_t marker = kWhole;  // overwritten when the component is destroyed
    // Number of live Holds: 1 while a single Wait frame is suspended, back to 0 once that frame is
    // gone.
    int holds = 0;

    ~Keeper() override { marker = 0; }
    void OnDestroy() override { journal->push_back("OnDestroy " + GetName()); }

    // Held by a task frame: its destructor reads and writes the component.
    struct Hold {
        Keeper* keeper;
        explicit Hold(Keeper* k) : keeper(k) { ++keeper->holds; }
        // Runs when the coroutine frame goes, whether the body finished or the frame was destroyed
        // while suspended. The entry carries the frame number, as in "released whole K@2", so a
        // test can tell in which tick it happened.
        ~Hold() {
            --keeper->holds;
            keeper->journal->push_back(
                std::string(keeper->marker == kWhole ? "released whole " : "released torn ") +
                keeper->GetName() + "@" + std::to_string(Time::FrameCount()));
        }
    };
    // The Hold is a local of the coroutine, so it lives in the frame across the suspension and
    // ends with it.
    Task<> Wait(float seconds) {
        Hold hold(this);
        co_await WaitForSeconds{seconds};
        // Reached only when the wait runs out. It is written before the Hold is destroyed, so a
        // finished task leaves "waited" and then "released", and a stopped one leaves "released"
        // alone.
        journal->push_back("waited");
    }
};

enum class Start { FreeFunctionWithDestroyToken, ComponentRunTask };
enum class Gone { Object, Parent, ComponentAlone, SceneUnloaded, EngineShutdown };

const char* Name(Start s) {
    return s == Start::FreeFunctionWithDestroyToken ? "RunTask(task, GetCancellationTokenOnDestroy())"
                                                    : "Component::RunTask";
}
const char* Name(Gone g) {
    switch (g) {
        case Gone::Object:
            return "its object destroyed";
        case Gone::Parent:
            return "its parent destroyed";
        case Gone::ComponentAlone:
            return "the component destroyed alone";
        case Gone::SceneUnloaded:
            return "its scene unloaded";
        case Gone::EngineShutdown:
            return "the engine shut down";
    }
    // Each enumerator returns above; this covers the path after the switch, which the language
    // still allows for other values.
    return "?";
}

}  // namespace

TEST(TaskOwner, ATaskFrameEndsInItsComponentsDestroyStepWhileTheComponentIsWhole) {
    for (Start start : {Start::FreeFunctionWithDestroyToken, Start::ComponentRunTask}) {
        for (Gone gone :
             {Gone::Object, Gone::Parent, Gone::ComponentAlone, Gone::SceneUnloaded, Gone::EngineShutdown}) {
            SCOPED_TRACE(std::string(Name(start)) + ", " + Name(gone));
            Journal journal;  // outlives the engine
            {
                // Held by pointer so that the shutdown case can destroy the engine in the middle
                // of the test.
                auto engine = std::make_unique<Engine>();
                Scene& scene = engine->CreateScene("S");
                GameObject* parent = scene.CreateGameObject("Parent");
                GameObject* go = scene.CreateGameObject("K", &parent->GetTransform());
                auto* keeper = go->AddComponent<Keeper>();
                keeper->journal = &journal;
                // Both starts must tie the task to the keeper: RunTask on the component does so by
                // itself, the free function through the destroy token. The wait of 100 seconds is
                // far longer than the few ticks of 0.02 below, so the timer cannot be what ends
                // the task.
                RoutineHandle h = start == Start::ComponentRunTask
                                      ? keeper->RunTask(keeper->Wait(100))
                                      : RunTask(keeper->Wait(100), keeper->GetCancellationTokenOnDestroy());
                ASSERT_TRUE(h);
                // This is frame 1. It leaves the task suspended inside Wait with its Hold alive,
                // which the next two checks confirm before anything is destroyed.
                engine->Tick(0.02);
                ASSERT_EQ(keeper->holds, 1);
                ASSERT_TRUE(engine->GetScheduler().IsRunning(h));

                switch (gone) {
                    case Gone::Object:
                        // Destroy only marks the object here; the release is expected in the next
                        // Tick, hence "@2" below. Unloading the scene and resetting the engine act
                        // within the call, hence "@1".
                        Destroy(go);
                        break;
                    case Gone::Parent:
                        Destroy(parent);
                        break;
                    case Gone::ComponentAlone:
                        Destroy(static_cast<Component*>(keeper));
                        break;
                    case Gone::SceneUnloaded:
                        engine->UnloadScene(scene);
                        break;
                    case Gone::EngineShutdown:
                        // Leaves the pointer null, so the scheduler checks below are skipped for
                        // this case.
                        engine.reset();
                        break;
                }
                if (engine) {
                    engine->Tick(0.02);
                    EXPECT_FALSE(engine->GetScheduler().IsRunning(h));
                    EXPECT_EQ(engine->GetScheduler().RunningCount(), 0u);
                    // Further ticks would add a second entry to the journal if the frame were
                    // released or resumed again.
                    for (int i = 0; i < 3; ++i) engine->Tick(0.02);
                }
            }
            // The frame went in the destroy step (frame 2), after OnDestroy, with the component intact.
            const std::string frame = gone == Gone::EngineShutdown || gone == Gone::SceneUnloaded ? "1" : "2";
            // Shutdown is the one case with the reverse order: the task frame is released first
            // and OnDestroy follows when the scene goes.
            if (gone == Gone::EngineShutdown)
                EXPECT_EQ(journal, (Journal{"released whole K@" + frame, "OnDestroy K"}))
                    << "at shutdown the frames go before the scenes";
            else
                EXPECT_EQ(journal, (Journal{"OnDestroy K", "released whole K@" + frame}));
        }
    }
}

TEST(TaskOwner, ATaskOfAComponentKeepsRunningWhileTheComponentIsDisabledOrInactive) {
    // Declared before the engine, so it is destroyed after it; the keeper's OnDestroy still writes
    // here when the engine goes at the end of the test.
    Journal journal;
    Engine engine;
    GameObject* go = engine.CreateScene("S").CreateGameObject("K");
    auto* keeper = go->AddComponent<Keeper>();
    keeper->journal = &journal;
    // With ticks of 0.02 the elapsed time is 0.02, 0.04, then 0.06, so the wait of 0.05 runs out
    // in frame 3.
    RoutineHandle task = keeper->RunTask(keeper->Wait(0.05f));
    // Switched off before the first Tick, so the whole wait passes while the component is disabled
    // and its object inactive.
    keeper->SetEnabled(false);
    go->SetActive(false);
    for (int i = 0; i < 5; ++i) engine.Tick(0.02);
    EXPECT_FALSE(engine.GetScheduler().IsRunning(task));
    EXPECT_EQ(journal, (Journal{"waited", "released whole K@3"}))
        << "a task stops with its component's destruction only, not when it is disabled";
}

TEST(TaskOwner, ATaskWithAFreeTokenEndsWhenTheTokenFiresAndAtShutdown) {
    Journal journal;
    CancellationSource source;
    RoutineHandle h;
    {
        Engine engine;
        auto* keeper = engine.CreateScene("S").CreateGameObject("K")->AddComponent<Keeper>();
        keeper->journal = &journal;
        // This token belongs to the test's source and not to the keeper, which stays alive while
        // the task is cancelled.
        h = RunTask(keeper->Wait(100), source.Token(), "free");
        engine.Tick(0.02);
        // Cancelled after frame 1. The handle reads as stopped at once, but the frame and its Hold
        // stay until the routines run in frame 2.
        source.Cancel();
        EXPECT_FALSE(engine.GetScheduler().IsRunning(h)) << "a fired token reads as not running at once";
        for (int i = 0; i < 3; ++i) engine.Tick(0.02);
        EXPECT_EQ(engine.GetScheduler().RunningCount(), 0u);
        EXPECT_EQ(journal, (Journal{"released whole K@2"})) << "it ends silently in the next routine phase";

        journal.clear();
        // An empty token has no source that could fire it, so this task lasts until the engine
        // goes. Four ticks have passed and the next is the fifth, hence "@5" below.
        RunTask(keeper->Wait(100), {}, "never cancelled");
        engine.Tick(0.02);
    }
    EXPECT_EQ(journal, (Journal{"released whole K@5", "OnDestroy K"}))
        << "shutdown ends it before the scenes go";
}

TEST(TaskOwner, ATaskLoggedErrorNamesItsOwner) {
    struct Failing : Component {
        Task<> Fail() {
            // Suspends once, so the exception is thrown from a resumed routine and not while the
            // task is being started.
            co_await NextFrame{};
            throw std::runtime_error("bad number");
        }
    };
    Engine engine;
    LogCapture log;
    auto* f = engine.CreateScene("S").CreateGameObject("Kiosk")->AddComponent<Failing>();
    f->RunTask(f->Fail());
    RunTask(f->Fail(), f->GetCancellationTokenOnDestroy());
    RunTask(f->Fail(), f->GetCancellationTokenOnDestroy(), "named");
    engine.Tick(0.02);
    // The first two tasks have no name and are reported under their owner's object, "Kiosk"; a
    // name given to RunTask replaces it. The entries follow the order in which the tasks were
    // started.
    EXPECT_EQ(log.Messages(LogLevel::Error), (std::vector<std::string>{"Kiosk: routine raised: bad number",
                                                                       "Kiosk: routine raised: bad number",
                                                                       "named: routine raised: bad number"}));
}
