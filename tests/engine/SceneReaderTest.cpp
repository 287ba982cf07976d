// Scenes and templates read from the JSON fixtures in tests/fixtures/, through the real loop.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "SceneTestComponents.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace scenetest;

namespace {

// Lists direct children only, in sibling order. The callers compare whole vectors, so a child that
// is missing, extra or in the wrong place fails the check.
std::vector<std::string> ChildNames(const GameObject& go) {
    std::vector<std::string> out;
    for (Transform* t : go.GetTransform().Children()) out.push_back(t->GetGameObject().name);
    return out;
}

// Same idea for the top level of a scene: root order counts, and inactive roots are listed as
// well, as "Hidden" is in the first test.
std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> out;
    for (GameObject* go : scene.GetRootGameObjects()) out.push_back(go->name);
    return out;
}

// 1 when two rotations are the same (either sign of the quaternion).
float SameRotation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)); }

// Compares each axis with an absolute tolerance of 1e-4, since positions and scales may carry
// float rounding. The checks are EXPECTs, so all three axes are reported and the calling test goes
// on.
void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class SceneReaderTest : public ::testing::Test {
protected:
    // gtest builds the fixture's members before it calls SetUp, so the engine already exists when
    // the component types are registered. The journal is shared between tests, so it is emptied
    // here; entries left by an earlier test would break the exact comparisons below.
    void SetUp() override {
        RegisterTestComponents();
        Journal().clear();
    }

    // Throws instead of returning null, so callers can dereference the result directly. gtest
    // reports the exception as a failure of that test alone. The returned reference points into
    // the scene and lasts only as long as the object does.
    GameObject& Get(const Scene& scene, std::string_view path) {
        GameObject* go = scene.FindByPath(path);
        if (!go) throw std::runtime_error("fixture has no object at " + std::string(path));
        return *go;
    }

    // Must stay above reader: members are initialised in declaration order, and reader is bound to
    // a service fetched from this engine.
    Engine engine{FixtureSettings()};
    SceneReader& reader = engine.GetService<SceneReader>();
};

// ---- a scene file ----------------------------------------------------------------------------------

TEST_F(SceneReaderTest, SceneFileBuildsTheTreeWithTransformsTagsLayersAndActiveFlags) {
    // The test owns the returned scene. It stays outside the engine, and so not live, until
    // AddScene takes it over.
    std::unique_ptr<Scene> scene = reader.ReadScene("scenes/FieldKinds.json");
    EXPECT_EQ(scene->GetName(), "Field Kinds") << "the file's name";
    EXPECT_FALSE(scene->IsLive());
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"World", "Hidden"}));
    EXPECT_EQ(ChildNames(Get(*scene, "World")), (std::vector<std::string>{"Holder", "Kiosk", "Crew", "Late"}));
    EXPECT_EQ(ChildNames(Get(*scene, "World/Kiosk")), (std::vector<std::string>{"Queue"}));
    // Counts every depth and inactive objects too: World and Hidden, World's four children,
    // Kiosk's Queue and Hidden's Inner make 2 + 4 + 1 + 1 = 8.
    EXPECT_EQ(scene->ObjectCount(), 8u);

    EXPECT_EQ(Get(*scene, "World").tag, "Ground");
    EXPECT_EQ(Get(*scene, "World").layer, 2);
    EXPECT_EQ(Get(*scene, "World/Kiosk").tag, "Shop");
    EXPECT_EQ(Get(*scene, "World/Kiosk").layer, 5);
    EXPECT_EQ(Get(*scene, "World/Holder").tag, "Untagged") << "undeclared keys keep their defaults";
    EXPECT_EQ(Get(*scene, "World/Holder").layer, 0);

    const Transform& holder = Get(*scene, "World/Holder").GetTransform();
    ExpectVec(holder.GetLocalPosition(), {1, 2, 3}, "position");
    ExpectVec(holder.GetLocalScale(), {2, 2, 2}, "scale");
    // The dot product of two unit quaternions is the cosine of half the angle between them. A
    // tolerance of 1e-5 therefore accepts a difference of about half a degree.
    EXPECT_NEAR(SameRotation(holder.GetLocalRotation(), EulerToQuat({0, 90, 0})), 1.0f, 1e-5f) << "Euler degrees";
    ExpectVec(Get(*scene, "World/Kiosk/Queue").GetTransform().GetPosition(), {0, 0, -2}, "child position");

    GameObject& hidden = Get(*scene, "Hidden");
    GameObject& inner = Get(*scene, "Hidden/Inner");
    // A child's own flag and its effective state differ: Inner is switched on itself, but its
    // inactive parent keeps it inactive in the hierarchy.
    EXPECT_FALSE(hidden.ActiveSelf());
    EXPECT_TRUE(inner.ActiveSelf());
    EXPECT_FALSE(inner.ActiveInHierarchy());
    EXPECT_FALSE(Get(*scene, "World/Late").GetComponent<Mover>()->IsEnabled()) << "\"enabled\": false";

    // Live: the inactive subtree sleeps until it is activated.
    Scene& live = engine.AddScene(std::move(scene));
    // AddScene has taken the scene, so the unique_ptr is empty from here on and later lookups go
    // through the live reference.
    EXPECT_FALSE(Journaled("inner.Awake"));
    // No Tick runs between this call and the next check, so activation has to wake the subtree
    // synchronously.
    live.FindByPath("Hidden")->SetActive(true);
    EXPECT_TRUE(Journaled("inner.Awake"));
}

