// Named pools of scene objects, built from tests/fixtures/scenes/Pools.json: objects made from
// the provider's templates, released inactive under the pool system's object and reused,
// reserving, clearing, double releases, the maximum kept, and the faults of a missing template
// or a missing pool.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "foundation/FoundationComponents.h"
#include "foundation/IDHelper.h"
#include "foundation/Initializer.h"
#include "foundation/ObjectPoolSystem.h"

using namespace engine;
using namespace game;

namespace {

using Lines = std::vector<std::string>;

// Each test gets a fresh engine with the Pools scene loaded and works on the ObjectPoolSystem
// found through its shared reference. Objects are taken and released through that system, and the
// results are read from its public pool map, the children of its object and the captured log. The
// raw pointers refer to objects of the loaded scene, so they are good only as long as it is.
class ObjectPoolSystemTest : public ::testing::Test {
protected:
    ObjectPoolSystemTest() {
        // Must come before the load, since the scene's components are created through this
        // registry.
        RegisterFoundationComponents(ComponentRegistry::Global());
        // An exception fails the test at once. GoogleTest's ASSERT macros cannot be used in a
        // constructor, and going on without the scene would dereference null pointers below.
        if (!SceneManager::LoadScene("Pools")) throw std::runtime_error("the Pools fixture does not load");
        scene = engine.GetActiveScene();
        pools = ObjectPoolSystem::shared.Get();
        world = &scene->FindByPath("World")->GetTransform();
        // Messages from loading are set aside and the log is emptied, so tests can compare the
        // whole log with what their own calls produced.
        loadErrors = log.Messages(LogLevel::Error);
        log.Clear();
    }

    static EngineSettings Settings() {
        EngineSettings s;
        s.contentDir = PARK_TEST_FIXTURES;
        return s;
    }

    Transform& PoolObject() const { return pools->GetTransform(); }
    // Objects directly under the pool system's object, inactive ones included.
    size_t UnderPool() const { return PoolObject().ChildCount(); }

    Engine engine{Settings()};
    // As a member it is built before the constructor body runs, so it already captures while the
    // scene loads.
    LogCapture log;
    std::vector<std::string> loadErrors;
    Scene* scene = nullptr;
    ObjectPoolSystem* pools = nullptr;
    Transform* world = nullptr;
};

}  // namespace

TEST_F(ObjectPoolSystemTest, StoresItselfAndReportsToTheGate) {
    ASSERT_NE(pools, nullptr);
    EXPECT_EQ(loadErrors, Lines{});
    EXPECT_TRUE(scene->FindObjectOfType<Initializer>()->isInitializeDone);
    EXPECT_TRUE(pools->pool.empty()) << "pools are made on first use";
}

TEST_F(ObjectPoolSystemTest, ANewObjectIsACopyOfTheTemplateNamedAfterThePool) {
    GameObject* coin = pools->GetPoolableObject("Money");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->name, "Money");
    EXPECT_EQ(coin->GetTransform().GetParent(), &PoolObject());
    // A newly made object is active, while a reused one comes back inactive. Later tests use this
    // difference to tell the two apart.
    EXPECT_TRUE(coin->ActiveInHierarchy());
    ASSERT_NE(coin->GetComponent<IDHelper>(), nullptr);
    EXPECT_EQ(coin->GetComponent<IDHelper>()->GetID(), "coin") << "the first entry's template";
    EXPECT_EQ(pools->pool.count("Money"), 1u);

    // The first coin is still out, so the typed overload has to make a second object and return
    // its component.
    IDHelper* typed = pools->GetPoolableObject<IDHelper>("Money");
    ASSERT_NE(typed, nullptr);
    EXPECT_NE(&typed->GetGameObject(), coin);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(ObjectPoolSystemTest, AReleasedObjectGoesInactiveUnderThePoolAndComesBackInactive) {
    GameObject* coin = pools->GetPoolableObject("Money");
    // Moved away from the pool so that the parent check after the release proves the pool took it
    // back.
    coin->GetTransform().SetParent(world);  // the caller places it
    coin->GetTransform().SetPosition({4, 0, 2});
    pools->ReleasePoolableObject("Money", coin);
    EXPECT_FALSE(coin->ActiveSelf());
    EXPECT_EQ(coin->GetTransform().GetParent(), &PoolObject());

    GameObject* again = pools->GetPoolableObject("Money");
    EXPECT_EQ(again, coin) << "reused";
    EXPECT_FALSE(again->ActiveSelf()) << "nothing is done on hand-out: the caller activates it";
    // Still one object in total: the second request was served without making another.
    EXPECT_EQ(pools->pool.at("Money")->CountAll(), 1u);
}

