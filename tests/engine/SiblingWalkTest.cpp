// Walks over a transform's children and over a scene's objects while the callbacks they run move,
// make and reorder objects: every sibling present when the walk began is visited once, in order,
// unless it left before the walk reached it; what joins during the walk is not visited by it; and
// reads inside the walk see the order as it is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

using Names = std::vector<std::string>;

Names ChildNames(const Transform& t) {
    Names out;
    for (Transform* child : t.Children()) out.push_back(child->GetGameObject().name);
    return out;
}

// Copies the pointers out, so the walk is over before the caller starts comparing places.
std::vector<Transform*> ChildList(const Transform& t) {
    std::vector<Transform*> out;
    for (Transform* child : t.Children()) out.push_back(child);
    return out;
}

Names RootNames(const Scene& scene) {
    Names out;
    for (GameObject* go : scene.GetRootGameObjects()) out.push_back(go->name);
    return out;
}

// Runs a hook from OnDisable.
struct OnDisableHook : Component {
    std::function<void()> hook;
    void OnDisable() override {
        // The hook is moved out before it runs. It therefore runs once, even if it causes another
        // OnDisable, and the function stays alive in h while it executes. Without a hook, h is
        // empty and nothing happens.
        if (auto h = std::exchange(hook, {})) h();
    }
};

// An item with four children L0..L3 and an object "Other" at the root, all started.
struct Item {
    // Members are initialised in declaration order: scene needs the engine, and item needs the
    // scene. Moving one of them up would use a member that does not exist yet.
    Engine engine;
    LogCapture log;
    Scene& scene = engine.CreateScene("S");
    GameObject* item = scene.CreateGameObject("Item");
    std::vector<GameObject*> levels;
    GameObject* other = nullptr;
    Item() {
        for (int i = 0; i < 4; ++i)
            levels.push_back(scene.CreateGameObject("L" + std::to_string(i), &item->GetTransform()));
        other = scene.CreateGameObject("Other");
        // One frame starts all objects before a test adds hooks or begins a walk.
        engine.Tick(0.02);
    }
    // The number is the one the object was created with, not its current place: T(2) is L2
    // wherever it has moved.
    Transform& T(size_t level) const { return levels[level]->GetTransform(); }
    Transform& ItemT() const { return item->GetTransform(); }
    // The hook runs when level `level` is deactivated.
    void OnDisableOf(size_t level, std::function<void()> hook) {
        // Has to be called before the walk reaches the level. The hook is assigned after
        // AddComponent returns, so it is still empty during any callback that adding the component
        // causes.
        levels[level]->AddComponent<OnDisableHook>()->hook = std::move(hook);
    }
    // What a loop like a craft item's level switch visits: each child, deactivated in turn.
    Names DeactivateEachChild() {
        Names visited;
        for (Transform* child : ItemT().Children()) {
            EXPECT_NE(child, nullptr) << "the walk met a hole";
            // EXPECT_NE records the failure but does not stop, so the loop has to end here before
            // the null pointer is used.
            if (!child) break;
            // Noted before the deactivation, because SetActive runs OnDisable, and with it the
            // hook, inside this loop step.
            visited.push_back(child->GetGameObject().name);
            child->GetGameObject().SetActive(false);
        }
        return visited;
    }
};

}  // namespace