TEST_F(SceneReaderTest, SceneFileReadsEveryBuiltInFieldKind) {
    // Reads the same fixture as the previous test; here the subject is the fields of the
    // components, not the tree.
    std::unique_ptr<Scene> scene = reader.ReadScene("scenes/FieldKinds.json");
    const Kinds& k = *Get(*scene, "World/Holder").GetComponent<Kinds>();
    EXPECT_TRUE(k.flag);
    EXPECT_EQ(k.count, -42);
    EXPECT_EQ(k.small, 255);
    // Nine billion is above 2^32 (4294967296), so a reader that passed the value through a 32-bit
    // integer would fail here.
    EXPECT_EQ(k.big, 9000000000LL);
    EXPECT_FLOAT_EQ(k.ratio, 0.25f);
    // 1e-9 has no exact float form, so a detour through float would miss the few units in the last
    // place that this check allows. The 0.25 above is exact in both types and could not show that.
    EXPECT_DOUBLE_EQ(k.precise, 1e-9);
    EXPECT_EQ(k.label, "hello");
    EXPECT_EQ(k.mood, Mood::Busy) << "enums as numbers";
    EXPECT_EQ(k.v2, glm::vec2(1, 2));
    EXPECT_EQ(k.v3, glm::vec3(1, 2, 3));
    EXPECT_EQ(k.v4, glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(k.cell, glm::ivec2(5, -6));
    EXPECT_NEAR(SameRotation(k.turn, EulerToQuat({0, 90, 0})), 1.0f, 1e-5f) << "quaternions as Euler degrees";
    EXPECT_EQ(k.numbers, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(k.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(k.switches, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(k.maybe, std::optional<float>(1.5f));
    EXPECT_EQ(k.cleared, std::nullopt) << "null empties an optional";
    EXPECT_EQ(k.stock.item, "cone") << "nlohmann from_json";
    EXPECT_EQ(k.stock.count, 12);
    EXPECT_EQ(k.slot.label, "front") << "a described record";
    EXPECT_EQ(k.slot.offset, glm::vec3(0, 0, 1));
    // A fatal assert, because the next lines index into the vector and would read out of bounds if
    // it were short.
    ASSERT_EQ(k.slots.size(), 2u);
    EXPECT_EQ(k.slots[1].label, "b");
    EXPECT_EQ(k.slots[1].offset, glm::vec3(0.0f)) << "missing record fields keep their defaults";
    EXPECT_EQ(k.spawn.File(), "templates/Sign.json");
    EXPECT_EQ(k.untouched, 7) << "missing fields keep their defaults";

    // Engine components and inherited fields.
    const GameObject& kiosk = Get(*scene, "World/Kiosk");
    const auto* sphere = kiosk.GetComponent<SphereCollider>();
    const auto* box = kiosk.GetComponent<BoxCollider>();
    // Stops the test before either pointer is dereferenced. The object carries two colliders, and
    // the trigger flags differ between them, which shows that each declaration fills its own
    // component.
    ASSERT_TRUE(sphere && box);
    EXPECT_FLOAT_EQ(sphere->radius, 2.0f);
    EXPECT_TRUE(sphere->isTrigger);
    EXPECT_EQ(box->size, glm::vec3(2, 3, 4));
    EXPECT_EQ(box->center, glm::vec3(0, 1.5f, 0));
    EXPECT_FALSE(box->isTrigger);
    EXPECT_FALSE(kiosk.GetComponent<Rigidbody>()->isKinematic);
    const Worker& worker = *Get(*scene, "World/Crew").GetComponent<Worker>();
    EXPECT_EQ(worker.hp, 30) << "a field of the base, through Inherit";
    EXPECT_FLOAT_EQ(worker.wage, 2.5f);
}

TEST_F(SceneReaderTest, SceneFileResolvesReferencesByPathIdAndComponentForwardToo) {
    std::unique_ptr<Scene> scene = reader.ReadScene("scenes/FieldKinds.json");
    // k refers to a component inside the scene's tree. Moving the unique_ptr into the engine later
    // does not move the Scene itself, so k can still be read after AddScene.
    const Kinds& k = *Get(*scene, "World/Holder").GetComponent<Kinds>();
    GameObject& kiosk = Get(*scene, "World/Kiosk");
    GameObject& late = Get(*scene, "World/Late");

    // Kiosk, Late and Crew are declared after Holder: forward references.
    EXPECT_EQ(k.target.Get(), &kiosk) << "by path";
    EXPECT_EQ(k.anchor.Get(), &Get(*scene, "World/Kiosk/Queue").GetTransform()) << "a Transform";
    EXPECT_EQ(k.mover.Get(), late.GetComponent<Mover>()) << "by id, a disabled component";
    // Kiosk holds a sphere first and a box second. Naming the type must skip the sphere, while the
    // next check, which goes by the field's own type, must stop at it.
    EXPECT_EQ(k.collider.Get(), kiosk.GetComponent<BoxCollider>()) << "by registered type: the second collider";
    EXPECT_EQ(k.anyCollider.Get(), kiosk.GetComponent<SphereCollider>()) << "by C++ type: the first collider";
    EXPECT_EQ(k.unit.Get(), Get(*scene, "World/Crew").GetComponent<Worker>()) << "a type derived from 'Unit'";
    EXPECT_TRUE(k.none.IsNull());
    EXPECT_EQ(k.slot.marker.Get(), &Get(*scene, "World/Kiosk/Queue")) << "inside a record";
    EXPECT_EQ(k.slots[0].marker.Get(), &late) << "inside a record in a vector";
    EXPECT_TRUE(k.slots[1].marker.IsNull());
    // Fatal for the same reason as any size check before indexing: three entries are read below.
    ASSERT_EQ(k.route.size(), 3u);
    EXPECT_EQ(k.route[0].Get(), &kiosk);
    EXPECT_EQ(k.route[1].Get(), &late);
    EXPECT_EQ(k.route[2].Get(), &Get(*scene, "Hidden/Inner")) << "inactive objects are found";

    // The references survive going live (they are handles, not positions in the file).
    Scene& live = engine.AddScene(std::move(scene));
    // One full frame runs before the handle is compared with a fresh lookup, so anything that
    // waking or updating might disturb has had its chance.
    engine.Tick(0.02);
    EXPECT_EQ(k.target.Get(), live.FindByPath("World/Kiosk"));
}

TEST_F(SceneReaderTest, SceneBuiltHookRunsWithReferencesResolvedBeforeTheSceneIsLive) {
    // Declared before the hook that captures it by reference, so it outlives the subscription.
    bool ran = false;
    // The returned object is the subscription: the hook stays registered while it is held. The
    // expectations inside run during ReadScene, before the caller has the scene.
    auto hook = reader.AddSceneBuiltHook([&](Scene& scene) {
        ran = true;
        EXPECT_FALSE(scene.IsLive());
        EXPECT_FALSE(scene.FindByPath("World/Holder")->GetComponent<Kinds>()->target.IsNull());
    });
    auto scene = reader.ReadScene("scenes/FieldKinds.json");
    EXPECT_TRUE(ran);
    // Cleared before the second read, as otherwise the true left by the first read would hide
    // whether the hook ran again.
    ran = false;
    hook.reset();
    scene = reader.ReadScene("scenes/FieldKinds.json");
    EXPECT_FALSE(ran) << "a dropped subscription ends the hook";
}

// ---- templates -------------------------------------------------------------------------------------

TEST_F(SceneReaderTest, TemplateInstancesTakeOverridesAndResolveTheirOwnReferences) {
    std::unique_ptr<Scene> scene = reader.ReadScene("scenes/Templates.json");
    // Instances take their place among the plain children in declaration order, and RedKiosk,
    // built from a variant, sits beside the others like any child.
    EXPECT_EQ(ChildNames(Get(*scene, "World")),
              (std::vector<std::string>{"Shared", "KioskA", "KioskB", "RedKiosk", "Watcher"}));

    // One row per instance, holding the expected final values, whether they come from the template
    // or from an override. KioskA keeps the template's layer 4 and replaces only the position;
    // KioskB keeps position (0, 0, 1) but takes layer 7.
    struct Case {
        const char* path;
        const char* tag;
        int layer;
        bool active;
        glm::vec3 position;
        glm::vec3 euler;
    };
    const Case cases[] = {
        {"World/KioskA", "Shop", 4, true, {5, 0, 0}, {0, 0, 0}},       // position overridden
        {"World/KioskB", "Shop", 7, false, {0, 0, 1}, {0, 180, 0}},    // layer, active, rotation overridden
        {"World/RedKiosk", "RedShop", 4, true, {0, 0, 1}, {0, 0, 0}},  // a variant of the template
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GameObject& root = Get(*scene, c.path);
        EXPECT_EQ(root.tag, c.tag);
        EXPECT_EQ(root.layer, c.layer);
        EXPECT_EQ(root.ActiveSelf(), c.active);
        ExpectVec(root.GetTransform().GetLocalPosition(), c.position, "position");
        ExpectVec(root.GetTransform().GetLocalScale(), {1, 2, 1}, "scale: kept from the template");
        // KioskB's half turn is where the sign matters most: the quaternion for 180 degrees has w
        // near 0, so a valid conversion may give either sign, and SameRotation accepts both.
        EXPECT_NEAR(SameRotation(root.GetTransform().GetLocalRotation(), EulerToQuat(c.euler)), 1.0f, 1e-5f);
        EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Counter", "Queue", "Sign"}));

        // Every reference of an instance points into that instance (or to the scene).
        const Stand& stand = *root.GetComponent<Stand>();
        // Made a std::string so that the literals below can be appended. Every expected object is
        // looked up under this instance's own path, so a reference that leaked into a sibling
        // instance would fail.
        const std::string p = c.path;
        EXPECT_EQ(stand.self.Get(), &root) << "\"\" is the root";
        EXPECT_EQ(stand.queue.Get(), &Get(*scene, p + "/Queue").GetTransform()) << "relative path";
        EXPECT_EQ(stand.counter.Get(), &Get(*scene, p + "/Counter")) << "the instance's own id";
        EXPECT_EQ(stand.shared.Get(), &Get(*scene, "World/Shared")) << "\"/\" starts at the scene's roots";
        EXPECT_EQ(stand.signMover.Get(), Get(*scene, p + "/Sign").GetComponent<Mover>()) << "into a nested template";
        EXPECT_EQ(Get(*scene, p + "/Sign").GetComponent<Mover>()->target.Get(), &Get(*scene, p + "/Sign"))
            << "the nested template's own id";
        EXPECT_FLOAT_EQ(Get(*scene, p + "/Sign").GetComponent<Mover>()->speed, 0.5f);
    }
    EXPECT_EQ(Get(*scene, "World/Watcher").GetComponent<Mover>()->target.Get(), &Get(*scene, "World/KioskA"))
        << "an id given to an instance belongs to the including file";
}

TEST_F(SceneReaderTest, InstantiatedTemplateWakesOnlyAfterTheTreeRefsAndHookAreDone) {
    Scene& live = engine.CreateScene("Stage");
    GameObject* stage = live.CreateGameObject("Stage");
    // Writes to the same journal as the probes, so one ordered list proves that the hook ran
    // before the first Awake.
    auto hook = reader.AddCreatedHook([&](GameObject& root) {
        Journal().push_back("hook:" + root.name);
        EXPECT_FALSE(root.GetComponent<Probe>()->peer.IsNull()) << "references resolve before the hook";
    });

    GameObject* root = reader.Instantiate("templates/Probed.json", live, &stage->GetTransform());
    ASSERT_NE(root, nullptr);
    // Each object gets Awake and then OnEnable before the next object is woken, parent before
    // child. Start is absent because it waits for a Tick.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hook:Probed", "root.Awake", "root.OnEnable", "leaf.Awake",
                                                   "leaf.OnEnable"}));
    EXPECT_EQ(root->GetTransform().GetParent(), &stage->GetTransform());
    const Probe& rootProbe = *root->GetComponent<Probe>();
    const Probe& leafProbe = *root->GetTransform().Find("Deep/Leaf")->GetGameObject().GetComponent<Probe>();
    // Stage itself plus the five objects of the instance. The probes record the count seen in
    // Awake, so the same 6 below shows that the tree was already complete at that point.
    EXPECT_EQ(live.ObjectCount(), 6u);
    EXPECT_TRUE(rootProbe.sawPeer) << "Awake sees resolved references";
    EXPECT_TRUE(leafProbe.sawPeer);
    EXPECT_EQ(rootProbe.sawObjectCount, 6u) << "Awake sees the whole tree";
    EXPECT_EQ(leafProbe.peer.Get(), root) << "\".\" is the root";

    // Emptied so that the next comparison holds only what the Tick adds.
    Journal().clear();
    engine.Tick(0.02);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"root.Start", "leaf.Start"}));
}