TEST_F(ObjectPoolSystemTest, ManyAtOnceAndReserve) {
    std::vector<Ref<GameObject>> coins;
    pools->GetPoolableObjects("Money", 3, coins);
    ASSERT_EQ(coins.size(), 3u);
    EXPECT_EQ(std::set<GameObject*>({coins[0].Get(), coins[1].Get(), coins[2].Get()}).size(), 3u);
    pools->ReleasePoolableObjects("Money", coins);
    for (const auto& c : coins) EXPECT_FALSE(c->ActiveSelf());
    EXPECT_EQ(pools->pool.at("Money")->CountInactive(), 3u);

    // The number is the total to keep ready, not how many to add: with three kept, asking for 5
    // makes two and asking for 4 makes none.
    pools->Reserve("Money", 5);
    EXPECT_EQ(pools->pool.at("Money")->CountInactive(), 5u);
    EXPECT_EQ(UnderPool(), 5u) << "two were made";
    pools->Reserve("Money", 4);
    EXPECT_EQ(UnderPool(), 5u) << "enough are kept: nothing is made";
    EXPECT_EQ(pools->pool.at("Money")->CountInactive(), 5u);
}

TEST_F(ObjectPoolSystemTest, ClearPoolLeavesTheKeptObjectsInTheSceneInactive) {
    std::vector<Ref<GameObject>> coins;
    pools->GetPoolableObjects("Money", 2, coins);
    pools->ReleasePoolableObjects("Money", coins);
    pools->ClearPool("Money");
    EXPECT_EQ(pools->pool.count("Money"), 0u);
    for (const auto& c : coins) {
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->ActiveSelf());
    }
    GameObject* fresh = pools->GetPoolableObject("Money");
    EXPECT_NE(fresh, coins[0].Get());
    EXPECT_NE(fresh, coins[1].Get()) << "a new pool: the old objects are not reused";
    // The two objects left behind by the cleared pool plus the new one. Clearing forgets objects
    // but does not destroy them, so they stay under the pool system.
    EXPECT_EQ(UnderPool(), 3u);
}

TEST_F(ObjectPoolSystemTest, ADoubleReleaseIsReportedAndNeverHandsOneObjectOutTwice) {
    GameObject* a = pools->GetPoolableObject("Money");
    GameObject* b = pools->GetPoolableObject("Money");
    pools->ReleasePoolableObject("Money", a);
    // The pool must notice that it already holds this object. Stored twice, it would later be
    // given to two callers who both believe they own it.
    pools->ReleasePoolableObject("Money", a);
    EXPECT_EQ(log.Messages(LogLevel::Error),
              Lines{"ObjectPool 'Money': an element was released while it is in the pool already; the release is "
                    "ignored"});
    pools->ReleasePoolableObject("Money", b);
    // The pool holds two objects, so the third request makes a new one. Had the second release
    // been stored, these three calls would give only two different objects.
    GameObject* first = pools->GetPoolableObject("Money");
    GameObject* second = pools->GetPoolableObject("Money");
    GameObject* third = pools->GetPoolableObject("Money");
    EXPECT_EQ(std::set<GameObject*>({first, second, third}).size(), 3u);
}

