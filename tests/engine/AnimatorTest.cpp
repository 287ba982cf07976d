// Animators read from a scene file, run by real frames of the engine loop.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/data/SceneReader.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// Steps the whole engine in fixed frames and checks which state an animator reaches and which
// events it sends, with their times. The fixture loads one scene, registers a callback that
// appends each event to `received` with the frame clock, and Run advances that clock. Tests set
// parameters or call Play first, then Run, since transitions and events happen only inside frames.
// State names, event times and the default load come from the scene's data, so a change there
// shifts the expected values here.
constexpr double kFrame = 0.02;

struct Received {
    std::string name;
    int phase;
    double at;  // frame clock when it arrived
};

class AnimatorTest : public ::testing::Test {
protected:
    LogCapture log;
    // Members are initialised in declaration order, so contentDir must be filled in here, before
    // `engine` below is constructed from these settings.
    EngineSettings settings = [] {
        EngineSettings s;
        s.contentDir = PARK_TEST_FIXTURES;
        return s;
    }();
    Engine engine{settings};
    Scene* scene = nullptr;
    Animator* animator = nullptr;
    std::vector<Received> received;

    void SetUp() override {
        scene = &engine.AddScene(engine.GetService<SceneReader>().ReadScene("scenes/Animators.json"));
        animator = scene->FindByPath("Collector")->GetComponent<Animator>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use `animator`
        // without checking it again.
        ASSERT_NE(animator, nullptr);
        Listen(*animator);
    }
    // The owner is passed apart from the callback because deliveries depend on its life: once it
    // is destroyed, the callback is no longer called.
    void Listen(Object& owner) {
        animator->SetEventCallback(owner, [this](const AnimationEvent& e) {
            received.push_back({e.functionName, e.intParameter, engine.FrameTime()});
        });
    }
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame count, so 0.1 / 0.02 gives 5 even if the division
        // lands just below it; 0.175 s gives 9 frames.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) engine.Tick(kFrame);
    }
    std::string Got() const {
        std::string out;
        for (const Received& r : received) out += fmt::format("{}:{}@{:.2f} ", r.name, r.phase, r.at);
        return out;
    }
};

}  // namespace

TEST_F(AnimatorTest, CollectPhasesArriveOnScheduleAndTheStateReturnsToIdle) {
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->GetInteger("Load"), 2) << "default from the data";
    Run(0.1);
    animator->SetTrigger("Collect");
    const double start = engine.FrameTime();
    // The two one-second passes end at about 2.0 s; the remaining half second shows the return to
    // Idle and that no fifth event follows.
    Run(2.5);
    // Two passes of Collect (phases at 0.25 and 0.75 s of each), then Idle at normalized time 2.
    const struct {
        int phase;
        double at;
    } expected[] = {{1, 0.25}, {2, 0.75}, {1, 1.25}, {2, 1.75}};
    ASSERT_EQ(received.size(), std::size(expected)) << Got();
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].phase, expected[i].phase) << Got();
        // The transition is taken in the first frame after the trigger, the event in the frame
        // whose playhead reaches it: within two frames of the nominal time.
        EXPECT_NEAR(received[i].at - start, expected[i].at, 2 * kFrame + 1e-9) << Got();
    }
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_FALSE(animator->GetBool("Collect")) << "the transition used the trigger up";
}

TEST_F(AnimatorTest, SpeedScalesTheSchedule) {
    const struct {
        float speed;
        double firstPhase;  // seconds after the trigger
    } cases[] = {{1, 0.25}, {2, 0.125}, {0.5, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("speed {}", c.speed));
        received.clear();
        // The previous case stops in the middle of Collect, so the state is put back before the
        // next trigger.
        ASSERT_TRUE(animator->Play("Idle"));
        animator->speed = c.speed;
        animator->SetTrigger("Collect");
        const double start = engine.FrameTime();
        // The extra 0.05 s exceeds the two-frame tolerance of 0.04 s, so an event that is late but
        // still allowed has arrived by then.
        Run(c.firstPhase + 0.05);
        ASSERT_FALSE(received.empty()) << "nothing after " << c.firstPhase + 0.05 << " s";
        EXPECT_NEAR(received[0].at - start, c.firstPhase, 2 * kFrame + 1e-9) << Got();
    }
}