TEST_F(SceneReaderTest, TemplateInstantiatedDuringAFrameWakesAtOnceAndStartsNextFrame) {
    engine.AddScene(reader.ReadScene("scenes/Spawning.json"));
    engine.Tick(0.02);
    // The template is instantiated from inside the spawner's callback, so "spawn" comes first and
    // the waking follows within the same frame. No Start appears yet, although a Tick is running.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"spawn", "root.Awake", "root.OnEnable", "leaf.Awake",
                                                   "leaf.OnEnable"}));
    const Spawner& spawner = *engine.GetActiveScene()->FindByPath("Spawner")->GetComponent<Spawner>();
    // The handle must be filled before it is dereferenced on the next line.
    ASSERT_FALSE(spawner.spawned.IsNull());
    EXPECT_EQ(spawner.spawned->GetTransform().GetParent(), &spawner.GetTransform());
    Journal().clear();
    engine.Tick(0.02);
    // No second "spawn" entry: the spawner acts once, and this frame only delivers the pending
    // Start calls.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"root.Start", "leaf.Start"}));
}

TEST_F(SceneReaderTest, InstantiateSettingsApplyToTheRootBeforeItWakes) {
    Scene& live = engine.CreateScene("Stage");
    // Fields set here replace what the template declares for its root; the object still gets its
    // children and references from the file.
    InstantiateSettings settings;
    settings.name = "Held";
    settings.position = glm::vec3(1, 2, 3);
    settings.rotation = EulerToQuat({0, 45, 0});
    settings.active = false;
    // With a null parent the instance becomes a root of the scene. The empty journal below depends
    // on the active flag being applied before waking; if it were applied afterwards, Awake entries
    // would already be there.
    GameObject* root = reader.Instantiate("templates/Probed.json", live, nullptr, settings);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "Held");
    ExpectVec(root->GetTransform().GetLocalPosition(), {1, 2, 3}, "position");
    EXPECT_NEAR(SameRotation(root->GetTransform().GetLocalRotation(), EulerToQuat({0, 45, 0})), 1.0f, 1e-5f);
    EXPECT_TRUE(Journal().empty()) << "an inactive instance does not wake";
    // Waking was only postponed: activation gives the same order as an instance that starts
    // active.
    root->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"root.Awake", "root.OnEnable", "leaf.Awake", "leaf.OnEnable"}));
}

