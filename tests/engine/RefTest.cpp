// Weak handles: identity by handle, existence by IsAlive, and the destruction observers.
#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

struct Part : Component {};

// Declaration order matters: scene is initialised from engine, so engine must come first and is
// destroyed last.
struct RefWorld {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Part* Add(const std::string& name) { return scene.CreateGameObject(name)->AddComponent<Part>(); }
    // Destroy only asks for the destruction and the Tick carries it out, so the object is gone
    // when this returns. The raw pointer dangles from then on; callers keep a Ref or a Handle if
    // they still need its identity. The part must be alive on entry.
    void Kill(Part* part) {
        Destroy(&part->GetGameObject());
        engine.Tick(0.02);
    }
};

}  // namespace

TEST(Ref, EqualityIsIdentityAndAgreesWithTheHash) {
    RefWorld w;
    Part* a = w.Add("A");
    Part* b = w.Add("B");
    Part* c = w.Add("C");
    // The Refs have to be taken before the kills, while b and c still point at objects. liveB and
    // deadB name the same object, and both are dead by the time they are compared.
    const Ref<Part> liveA(a), liveA2(a), liveB(b), deadB(b), deadC(c), unset, unset2;
    w.Kill(b);
    w.Kill(c);
    struct Case {
        const char* what;
        Ref<Part> x, y;
        bool equal;
    };
    const Case cases[] = {
        {"the same live object", liveA, liveA2, true},
        {"two live objects", liveA, Ref<Part>(w.Add("D")), false},
        {"two dead objects", deadB, deadC, false},
        {"a dead object and itself", deadB, liveB, true},
        {"a dead object and an unset Ref", deadB, unset, false},
        {"two unset Refs", unset, unset2, true},
    };
    const std::hash<Ref<Part>> hash;
    for (const Case& k : cases) {
        EXPECT_EQ(k.x == k.y, k.equal) << k.what;
        EXPECT_EQ(k.x != k.y, !k.equal) << k.what;
        // Hashes are compared for equal pairs only, since two different Refs may collide without
        // breaking the hash contract.
        if (k.equal) {
            EXPECT_EQ(hash(k.x), hash(k.y)) << k.what << ": equal Refs hash alike";
        }
    }
}

TEST(Ref, NullTestsStillMeanGoneOrUnset) {
    RefWorld w;
    Part* a = w.Add("A");
    Part* b = w.Add("B");
    Ref<Part> live(a), dead(b), unset;
    w.Kill(b);
    const struct {
        const char* what;
        const Ref<Part>& ref;
        bool alive;
    } cases[] = {{"live", live, true}, {"dead", dead, false}, {"unset", unset, false}};
    for (const auto& k : cases) {
        EXPECT_EQ(k.ref.IsAlive(), k.alive) << k.what;
        EXPECT_EQ(static_cast<bool>(k.ref), k.alive) << k.what;
        EXPECT_EQ(k.ref == nullptr, !k.alive) << k.what;
        EXPECT_EQ(k.ref != nullptr, k.alive) << k.what;
        EXPECT_EQ(k.ref.IsNull(), !k.alive) << k.what;
        // The cast gives a null of pointer type, so this covers comparison with a Part pointer
        // that happens to be null, next to the plain nullptr tests above. A dead Ref equals both.
        EXPECT_EQ(k.ref == static_cast<const Part*>(nullptr), !k.alive) << k.what;
    }
    EXPECT_TRUE(live == a);
}

TEST(Ref, ASetOfRefsKeepsDeadMembersApartUntilTheyAreErased) {
    // Crowded: every member in one bucket, so membership rests on == alone.
    for (const bool crowded : {false, true}) {
        RefWorld w;
        std::vector<Ref<Part>> refs;
        for (int i = 0; i < 40; ++i) refs.emplace_back(w.Add("P" + std::to_string(i)));
        std::unordered_set<Ref<Part>> set;
        if (crowded) {
            // The limit is raised before anything is inserted. With the default of 1.0 the set
            // would add buckets as it fills, and the 40 members would be spread out again.
            set.max_load_factor(1000.0f);
            set.rehash(1);
        }
        // Thirty Refs join while their objects are alive. The next loop kills the even indexes of
        // all 40, so 15 members die inside the set and 5 more (30, 32 to 38) join when already
        // dead.
        set.insert(refs.begin(), refs.begin() + 30);
        // All the Destroy calls come before the one Tick, because reaching the object through
        // refs[i] needs it to be alive.
        for (size_t i = 0; i < refs.size(); i += 2) Destroy(&refs[i]->GetGameObject());
        w.engine.Tick(0.02);
        // Members that died later join as themselves, not as "some dead Ref".
        set.insert(refs.begin() + 30, refs.end());
        EXPECT_EQ(set.size(), 40u) << "crowded=" << crowded;
        for (size_t i = 0; i < refs.size(); i += 2) {
            EXPECT_EQ(set.count(refs[i]), 1u) << i;
            set.insert(refs[i]);
        }
        EXPECT_EQ(set.size(), 40u) << "inserting a dead member again adds nothing";
        // Erasing a dead member takes that one: the others stay until erased themselves.
        for (size_t i = 0; i < refs.size(); i += 4) EXPECT_EQ(set.erase(refs[i]), 1u) << i;
        // Steps of 4 from 0 to 36 erase 10 dead members, so 30 of the 40 remain. The loop below
        // looks up the other 10 dead ones, 2, 6 and so on to 38.
        EXPECT_EQ(set.size(), 30u);
        for (size_t i = 2; i < refs.size(); i += 4)
            EXPECT_EQ(set.count(refs[i]), 1u) << "crowded=" << crowded << " " << i;
    }
}

