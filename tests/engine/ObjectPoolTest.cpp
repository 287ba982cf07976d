// ObjectPool<T>: reuse order, the functions it calls and when, the maximum kept, the
// double-release check (for hashed, handle and unhashed elements), and scene objects that die
// while kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/ObjectPool.h"

using namespace engine;

namespace {

// A pool of numbered elements whose functions write to a journal.
struct Counted {
    // Each entry is a function's name and the element's number, in call order, so one comparison
    // checks both which functions ran and when.
    std::vector<std::string> journal;
    int next = 0;

    // The functions capture this, so the Counted must outlive the pool and stay where it is. The
    // default maximum is far above what these tests keep, so it matters only when a test passes
    // its own.
    ObjectPoolSettings<int> Settings(size_t maxSize = 10000) {
        ObjectPoolSettings<int> s;
        s.create = [this] {
            journal.push_back("create " + std::to_string(next));
            // The number is journalled before it goes up, so "create 0" is the entry for element
            // 0.
            return next++;
        };
        s.onGet = [this](int& e) { journal.push_back("get " + std::to_string(e)); };
        s.onRelease = [this](int& e) { journal.push_back("release " + std::to_string(e)); };
        s.onDestroy = [this](int& e) { journal.push_back("destroy " + std::to_string(e)); };
        s.maxSize = maxSize;
        s.name = "numbers";
        return s;
    }
};

using Journal = std::vector<std::string>;

}  // namespace

TEST(ObjectPool, MakesWhenEmptyAndReusesTheLastReleasedFirst) {
    Counted c;
    ObjectPool<int> pool(c.Settings());
    const int a = pool.Get();
    const int b = pool.Get();
    EXPECT_EQ(pool.CountAll(), 2u);
    EXPECT_EQ(pool.CountActive(), 2u);
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.CountInactive(), 2u);
    EXPECT_EQ(pool.CountActive(), 0u);
    // Kept elements work as a stack: 0 then 1 went in, so 1 comes out first, then 0, and the third
    // Get has to create 2.
    EXPECT_EQ(pool.Get(), b) << "the most recently released comes back first";
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(pool.Get(), 2) << "nothing kept: a new one";
    // "get" follows "create" for a new element too, so onGet runs on every hand-out here and not
    // just on reuse.
    EXPECT_EQ(c.journal, (Journal{"create 0", "get 0", "create 1", "get 1", "release 0", "release 1", "get 1",
                                  "get 0", "create 2", "get 2"}));
    EXPECT_EQ(pool.CountAll(), 3u);
}

TEST(ObjectPool, KeepsAtMostTheMaximumAndLetsGoOfTheRest) {
    Counted c;
    ObjectPool<int> pool(c.Settings(2));
    std::vector<int> out;
    for (int i = 0; i < 4; ++i) out.push_back(pool.Get());
    // Drops the create and get entries, leaving only what the releases below cause.
    c.journal.clear();
    for (int e : out) pool.Release(e);
    EXPECT_EQ(pool.CountInactive(), 2u);
    // Four were made and two destroyed on release, so two remain in the count.
    EXPECT_EQ(pool.CountAll(), 2u) << "the ones let go of are no longer the pool's";
    EXPECT_EQ(c.journal, (Journal{"release 0", "release 1", "destroy 2", "destroy 3"}))
        << "over the maximum: destroyed, never released";
}

TEST(ObjectPool, ClearDestroysTheKeptOnesAndTheDestructorCallsNothing) {
    Counted c;
    {
        // The inner scope ends the pool before c, whose journal is read afterwards.
        ObjectPool<int> pool(c.Settings());
        const int a = pool.Get();
        const int b = pool.Get();
        const int d = pool.Get();
        pool.Release(a);
        pool.Release(b);
        c.journal.clear();
        pool.Clear();
        EXPECT_EQ(c.journal, (Journal{"destroy 0", "destroy 1"}));
        EXPECT_EQ(pool.CountInactive(), 0u);
        EXPECT_EQ(pool.CountActive(), 1u) << "the one handed out is still out";
        // Puts one element back so that the pool is not empty when it ends. Otherwise the empty
        // journal below would prove nothing about the destructor.
        pool.Release(d);
        c.journal.clear();
    }
    EXPECT_TRUE(c.journal.empty()) << "kept elements are forgotten, not destroyed, by the destructor";
}

TEST(ObjectPool, RequiresACreateFunction) {
    EXPECT_THROW(ObjectPool<int>(ObjectPoolSettings<int>{}), std::invalid_argument);
}