// A plain TEST without the fixture, since it needs an engine whose content folder it can write to.
// The template has only a name, so no test component types have to be registered.
TEST(TemplateCache, TemplatesAreParsedOncePerPathUntilTheCacheIsCleared) {
    // A content folder of our own, so that the template file can change between instantiations.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("park-scenedata-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir / "templates");
    // The temporary stream is flushed and closed at the end of the statement, so the next
    // Instantiate finds the whole text on disk. Opening it also truncates the previous version.
    const auto write = [&](const char* text) { std::ofstream(dir / "templates/T.json") << text; };
    {
        EngineSettings settings;
        settings.contentDir = dir;
        Engine engine(settings);
        SceneReader& reader = engine.GetService<SceneReader>();
        Scene& live = engine.CreateScene("Stage");
        write(R"({ "name": "First" })");
        EXPECT_EQ(reader.Instantiate("templates/T.json", live)->name, "First");
        write(R"({ "name": "Second" })");
        EXPECT_EQ(reader.Instantiate("templates/T.json", live)->name, "First") << "the cached template";
        // The file on disk says "Second" by now, so getting "First" shows that this spelling
        // reached the existing cache entry instead of parsing the file again.
        EXPECT_EQ(reader.Instantiate("templates/./T.json", live)->name, "First") << "one entry per file, however spelt";
        reader.ClearTemplateCache();
        EXPECT_EQ(reader.Instantiate("templates/T.json", live)->name, "Second");
    }
    // The inner block has ended, so the engine and its reader are destroyed before their content
    // folder is removed.
    std::filesystem::remove_all(dir);
}