TEST(SiblingWalk, ALoopOverChildrenSurvivesCallbacksThatEditTheList) {
    struct Case {
        const char* what;
        std::function<void(Item&, Names& seen)> arrange;  // `seen`: what the hook observed
        Names visited;
        Names childrenAfter;
        Names seen;
    };
    const Case cases[] = {
        {"L0's OnDisable moves L2, not reached yet, to the root: L2 is not visited",
         [](Item& f, Names&) { f.OnDisableOf(0, [&f] { f.T(2).SetParent(nullptr); }); },
         {"L0", "L1", "L3"},
         {"L0", "L1", "L3"},
         {}},
        {"L0's OnDisable moves an outside object in: the walk does not visit it",
         [](Item& f, Names&) { f.OnDisableOf(0, [&f] { f.other->GetTransform().SetParent(&f.ItemT()); }); },
         {"L0", "L1", "L2", "L3"},
         {"L0", "L1", "L2", "L3", "Other"},
         {}},
        {"L1's OnDisable moves L2 away and back: it is not visited, its place is last",
         [](Item& f, Names&) {
             // Coming back counts as joining anew. L2 leaves before the walk reaches it, so the
             // walk goes from L1 to L3, and the return puts L2 behind L3.
             f.OnDisableOf(1, [&f] {
                 f.T(2).SetParent(nullptr);
                 f.T(2).SetParent(&f.ItemT());
             });
         },
         {"L0", "L1", "L3"},
         {"L0", "L1", "L3", "L2"},
         {}},
        {"L0's OnDisable makes a new child of the item: the walk does not visit it",
         [](Item& f, Names&) { f.OnDisableOf(0, [&f] { f.scene.CreateGameObject("New", &f.ItemT()); }); },
         {"L0", "L1", "L2", "L3"},
         {"L0", "L1", "L2", "L3", "New"},
         {}},
        {"L1's OnDisable moves L0, already visited, away and reads the places: the walk goes on with L2",
         [](Item& f, Names& seen) {
             f.OnDisableOf(1, [&f, &seen] {
                 // Removes an entry in front of the walk's position. L2 slides from 2 to 1, the
                 // count drops from 4 to 3 and child 3 no longer exists, and the reads below have
                 // to show this while the outer walk is still open.
                 f.T(0).SetParent(nullptr);
                 seen.push_back("L2 at " + std::to_string(f.T(2).GetSiblingIndex()));
                 seen.push_back("count " + std::to_string(f.ItemT().ChildCount()));
                 seen.push_back("child 0 " + f.ItemT().GetChild(0)->GetGameObject().name);
                 seen.push_back("child 3 " + std::string(f.ItemT().GetChild(3) ? "exists" : "null"));
             });
         },
         {"L0", "L1", "L2", "L3"},
         {"L1", "L2", "L3"},
         {"L2 at 1", "count 3", "child 0 L1", "child 3 null"}},
        {"L1's OnDisable moves L0 away and walks the children itself: both walks go on",
         [](Item& f, Names& seen) {
             f.OnDisableOf(1, [&f, &seen] {
                 f.T(0).SetParent(nullptr);
                 // A second walk over the same list, begun after L0 left, sees L1, L2 and L3. Its
                 // end must not disturb the outer walk, which still stands on L1 and has L2 and L3
                 // to visit.
                 for (Transform* child : f.ItemT().Children()) seen.push_back(child->GetGameObject().name);
             });
         },
         {"L0", "L1", "L2", "L3"},
         {"L1", "L2", "L3"},
         {"L1", "L2", "L3"}},
        {"L3's OnDisable moves every other child away: the walk ends with L3",
         [](Item& f, Names& seen) {
             f.OnDisableOf(3, [&f, &seen] {
                 // Empties every place before the one the walk stands on, so L3 goes from 3 to 0
                 // during its own visit. The walk has to end there and not visit L3 again.
                 for (size_t i = 0; i < 3; ++i) f.T(i).SetParent(nullptr);
                 seen.push_back("count " + std::to_string(f.ItemT().ChildCount()));
                 seen.push_back("L3 at " + std::to_string(f.T(3).GetSiblingIndex()));
             });
         },
         {"L0", "L1", "L2", "L3"},
         {"L3"},
         {"count 1", "L3 at 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own engine and objects, since the hooks and moves leave the tree
        // changed.
        Item f;
        // Destroyed before f, while some hooks hold a reference to it. Each hook has run and been
        // emptied during the walk, so f's shutdown does not write here.
        Names seen;
        c.arrange(f, seen);
        EXPECT_EQ(f.DeactivateEachChild(), c.visited);
        EXPECT_EQ(seen, c.seen);
        // Deactivated children stay in the list; only the hooks' moves and additions change it.
        EXPECT_EQ(ChildNames(f.ItemT()), c.childrenAfter);
        // Once the walk is over, every way of reading the order agrees.
        const auto children = ChildList(f.ItemT());
        ASSERT_EQ(f.ItemT().ChildCount(), children.size());
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(f.ItemT().GetChild(i), children[i]);
            EXPECT_EQ(children[i]->GetSiblingIndex(), i);
        }
        // Re-parenting and creating objects during a walk is allowed and logs nothing, unlike
        // changing the order of the walked list.
        EXPECT_EQ(f.log.Count(LogLevel::Error), 0u);
        f.engine.Tick(0.02);
    }
}

TEST(SiblingWalk, AWalkOfTheSceneSurvivesAVisitorThatMovesObjects) {
    struct Case {
        const char* what;
        // Runs at each object before the walk goes down to that object's children, which decides
        // the outcome of the cases below.
        std::function<void(Scene&, const GameObject& visited)> visitor;
        Names visited;
        Names rootsAfter;
    };
    // Roots R0 (with child A), R1, R2.
    const Case cases[] = {
        {"visiting R0 moves R1 under it: R1 is visited as R0's child, once",
         [](Scene& s, const GameObject& go) {
             // R0's children are read after this returns, so R1 is met there behind A. The walk of
             // the roots then passes over R1, which has left, and goes on with R2.
             if (go.name == "R0") s.FindByPath("R1")->GetTransform().SetParent(&s.FindByPath("R0")->GetTransform());
         },
         {"R0", "A", "R1", "R2"},
         {"R0", "R2"}},
        {"visiting A moves R2, not reached yet, under A: R2 is visited there, once",
         [](Scene& s, const GameObject& go) {
             // A has no children until now, but they are looked up after the visit, so R2 is found
             // under A. When the walk returns to the roots, only R1 is left.
             if (go.name == "A") s.FindByPath("R2")->GetTransform().SetParent(&s.FindByPath("R0/A")->GetTransform());
         },
         {"R0", "A", "R2", "R1"},
         {"R0", "R1"}},
        {"visiting R1 moves A, visited already, under R2: A is visited again at its new place",
         [](Scene& s, const GameObject& go) {
             // The walk keeps no record of the objects it has visited. A moves from a list already
             // walked to one still ahead, so it comes up a second time, after R2.
             if (go.name == "R1") s.FindByPath("R0/A")->GetTransform().SetParent(&s.FindByPath("R2")->GetTransform());
         },
         {"R0", "A", "R1", "R2", "A"},
         {"R0", "R1", "R2"}},
        {"visiting R0 moves A to the root: A is not visited by the walk of the roots",
         [](Scene& s, const GameObject& go) {
             // A falls between two lists: it leaves R0's children before they are walked and joins
             // the roots after their walk began, so it is not visited at all.
             if (go.name == "R0") s.FindByPath("R0/A")->GetTransform().SetParent(nullptr);
         },
         {"R0", "R1", "R2"},
         {"R0", "R1", "R2", "A"}},
        {"visiting R1 makes new roots and moves R2 under R0: neither is visited",
         [](Scene& s, const GameObject& go) {
             if (go.name != "R1") return;
             // Takes the root list from 3 to 11 entries in the middle of its walk. A walk that
             // relied on the list's old storage, or that read its end anew at each step, would go
             // wrong here.
             for (int i = 0; i < 8; ++i) s.CreateGameObject("N" + std::to_string(i));
             // R0's children have been walked already, so R2 leaves the list ahead for one that is
             // finished, and neither walk meets it.
             s.FindByPath("R2")->GetTransform().SetParent(&s.FindByPath("R0")->GetTransform());
         },
         {"R0", "A", "R1"},
         {"R0", "R1", "N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Scene& scene = engine.CreateScene("S");
        GameObject* r0 = scene.CreateGameObject("R0");
        scene.CreateGameObject("A", &r0->GetTransform());
        scene.CreateGameObject("R1");
        scene.CreateGameObject("R2");
        engine.Tick(0.02);
        Names visited;
        scene.VisitObjects(false, [&](const GameObject& go) {
            // Noted before the visitor runs, so the entry shows the order of visits whatever the
            // visitor then moves.
            visited.push_back(go.name);
            c.visitor(scene, go);
            return true;
        });
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(RootNames(scene), c.rootsAfter);
        const auto roots = scene.GetRootGameObjects();
        // The places have to run from 0 without gaps again, also where roots left or joined during
        // the walk.
        for (size_t i = 0; i < roots.size(); ++i) EXPECT_EQ(roots[i]->GetTransform().GetSiblingIndex(), i);
        engine.Tick(0.02);
    }
}

TEST(SiblingWalk, ReorderingAListWhileItIsWalkedIsRefusedAndOtherListsReorder) {
    Item f;
    Names visited;
    for (Transform* child : f.ItemT().Children()) {
        visited.push_back(child->GetGameObject().name);
        if (child == &f.T(1)) {
            // Each of these three calls would change the order if it were carried out, so an
            // unchanged list shows that all were refused. L1 is the child being visited, L0 lies
            // behind the walk and L3 ahead of it.
            f.T(3).SetAsFirstSibling();
            f.T(0).SetSiblingIndex(2);
            f.T(1).SetAsLastSibling();
            f.other->GetTransform().SetAsFirstSibling();  // the roots are not being walked
        }
    }
    EXPECT_EQ(visited, (Names{"L0", "L1", "L2", "L3"}));
    EXPECT_EQ(ChildNames(f.ItemT()), (Names{"L0", "L1", "L2", "L3"})) << "the walked list was reordered";
    // One error for each refused call; moving Other among the roots adds none.
    EXPECT_EQ(f.log.Count(LogLevel::Error), 3u);
    // The call for L3 was SetAsFirstSibling, but the message names SetSiblingIndex, so the text
    // has to be matched in that form.
    EXPECT_TRUE(f.log.HasPart(LogLevel::Error, "SetSiblingIndex: 'L3' cannot change its place while its siblings are "
                                               "being walked"));
    EXPECT_EQ(RootNames(f.scene), (Names{"Other", "Item"}));

    // Once the walk is over, the same reorders work.
    f.T(3).SetAsFirstSibling();
    // Starting from L3 L0 L1 L2, taking L0 out leaves L3 L1 L2, and inserting it at 2 gives L3 L1
    // L0 L2. Moving L1 last then gives L3 L0 L2 L1.
    f.T(0).SetSiblingIndex(2);
    f.T(1).SetAsLastSibling();
    EXPECT_EQ(ChildNames(f.ItemT()), (Names{"L3", "L0", "L2", "L1"}));
    // Still three: once the walk has ended, reordering logs no error.
    EXPECT_EQ(f.log.Count(LogLevel::Error), 3u);
}

TEST(SiblingWalk, ChildrenThatLeaveAndComeBackDuringAWalkAreInOrderOnceItEnds) {
    Item f;
    Names visited;
    for (Transform* child : f.ItemT().Children()) {
        visited.push_back(child->GetGameObject().name);
        if (child != &f.T(0)) continue;
        // Many rounds within one step of the walk: if each departure left a gap until the walk
        // ends, twenty would pile up in a list of four. None of them may show in the count or the
        // places afterwards.
        for (int round = 0; round < 20; ++round) {
            f.T(2).SetParent(nullptr);
            f.T(2).SetParent(&f.ItemT());
        }
    }
    // However often L2 returns, it has left the set of children that the walk started with.
    EXPECT_EQ(visited, (Names{"L0", "L1", "L3"})) << "L2 left before the walk reached it";
    EXPECT_EQ(ChildNames(f.ItemT()), (Names{"L0", "L1", "L3", "L2"}));
    EXPECT_EQ(f.ItemT().ChildCount(), 4u);
    EXPECT_EQ(f.T(2).GetSiblingIndex(), 3u);
    // L3 moves up from 3 to 2 because L2 no longer stands before it; the places have no gap where
    // L2 used to be.
    EXPECT_EQ(f.T(3).GetSiblingIndex(), 2u);
    EXPECT_EQ(f.ItemT().GetChild(3), &f.T(2));
}
