// Sibling order survives destroys: roots and children destroyed in one frame leave the others in
// their order, with sibling indexes, child lookups and moves that agree, also while the destroy
// step runs.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> out;
    for (GameObject* go : objects) out.push_back(go->name);
    return out;
}

std::vector<std::string> ChildNames(const Transform& t) {
    std::vector<std::string> out;
    // A hole in the list turns into the text "<null>", so it shows up in a comparison instead of
    // crashing the test.
    for (Transform* child : t.Children()) out.push_back(child ? child->GetGameObject().name : "<null>");
    return out;
}

// Every way of reading the order agrees with Children() / the roots.
void ExpectConsistent(Scene& scene, const Transform* parent, const std::string& what) {
    // A null parent selects the scene's roots. The ASSERT macros return only from this helper, so
    // the calling test carries on after a failure.
    if (parent) {
        const auto& children = parent->Children();
        ASSERT_EQ(parent->ChildCount(), children.size()) << what;
        for (size_t i = 0; i < children.size(); ++i) {
            ASSERT_NE(children[i], nullptr) << what;
            EXPECT_EQ(parent->GetChild(i), children[i]) << what;
            EXPECT_EQ(children[i]->GetSiblingIndex(), i) << what << ": " << children[i]->GetGameObject().name;
            EXPECT_EQ(children[i]->GetParent(), parent) << what;
        }
        // One past the end has to read as null; this catches a removed child still reachable
        // behind the last one.
        EXPECT_EQ(parent->GetChild(children.size()), nullptr) << what;
    } else {
        const auto roots = scene.GetRootGameObjects();
        for (size_t i = 0; i < roots.size(); ++i) {
            ASSERT_NE(roots[i], nullptr) << what;
            EXPECT_EQ(roots[i]->GetTransform().GetSiblingIndex(), i) << what << ": " << roots[i]->name;
        }
    }
}

// Notes, in its OnDestroy, what the scene's order looks like then.
struct Observer : Component {
    std::vector<std::string>* notes = nullptr;
    // Optional: when null, the note stops after the roots.
    Transform* watched = nullptr;
    void OnDestroy() override {
        std::string line = GetName() + " sees roots";
        for (GameObject* go : GetScene().GetRootGameObjects()) line += " " + go->name;
        if (watched) {
            line += " | children";
            for (const std::string& n : ChildNames(*watched)) line += " " + n;
            // Goes through the count, GetChild and GetSiblingIndex so that all three have to agree
            // in the middle of the step. With C0, C2 and C3 left, the count 3 leads to child 2,
            // which is C3, and it has to report index 2.
            if (Transform* last = watched->GetChild(watched->ChildCount() - 1))
                line += " | last at " + std::to_string(last->GetSiblingIndex());
        }
        notes->push_back(line);
    }
};

}  // namespace

TEST(SiblingOrder, DestroyingManyInOneFrameKeepsTheOrderOfTheRest) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Transform& world = scene.CreateGameObject("World")->GetTransform();
    std::vector<GameObject*> children, roots;
    for (int i = 0; i < 10; ++i) children.push_back(scene.CreateGameObject("C" + std::to_string(i), &world));
    for (int i = 0; i < 10; ++i) roots.push_back(scene.CreateGameObject("R" + std::to_string(i)));
    // Neither ascending nor descending, and with 3 and 4 adjacent, so the gaps open in mixed order
    // and side by side.
    for (int i : {8, 1, 4, 3}) Destroy(children[static_cast<size_t>(i)]);
    // R9 is the last root, while R0 and R5 leave gaps further forward. Destroy only queues; the
    // objects leave the lists during the Tick.
    for (int i : {9, 0, 5}) Destroy(roots[static_cast<size_t>(i)]);
    engine.Tick(0.02);

    EXPECT_EQ(ChildNames(world), (std::vector<std::string>{"C0", "C2", "C5", "C6", "C7", "C9"}));
    EXPECT_EQ(Names(scene.GetRootGameObjects()),
              (std::vector<std::string>{"World", "R1", "R2", "R3", "R4", "R6", "R7", "R8"}));
    ExpectConsistent(scene, &world, "after the destroy step");
    ExpectConsistent(scene, nullptr, "roots after the destroy step");
    // C5 has moved from place 5 to place 2, yet the path lookup has to give the same object.
    EXPECT_EQ(scene.Find("World/C5"), children[5]);
    EXPECT_EQ(scene.Find("R8"), roots[8]);

    // Moves, re-parenting and new objects after the holes.
    children[9]->GetTransform().SetAsFirstSibling();
    // The index counts places with C0 already taken out. The list is C9 C0 C2 C5 C6 C7; without C0
    // it is C9 C2 C5 C6 C7, and inserting at 3 puts C0 between C5 and C6.
    children[0]->GetTransform().SetSiblingIndex(3);
    EXPECT_EQ(ChildNames(world), (std::vector<std::string>{"C9", "C2", "C5", "C0", "C6", "C7"}));
    ExpectConsistent(scene, &world, "after moves");
    // A new parent puts the object last among its children, so R2 lands behind C7. In the same way
    // C6 goes behind R8 when it becomes a root, and New follows it.
    roots[2]->GetTransform().SetParent(&world);
    children[6]->GetTransform().SetParent(nullptr);
    scene.CreateGameObject("New");
    scene.CreateGameObject("NewChild", &world);
    EXPECT_EQ(ChildNames(world), (std::vector<std::string>{"C9", "C2", "C5", "C0", "C7", "R2", "NewChild"}));
    EXPECT_EQ(Names(scene.GetRootGameObjects()),
              (std::vector<std::string>{"World", "R1", "R3", "R4", "R6", "R7", "R8", "C6", "New"}));
    ExpectConsistent(scene, &world, "after re-parenting");
    ExpectConsistent(scene, nullptr, "roots after re-parenting");
    // R7 goes from place 5 to 0, and the five roots that stood before it each move back by one.
    roots[7]->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(roots[7]->GetTransform().GetSiblingIndex(), 0u);
    EXPECT_EQ(Names(scene.GetRootGameObjects()),
              (std::vector<std::string>{"R7", "World", "R1", "R3", "R4", "R6", "R8", "C6", "New"}));
    ExpectConsistent(scene, nullptr, "roots after a move");
}