// ---- bad input ---------------------------------------------------------------------------------------

struct BadFile {
    // The path handed to the reader, also used as the trace label that tells which case failed.
    const char* file;
    std::vector<std::string> parts;  // each must appear in the message
};

TEST_F(SceneReaderTest, BadSceneFilesFailWithTheFileAndThePathInside) {
    // Messages read as file, path inside it, then problem. Indices start at 0, so
    // objects[0].children[1] is the second child of the first object. For an error inside a
    // template the path is relative to that template, and the including places follow, innermost
    // first: LoopB fails, included from LoopA's children[0], from the scene's objects[0].
    const BadFile cases[] = {
        {"scenes/bad/Missing.json", {"scenes/bad/Missing.json: cannot open file", "Missing.json"}},
        {"scenes/bad/NotJson.json", {"scenes/bad/NotJson.json: does not parse: parse error at line 3, column 20"}},
        {"scenes/bad/NotAScene.json", {R"(scenes/bad/NotAScene.json: expected a scene {"name": ..., "objects": [...]}, got an array)"}},
        {"scenes/bad/UnknownType.json",
         {"scenes/bad/UnknownType.json: objects[0].children[1].components[0].type: unknown component type 'Teleporter'"}},
        {"scenes/bad/UnknownField.json",
         {"scenes/bad/UnknownField.json: objects[0].components[0].sped: unknown field of Mover (known: speed, target)"}},
        {"scenes/bad/WrongType.json",
         {"scenes/bad/WrongType.json: objects[0].children[2].components[0].speed: expected a number, got a string"}},
        {"scenes/bad/BadRotation.json",
         {"scenes/bad/BadRotation.json: objects[0].transform.rotation[1]: expected a number, got a string"}},
        {"scenes/bad/BadLayer.json", {"scenes/bad/BadLayer.json: objects[0].layer: expected a layer in [0, 31], got 40"}},
        {"scenes/bad/UnknownKey.json", {"scenes/bad/UnknownKey.json: objects[0].chidren: unknown key of an object"}},
        {"scenes/bad/BaseType.json",
         {"scenes/bad/BaseType.json: objects[0].components[0].type: 'Collider' is a base type and cannot be added"}},
        {"scenes/bad/ExplicitTransform.json",
         {"scenes/bad/ExplicitTransform.json: objects[0].components[0].type: the Transform is implicit"}},
        {"scenes/bad/DuplicateId.json",
         {"scenes/bad/DuplicateId.json: objects[1].id: id 'x' is declared twice in scenes/bad/DuplicateId.json"}},
        {"scenes/bad/BadPath.json", {"scenes/bad/BadPath.json: objects[0].components[0].target: no object at 'World/Nope'"}},
        {"scenes/bad/BadId.json", {"scenes/bad/BadId.json: objects[0].components[0].target: no object with id 'ghost'"}},
        {"scenes/bad/BadComponent.json",
         {"scenes/bad/BadComponent.json: objects[0].children[1].components[0].collider: no component 'SphereCollider' "
          "on 'World/Box'"}},
        {"scenes/bad/WrongComponentKind.json",
         {"scenes/bad/WrongComponentKind.json: objects[0].children[1].components[0].mover: the 'BoxCollider' on "
          "'World/Box' is not a Mover"}},
        {"scenes/bad/NoComponentOfFieldType.json",
         {"scenes/bad/NoComponentOfFieldType.json: objects[0].children[1].components[0].mover: 'World/Box' has no "
          "component that is a Mover"}},
        {"scenes/bad/UnknownRefType.json",
         {"scenes/bad/UnknownRefType.json: objects[0].components[0].collider.component: unknown component type "
          "'Collidr'"}},
        {"scenes/bad/MissingTemplate.json",
         {"scenes/bad/MissingTemplate.json: objects[0].template: templates/bad/Nope.json: cannot open file"}},
        {"scenes/bad/IncludesBroken.json",
         {"templates/bad/BrokenChild.json: children[0].children[0].components[0].speed: expected a number, got a "
          "string (included from scenes/bad/IncludesBroken.json: objects[0].children[0])"}},
        {"scenes/bad/IncludesSelf.json",
         {"templates/bad/Self.json: children[0].children[0].template: template 'templates/bad/Self.json' includes "
          "itself: templates/bad/Self.json -> templates/bad/Self.json (included from scenes/bad/IncludesSelf.json: "
          "objects[0].children[0])"}},
        {"scenes/bad/IncludesLoop.json",
         {"templates/bad/LoopB.json: children[0].template: template 'templates/bad/LoopA.json' includes itself: "
          "templates/bad/LoopA.json -> templates/bad/LoopB.json -> templates/bad/LoopA.json (included from "
          "templates/bad/LoopA.json: children[0], from scenes/bad/IncludesLoop.json: objects[0])"}},
    };
    // A baseline instead of zero, because objects that exist before the loop are counted too.
    const size_t liveBefore = Object::LiveCount();
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            // Expected to throw, so there is no result to keep. Only SceneLoadError is caught; any
            // other exception type ends the test and leaves the remaining cases unchecked.
            reader.ReadScene(c.file);
            // Non-fatal, so the loop goes on to the next file.
            ADD_FAILURE() << "loaded without an error";
        } catch (const SceneLoadError& e) {
            for (const std::string& part : c.parts)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                    << "message: " << e.what() << "\nmissing: " << part;
        }
        // Checked after the exception has left ReadScene, when the partly built tree must already
        // have been released.
        EXPECT_EQ(Object::LiveCount(), liveBefore) << "nothing of a failed scene stays";
    }
}

