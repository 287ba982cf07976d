// The default content starts up: the loading scene loads the park level, whose systems report to
// the gate, with nothing logged as an error.
#include <gtest/gtest.h>

#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/scene/SceneManager.h"
#include "engine/data/AssetRegistry.h"
#include "park/GameContent.h"
#include "foundation/Initializer.h"
#include "foundation/Main.h"
#include "resources/CollectAndCraftFunctions.h"
#include "foundation/SharedObjects.h"
#include "foundation/ObjectPoolSystem.h"
#include "support/DefaultPark.h"

using namespace engine;
using namespace game;

// Drives the engine frame by frame from the loading scene until the park becomes the active scene,
// then lets the level settle and inspects it. The checks go from the gate, which must have heard
// from all its systems, to the shared objects that other code looks up and to a navigation query
// at the origin.
TEST(ContentStartup, TheLoadingSceneLoadsTheParkAndTheGateOpens) {
    testsupport::DefaultPark defaultPark;
    ASSERT_TRUE(defaultPark.Load("Loading Scene", 0));
    Engine& engine = defaultPark.engine;
    LogCapture& log = defaultPark.log;
    int frames = 0;
    // The limit of 500 ticks, 10 s of engine time, turns a load that never finishes into a failed
    // assertion below instead of an endless loop.
    while (SceneManager::GetActiveSceneName() != "Park" && frames < 500) {
        engine.Tick(0.02);
        ++frames;
    }
    ASSERT_EQ(SceneManager::GetActiveSceneName(), "Park");
    // 50 ticks of 0.02 s are one second.
    EXPECT_GE(frames, 50) << "the bar takes a second";
    for (int i = 0; i < 10; ++i) engine.Tick(0.02);

    auto* gate = engine.GetActiveScene()->FindObjectOfType<Initializer>();
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->isInitializeDone);
    // Equal sizes mean that every system the gate refers to has reported in.
    EXPECT_EQ(gate->sharedObjectsReadyList.size(), gate->systemRefs.size());
    Scene& level = *engine.GetActiveScene();
    EXPECT_NE(level.FindObjectOfType<SharedObjects>(), nullptr);
    EXPECT_NE(level.FindObjectOfType<ObjectPoolSystem>(), nullptr);
    EXPECT_NE(level.FindObjectOfType<CollectAndCraftFunctions>(), nullptr);
    ASSERT_TRUE(Main::shared);
    EXPECT_NE(Main::shared->GetWorldGO(), nullptr);
    EXPECT_TRUE(Main::shared->mainCamera);
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 1));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << (log.Messages(LogLevel::Error).empty() ? "" : log.Messages(LogLevel::Error)[0]);
}