namespace {

// An element without a hash: the check compares it with every kept one.
struct Token {
    int id = 0;
    // Equality is all this type offers; it has no std::hash, so a pool of it can find a duplicate
    // only by comparing.
    bool operator==(const Token&) const = default;
};

// make receives 0, 1, 2 and so on, and must return elements that compare unequal, or the
// comparisons at the end fail for the wrong reason.
template <typename T, typename Make>
void ExpectDoubleReleaseIsReportedAndIgnored(const char* what, Make make) {
    SCOPED_TRACE(what);
    LogCapture log;
    int made = 0;
    ObjectPoolSettings<T> s;
    s.create = [&] { return make(made++); };
    s.name = "tokens";
    ObjectPool<T> pool(s);
    T first = pool.Get();
    T second = pool.Get();
    pool.Release(first);
    pool.Release(first);
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "ObjectPool 'tokens': an element was released while it is in the pool already; the release is "
                        "ignored"));
    EXPECT_EQ(pool.CountInactive(), 1u);
    pool.Release(second);
    // The pool should hold first and second, so two Gets empty it and the third creates. Had the
    // repeated release been kept, three entries would serve all three Gets, made would stay at 2
    // and two of the results would be equal.
    const T a = pool.Get();
    const T b = pool.Get();
    const T c = pool.Get();
    EXPECT_FALSE(a == b) << "one element must never go to two users";
    EXPECT_FALSE(c == a);
    EXPECT_FALSE(c == b);
    EXPECT_EQ(made, 3);
}

}  // namespace

TEST(ObjectPool, ADoubleReleaseIsReportedAndChangesNothing) {
    ExpectDoubleReleaseIsReportedAndIgnored<int>("hashed values", [](int n) { return n; });
    ExpectDoubleReleaseIsReportedAndIgnored<std::shared_ptr<int>>("shared objects",
                                                                  [](int n) { return std::make_shared<int>(n); });
    ExpectDoubleReleaseIsReportedAndIgnored<Token>("values without a hash", [](int n) { return Token{n}; });
}

TEST(ObjectPool, WithoutTheCheckADoubleReleaseKeepsTheElementTwice) {
    LogCapture log;
    int made = 0;
    ObjectPoolSettings<int> s;
    s.create = [&] { return made++; };
    s.collectionCheck = false;
    ObjectPool<int> pool(s);
    const int a = pool.Get();
    pool.Release(a);
    pool.Release(a);
    // One element was made, yet it is counted twice.
    EXPECT_EQ(pool.CountInactive(), 2u);
    EXPECT_EQ(pool.Get(), pool.Get()) << "what the check exists to prevent";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(ObjectPool, SceneObjectsThatDieWhileKeptAreNeverHandedOut) {
    Engine engine;
    Scene& scene = engine.CreateScene("Pool");
    int made = 0;
    ObjectPoolSettings<Ref<GameObject>> s;
    s.create = [&] { return Ref<GameObject>(scene.CreateGameObject("Ball " + std::to_string(made++))); };
    s.onRelease = [](Ref<GameObject>& go) { go->SetActive(false); };
    // A handle counts as dead once it is null, and already while its object is queued for
    // destruction but not yet gone.
    s.isAlive = [](const Ref<GameObject>& go) { return go && !go->IsDestroyQueued(); };
    s.name = "balls";
    ObjectPool<Ref<GameObject>> pool(s);

    Ref<GameObject> a = pool.Get();
    Ref<GameObject> b = pool.Get();
    pool.Release(a);
    pool.Release(b);
    Destroy(b);
    // The tick carries out the queued destruction, after which b reads null while the pool still
    // keeps its handle on top of a.
    engine.Tick(0.02);
    ASSERT_TRUE(b.IsNull());
    EXPECT_EQ(pool.Get(), a) << "the dead one is dropped on the way";
    EXPECT_EQ(pool.CountAll(), 1u);

    // Nothing is kept now, so this creates a second object. It dies while handed out, and
    // releasing it brings the count from 2 back to 1.
    Ref<GameObject> c = pool.Get();
    Destroy(c);
    engine.Tick(0.02);
    pool.Release(c);
    EXPECT_EQ(pool.CountInactive(), 0u) << "a dead one released is not kept";
    EXPECT_EQ(pool.CountAll(), 1u);
}

TEST(ObjectPool, TwoDeadHandlesAreNotOneElement) {
    Engine engine;
    Scene& scene = engine.CreateScene("Pool");
    ObjectPoolSettings<Ref<GameObject>> s;
    s.create = [&] { return Ref<GameObject>(scene.CreateGameObject("Ball")); };
    // No isAlive is set, so the pool has no way to drop dead handles and both count as kept at the
    // end.
    ObjectPool<Ref<GameObject>> pool(s);
    Ref<GameObject> c = pool.Get();
    Ref<GameObject> d = pool.Get();
    pool.Release(c);
    Destroy(c);
    Destroy(d);
    engine.Tick(0.02);
    LogCapture log;
    pool.Release(d);  // both read null now, yet they were two objects
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(pool.CountInactive(), 2u);
}