class BadTemplateTest : public SceneReaderTest {
protected:
    // A live scene that must stay exactly as it was.
    Scene& live = engine.CreateScene("Stage");
    // Parent for the instances that are meant to fail. It is created during construction, after
    // the base class has set up the engine and before SetUp clears the journal.
    GameObject* stage = live.CreateGameObject("Stage");
};

TEST_F(BadTemplateTest, BadTemplatesFailAndLeaveNothingInTheLiveScene) {
    // Here the template is the outermost file, so Self.json and BrokenChild.json carry no
    // "included from" part. LoopA.json still does, since the error is found in LoopB.json, which
    // LoopA.json includes.
    const BadFile cases[] = {
        {"templates/bad/Nope.json", {"templates/bad/Nope.json: cannot open file"}},
        {"templates/bad/NotJson.json", {"templates/bad/NotJson.json: does not parse: "}},
        {"templates/bad/NotAnObject.json",
         {R"(templates/bad/NotAnObject.json: expected an object declaration {"name": ...}, got an array)"}},
        {"templates/bad/BrokenChild.json",
         {"templates/bad/BrokenChild.json: children[0].children[0].components[0].speed: expected a number, got a "
          "string"}},
        {"templates/bad/BadRef.json",
         {"templates/bad/BadRef.json: components[0].peer: no object at 'Nope' under the template's root 'BadRef'"}},
        {"templates/bad/Self.json",
         {"templates/bad/Self.json: children[0].children[0].template: template 'templates/bad/Self.json' includes "
          "itself: templates/bad/Self.json -> templates/bad/Self.json"}},
        {"templates/bad/LoopA.json",
         {"templates/bad/LoopB.json: children[0].template: template 'templates/bad/LoopA.json' includes itself: "
          "templates/bad/LoopA.json -> templates/bad/LoopB.json -> templates/bad/LoopA.json (included from "
          "templates/bad/LoopA.json: children[0])"}},
    };
    bool hookRan = false;
    auto hook = reader.AddCreatedHook([&](GameObject&) { hookRan = true; });
    // Taken after Stage was created, so it covers the one object that has to remain.
    const size_t liveBefore = Object::LiveCount();
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.file);
        // A new capture for each file, so the count of exactly one error applies to this case
        // alone.
        LogCapture log;
        EXPECT_EQ(reader.Instantiate(c.file, live, &stage->GetTransform()), nullptr);
        // Fatal, because the next line takes the first message by index.
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        const std::string message = log.Messages(LogLevel::Error)[0];
        // rfind with position 0 can only match at the start, so this tests for a prefix.
        EXPECT_EQ(message.rfind("Instantiate: ", 0), 0u) << message;
        for (const std::string& part : c.parts)
            EXPECT_NE(message.find(part), std::string::npos) << "message: " << message << "\nmissing: " << part;
        // The same failure through the throwing variant. It comes after the log checks, so
        // whatever it does cannot affect the count, and the checks below cover the leftovers of
        // both calls.
        EXPECT_THROW(reader.InstantiateOrThrow(c.file, live, &stage->GetTransform()), SceneLoadError);

        // These checks come before any Tick, so the cleanup has to be immediate and cannot wait
        // for the end of a frame.
        EXPECT_EQ(live.ObjectCount(), 1u);
        EXPECT_EQ(stage->GetTransform().ChildCount(), 0u);
        EXPECT_EQ(Object::LiveCount(), liveBefore) << "every object and component of the partial tree is gone";
    }
    // Callbacks such as Start are delivered in a later frame, so the test runs two frames before
    // it concludes that none were queued.
    engine.Tick(0.02);
    engine.Tick(0.02);
    EXPECT_TRUE(Journal().empty()) << "objects of a failed template never get callbacks";
    EXPECT_FALSE(hookRan) << "the created hook runs only for a complete instance";
}