TEST_F(AnimatorTest, ADisabledOrInactiveAnimatorOrAGoneOwnerGetsNothing) {
    animator->SetTrigger("Collect");
    animator->SetEnabled(false);
    Run(2);
    EXPECT_TRUE(received.empty()) << Got();
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "no transition while disabled";

    animator->SetEnabled(true);
    animator->GetGameObject().SetActive(false);
    Run(2);
    EXPECT_TRUE(received.empty()) << Got();

    // A listener that goes stops the deliveries; the animator runs on.
    animator->GetGameObject().SetActive(true);
    GameObject* listener = scene->CreateGameObject("Listener");
    Listen(*listener);
    // The new callback has replaced the fixture's own; otherwise Collect's events would still land
    // in `received`.
    scene->Destroy(*listener);
    Run(2);
    EXPECT_TRUE(received.empty()) << Got();
    // The trigger set at the top waited through both pauses and is taken now; two seconds are not
    // enough to finish both passes.
    EXPECT_EQ(animator->CurrentStateName(), "Collect");
}

TEST_F(AnimatorTest, ParametersDriveTransitionsAndPlayJumpsToAState) {
    const struct {
        const char* what;
        std::function<void(Animator&)> act;
        const char* state;
    } steps[] = {
        {"Run set", [](Animator& a) { a.SetBool("Run", true); }, "Run"},
        {"Run cleared", [](Animator& a) { a.SetBool("Run", false); }, "Idle"},
        {"trigger with too small a load",
         [](Animator& a) {
             a.SetInteger("Load", 1);
             a.SetTrigger("Collect");
         },
         "Idle"},
        {"the kept trigger once the load is enough", [](Animator& a) { a.SetInteger("Load", 3); }, "Collect"},
    };
    // Each step starts from the state and parameters the one before left, so their order matters:
    // the trigger refused at load 1 is the one taken at load 3.
    for (const auto& s : steps) {
        s.act(*animator);
        Run(0.1);
        EXPECT_EQ(animator->CurrentStateName(), s.state) << s.what;
    }

    // A state that does not loop sends its start and end events once and stays at its end.
    received.clear();
    ASSERT_TRUE(animator->Play("Wave"));
    Run(3);
    ASSERT_EQ(received.size(), 2u) << Got();
    EXPECT_EQ(received[0].name, "Wave");
    EXPECT_EQ(received[1].name, "WaveEnd");
    EXPECT_EQ(animator->CurrentStateName(), "Wave");
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 1.0f);

    EXPECT_FALSE(animator->Play("Dance"));
    EXPECT_EQ(animator->CurrentStateName(), "Wave");
    // A refused Play returns false, keeps the state and logs one error; the count also shows that
    // the earlier steps logged none.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_NE(log.Messages(LogLevel::Error)[0].find("Play('Dance') refused"), std::string::npos);
}

TEST_F(AnimatorTest, AControllerAssetGivesAnAnimatorTheSameStatesAndSchedule) {
    auto* shared = scene->FindByPath("SharedCollector")->GetComponent<Animator>();
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->controller, nullptr) << "the controller asset was not read";
    EXPECT_EQ(shared->CurrentStateName(), "Idle");
    std::vector<int> phases;
    shared->SetEventCallback(*shared, [&](const AnimationEvent& e) { phases.push_back(e.intParameter); });
    shared->SetTrigger("Collect");
    // One second covers a single pass, with phases at 0.25 and 0.75 s; the next event would come
    // at about 1.25 s.
    Run(1.0);
    EXPECT_EQ(phases, (std::vector<int>{1, 2}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}