TEST(SiblingOrder, TheDestroyStepShowsTheOrderOfWhatIsLeftAtEveryStage) {
    // Declared before the engine so that it is destroyed after it: C2, C3 and R1 still have
    // Observers, whose OnDestroy writes here when the engine shuts down.
    std::vector<std::string> notes;
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Transform& world = scene.CreateGameObject("World")->GetTransform();
    std::vector<GameObject*> children;
    for (int i = 0; i < 5; ++i) {
        GameObject* c = scene.CreateGameObject("C" + std::to_string(i), &world);
        auto* o = c->AddComponent<Observer>();
        o->notes = &notes;
        o->watched = &world;
        children.push_back(c);
    }
    std::vector<GameObject*> roots;
    for (int i = 0; i < 3; ++i) {
        GameObject* r = scene.CreateGameObject("R" + std::to_string(i));
        // watched stays null, so the roots' notes list no children.
        r->AddComponent<Observer>()->notes = &notes;
        roots.push_back(r);
    }
    // Children and roots are mixed on purpose: the notes have to come in the order of these
    // requests, not grouped by parent or sorted by place.
    Destroy(children[1]);
    Destroy(roots[0]);
    Destroy(children[4]);
    Destroy(roots[2]);
    Destroy(children[0]);
    engine.Tick(0.02);
    // An object is still listed during its own OnDestroy, those handled before it are gone, and
    // those queued after it are still there. When C4 is destroyed, only C1 has left World, so four
    // children remain and C4 itself is last at 3. R0 has also left the roots by then, while R2 is
    // still among them.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "C1 sees roots World R0 R1 R2 | children C0 C1 C2 C3 C4 | last at 4",
                         "R0 sees roots World R0 R1 R2",
                         "C4 sees roots World R1 R2 | children C0 C2 C3 C4 | last at 3",
                         "R2 sees roots World R1 R2",
                         "C0 sees roots World R1 | children C0 C2 C3 | last at 2",
                     }));
    EXPECT_EQ(ChildNames(world), (std::vector<std::string>{"C2", "C3"}));
    ExpectConsistent(scene, &world, "after the step");
    ExpectConsistent(scene, nullptr, "roots after the step");
}

TEST(SiblingOrder, ADestroyedParentsSubtreeGoesWithIt) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    std::vector<GameObject*> parents;
    for (int i = 0; i < 4; ++i) {
        GameObject* p = scene.CreateGameObject("P" + std::to_string(i));
        for (int j = 0; j < 3; ++j) scene.CreateGameObject("P" + std::to_string(i) + "c" + std::to_string(j), &p->GetTransform());
        parents.push_back(p);
    }
    const size_t before = scene.ObjectCount();
    // P1c1 is never destroyed directly, only through its parent. The Ref can be asked afterwards
    // whether the object is gone, which a raw pointer cannot.
    Ref<GameObject> child(&parents[1]->GetTransform().GetChild(1)->GetGameObject());
    Destroy(&parents[1]->GetTransform().GetChild(0)->GetGameObject());  // a child, and then its parent
    Destroy(parents[1]);
    Destroy(parents[3]);
    engine.Tick(0.02);
    EXPECT_TRUE(child.IsNull());
    // Two parents with three children each make 8. P1c0 was queued itself and also goes with P1,
    // but may count only once.
    EXPECT_EQ(scene.ObjectCount(), before - 8);
    EXPECT_EQ(Names(scene.GetRootGameObjects()), (std::vector<std::string>{"P0", "P2"}));
    ExpectConsistent(scene, nullptr, "roots");
    ExpectConsistent(scene, &parents[2]->GetTransform(), "an untouched parent");
}
