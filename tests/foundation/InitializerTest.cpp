// The start-up gate and MainRefs: report counting, the broadcast inside the last reporter's
// creation step, the log texts, GetRef's cache and the staged start hooks.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "foundation/Initializer.h"

using namespace engine;
using namespace game;

namespace {

using Journal = std::vector<std::string>;
// The components below write their hooks here through Note, so the order of calls across objects
// can be compared as one list. A test fills a scene that is not yet live, then hands it to the
// engine, which runs the creation steps; the gate opens inside the last report it waits for.
// Fixture points this at its own vector, so only one may live at a time.
Journal* g_journal = nullptr;
// Without a journal it does nothing, so hooks that run after a fixture has let go of the pointer
// write nowhere.
void Note(const std::string& s) {
    if (g_journal) g_journal->push_back(s);
}

// A component deriving from MainRefs that records its hooks.
struct Listener : MainRefs {
    void Awake() override { Note(GetName() + ".Awake"); }
    void OnInitializeFinished() override { Note(GetName() + ".OnInitializeFinished"); }
    void PostStart() override { Note(GetName() + ".PostStart@" + std::to_string(Time::FrameCount())); }
    void DelayStart() override {
        // Time in hundredths of a second: 0.12 s becomes 12. Rounding is needed because a sum of
        // frame times may fall just short, and a plain cast would then give 11.
        Note(GetName() + ".DelayStart@" + std::to_string(static_cast<int>(std::lround(Time::GetTime() * 100))));
    }
    void LateUpdate() override {
        // Only frame 1 is noted, as the mark that PostStart has to follow; later frames would fill
        // the journal.
        if (Time::FrameCount() == 1) Note(GetName() + ".LateUpdate@1");
    }
};

// A shared system: reports to the gate from its creation step.
struct SystemA : MainRefs {
    // The two notes enclose the report, so whatever the gate calls from within it appears between
    // them.
    void Awake() override {
        Note(GetName() + ".report");
        ReportReadyToInitializer();
        Note(GetName() + ".reported");
    }
    void OnInitializeFinished() override { Note(GetName() + ".OnInitializeFinished"); }
};
// Separate types because the log names the class and GetRef searches by it; the reporting is
// inherited unchanged.
struct SystemB : SystemA {};
struct SystemC : SystemA {};
struct SystemD : SystemA {};

// Replaces the start step without the base: no staged hooks.
struct NoHooks : Listener {
    void Start() override {}
};

// The info lines from "Already initialized objects:" on.
std::vector<std::string> ReadyList(const LogCapture& log) {
    std::vector<std::string> info = log.Messages(LogLevel::Info);
    auto start = std::find(info.begin(), info.end(), "Already initialized objects:");
    // Without the heading the search ends at the end and the result is empty. Info lines logged
    // after the list would be part of it too.
    return {start, info.end()};
}

struct Fixture {
    Journal journal;
    Engine engine;
    LogCapture log;
    // Declared after the engine and so destroyed before it, which matters for a scene that never
    // went live.
    std::unique_ptr<Scene> scene = engine.NewScene("Level");
    Initializer* gate;
    explicit Fixture(size_t configured) {
        g_journal = &journal;
        gate = scene->CreateGameObject("Initializer")->AddComponent<Initializer>();
        // The number of entries sets how many reports the gate waits for; the tests leave the
        // entries themselves unfilled.
        gate->systemRefs.resize(configured);
    }
    // Runs before the members are destroyed, so hooks called while the engine goes down find null
    // and not a dying vector.
    ~Fixture() { g_journal = nullptr; }
    template <typename T>
    T* Add(const std::string& name, bool active = true) {
        GameObject* go = scene->CreateGameObject(name);
        go->SetActive(active);
        return go->AddComponent<T>();
    }
    // Components added earlier wake only now, in the order of their objects. The scene is handed
    // over here, so Add belongs before this call.
    Scene& GoLive() { return engine.AddScene(std::move(scene)); }
};

}  // namespace

