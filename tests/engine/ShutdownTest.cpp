// Engine shutdown: every coroutine frame ends before any OnDisable or OnDestroy, and the frames
// of a component's tasks and routines already see its destroy token fired, as they would in its
// destroy step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Journals, as a frame ends, whether the token it holds had fired.
struct TokenWatch {
    // Written to in the destructor, so the list has to outlive the coroutine frame that holds the
    // watch.
    Journal* journal;
    CancellationToken token;
    // Runs when the frame goes, whether the coroutine finished or was dropped while suspended.
    ~TokenWatch() {
        journal->push_back(token.IsCancellationRequested() ? "frame ends, fired" : "frame ends, not fired");
    }
};

struct Worker : Component {
    Journal* journal = nullptr;
    void OnDisable() override { journal->push_back("OnDisable"); }
    void OnDestroy() override { journal->push_back("OnDestroy"); }
    Task<> Work() {
        // A local of the coroutine, so it lives exactly until the frame is destroyed. The token is
        // taken while the component is still alive.
        TokenWatch watch{journal, GetCancellationTokenOnDestroy()};
        // The test advances at most 0.02 seconds, so the wait never completes and only the
        // engine's shutdown can end the frame.
        co_await WaitForSeconds{100};
    }
    Routine Walk() {
        TokenWatch watch{journal, GetCancellationTokenOnDestroy()};
        co_await WaitForSeconds{100};
    }
};

enum class Started { ComponentTask, FreeFunctionTaskWithDestroyToken, Routine };
enum class Where { LiveScene, QueuedScene };

}  // namespace

TEST(Shutdown, ACoroutineFrameOfAComponentSeesItsDestroyTokenFiredAsItEnds) {
    struct Case {
        const char* what;
        Started started;
        Where where;
    };
    const Case cases[] = {
        {"Component::RunTask", Started::ComponentTask, Where::LiveScene},
        {"RunTask with the destroy token", Started::FreeFunctionTaskWithDestroyToken, Where::LiveScene},
        {"a routine holding the destroy token", Started::Routine, Where::LiveScene},
        {"a task of a component in a scene queued for activation", Started::ComponentTask,
         Where::QueuedScene},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;  // outlives the engine
        {
            // The end of this block destroys the engine, which is the shutdown under test; the
            // journal is read after it.
            Engine engine;
            std::unique_ptr<Scene> built = engine.NewScene("Park");
            auto* worker = built->CreateGameObject("Worker")->AddComponent<Worker>();
            // Set before a coroutine starts, because Work and Walk copy the pointer into their
            // watch.
            worker->journal = &journal;
            if (c.where == Where::LiveScene) {
                engine.AddScene(std::move(built));
                engine.Tick(0.02);
            }
            switch (c.started) {
                case Started::ComponentTask:
                    worker->RunTask(worker->Work());
                    break;
                case Started::FreeFunctionTaskWithDestroyToken:
                    // The free function knows no owner, so the destroy token is passed explicitly.
                    RunTask(worker->Work(), worker->GetCancellationTokenOnDestroy());
                    break;
                case Started::Routine:
                    ASSERT_TRUE(worker->StartCoroutine(worker->Walk()));
                    break;
            }
            // Comes last because it gives up ownership of the scene. No Tick follows, so the
            // switch is never applied.
            if (c.where == Where::QueuedScene) engine.QueueSceneActivation(std::move(built));
            // Confirms the frame is still suspended, so the journal entry can only come from the
            // shutdown.
            ASSERT_EQ(engine.GetScheduler().RunningCount(), 1u);
        }
        if (c.where == Where::LiveScene)
            EXPECT_EQ(journal, (Journal{"frame ends, fired", "OnDisable", "OnDestroy"}));
        else
            EXPECT_EQ(journal, Journal{"frame ends, fired"}) << "never live: no callbacks";
    }
}
