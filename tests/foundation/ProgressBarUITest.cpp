// The bar widget: fills and texts, and following a timer to its expiry.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "foundation/ProgressBarUI.h"

using namespace engine;
using namespace game;

namespace {

// The members initialise in the order declared, so the engine must stay above the scene reference,
// which is made by calling it. The constructor then builds a parent object with the bar and one
// child each for the fill image and the text.
struct BarFixture {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    ProgressBarUI* bar;
    Image* fill;
    Text* text;
    BarFixture() {
        GameObject* go = scene.CreateGameObject("Bar");
        bar = go->AddComponent<ProgressBarUI>();
        fill = scene.CreateGameObject("Fill", &go->GetTransform())->AddComponent<Image>();
        text = scene.CreateGameObject("Count", &go->GetTransform())->AddComponent<Text>();
        // The references are wired by hand because no scene file is loaded here to fill them in.
        bar->bar = fill;
        bar->countText = text;
    }
};

// Advances a timer once per physics step, like the game's timed objects.
struct TimerOwner : Component {
    Timer timer;
    // Tying the timer to the engine's steps lets a test move it forward just by calling Tick.
    void FixedUpdate() override { timer.TimerUpdate(); }
};

}  // namespace

// One bar serves all rows, so each row sets the maximum, the percent flag and the rounding before
// SetValue. The results are read straight after it with no frame run, so SetValue itself must
// update image and text.
TEST(ProgressBarUI, FillsAndTexts) {
    struct Case {
        float value, maxValue;
        bool percent;
        int roundTo;
        float expectedFill;
        const char* expectedText;
    };
    // 0.25 is exact in binary, so rounding it to one decimal is a true tie and gives 0.2. In the
    // percent row, 0.35 of a maximum of 1 becomes 35.
    const Case cases[] = {
        {50, 100, false, 0, 0.5f, "50"},
        {12.5f, 100, false, 0, 0.125f, "12"},     // halves go to the even neighbour
        {13.5f, 100, false, 0, 0.135f, "14"},
        {0.25f, 1, false, 1, 0.25f, "0.2"},
        {0.35f, 1, true, 2, 0.35f, "35%"},       // a maximum other than 100 scales to percent
        {42, 100, true, 0, 0.42f, "42%"},
        {150, 100, false, 0, 1.0f, "150"},       // the fill is clamped, the text is not
        {-5, 100, false, 0, 0.0f, "-5"},
    };
    BarFixture f;
    for (const Case& c : cases) {
        f.bar->maxValue = c.maxValue;
        f.bar->isUsePercent = c.percent;
        f.bar->roundTo = c.roundTo;
        f.bar->SetValue(c.value);
        EXPECT_FLOAT_EQ(f.fill->fillAmount, c.expectedFill) << c.value << "/" << c.maxValue;
        EXPECT_EQ(f.text->text, c.expectedText) << c.value << "/" << c.maxValue;
    }
}

TEST(ProgressBarUI, FollowsATimerAndDestroysItselfOnExpiry) {
    BarFixture f;
    auto* owner = f.scene.CreateGameObject("Owner")->AddComponent<TimerOwner>();
    f.bar->maxValue = 1;
    f.bar->Init(owner->timer, 2, nullptr);
    owner->timer.StartTimer(0.2f, 1, true);
    // The Ref turns false when the object is destroyed, so expiry can be tested without touching
    // the raw bar pointer, which dangles by then.
    Ref<GameObject> barObject(&f.bar->GetGameObject());
    for (int i = 0; i < 5; ++i) f.engine.Tick(0.02);
    // One 0.02 s frame is a tenth of the 0.2 s timer, so the tolerance of 0.11 lets the fill be
    // one frame early or late.
    EXPECT_NEAR(f.fill->fillAmount, 0.5f, 0.11f) << "half way after half the time";
    // Six more frames make eleven, 0.22 s in all, one frame past the timer's 0.2 s.
    for (int i = 0; i < 6; ++i) f.engine.Tick(0.02);
    EXPECT_FALSE(barObject) << "gone once the timer expired";
}

TEST(ProgressBarUI, OnExpiryAsksForTheTargetsIconOrRunsTheAction) {
    BarFixture f;
    auto* owner = f.scene.CreateGameObject("Owner")->AddComponent<TimerOwner>();
    Transform* target = &f.scene.CreateGameObject("Kiosk")->GetTransform();
    std::vector<std::string> calls;
    // The handler is static and captures the local vector by reference, so it has to be cleared
    // before the test ends, or a later expiry would write to a vector that is gone.
    ProgressBarUI::destroyIconHandler = [&](Transform& t) { calls.push_back("icon of " + t.GetGameObject().name); };
    f.bar->Init(owner->timer, 1, target);
    // The second Init on the same timer adds to the first. Both expiry actions run, in the order
    // they were given.
    f.bar->Init(owner->timer, [&] { calls.push_back("action"); });
    owner->timer.StartTimer(0.04f, 1, true);
    for (int i = 0; i < 3; ++i) f.engine.Tick(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"icon of Kiosk", "action"}));
    ProgressBarUI::destroyIconHandler = nullptr;

    LogCapture log;
    f.bar->Init(owner->timer, 1, nullptr);
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "no target whose icon to destroy"));
    // Nothing is checked after this call with type 7. The test only needs it to return.
    f.bar->Init(owner->timer, 7, target);  // no expiry action
}

TEST(ProgressBarUI, ABarOutlivingItsTimerOrATimerOutlivingItsBarIsSafe) {
    BarFixture f;
    {
        auto* owner = f.scene.CreateGameObject("Owner")->AddComponent<TimerOwner>();
        f.bar->Init(owner->timer, 2, nullptr);
        owner->timer.StartTimer(1.0f, 1, true);
        f.engine.Tick(0.02);
        // The timer is a member of the owner component and dies with it, while the bar is still
        // bound to it. The frames that follow run the bar in that state.
        Destroy(&owner->GetGameObject());
        f.engine.Tick(0.02);
        f.engine.Tick(0.02);  // the bar no longer reads the dead timer
    }
    auto* owner = f.scene.CreateGameObject("Owner2")->AddComponent<TimerOwner>();
    // The same bar is bound again, now to a living timer, so losing the first one must not leave
    // it unusable.
    f.bar->Init(owner->timer, 2, nullptr);
    owner->timer.StartTimer(0.04f, 1, true);
    // Here the order is reversed: the bar goes while its timer runs. Four frames make 0.08 s,
    // twice the timer's 0.04 s, so the expiry falls inside the loop.
    Destroy(&f.bar->GetGameObject());
    for (int i = 0; i < 4; ++i) f.engine.Tick(0.02);  // the expiry finds the bar gone
    EXPECT_TRUE(owner->timer.isTimerDone());
}