TEST(Initializer, FiresOnceInsideTheLastReportersCreationStep) {
    Fixture f(3);
    f.Add<SystemA>("A");
    f.Add<Listener>("Early");
    f.Add<SystemB>("B");
    f.Add<SystemC>("C");
    f.Add<Listener>("Late");  // its creation step has not run when the gate fires
    f.Add<Listener>("Hidden", false);
    f.GoLive();
    // The report of C is the third of 3, so the calls fall between "C.report" and "C.reported".
    // "Late" is called before its own Awake, so OnInitializeFinished must not rely on anything
    // that Awake sets up.
    EXPECT_EQ(f.journal, (Journal{"A.report", "A.reported", "Early.Awake", "B.report", "B.reported", "C.report",
                                  "A.OnInitializeFinished", "Early.OnInitializeFinished", "B.OnInitializeFinished",
                                  "C.OnInitializeFinished", "Late.OnInitializeFinished", "C.reported",
                                  "Late.Awake"}))
        << "the inactive object gets no call";
    EXPECT_TRUE(f.gate->isInitializeDone);
    EXPECT_EQ(f.log.Count(LogLevel::Error), 0u);
}

TEST(Initializer, ALateArrivalIsLoggedAppendedAndGetsNoCall) {
    Fixture f(2);
    f.Add<SystemA>("A");
    f.Add<SystemB>("B");
    f.GoLive();
    f.journal.clear();
    Scene& scene = *f.engine.GetActiveScene();
    // The scene is live, so AddComponent runs Awake at once and the report meets a gate that is
    // already open.
    scene.CreateGameObject("D")->AddComponent<SystemD>();
    EXPECT_EQ(f.journal, (Journal{"D.report", "D.reported"}));
    EXPECT_TRUE(f.log.Has(LogLevel::Error, "Object arrived after initialization: D (SystemD)"));
    // The logged names leave out the late object, although the ready list itself has grown to 3.
    EXPECT_EQ(ReadyList(f.log), (std::vector<std::string>{"Already initialized objects:", "SystemA", "SystemB"}));
    EXPECT_EQ(f.gate->sharedObjectsReadyList.size(), 3u);
}

TEST(Initializer, AMissingReportIsLoggedAtTheGatesStart) {
    Fixture f(3);
    f.Add<SystemA>("A");
    f.Add<SystemB>("B");
    f.GoLive();
    // The gate looks for missing reports in its start step, which takes a tick; going live runs
    // only the creation steps.
    f.engine.Tick(0.02);
    EXPECT_FALSE(f.gate->isInitializeDone);
    EXPECT_TRUE(f.log.Has(LogLevel::Error, "Not all shared objects initialized"));
    EXPECT_EQ(ReadyList(f.log), (std::vector<std::string>{"Already initialized objects:", "SystemA", "SystemB"}));
}

TEST(Initializer, ARepeatedReportCountsOnce) {
    Fixture f(2);
    SystemA* a = f.Add<SystemA>("A");
    // Going live makes A report from its Awake, so the call by hand that follows is its second.
    f.GoLive();
    f.gate->AddReadySharedObject(a);  // would open the gate without B
    EXPECT_FALSE(f.gate->isInitializeDone);
    EXPECT_TRUE(f.log.Has(LogLevel::Warning, "Object reported twice, counted once: A (SystemA)"));
    EXPECT_EQ(f.gate->sharedObjectsReadyList.size(), 1u);
}

TEST(Initializer, NoActiveGateIsLoggedWithoutACrash) {
    // Set by hand, as Fixture would bring an active gate. The inner block ends the engine while
    // the journal still exists, and only then is the pointer cleared.
    Journal journal;
    g_journal = &journal;
    {
        Engine engine;
        LogCapture log;
        auto scene = engine.NewScene("Level");
        GameObject* gateObject = scene->CreateGameObject("Initializer");
        gateObject->AddComponent<Initializer>()->systemRefs.resize(1);
        gateObject->SetActive(false);
        scene->CreateGameObject("A")->AddComponent<SystemA>();
        engine.AddScene(std::move(scene));
        EXPECT_TRUE(log.Has(LogLevel::Error, "No active Initializer in scene 'Level': SystemA cannot report ready"));
    }
    g_journal = nullptr;
}

