// Whatever a routine or a task throws, from a step or from a WaitUntil predicate, is logged with
// its owner's name; the coroutine ends and the loop carries on with the rest of the frame.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// Not derived from std::exception, so like the int it has no what() to log, and only a catch-all
// handler can stop it.
struct NotAnException {
    int code = 7;
};

// What the coroutine throws.
enum class Throw { StdException, Int, PlainStruct };
// Where it throws.
enum class From {
    RoutinePredicate,
    RoutineStep,
    OwnedTaskPredicate,
    OwnedTaskStep,
    FreeTaskPredicate,
    FreeTaskStep
};

[[noreturn]] void Raise(Throw what) {
    switch (what) {
        case Throw::StdException:
            throw std::runtime_error("key not found");
        case Throw::Int:
            throw 42;
        case Throw::PlainStruct:
            throw NotAnException{};
    }
    // Reached only with a value outside the enum. A noreturn function must not run off its end,
    // which would be undefined behaviour.
    std::abort();
}

// The routine and task variants have the same bodies, so a case differs only in how the coroutine
// is started and owned. Started between frames 1 and 2, both shapes throw in frame 3: the step
// after two NextFrame waits, the predicate because a WaitUntil set in frame 2 is first checked in
// the frame after.
struct Thrower : Component {
    Throw what = Throw::StdException;
    std::vector<std::string>* journal = nullptr;
    // Has no return statement: Raise never returns, so the wait gets an exception instead of an
    // answer.
    bool ArmedPredicate() { Raise(what); }
    Routine RoutinePredicate() {
        co_await NextFrame{};
        co_await WaitUntil{[this] { return ArmedPredicate(); }};
        // Must stay unreached. If the wait swallowed the exception and resumed the routine, this
        // line would show up in the journal and fail the comparison.
        journal->push_back("past a throwing predicate");
    }
    Routine RoutineStep() {
        co_await NextFrame{};
        co_await NextFrame{};
        Raise(what);
    }
    Task<> TaskPredicate() {
        co_await NextFrame{};
        co_await WaitUntil{[this] { return ArmedPredicate(); }};
        journal->push_back("past a throwing predicate");
    }
    Task<> TaskStep() {
        co_await NextFrame{};
        co_await NextFrame{};
        Raise(what);
    }
};

// Records the frame's later phases and a routine due after the thrower in the same phase.
struct Witness : Component {
    std::vector<std::string>* journal = nullptr;
    Routine Later() {
        co_await NextFrame{};
        co_await NextFrame{};
        journal->push_back("later routine @" + std::to_string(Time::FrameCount()));
    }
    void LateUpdate() override { journal->push_back("LateUpdate @" + std::to_string(Time::FrameCount())); }
};

// Builds the one error line a case must log. OwnedTaskPredicate with Int gives "Kiosk: wait
// condition raised an unknown exception"; FreeTaskStep with StdException gives "loader: routine
// raised: key not found".
std::string Expected(From from, Throw what) {
    const bool free = from == From::FreeTaskPredicate || from == From::FreeTaskStep;
    const bool predicate =
        from == From::RoutinePredicate || from == From::OwnedTaskPredicate || from == From::FreeTaskPredicate;
    // Free tasks go by the name passed to RunTask. The others go by the name of the game object
    // that holds the Thrower.
    const std::string who = free ? "loader" : "Kiosk";
    const std::string part = predicate ? "wait condition raised" : "routine raised";
    return who + ": " + part + (what == Throw::StdException ? ": key not found" : " an unknown exception");
}

}  // namespace

TEST(RoutineGuard, AnyThrowIsLoggedWithTheOwnerAndTheFrameCarriesOn) {
    for (Throw what : {Throw::StdException, Throw::Int, Throw::PlainStruct}) {
        for (From from : {From::RoutinePredicate, From::RoutineStep, From::OwnedTaskPredicate,
                          From::OwnedTaskStep, From::FreeTaskPredicate, From::FreeTaskStep}) {
            const std::string expected = Expected(from, what);
            SCOPED_TRACE(expected + " (case " + std::to_string(static_cast<int>(from)) + ")");
            // Declared before the engine so that it outlives the components, which keep a pointer
            // to it.
            std::vector<std::string> journal;
            Engine engine;
            Scene& scene = engine.CreateScene("S");
            auto* thrower = scene.CreateGameObject("Kiosk")->AddComponent<Thrower>();
            thrower->what = what;
            thrower->journal = &journal;
            auto* witness = scene.CreateGameObject("Witness")->AddComponent<Witness>();
            witness->journal = &journal;
            engine.Tick(0.02);  // Start

            RoutineHandle h;
            switch (from) {
                case From::RoutinePredicate:
                    h = thrower->StartCoroutine(thrower->RoutinePredicate());
                    break;
                case From::RoutineStep:
                    h = thrower->StartCoroutine(thrower->RoutineStep());
                    break;
                case From::OwnedTaskPredicate:
                    // No name is passed here. The expected "Kiosk" has to come from the owner
                    // behind the cancellation token.
                    h = RunTask(thrower->TaskPredicate(), thrower->GetCancellationTokenOnDestroy());
                    break;
                case From::OwnedTaskStep:
                    h = RunTask(thrower->TaskStep(), thrower->GetCancellationTokenOnDestroy());
                    break;
                case From::FreeTaskPredicate:
                    // The empty token ties the task to no object, so the name in the third
                    // argument is all the log has to identify it.
                    h = RunTask(thrower->TaskPredicate(), {}, "loader");
                    break;
                case From::FreeTaskStep:
                    h = RunTask(thrower->TaskStep(), {}, "loader");
                    break;
            }
            witness->StartCoroutine(witness->Later());  // due in frame 3, after the thrower in start order
            LogCapture log;
            // Drops the LateUpdate line of frame 1, so the journal covers just the three frames
            // below.
            journal.clear();
            // Catching here turns an escaped exception into a failure of this one case, and the
            // remaining combinations still run.
            try {
                for (int i = 0; i < 3; ++i) engine.Tick(0.02);  // frames 2..4: the throw is in frame 3
            } catch (...) {
                ADD_FAILURE() << "an exception escaped Engine::Tick";
            }
            // The whole list is compared, so a second report of the same exception fails as well
            // as a missing one.
            EXPECT_EQ(log.Messages(LogLevel::Error), (std::vector<std::string>{expected}));
            EXPECT_FALSE(engine.GetScheduler().IsRunning(h));
            // Zero covers the witness too: its routine ended normally in frame 3, right after the
            // throw in the same phase.
            EXPECT_EQ(engine.GetScheduler().RunningCount(), 0u);
            EXPECT_EQ(journal, (std::vector<std::string>{"LateUpdate @2", "later routine @3", "LateUpdate @3",
                                                         "LateUpdate @4"}));
        }
    }
}