TEST_F(BadTemplateTest, ThrowingCreatedHookFailsTheInstantiation) {
    // The hook runs when the tree is complete and its references are resolved, so this failure
    // must undo a whole instance and not just a partial one.
    auto hook = reader.AddCreatedHook([](GameObject&) { throw std::runtime_error("no binding for IShop"); });
    const size_t liveBefore = Object::LiveCount();
    LogCapture log;
    EXPECT_EQ(reader.Instantiate("templates/Probed.json", live), nullptr);
    // The text of the hook's exception is appended to the template's path. On a mismatch the first
    // captured entry is printed, with a guard for an empty log.
    EXPECT_TRUE(log.Has(LogLevel::Error, "Instantiate: templates/Probed.json: a created hook raised: no binding for IShop"))
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_EQ(Object::LiveCount(), liveBefore);
    // Hooks run before waking, so a throw here must leave no Awake entry behind.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(BadTemplateTest, BadTemplateInstantiatedDuringAFrameLeavesNothing) {
    engine.AddScene(reader.ReadScene("scenes/BadSpawning.json"));
    // The fixture's own Stage scene is already in the engine, so the scene just added is picked as
    // the last in the list.
    Scene& spawning = *engine.Scenes().back();
    LogCapture log;
    engine.Tick(0.02);
    // Only the spawner's own entry: the failure inside its callback neither wakes anything nor
    // escapes from Tick.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"spawn"}));
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "Instantiate: templates/bad/BrokenChild.json: children[0].children[0]"));
    EXPECT_EQ(spawning.ObjectCount(), 1u);
    // A second frame shows that nothing was left pending: no late callback, no new attempt, and
    // the spawner is still the only object in its scene.
    engine.Tick(0.02);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"spawn"}));
    EXPECT_EQ(spawning.ObjectCount(), 1u);
}

}  // namespace