TEST(MainRefs, GetRefSearchesUntilFoundThenKeepsTheFirstInstance) {
    Fixture f(0);
    Listener* user = f.Add<Listener>("User");
    Scene& scene = f.GoLive();
    EXPECT_EQ(user->GetRef<SystemB>(), nullptr);
    EXPECT_EQ(user->GetRef<SystemB>(), nullptr) << "a miss is not cached";

    GameObject* hidden = scene.CreateGameObject("Hidden");
    // Inactive before the component is added, so its Awake does not run and it sends no report to
    // the gate.
    hidden->SetActive(false);
    auto* first = hidden->AddComponent<SystemB>();
    EXPECT_EQ(user->GetRef<SystemB>(), first) << "inactive objects are searched";

    scene.CreateGameObject("Second")->AddComponent<SystemB>();
    EXPECT_EQ(user->GetRef<SystemB>(), first) << "the first instance stays cached";
    // No plain SystemA exists here; the search accepts SystemB because it derives from it.
    EXPECT_EQ(user->GetRef<SystemA>(), first) << "a derived class answers for its base";
}

TEST(MainRefs, AMissCostsNoSearchAndASystemThatAppearsLaterIsStillFound) {
    Fixture f(0);
    Listener* user = f.Add<Listener>("User");
    Listener* other = f.Add<Listener>("Other");
    Scene& scene = f.GoLive();
    EXPECT_EQ(user->GetRef<SystemB>(), nullptr);
    // Read after the first miss, so a walk made for that lookup does not count against the calls
    // below.
    const uint64_t walks = scene.SceneWalkCount();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(user->GetRef<SystemB>(), nullptr);
        EXPECT_EQ(other->GetRef<SystemB>(), nullptr);
        // Ticking between the lookups shows that a miss stays cheap across frames and not just
        // within one.
        f.engine.Tick(0.02);
    }
    EXPECT_EQ(scene.SceneWalkCount(), walks) << "an absent system is not searched for on every call";

    // Gone before anyone asked: not found.
    GameObject* early = scene.CreateGameObject("Early");
    early->SetActive(false);
    early->AddComponent<SystemB>();
    Destroy(early);
    f.engine.Tick(0.02);
    // Nobody asked while the object existed, so no user holds it in a cache; the lookup itself
    // must know that it is gone.
    EXPECT_EQ(user->GetRef<SystemB>(), nullptr) << "a destroyed system is not found";

    // Appears later, on an inactive object: found by the next call of every user.
    GameObject* hidden = scene.CreateGameObject("Hidden");
    hidden->SetActive(false);
    auto* late = hidden->AddComponent<SystemB>();
    EXPECT_EQ(user->GetRef<SystemB>(), late);
    EXPECT_EQ(other->GetRef<SystemB>(), late);
    EXPECT_EQ(user->GetRef<SystemA>(), late) << "a derived class answers for its base";
    // Finding the late SystemB costs no walk. SystemA is asked for here for the first time and
    // adds the one, so a lookup of yet another type would change this number.
    EXPECT_EQ(scene.SceneWalkCount(), walks + 1) << "one walk: the registry of SystemA, made on its first miss";
}

TEST(MainRefs, PostStartAtTheEndOfTheFirstFrameDelayStartAfterATenthOfASecond) {
    Fixture f(0);
    f.Add<Listener>("L");
    f.Add<NoHooks>("N");
    f.GoLive();
    f.journal.clear();
    // Start runs in the first tick at 0.02 s, so DelayStart is due at 0.12 s, in the sixth. The
    // two ticks after it would reveal a second call.
    for (int i = 0; i < 8; ++i) f.engine.Tick(0.02);
    EXPECT_EQ(f.journal, (Journal{"L.LateUpdate@1", "N.LateUpdate@1", "L.PostStart@1", "L.DelayStart@12"}))
        << "start at frame 1 (t = 0.02 s), DelayStart once 0.1 s more have passed";
}