TEST_F(ObjectPoolSystemTest, APoolKeepsAtMostTenThousandObjects) {
    // One more than the limit, so exactly one release finds the pool full.
    constexpr int kTaken = static_cast<int>(ObjectPoolSystem::kMaxPoolSize) + 1;
    std::vector<Ref<GameObject>> coins;
    pools->GetPoolableObjects("Money", kTaken, coins);
    pools->ReleasePoolableObjects("Money", coins);
    EXPECT_EQ(pools->pool.at("Money")->CountInactive(), 10000u);
    // The surplus object is only queued for destruction on release. The tick removes it, which
    // clears its Ref and its place under the pool.
    engine.Tick(0.02);
    // Releases are handled in list order, so the last coin is the one that no longer fits.
    EXPECT_TRUE(coins.back().IsNull()) << "the one released beyond the maximum is destroyed, not left in the world";
    EXPECT_EQ(UnderPool(), 10000u);
}

TEST_F(ObjectPoolSystemTest, AKeptObjectDestroyedElsewhereIsNotHandedOut) {
    GameObject* coin = pools->GetPoolableObject("Money");
    pools->ReleasePoolableObject("Money", coin);
    // The pool is not told about this and still holds an entry for the dead object, which the next
    // request has to skip.
    Destroy(coin);
    engine.Tick(0.02);
    GameObject* fresh = pools->GetPoolableObject("Money");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsDestroyQueued());
    EXPECT_TRUE(fresh->ActiveSelf()) << "a new one";
}

TEST_F(ObjectPoolSystemTest, TakingFromAPoolWithoutATemplateLogsAndAnswersNothing) {
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {"Broken", "its entry names no template"},
        {"Ghost", "the provider has no such entry"},
        {"", "an empty name"},
    };
    const size_t objects = scene->ObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Single, typed, bulk and reserving calls share one message, each logged once per call:
        // asking for three objects gives one error, not three.
        const std::string error = "Can't find object '" + c.name + "' in poolableGameObjectProvider";
        EXPECT_EQ(pools->GetPoolableObject(c.name), nullptr);
        EXPECT_EQ(pools->GetPoolableObject<IDHelper>(c.name), nullptr);
        // Starts with one empty entry to show that a failed bulk request clears the caller's list
        // instead of leaving old contents in it.
        std::vector<Ref<GameObject>> some{Ref<GameObject>()};
        pools->GetPoolableObjects(c.name, 3, some);
        EXPECT_TRUE(some.empty());
        pools->Reserve(c.name, 4);
        EXPECT_EQ(log.Messages(LogLevel::Error), (Lines{error, error, error, error}));
        log.Clear();
        // A failed request must not leave an empty pool behind under that name.
        EXPECT_EQ(pools->pool.count(c.name), 0u);
    }
    // Nothing was added to the scene by any of the failed calls.
    EXPECT_EQ(scene->ObjectCount(), objects);
}

TEST_F(ObjectPoolSystemTest, ReleasingToAMissingPoolIsInformationAndLeavesTheObjectAlone) {
    GameObject* stray = scene->CreateGameObject("Stray", world);
    pools->ReleasePoolableObject("Ghost", stray);
    // The list holds one object, so this call adds one line to the log, the same as the single
    // release before it.
    pools->ReleasePoolableObjects("Ghost", {stray});
    EXPECT_EQ(log.Messages(LogLevel::Info), (Lines{"Attempt to release object 'Ghost' to pool that doesn't exist",
                                                   "Attempt to release object 'Ghost' to pool that doesn't exist"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // Without a pool to take it, the object is neither deactivated nor moved from its parent, so
    // it remains the caller's to deal with.
    EXPECT_TRUE(stray->ActiveSelf());
    EXPECT_EQ(stray->GetTransform().GetParent(), world);
}

TEST_F(ObjectPoolSystemTest, CreatingAPoolThatExistsChangesNothing) {
    GameObject* coin = pools->GetPoolableObject("Money");
    pools->ReleasePoolableObject("Money", coin);
    pools->CreatePool("Money", 50);
    // Had the second CreatePool replaced the pool, the kept coin would be forgotten and this call
    // would make a different object.
    EXPECT_EQ(pools->GetPoolableObject("Money"), coin) << "the kept object is still there";
}
