// Destroy requests, through the real loop: whichever scene is asked, the object's or component's
// own scene destroys it; immediate destroys keep the scene whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LifecycleJournal.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace lifecycletest;

namespace {

struct Counter : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

// Two live scenes, each with a started object that updates.
struct TwoScenes {
    Engine engine;
    Scene& a = engine.CreateScene("A");
    Scene& b = engine.CreateScene("B");
    GameObject* inA = a.CreateGameObject("InA");
    GameObject* inB = b.CreateGameObject("InB");
    Counter* counterA = inA->AddComponent<Counter>();
    Counter* counterB = inB->AddComponent<Counter>();
    TwoScenes() { engine.Tick(0.02); }  // Start: both join their scene's update list
};

}  // namespace

TEST(DestroyRequest, AComponentAskedThroughAnotherSceneGoesFromItsOwnScene) {
    TwoScenes s;
    Ref<Counter> gone(s.counterA);
    Ref<Counter> kept(s.counterB);
    s.b.Destroy(*s.counterA);  // asked through B; the component lives in A
    s.engine.Tick(0.02);
    EXPECT_FALSE(gone) << "destroyed in the destroy step";
    ASSERT_TRUE(kept) << "B's own component stays";
    const int before = kept->updates;
    s.engine.Tick(0.02);  // A's update list must not keep the freed component
    s.engine.Tick(0.02);
    EXPECT_EQ(kept->updates, before + 2) << "B's component still updates every frame";
    EXPECT_EQ(s.inA->GetComponent<Counter>(), nullptr);
}

TEST(DestroyRequest, AnImmediateDestroyAskedThroughAnotherSceneFreesThatObject) {
    TwoScenes s;
    Ref<GameObject> ofA(s.inA);
    Ref<GameObject> ofB(s.inB);
    s.a.DestroyImmediate(*s.inB);  // asked through A; the object lives in B
    EXPECT_TRUE(ofA) << "A's own object is not freed instead";
    EXPECT_FALSE(ofB) << "B's object is gone at once";
    EXPECT_EQ(s.a.ObjectCount(), 1u);
    EXPECT_EQ(s.b.ObjectCount(), 0u);
    s.engine.Tick(0.02);
    EXPECT_EQ(s.counterA->updates, 2);
}
