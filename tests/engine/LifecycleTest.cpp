#include <gtest/gtest.h>

#include "engine/Engine.h"

using namespace engine;

namespace {

// Records every lifecycle call into a shared journal.
struct Recorder : Component {
    std::vector<std::string>* journal = nullptr;
    std::string label;
    void Log(const std::string& what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
};

}  // namespace

TEST(Lifecycle, OrderWithinFirstFrames) {
    Engine engine;
    std::vector<std::string> journal;
    auto scene = engine.NewScene("S");
    auto* a = scene->CreateGameObject("A")->AddComponent<Recorder>();
    a->journal = &journal;
    a->label = "a";
    EXPECT_TRUE(journal.empty()) << "no callbacks before the scene is live";
    Scene& live = engine.AddScene(std::move(scene));
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    journal.clear();
    engine.Tick(0.02);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    journal.clear();
    Destroy(&a->GetGameObject());
    EXPECT_NE(live.Find("A"), nullptr) << "destroy waits for the end of the frame";
    engine.Tick(0.02);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable",
                                                 "a.OnDestroy"}));
    EXPECT_EQ(live.Find("A"), nullptr);
}
