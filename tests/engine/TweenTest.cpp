// Tweens run by real frames of the engine loop (its frame-end step).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {

// Seconds per tick, so 50 frames make one second.
constexpr double kFrame = 0.02;

std::string Str(glm::vec3 v) {
    return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z);
}

class TweenTest : public ::testing::Test {
protected:
    // The engine must be declared before the scene, whose initializer calls it. gtest builds a new
    // fixture for each test, so each starts with its own engine, scene and empty log.
    Engine engine;
    Scene& scene = engine.CreateScene("Tweens");
    std::vector<std::string> order;

    Transform& Make(const std::string& name) { return scene.CreateGameObject(name)->GetTransform(); }
    // Adds 0.5 to round to the nearest whole frame. A quotient such as 0.24 / 0.02 may come out
    // just under 12, and the cast alone would cut it to 11.
    void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) engine.Tick(kFrame);
    }
    // The returned callback keeps its own copy of the text but only a pointer to the fixture, so
    // it may run only while the fixture lives. Calls are logged in the order they happen.
    std::function<void()> Note(std::string what) {
        return [this, what] { order.push_back(what); };
    }
};

}  // namespace

TEST(Ease, ValuesOfEachCurve) {
    const struct {
        Ease ease;
        // Expected values at progress 0.25, 0.5 and 0.75. For InQuad a quarter is 0.25 * 0.25 =
        // 0.0625, for OutQuad 1 - 0.75 * 0.75 = 0.4375. The Back curves go below 0 or above 1 on
        // the way, so the result itself must not be clamped.
        float quarter, half, threeQuarters;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.5f, 0.75f},
        {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
        {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
        {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
        {Ease::InCubic, 0.015625f, 0.125f, 0.421875f},
        {Ease::OutCubic, 0.578125f, 0.875f, 0.984375f},
        {Ease::InOutCubic, 0.0625f, 0.5f, 0.9375f},
        {Ease::InSine, 0.0761205f, 0.2928932f, 0.6173166f},
        {Ease::OutSine, 0.3826834f, 0.7071068f, 0.9238795f},
        {Ease::InOutSine, 0.1464466f, 0.5f, 0.8535534f},
        {Ease::InBack, -0.0641366f, -0.0876975f, 0.1825903f},
        {Ease::OutBack, 0.8174097f, 1.0876975f, 1.0641366f},
        {Ease::InOutBack, -0.0996818f, 0.5f, 1.0996818f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        EXPECT_NEAR(EaseValue(c.ease, 0), 0.0f, 1e-6f);
        EXPECT_NEAR(EaseValue(c.ease, 0.25f), c.quarter, 1e-5f);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 1e-5f);
        EXPECT_NEAR(EaseValue(c.ease, 0.75f), c.threeQuarters, 1e-5f);
        EXPECT_NEAR(EaseValue(c.ease, 1), 1.0f, 1e-6f);
        // Progress 2 is treated as 1. Without the clamp InQuad would give 4.
        EXPECT_NEAR(EaseValue(c.ease, 2), 1.0f, 1e-6f) << "progress is clamped";
    }
}

TEST_F(TweenTest, MoveTakesItsStartWhenItStartsAndEndsExactlyOnTarget) {
    Transform& t = Make("Ball");
    int completions = 0;
    Tween::Move(t, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.2f).OnComplete([&] { ++completions; });
    t.SetPosition({2, 0, 0});  // before the delay ends: this is where it starts from
    Run(0.2);
    EXPECT_NEAR(t.GetPosition().x, 2.0f, 0.05f);
    // Half of the way from 2 to 10 is 6. One frame covers 8 * 0.02 = 0.16, so the tolerance of 0.2
    // allows for being one frame off.
    Run(0.5);
    EXPECT_NEAR(t.GetPosition().x, 6.0f, 0.2f) << Str(t.GetPosition());
    Run(0.6);
    // Compared exactly: the tween must finish on the target value itself, not on a sum of steps
    // close to it. 1.3 s have run, past the 0.2 s delay and 1 s move.
    EXPECT_EQ(t.GetPosition(), glm::vec3(10, 0, 0));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, EachKindReachesItsEndValue) {
    Transform& parent = Make("Parent");
    parent.SetPosition({0, 5, 0});
    Transform& child = scene.CreateGameObject("Child", &parent)->GetTransform();
    auto* image = scene.CreateGameObject("Image")->AddComponent<Image>();
    auto* text = scene.CreateGameObject("Text")->AddComponent<Text>();
    Transform& spinner = Make("Spinner");
    Transform& walker = Make("Walker");
    float value = 0;

    Tween::LocalMove(child, {1, 0, 0}, 0.3f);
    Tween::Rotate(spinner, {0, 90, 0}, 0.3f);
    Tween::Scale(parent, 2.0f, 0.3f);
    Tween::Color(*image, {1, 0, 0, 1}, 0.3f);
    Tween::Fade(*text, 0.0f, 0.3f);
    // Tweens a plain float through a getter and a setter. The image only serves as the object the
    // tween belongs to.
    Tween::To(
        *image, [&] { return value; }, [&](float v) { value = v; }, 4.0f, 0.3f);
    // The walker's own position is the first point of the path, so the two points given make two
    // legs of one metre each.
    Tween::Path(walker, {{1, 0, 0}, {1, 0, 1}}, 1.0f).SetEase(Ease::Linear);
    // Ends the 0.3 s tweens and stops the 1 s path half way.
    Run(0.5);
    // The local position is exact although the parent was scaled to 2 meanwhile, which moves the
    // child in the world.
    EXPECT_EQ(child.GetLocalPosition(), glm::vec3(1, 0, 0));
    // Both vectors have length 1, so a dot product of 1 means they point the same way: yaw 90
    // turns forward to +x.
    EXPECT_NEAR(glm::dot(spinner.GetForward(), glm::vec3(1, 0, 0)), 1.0f, 1e-4f) << Str(spinner.GetForward());
    EXPECT_EQ(parent.GetLocalScale(), glm::vec3(2));
    EXPECT_EQ(image->color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(text->color, glm::vec4(0, 0, 0, 0)) << "a fade changes the alpha alone";
    EXPECT_EQ(value, 4.0f);
    // The path runs at an even speed: half way along its two metres is the corner.
    EXPECT_LT(glm::length(walker.GetPosition() - glm::vec3(1, 0, 0)), 0.03f) << Str(walker.GetPosition());
    Run(0.6);
    EXPECT_EQ(walker.GetPosition(), glm::vec3(1, 0, 1));
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    Transform& restart = Make("Restart");
    Transform& yoyo = Make("Yoyo");
    std::vector<float> restartAt, yoyoAt;
    Tween::LocalMove(restart, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart);
    Tween::LocalMove(yoyo, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    for (int i = 0; i < 4; ++i) {
        // Twelve frames at a time keep the samples off the turn at 0.5 s, where one frame more or
        // less would decide which loop is read.
        Run(0.24);
        restartAt.push_back(restart.GetLocalPosition().x);
        yoyoAt.push_back(yoyo.GetLocalPosition().x);
    }
    // At 0.24, 0.48, 0.72, 0.96 s.
    const float restartExpected[] = {0.48f, 0.96f, 0.44f, 0.92f};
    // At 0.72 s the second loop is (0.72 - 0.5) / 0.5 = 0.44 done. Restart reads 0.44, Yoyo runs
    // backwards and reads 1 - 0.44 = 0.56.
    const float yoyoExpected[] = {0.48f, 0.96f, 0.56f, 0.08f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(restartAt[i], restartExpected[i], 0.01f) << i;
        EXPECT_NEAR(yoyoAt[i], yoyoExpected[i], 0.01f) << i;
    }
    Run(0.1);
    // The 2 counts all the runs, not extra ones, so both are over after 1 s. An even number of
    // Yoyo runs ends back at the start.
    EXPECT_EQ(restart.GetLocalPosition().x, 1.0f);
    EXPECT_EQ(yoyo.GetLocalPosition().x, 0.0f);
}

TEST_F(TweenTest, CompletionsComeInTheOrderTheTweensEnd) {
    Transform& a = Make("A");
    Transform& b = Make("B");
    Transform& c = Make("C");
    GameObject* owner = scene.CreateGameObject("Owner");
    Tween::Move(a, {1, 0, 0}, 0.15f).OnComplete(Note("first"));
    auto sequence = Tween::Sequence(*owner);
    // Append puts a part after the ones before it, Join starts it together with the last appended
    // one. The parts end at 0.05, 0.25 and, for the joined one, 0.05 + 0.12 = 0.17 s.
    sequence.Append(Tween::Move(b, {1, 0, 0}, 0.05f).OnComplete(Note("part 1")))
        .Append(Tween::Move(b, {2, 0, 0}, 0.2f).OnComplete(Note("part 2")))
        .Join(Tween::Scale(b, 2.0f, 0.12f).OnComplete(Note("joined")))
        .AppendCallback(Note("sequence callback"));
    sequence.OnComplete(Note("sequence"));
    // 0.05 + 0.2. The joined part ends earlier and the callback takes no time, so neither adds to
    // it.
    EXPECT_FLOAT_EQ(sequence.Duration(), 0.25f);
    Tween::Move(c, {1, 0, 0}, 0.35f).OnComplete(Note("last"));
    Tween::DelayedCall(*owner, 0.2f, Note("delayed call"));
    Run(0.5);
    // By end time: 0.05, 0.15, 0.17, 0.2, then three at 0.25, then 0.35. The three fall in the
    // same frame, where the part reports first, then the callback after it, then the whole
    // sequence.
    const std::vector<std::string> expected = {
        "part 1", "first", "joined", "delayed call", "part 2", "sequence callback", "sequence", "last"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(b.GetPosition(), glm::vec3(2, 0, 0));
    EXPECT_EQ(b.GetLocalScale(), glm::vec3(2));
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensWithoutCallingBack) {
    Transform& doomed = Make("Doomed");
    Transform& other = Make("Other");
    GameObject* listener = scene.CreateGameObject("Listener");
    Tween::Move(doomed, {5, 0, 0}, 1.0f).OnComplete(Note("doomed moved"));
    Tween::Scale(doomed, 3.0f, 1.0f).OnComplete(Note("doomed scaled"));
    // The link ties this tween to a second object: it stops when the listener goes, although its
    // target lives on.
    Tween::Move(other, {5, 0, 0}, 1.0f).OnComplete(Note("other moved")).SetLink(*listener);
    Tween::DelayedCall(doomed.GetGameObject(), 0.5f, Note("doomed call"));
    // The sequence belongs to Other, yet one of its parts moves Doomed. This separates the loss of
    // a part's target from the loss of the owner.
    auto sequence = Tween::Sequence(other.GetGameObject());
    sequence.Append(Tween::Move(doomed, {0, 0, 5}, 0.5f)).Join(Tween::LocalMove(other, {0, 1, 0}, 0.5f));
    sequence.OnComplete(Note("sequence"));
    Run(0.2);
    // Two tweens on Doomed, the linked move, the delayed call and the sequence. The two parts
    // inside the sequence are not counted on their own.
    EXPECT_EQ(Tween::ActiveCount(), 5u);

    scene.Destroy(doomed.GetGameObject());
    scene.Destroy(*listener);
    // Brings the total to 1.4 s, past the end of the longest tween, so a callback missing from the
    // log was dropped and is not merely late.
    Run(1.2);
    EXPECT_EQ(order, std::vector<std::string>{"sequence"})
        << "only the sequence, whose owner lives, ends and calls back; its part on the doomed object ended";
    EXPECT_EQ(other.GetLocalPosition().y, 1.0f) << "the sequence's other part ran to its end";
    // Left running, the linked move would end at 1 s, after the 0.5 s sequence, and put x at
    // exactly 5.
    EXPECT_LT(other.GetPosition().x, 5.0f) << "the tween linked to the gone listener stopped";
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, KillEndsTheTargetsTweensAtOnceOrCompletesThem) {
    Transform& t = Make("Ball");
    Transform& u = Make("Box");
    Tween::Move(t, {5, 0, 0}, 1.0f).OnComplete(Note("moved"));
    Tween::Scale(t, 2.0f, 1.0f).OnComplete(Note("scaled"));
    Tween::Move(u, {5, 0, 0}, 1.0f).OnComplete(Note("box moved"));
    Run(0.3);
    // Returns how many tweens it ended. The target stays where it was at that moment, and no
    // completion is called.
    EXPECT_EQ(Tween::Kill(t), 2);
    const glm::vec3 held = t.GetPosition();
    // With true the tween jumps to its end value and calls its completion, which is why "box
    // moved" is the one entry in the log.
    EXPECT_EQ(Tween::Kill(u, true), 1);
    EXPECT_EQ(u.GetPosition(), glm::vec3(5, 0, 0)) << "completed at once";
    // Runs past the 1 s the tweens would have taken, to show that nothing moves or reports later.
    Run(1);
    EXPECT_EQ(t.GetPosition(), held);
    EXPECT_EQ(order, std::vector<std::string>{"box moved"});
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}
