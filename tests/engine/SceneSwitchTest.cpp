// Switching and unloading scenes while the old scenes' OnDestroy asks for more scene changes,
// through the real loop: each change applies to the scene it named, once, and a scene added
// while others unload is not unloaded with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LifecycleJournal.h"

using namespace engine;
using namespace lifecycletest;

namespace {

std::vector<std::string> LiveNames(const Engine& engine) {
    std::vector<std::string> names;
    for (const auto& s : engine.Scenes()) names.push_back(s->GetName());
    return names;
}

bool Has(const Journal& journal, const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

// A scene with one journaling object, labelled with the scene's name.
Scene& MakeScene(Engine& engine, const std::string& name, Journal& journal) {
    Scene& s = engine.CreateScene(name);
    AddRecorder(s.CreateGameObject("Thing"), journal, name);
    return s;
}

}  // namespace

TEST(SceneSwitch, ASceneAddedByAnOldScenesOnDestroyGoesLiveAfterTheNewScene) {
    struct Case {
        const char* what;
        bool built;   // AddScene(NewScene(...)) from OnDestroy, else CreateScene
        bool queued;  // the switch queued in a frame (applied at its end), else ReplaceScenes outside one
    };
    const Case cases[] = {
        {"CreateScene from OnDestroy, ReplaceScenes outside a frame", false, false},
        {"AddScene from OnDestroy, ReplaceScenes outside a frame", true, false},
        {"CreateScene from OnDestroy, a switch queued in a frame", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        Scene& old = engine.CreateScene("Old");
        Recorder* leaving = AddRecorder(old.CreateGameObject("Leaving"), journal, "leaving");
        Scene* added = nullptr;
        leaving->onDestroy = Once([&] {
            if (c.built) {
                std::unique_ptr<Scene> s = engine.NewScene("Added");
                AddRecorder(s->CreateGameObject("Thing"), journal, "added");
                added = &engine.AddScene(std::move(s));
            } else {
                added = &engine.CreateScene("Added");
                AddRecorder(added->CreateGameObject("Thing"), journal, "added");
            }
            EXPECT_FALSE(added->IsLive()) << "not live while the old scenes unload";
            journal.push_back("asked");
        });
        engine.Tick(0.02);
        journal.clear();

        std::unique_ptr<Scene> next = engine.NewScene("New");
        AddRecorder(next->CreateGameObject("Thing"), journal, "new");
        Scene* fresh = next.get();
        if (c.queued) {
            engine.QueueSceneActivation(std::move(next));
            engine.Tick(0.02);
        } else {
            EXPECT_EQ(&engine.ReplaceScenes(std::move(next)), fresh);
        }

        ASSERT_EQ(LiveNames(engine), (std::vector<std::string>{"New", "Added"}));
        EXPECT_EQ(engine.GetActiveScene(), fresh) << "the scene switched to is active";
        ASSERT_NE(added, nullptr);
        EXPECT_TRUE(added->IsLive());
        EXPECT_EQ(journal, (Journal{"leaving.OnDisable", "leaving.OnDestroy", "asked", "new.Awake",
                                    "new.OnEnable", "added.Awake", "added.OnEnable"}));
    }
}

namespace {

// Every instance, as its scene unloads, adds a scene holding another one (up to a bound, so
// that a switch which unloads what they add shows as the added scenes missing, not a hang).
struct Relay : Component {
    static inline int made = 0;
    static constexpr int kBound = 3;
    void OnDestroy() override {
        if (made >= kBound) return;
        ++made;
        Scene& next = GetScene().GetEngine().CreateScene("Relay" + std::to_string(made));
        next.CreateGameObject("Baton")->AddComponent<Relay>();
    }
};

}  // namespace

TEST(SceneSwitch, ASwitchUnloadsOnlyTheScenesLiveWhenItBegan) {
    Relay::made = 0;
    {
        Engine engine;
        engine.CreateScene("Old").CreateGameObject("Baton")->AddComponent<Relay>();
        engine.Tick(0.02);
        Scene& fresh = engine.ReplaceScenes(engine.NewScene("New"));
        EXPECT_EQ(LiveNames(engine), (std::vector<std::string>{"New", "Relay1"}))
            << "the scene the old scene's OnDestroy added stays, and adds no more";
        EXPECT_EQ(engine.GetActiveScene(), &fresh);
        EXPECT_EQ(Relay::made, 1);
        Relay::made = Relay::kBound;  // shutdown relays no further
    }
}

TEST(SceneSwitch, AnUnloadOfTheSceneQueuedForActivationCallsTheSwitchOff) {
    struct Case {
        const char* what;
        bool inFrame;  // both asked from Update, else both outside a frame
    };
    for (const Case c : {Case{"in one frame", true}, Case{"outside a frame", false}}) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        Scene& old = MakeScene(engine, "Old", journal);
        Recorder* asker = AddRecorder(old.CreateGameObject("Asker"), journal, "asker");
        auto ask = [&] {
            std::unique_ptr<Scene> next = engine.NewScene("Next");
            AddRecorder(next->CreateGameObject("Thing"), journal, "Next");
            Scene& queued = *next;
            engine.QueueSceneActivation(std::move(next));
            engine.UnloadScene(queued);
        };
        engine.Tick(0.02);
        journal.clear();
        if (c.inFrame)
            asker->onUpdate = Once(ask);
        else
            ask();
        engine.Tick(0.02);
        engine.Tick(0.02);

        EXPECT_EQ(LiveNames(engine), std::vector<std::string>{"Old"}) << "the old scene stays live";
        EXPECT_EQ(engine.GetActiveScene(), &old);
        EXPECT_FALSE(Has(journal, "Next.Awake")) << "the unloaded scene never goes live";
        EXPECT_FALSE(Has(journal, "Old.OnDestroy"));
    }
}

TEST(SceneSwitch, AQueuedUnloadNeverTakesASceneMadeAfterItWasAsked) {
    // "First" and "Second" are queued for unloading in one frame. As First unloads, its OnDestroy
    // unloads Second at once and makes "Third", which may take the memory Second had: the queued
    // unload of Second must not take Third instead.
    Journal journal;
    Engine engine;
    Scene& first = MakeScene(engine, "First", journal);
    Scene& second = MakeScene(engine, "Second", journal);
    Recorder* asker = AddRecorder(first.CreateGameObject("Asker"), journal, "asker");
    Scene* third = nullptr;
    engine.Tick(0.02);
    journal.clear();
    asker->onUpdate = Once([&] {
        engine.UnloadScene(first);
        engine.UnloadScene(second);
    });
    asker->onDestroy = Once([&] {
        engine.UnloadScene(second);
        third = &MakeScene(engine, "Third", journal);
    });
    engine.Tick(0.02);

    EXPECT_EQ(LiveNames(engine), std::vector<std::string>{"Third"});
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(engine.GetActiveScene(), third);
    EXPECT_FALSE(Has(journal, "Third.OnDestroy"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Second.OnDestroy"), 1) << "Second goes once";
}
