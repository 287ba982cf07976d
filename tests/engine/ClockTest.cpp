// The frame clock and the fixed clock after long frames whose backlog is dropped, and delays
// asked from FixedUpdate, through the real loop.
#include <gtest/gtest.h>

#include "LifecycleJournal.h"

using namespace engine;
using namespace lifecycletest;

namespace {

// Used both as the length of an ordinary frame and as the bound in the checks. It is not read from
// the engine's settings, so it has to be changed together with the default there.
constexpr double kStep = 0.02;  // the default fixed step, seconds

}  // namespace

TEST(Clock, FrameAndFixedClocksStayWithinOneStepWhenTheBacklogIsDropped) {
    struct Case {
        const char* what;
        double timeScale;
        std::vector<double> frames;  // real frame seconds
        double expectedTime;         // game seconds after the last frame
    };
    // A frame adds at most 8 steps x 0.02 = 0.16 s of game time, and the cap applies after
    // scaling. In the third case 0.02, 0.5, 0.02, 2.0 and 0.017 become 0.02 + 0.16 + 0.02 + 0.16 +
    // 0.017 = 0.377. At half speed 1.0 counts as 0.5 and is cut to 0.16, while 0.02 counts as
    // 0.01.
    const Case cases[] = {
        {"one long hitch keeps 8 steps of game time", 1, {1.0}, 0.16},
        {"a frame just over the cap", 1, {0.18}, 0.16},
        {"hitches between ordinary frames", 1, {0.02, 0.5, 0.02, 2.0, 0.017}, 0.02 + 0.16 + 0.02 + 0.16 + 0.017},
        {"at half speed a 1 s frame is 0.5 s of game time, still over the cap", 0.5, {1.0, 0.02}, 0.16 + 0.01},
        {"frames under the cap lose nothing", 1, {0.1, 0.15, 0.05}, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        engine.SetTimeScale(c.timeScale);
        Scene& scene = engine.CreateScene("S");
        Recorder* r = AddRecorder(scene.CreateGameObject("Clocked"), journal, "r");
        double lastFixed = 0;
        // Each step overwrites the value, so after a Tick it holds the clock as read in the latest
        // step. That step can belong to an earlier frame, since a frame shorter than a step may
        // run none.
        r->onFixedUpdate = [&] { lastFixed = Time::GetTime(); };
        double deltas = 0;
        double realSeconds = 0;
        for (double dt : c.frames) {
            engine.Tick(dt);
            deltas += engine.DeltaTime();
            realSeconds += dt;
            // The game time not yet covered by a fixed step. Dropping the backlog from one clock
            // only would leave a gap here that later frames never close. The small negative bound
            // below allows for rounding.
            const double lag = engine.GetTime() - engine.FixedTime();
            EXPECT_GE(lag, -1e-9) << "after a " << dt << " s frame";
            EXPECT_LT(lag, kStep) << "after a " << dt << " s frame: the clocks are " << lag << " s apart";
            EXPECT_GE(engine.GetTime() - lastFixed, -1e-9) << "the fixed clock never runs ahead of the frame";
            EXPECT_LT(engine.GetTime() - lastFixed, kStep) << "the frame's last step is within a step of its time";
        }
        EXPECT_NEAR(engine.GetTime(), c.expectedTime, 1e-9);
        EXPECT_NEAR(deltas, engine.GetTime(), 1e-9) << "the frames' deltas add up to the frame clock";
        EXPECT_NEAR(engine.UnscaledTime(), realSeconds, 1e-9) << "unscaled time is real time: nothing is dropped";
    }
}

TEST(Clock, ADelayAskedInFixedUpdateAfterAHitchLastsItsLength) {
    struct Case {
        const char* what;
        bool routine;  // WaitForSeconds in a routine, else a timed Destroy
        float delay;   // seconds
    };
    const Case cases[] = {
        {"Destroy(object, 1 s)", false, 1.0f},
        {"Destroy(object, 0.3 s)", false, 0.3f},
        {"WaitForSeconds(1 s)", true, 1.0f},
        {"WaitForSeconds(0.3 s)", true, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        Scene& scene = engine.CreateScene("S");
        // The Ref becomes empty once the object is destroyed, which is how the loop below notices
        // the timed Destroy.
        Ref<GameObject> target(scene.CreateGameObject("Target"));
        Recorder* r = AddRecorder(scene.CreateGameObject("Asker"), journal, "asker");
        bool resumed = false;
        struct Waiter {
            // The values come in as parameters, which are copied into the coroutine's frame.
            // Captures of a lambda would live in the lambda object, which may be gone by the time
            // the routine resumes.
            static Routine Wait(float seconds, bool* resumed) {
                co_await WaitForSeconds{seconds};
                *resumed = true;
            }
        };
        for (int i = 0; i < 5; ++i) engine.Tick(kStep);

        // The hitch: a 1 s frame; its last physics step asks for the delay.
        int step = 0;
        r->onFixedUpdate = [&] {
            // Only the hitch is counted, because the callback is set after the ordinary frames. Of
            // its steps, the earlier ones return here and the last one allowed in a frame asks for
            // the delay.
            if (++step != engine.Settings().maxFixedStepsPerFrame) return;
            if (c.routine)
                r->StartCoroutine(Waiter::Wait(c.delay, &resumed));
            else
                Destroy(target.Get(), c.delay);
        };
        engine.Tick(1.0);
        r->onFixedUpdate = nullptr;
        const double asked = engine.GetTime();

        // -1 means not seen yet. The 200 frames cover 4 s, well over the longest delay; if nothing
        // happens by then, the value stays -1 and the check below fails.
        double elapsed = -1;
        for (int frame = 0; frame < 200 && elapsed < 0; ++frame) {
            engine.Tick(kStep);
            if (c.routine ? resumed : !target) elapsed = engine.GetTime() - asked;
        }
        // The effect is looked for once per frame, so it may show up to one step away from the
        // exact moment. The extra 1e-6 covers rounding, such as that of 0.3f widened to double.
        EXPECT_NEAR(elapsed, c.delay, kStep + 1e-6) << "game seconds between asking and the effect";
    }
}
