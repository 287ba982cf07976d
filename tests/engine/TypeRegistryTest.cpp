// Per-type registries of a scene: kept up to date on enable, disable, activation, attach and
// destroy, through the real loop, and read without walking the scene.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// An interface that components implement besides Component.
struct ITagged {
    // The interface does not derive from Component, so its registry has to work for a type that
    // knows nothing of components.
    virtual ~ITagged() = default;
    virtual std::string Label() const = 0;
};

// Has two bases, so one object belongs in the registry of Unit and in that of ITagged.
struct Unit : Component, ITagged {
    std::string label;
    std::string Label() const override { return label; }
};
// Adds nothing of its own. It is there to be found through its base type.
struct Runner : Unit {};
// Is neither a Unit nor an ITagged, so it must not show up in either registry.
struct Other : Component {};

// The label is set after the component is attached, so a unit in a live scene can be registered
// before it has one. Labels reads it only when the list is made.
Unit* AddUnit(GameObject* go, std::string label) {
    auto* u = go->AddComponent<Unit>();
    u->label = std::move(label);
    return u;
}

// Works for a T that has Label(), here Unit and ITagged. The list keeps the order of the walk, so
// comparing it checks the order as well as the membership.
template <typename T>
std::vector<std::string> Labels(const TypeRegistry<T>& registry) {
    std::vector<std::string> out;
    for (T* t : registry) out.push_back(t->Label());
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(TypeRegistry, EnabledInstancesFollowEnableDisableActivationAndDestroy) {
    Engine engine;
    auto loading = engine.NewScene("S");
    // The objects are created as B, A, Child, but the units are added as b, child, a. The two
    // orders differ, so the result shows which one counts.
    GameObject* b = loading->CreateGameObject("B");
    GameObject* a = loading->CreateGameObject("A");
    GameObject* child = loading->CreateGameObject("Child", &a->GetTransform());
    // Added out of scene order: the scene wakes in scene order, and so they join.
    AddUnit(b, "b");
    Unit* uchild = AddUnit(child, "child");
    Unit* ua = AddUnit(a, "a");
    a->AddComponent<Other>();
    EXPECT_TRUE(loading->Registry<Unit>().Empty()) << "nothing is enabled before the scene is live";
    // Ownership moves to the engine here and `loading` is empty afterwards. The object and
    // component pointers taken earlier stay in use.
    Scene& scene = engine.AddScene(std::move(loading));

    // Both references are held through all the steps below, so the same registry objects must
    // follow the changes.
    const TypeRegistry<Unit>& units = scene.Registry<Unit>();
    const TypeRegistry<ITagged>& tagged = scene.Registry<ITagged>();
    EXPECT_EQ(Labels(units), (Names{"b", "a", "child"}));
    EXPECT_EQ(Labels(tagged), (Names{"b", "a", "child"})) << "an interface has its registry too";
    EXPECT_EQ(&scene.Registry<Unit>(), &units) << "one registry per type and scene";
    // Taken after the registries were first asked for, so a walk made to set them up does not
    // count.
    const uint64_t walks = scene.SceneWalkCount();

    struct Step {
        const char* what;
        std::function<void()> change;
        Names expected;
    };
    // Set by one step and used by a later one. The lambdas capture by reference, so they see the
    // value at the time they run.
    Runner* runner = nullptr;
    // Each row builds on the state the rows before it left, so their order matters. The unit of A
    // comes back alone at the end, {"b", "child", "a"}, but after its object is deactivated and
    // activated the whole subtree joins anew: {"b", "a", "child"}.
    const Step steps[] = {
        {"component disabled", [&] { ua->SetEnabled(false); }, {"b", "child"}},
        {"component enabled again: joins at the end", [&] { ua->SetEnabled(true); }, {"b", "child", "a"}},
        {"parent deactivated: its subtree leaves", [&] { a->SetActive(false); }, {"b"}},
        {"parent activated: its subtree joins in scene order", [&] { a->SetActive(true); }, {"b", "a", "child"}},
        {"a derived type joins its base's registry",
         [&] {
             runner = scene.CreateGameObject("R")->AddComponent<Runner>();
             runner->label = "runner";
         },
         {"b", "a", "child", "runner"}},
        {"reparented under an inactive object",
         [&] {
             // The unit on B stays enabled itself. It leaves because its object now has an
             // inactive parent.
             GameObject* off = scene.CreateGameObject("Off");
             off->SetActive(false);
             b->GetTransform().SetParent(&off->GetTransform());
         },
         {"a", "child", "runner"}},
        {"destroyed component: still there until the destroy step", [&] { Destroy(ua); }, {"a", "child", "runner"}},
        {"... and after the frame's destroy step", [&] { engine.Tick(0.02); }, {"child", "runner"}},
        {"destroyed object", [&] {
             // Destroy only marks the object. The tick that follows carries it out, and the list
             // is read after that.
             Destroy(&runner->GetGameObject());
             engine.Tick(0.02);
         },
         {"child"}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(Labels(units), step.expected) << step.what;
        EXPECT_EQ(Labels(tagged), step.expected) << step.what << " (interface)";
        EXPECT_EQ(units.Count(), step.expected.size()) << step.what;
        // First must agree with the head of the list. The check for null keeps an empty registry
        // from being dereferenced.
        EXPECT_EQ(units.First() ? units.First()->Label() : "", step.expected.empty() ? "" : step.expected[0]) << step.what;
    }
    EXPECT_EQ(scene.SceneWalkCount(), walks) << "the upkeep and the lookups never walk the scene";
    EXPECT_EQ(uchild->Label(), "child");
}

TEST(TypeRegistry, AttachedInstancesIncludeInactiveObjectsAndLeaveAtTheDestroyStep) {
    Engine engine;
    auto loading = engine.NewScene("S");
    GameObject* hidden = loading->CreateGameObject("Hidden");
    hidden->SetActive(false);
    AddUnit(hidden, "hidden");
    // Attached asks for a second registry of the same type, apart from the one for enabled
    // instances that a call without an argument returns.
    const TypeRegistry<Unit>& attached = loading->Registry<Unit>(RegistryMembership::Attached);
    EXPECT_EQ(Labels(attached), (Names{"hidden"})) << "a scene that is not live has attached instances";
    Scene& scene = engine.AddScene(std::move(loading));
    // Handing the scene over moves the pointer to it, not the scene, so the registry keeps its
    // address and its content.
    EXPECT_EQ(&scene.Registry<Unit>(RegistryMembership::Attached), &attached);
    EXPECT_TRUE(scene.Registry<Unit>().Empty()) << "an inactive object's component is not enabled";

    Unit* off = AddUnit(scene.CreateGameObject("Visible"), "off");
    off->SetEnabled(false);
    EXPECT_EQ(Labels(attached), (Names{"hidden", "off"})) << "disabled components are attached";
    Destroy(&hidden->GetTransform().GetGameObject());
    EXPECT_EQ(Labels(attached), (Names{"hidden", "off"})) << "still there until the destroy step";
    engine.Tick(0.02);
    EXPECT_EQ(Labels(attached), (Names{"off"}));
    // Destroys the component alone. Its object stays in the scene, and the unit must still leave
    // the registry.
    Destroy(off);
    engine.Tick(0.02);
    EXPECT_TRUE(attached.Empty());
    EXPECT_EQ(attached.First(), nullptr);
}

TEST(TypeRegistry, AWalkSkipsInstancesThatLeaveAndDoesNotVisitThoseThatJoin) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    std::vector<Unit*> made;
    for (int i = 0; i < 4; ++i) made.push_back(AddUnit(scene.CreateGameObject("U"), std::to_string(i)));
    const TypeRegistry<Unit>& units = scene.Registry<Unit>();
    Names visited;
    // The loop body changes the registry it walks, in both directions: one instance ahead leaves
    // and 64 join.
    for (Unit* u : units) {
        visited.push_back(u->label);
        if (u->label == "0") {
            made[2]->SetEnabled(false);                            // leaves: skipped
            // If the walk held pointers into the storage, growing it would leave them dangling.
            // The new units are added behind the end the walk began with, so "new" is not visited.
            for (int i = 0; i < 64; ++i) AddUnit(scene.CreateGameObject("New"), "new");  // may grow the storage
        }
    }
    EXPECT_EQ(visited, (Names{"0", "1", "3"}));
    // The count is right before the tick: three of the four remain, and the new ones are in.
    EXPECT_EQ(units.Count(), 3u + 64u);
    engine.Tick(0.02);  // closes the hole
    // The hole left by unit 2 must not appear as an element: 3 + 64 = 67.
    EXPECT_EQ(units.ToVector().size(), 67u);
    EXPECT_EQ(units.First(), made[0]);
}

TEST(TypeRegistry, ComponentsOfTheSceneDestroyedWithItLeaveNothingBehind) {
    // Under the sanitizers: a registry must not keep a pointer to a freed component.
    Engine engine;
    auto scene = engine.NewScene("S");
    AddUnit(scene->CreateGameObject("U"), "u");
    Scene& live = engine.AddScene(std::move(scene));
    const TypeRegistry<Unit>& units = live.Registry<Unit>();
    // Both kinds of registry are held, since the component sits in both and has to be taken out of
    // both.
    const TypeRegistry<Unit>& attached = live.Registry<Unit>(RegistryMembership::Attached);
    GameObject* go = live.CreateGameObject("Now");
    AddUnit(go, "now");
    // Takes effect during the call, with no tick in between, so both lists are read right after
    // the memory may be gone. "u" stays registered until the engine goes down with its scene at
    // the end of the test.
    live.DestroyImmediate(*go);
    EXPECT_EQ(Labels(units), (Names{"u"}));
    EXPECT_EQ(Labels(attached), (Names{"u"}));
}

TEST(TypeRegistry, ReadsStayRightAcrossFramesWhileTheHolesOfLeftInstancesWait) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    // Asked for while the scene is empty, so the units reach it by joining one at a time.
    const TypeRegistry<Unit>& units = scene.Registry<Unit>();
    std::vector<GameObject*> objects;
    for (int i = 0; i < 8; ++i) {
        objects.push_back(scene.CreateGameObject("U" + std::to_string(i)));
        AddUnit(objects.back(), std::to_string(i));
    }
    engine.Tick(0.02);
    // Each row: which objects leave in one frame (by index), what the registry reads after.
    struct Step {
        const char* what;
        // Indices into `objects`, which keeps its size, not positions in the registry, which shift
        // as units leave.
        std::vector<int> leave;
        Names after;
    };
    // The rows add up. After 0 has left, 3 and 5 leave {"1", "2", "4", "6", "7"}, and so on until
    // none is left.
    const Step steps[] = {
        {"the first leaves", {0}, {"1", "2", "3", "4", "5", "6", "7"}},
        {"two in the middle leave", {3, 5}, {"1", "2", "4", "6", "7"}},
        {"the new first and the last leave", {1, 7}, {"2", "4", "6"}},
        {"all but one leave", {2, 4}, {"6"}},
        {"the last one leaves", {6}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Deactivates instead of destroying, because objects 4 and 0 are needed again after the
        // loop.
        for (int i : step.leave) objects[static_cast<size_t>(i)]->SetActive(false);
        // One tick per row, so leftover holes have to survive frames and later departures without
        // changing what is read.
        engine.Tick(0.02);
        EXPECT_EQ(Labels(units), step.after);
        EXPECT_EQ(units.Count(), step.after.size());
        EXPECT_EQ(units.Empty(), step.after.empty());
        if (step.after.empty())
            EXPECT_EQ(units.First(), nullptr);
        else
            EXPECT_EQ(units.First()->Label(), step.after.front());
    }
    // Those that come back join at the end, in the order they came.
    objects[4]->SetActive(true);
    objects[0]->SetActive(true);
    engine.Tick(0.02);
    // 4 was activated before 0, so it comes first although 0 is earlier in the scene. They also
    // join a registry that had run empty.
    EXPECT_EQ(Labels(units), (Names{"4", "0"}));
    EXPECT_EQ(units.First()->Label(), "4");
}