TEST(Ref, ABaseRefMadeFromADeadRefIsStillThatObject) {
    RefWorld w;
    Part* a = w.Add("A");
    Ref<Part> part(a);
    w.Kill(a);
    // The conversion happens after the death, so it must carry the handle over. Going through the
    // resolved pointer would give null here, and with it an unset Ref.
    const Ref<Component> base(part);
    EXPECT_EQ(base.GetHandle(), part.GetHandle());
    EXPECT_NE(base, Ref<Component>()) << "not an unset Ref";
    EXPECT_TRUE(base == nullptr);
}

namespace {

// Observers are registered as a plain function pointer with no context, so what they hear has to
// go into globals. Each test clears the list before it relies on it.
std::vector<Handle> g_heard;
bool g_resolvedWhenHeard = false;

void Hear(Handle handle) {
    g_heard.push_back(handle);
    // Sticky: once one handle has resolved during a call the flag stays true, so a test that
    // expects false must reset it first.
    g_resolvedWhenHeard = g_resolvedWhenHeard || Object::Resolve(handle) != nullptr;
}

}  // namespace

TEST(Ref, DestructionObserversHearWatchedObjectsOnlyOnce) {
    g_heard.clear();
    Object::AddDestroyObserver(&Hear);
    Object::AddDestroyObserver(&Hear);  // once only
    {
        RefWorld w;
        Part* watched = w.Add("Watched");
        Part* plain = w.Add("Plain");
        // The handle is copied out now because watched dangles after the kill, while the handle
        // can still be compared and passed on.
        const Handle handle = watched->GetHandle();
        Object::WatchDestruction(handle);
        Object::WatchDestruction(handle);
        w.Kill(watched);
        w.Kill(plain);
        // One entry, although the observer was added twice and the handle watched twice. Plain was
        // never watched, so its death adds nothing.
        EXPECT_EQ(g_heard, std::vector<Handle>{handle});
        EXPECT_TRUE(g_resolvedWhenHeard)
            << "heard in the destroy step, right after OnDestroy, not when freed";
        EXPECT_FALSE(Object::WatchDestruction(handle)) << "gone: nothing to watch";

        // The slot's next tenant is not watched because the last one was.
        g_heard.clear();
        // Four rounds of create and kill give a freed slot the chance to be used again. A watch
        // left on the slot would show up as an entry in g_heard.
        for (int i = 0; i < 4; ++i) w.Kill(w.Add("Next"));
        EXPECT_TRUE(g_heard.empty());
        EXPECT_FALSE(Object::WatchDestruction(handle)) << "a dead handle: nothing to watch";
    }
    Object::RemoveDestroyObserver(&Hear);
    // The world was torn down at the closing brace above, while Hear was still registered, so this
    // also covers objects destroyed together with the engine.
    EXPECT_TRUE(g_heard.empty());
}

TEST(Ref, ObserversHearAnObjectOnceWhetherToldAtItsDestroyStepOrByItsDestructor) {
    g_heard.clear();
    Object::AddDestroyObserver(&Hear);
    {
        g_resolvedWhenHeard = false;
        auto freedOnly = std::make_unique<Part>();  // no scene: no destroy step, only a destructor
        const Handle handle = freedOnly->GetHandle();
        ASSERT_TRUE(Object::WatchDestruction(handle));
        freedOnly.reset();
        EXPECT_EQ(g_heard, std::vector<Handle>{handle});
        EXPECT_FALSE(g_resolvedWhenHeard) << "from the destructor, after the handle stopped resolving";
    }
    {
        g_heard.clear();
        g_resolvedWhenHeard = false;
        auto told = std::make_unique<Part>();
        const Handle handle = told->GetHandle();
        ASSERT_TRUE(Object::WatchDestruction(handle));
        // Called directly on a live object to stand for the destroy step without a scene. The
        // handle still resolves here, and the second call must find the watch already spent.
        Object::NotifyDestroyed(handle);
        Object::NotifyDestroyed(handle);
        EXPECT_EQ(g_heard, std::vector<Handle>{handle});
        EXPECT_TRUE(g_resolvedWhenHeard);
        EXPECT_FALSE(Object::WatchDestruction(handle)) << "told already: a new watch is refused";
        told.reset();
        EXPECT_EQ(g_heard, std::vector<Handle>{handle}) << "the destructor does not tell it again";

        // The slot's next tenant starts unwatched and may be watched.
        auto next = std::make_unique<Part>();
        EXPECT_TRUE(Object::WatchDestruction(next->GetHandle()));
        next.reset();
        // One entry from told and one from next. A third would mean that an object was heard
        // twice.
        EXPECT_EQ(g_heard.size(), 2u);
    }
    Object::RemoveDestroyObserver(&Hear);
}
