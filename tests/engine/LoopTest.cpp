// The fixed-step accumulator, the clock and the seeded random generator.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// Relies on a frame's fixed steps running before its Update: Update files the steps gathered since
// the last one and starts again from zero.
struct StepCounter : Component {
    int fixedSteps = 0;
    std::vector<int> stepsPerFrame;
    int stepsThisFrame = 0;
    float fixedDelta = 0;
    void FixedUpdate() override {
        ++fixedSteps;
        ++stepsThisFrame;
        fixedDelta = Time::DeltaTime();
    }
    void Update() override {
        stepsPerFrame.push_back(stepsThisFrame);
        stepsThisFrame = 0;
    }
};

}  // namespace

TEST(Loop, FixedStepsForGivenFrameTimes) {
    struct Case {
        const char* what;
        std::vector<double> frames;
        std::vector<int> expectedSteps;
    };
    // The fixed step is 0.02 s. At 60 fps the first frame holds 0.0167 and runs nothing; the
    // second reaches 0.0333, runs one step and keeps 0.0133. The sixth lands on 0.02 almost
    // exactly, so rounding must not lose its step. A 1 s frame is worth 50 steps, of which 8 run;
    // the following frame runs one, which shows that no backlog is kept. The last row still
    // expects two entries, so Update runs even on zero and negative frames.
    const Case cases[] = {
        {"one step per 0.02 s frame", {0.02, 0.02, 0.02}, {1, 1, 1}},
        {"60 fps: 0.1 s in six frames makes five steps", {1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60},
         {0, 1, 1, 1, 1, 1}},
        {"a 0.05 s frame runs two steps and keeps 0.01", {0.05, 0.01}, {2, 1}},
        {"catch-up is capped at 8 steps and the rest dropped", {1.0, 0.02}, {8, 1}},
        {"zero and negative frames run nothing", {0.0, -1.0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A new engine per row starts with an empty accumulator. It has to be inside the loop
        // body, because a second engine may not exist beside the first.
        Engine engine;
        auto* counter = engine.CreateScene("S").CreateGameObject("C")->AddComponent<StepCounter>();
        for (double dt : c.frames) engine.Tick(dt);
        EXPECT_EQ(counter->stepsPerFrame, c.expectedSteps) << c.what;
        EXPECT_EQ(engine.PhysicsStepCount(),
                  static_cast<uint64_t>(std::accumulate(c.expectedSteps.begin(), c.expectedSteps.end(), 0)))
            << c.what;
    }
}

TEST(Loop, ClockReadsFixedDeltaInsideFixedUpdateAndFollowsTimeScale) {
    Engine engine;
    auto* counter = engine.CreateScene("S").CreateGameObject("C")->AddComponent<StepCounter>();
    engine.SetFixedDeltaTime(0.05);
    engine.Tick(0.05);
    EXPECT_FLOAT_EQ(counter->fixedDelta, 0.05f);
    EXPECT_DOUBLE_EQ(engine.DeltaTime(), 0.05);
    engine.SetTimeScale(0.5);
    // At half speed 0.1 s of real time is 0.05 s of game time; with the 0.05 s of the first tick,
    // GetTime reads 0.1.
    engine.Tick(0.1);
    EXPECT_DOUBLE_EQ(engine.DeltaTime(), 0.05);
    EXPECT_DOUBLE_EQ(engine.UnscaledDeltaTime(), 0.1);
    EXPECT_DOUBLE_EQ(engine.GetTime(), 0.1);
    EXPECT_EQ(engine.FrameCount(), 2u);
}

TEST(Loop, VirtualWallClockAdvancesWithGameTimeOnly) {
    EngineSettings settings;
    // A fixed start keeps the result independent of the host's clock.
    settings.startUtcMillis = 1'700'000'000'000;
    Engine engine(settings);
    const auto start = engine.UtcNow();
    for (int i = 0; i < 50; ++i) engine.Tick(0.02);
    // 50 ticks of 0.02 s make one second. duration_cast truncates, so a clock that fell slightly
    // short would read 999.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(engine.UtcNow() - start).count(), 1000);
}

TEST(Loop, OnlyOneEngineAtATime) {
    Engine engine;
    // The refused constructor must also leave the first engine registered as the current one.
    EXPECT_THROW(Engine second, std::logic_error);
    EXPECT_EQ(&Engine::Current(), &engine);
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = a.Next();
        EXPECT_EQ(x, b.Next());
        // Gathered over 100 draws, so one chance match between the two seeds does not fail the
        // test.
        differs |= x != c.Next();
    }
    EXPECT_TRUE(differs);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 5000; ++i) {
        const int v = a.Range(0, 5);
        // The integer range leaves out its upper end. These are ASSERTs because v indexes the five
        // counters just below.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        ++seen[static_cast<size_t>(v)];
        // Unlike the integer range, the float range is allowed to return its upper end.
        const float f = a.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    // 5000 draws over 5 values average 1000 each, so 800 leaves wide room for chance, and the
    // fixed seed makes the outcome repeatable.
    for (int n : seen) EXPECT_GT(n, 800) << "roughly uniform";
    EXPECT_EQ(a.Range(3, 3), 3) << "an empty range gives its start";
}
