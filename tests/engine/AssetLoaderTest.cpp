// Data assets read from asset files: one shared object per file, the file's own class, and the
// errors of bad files, named with the file and the place inside it.

#include <gtest/gtest.h>

#include "SceneTestComponents.h"
#include "engine/data/AssetLoader.h"
#include "engine/data/AssetRegistry.h"

using namespace engine;
using namespace scenetest;

namespace {

// Reads small asset classes from JSON and checks either the objects that result or the exact error
// text. Describe lists the fields a class accepts, and their order is the order of the "known"
// lists in the messages. SetUp registers the classes and hands the registry to the loader, which
// has to happen before a test loads anything. Tests then go in through the loader, through
// ReadError, which reads a value as a scene field would, or through a whole scene; the two error
// helpers turn a SceneLoadError into a string to compare.
class LeafSO : public DataAsset {
public:
    float speed = 1;
    std::string label;
    static void Describe(Fields<LeafSO>& f) { f("speed", &LeafSO::speed)("label", &LeafSO::label); }
};

// Inherit adds the base's fields to this class's own, so an asset file of this type may set speed
// and label as well as boost.
class FastLeafSO : public LeafSO {
public:
    float boost = 1;
    static void Describe(Fields<FastLeafSO>& f) { f.Inherit<LeafSO>()("boost", &FastLeafSO::boost); }
};

// Holds one field for each kind of reference. `next` has the class's own type, which lets files
// form the loops the error test needs, and `target` is a scene object reference, which an asset
// file may not contain.
class NodeSO : public DataAsset {
public:
    std::shared_ptr<NodeSO> next;
    std::shared_ptr<LeafSO> leaf;
    TemplateRef prefab;
    Ref<GameObject> target;
    static void Describe(Fields<NodeSO>& f) {
        f("next", &NodeSO::next)("leaf", &NodeSO::leaf)("prefab", &NodeSO::prefab)("target", &NodeSO::target);
    }
};

// A component whose fields refer to assets.
class LeafHolder : public Component {
public:
    std::shared_ptr<LeafSO> leaf;
    std::shared_ptr<NodeSO> node;
    // Stays -1 if Start has not run or found no leaf. It is left out of Describe, so a file cannot
    // set it and a value seen by a test must come from Start.
    float startedWithSpeed = -1;  // what Start saw
    void Start() override {
        if (leaf) startedWithSpeed = leaf->speed;
    }
    static void Describe(Fields<LeafHolder>& f) { f("leaf", &LeafHolder::leaf)("node", &LeafHolder::node); }
};

// A shared record that is not an asset: every value is an object of its own.
struct Gauge {
    float level = 0;
    static void Describe(Fields<Gauge>& f) { f("level", &Gauge::level); }
};

class AssetLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestComponents();
        // The component registry is global while SetUp runs for each test, so the same type and
        // name are registered again whenever several tests share a process.
        ComponentRegistry::Global().Register<LeafHolder>("LeafHolder");
        // The order of these three calls is the order in which the expected messages list the
        // known asset types.
        registry.Register<LeafSO>("LeafSO");
        registry.Register<FastLeafSO>("FastLeafSO");
        registry.Register<NodeSO>("NodeSO");
        loader.SetRegistry(registry);
        // Messages start with this name, followed by the path "field" that ReadError gives its
        // context: "scenes/Inline.json: field...". No such file is opened.
        env.file = "scenes/Inline.json";
    }

    // Reads `json` into a field of type M as a scene file would; "" when it reads, else the message.
    template <typename M>
    std::string ReadError(const nlohmann::json& j, M& out) {
        try {
            ReadValue(j, out, ReadContext(env, "field"));
            return "";
        } catch (const SceneLoadError& e) {
            return e.what();
        }
    }

    // Uses the untyped Load, so a class mismatch can come only from a reference inside the file.
    // Exceptions of other types are not caught and fail the test.
    std::string LoadError(const std::string& file) {
        try {
            loader.Load(file);
            return "";
        } catch (const SceneLoadError& e) {
            return e.what();
        }
    }

    // Declared before the engine and therefore destroyed after it, so the registry outlives the
    // loader that was given it.
    AssetRegistry registry;
    Engine engine{FixtureSettings()};
    // Bound from the engine when the fixture is built, so it has to stay below `engine` in the
    // declaration order.
    AssetLoader& loader = engine.GetService<AssetLoader>();
    ReadEnv env;
};

TEST_F(AssetLoaderTest, AFileIsReadOnceAndEverySpellingOfItGetsTheSameObject) {
    std::shared_ptr<LeafSO> leaf = loader.Load<LeafSO>("assets/engine/Leaf.json");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->speed, 2.5f);
    EXPECT_EQ(leaf->label, "oak");
    EXPECT_EQ(leaf->AssetFile(), "assets/engine/Leaf.json");
    EXPECT_EQ(leaf->AssetType(), "LeafSO");
    EXPECT_EQ(loader.Load("assets/engine/./Leaf.json"), leaf);
    EXPECT_EQ(loader.Load("assets/engine/../engine/Leaf.json"), leaf);
    // One entry after three loads: the path is normalised before the lookup, so "./" and
    // "engine/../" make no new entries.
    EXPECT_EQ(loader.LoadedCount(), 1u);

    leaf->speed = 9;  // an owner's change is everyone's
    EXPECT_EQ(loader.Load<LeafSO>("assets/engine/Leaf.json")->speed, 9.0f);

    loader.ClearCache();
    // Find only looks in the cache and does not read the file, so it returns null here where Load
    // would bring the asset back.
    EXPECT_EQ(loader.Find("assets/engine/Leaf.json"), nullptr);
    std::shared_ptr<LeafSO> again = loader.Load<LeafSO>("assets/engine/Leaf.json");
    // `leaf` still holds the old object, so the new one cannot reuse its address and comparing the
    // pointers is meaningful.
    EXPECT_NE(again, leaf) << "read again after the cache is cleared";
    EXPECT_EQ(again->speed, 2.5f);
    EXPECT_EQ(leaf->speed, 9.0f) << "the old owner keeps its object";
}

TEST_F(AssetLoaderTest, TheFileSaysItsClassSoABaseTypedFieldGetsTheDerivedObject) {
    std::shared_ptr<LeafSO> leaf;
    ASSERT_EQ(ReadError(R"({"asset": "assets/engine/FastLeaf.json"})"_json, leaf), "");
    // The cast gives null unless the object really is a FastLeafSO, so it shows that the class
    // came from the file and not from the field's type.
    auto fast = std::dynamic_pointer_cast<FastLeafSO>(leaf);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->speed, 4.0f);
    EXPECT_EQ(fast->boost, 3.0f);
    EXPECT_EQ(fast->label, "") << "a missing field keeps its default";
}

TEST_F(AssetLoaderTest, AnAssetMayReferToOtherAssetsAndTemplates) {
    std::shared_ptr<NodeSO> node = loader.Load<NodeSO>("assets/engine/Node.json");
    EXPECT_EQ(node->leaf, loader.Load("assets/engine/Leaf.json")) << "the nested reference is the shared object";
    EXPECT_EQ(node->prefab.File(), "templates/Sign.json");
    EXPECT_FALSE(node->target);
    EXPECT_EQ(node->next, nullptr);
}

TEST_F(AssetLoaderTest, SharedFieldsThatAreNotAssetsGetANewObjectPerValue) {
    std::vector<std::shared_ptr<Gauge>> gauges;
    // One element of each kind: an object with a value, null, and an empty object. The empty one
    // still makes a Gauge, with its default level of 0, so it differs from null.
    ASSERT_EQ(ReadError(R"([{"level": 1}, null, {}])"_json, gauges), "");
    ASSERT_EQ(gauges.size(), 3u);
    ASSERT_NE(gauges[0], nullptr);
    EXPECT_EQ(gauges[0]->level, 1.0f);
    EXPECT_EQ(gauges[1], nullptr) << "null reads as none";
    ASSERT_NE(gauges[2], nullptr);
    EXPECT_EQ(gauges[2]->level, 0.0f);
    EXPECT_NE(gauges[0], gauges[2]);
    std::shared_ptr<Gauge> one;
    EXPECT_EQ(ReadError(R"({"levle": 1})"_json, one), "scenes/Inline.json: field.levle: unknown field (known: level)");
}

TEST_F(AssetLoaderTest, BadAssetFilesAreRefusedWithTheFileAndThePlaceInIt) {
    // Each file on the way adds its name and the place inside it, outermost first. BadLeaf.json
    // fails at leaf.asset, which leads to WrongValue.json, which fails at speed, and the message
    // joins both parts. A loop is reported when a file is reached again while still being read,
    // with the chain from the first file to the repeated one.
    const struct {
        const char* file;
        const char* message;  // the whole message; "*" ends a prefix
    } cases[] = {
        {"assets/engine/bad/Missing.json", "assets/engine/bad/Missing.json: cannot open file *"},
        {"assets/engine/bad/NotJson.json", "assets/engine/bad/NotJson.json: does not parse: parse error at line 2*"},
        {"assets/engine/bad/NotAnObject.json",
         R"(assets/engine/bad/NotAnObject.json: expected an asset {"type": name, fields...}, got an array)"},
        {"assets/engine/bad/NoType.json",
         R"(assets/engine/bad/NoType.json: expected "type": the asset's type name (known: LeafSO, FastLeafSO, NodeSO))"},
        {"assets/engine/bad/TypeNotText.json", "assets/engine/bad/TypeNotText.json: type: expected a string, got an integer"},
        {"assets/engine/bad/UnknownType.json",
         "assets/engine/bad/UnknownType.json: type: unknown asset type 'TreeSO' (known: LeafSO, FastLeafSO, NodeSO)"},
        {"assets/engine/bad/UnknownField.json",
         "assets/engine/bad/UnknownField.json: sped: unknown field of LeafSO (known: speed, label)"},
        {"assets/engine/bad/WrongValue.json", "assets/engine/bad/WrongValue.json: speed: expected a number, got a string"},
        {"assets/engine/bad/ObjectRef.json",
         "assets/engine/bad/ObjectRef.json: target: references can only be read in scenes and templates"},
        {"assets/engine/bad/MissingTemplate.json",
         "assets/engine/bad/MissingTemplate.json: prefab.template: templates/Nope.json: cannot open file *"},
        {"assets/engine/bad/BadLeaf.json",
         "assets/engine/bad/BadLeaf.json: leaf.asset: assets/engine/bad/WrongValue.json: speed: expected a number, got "
         "a string"},
        {"assets/engine/bad/WrongClass.json",
         "assets/engine/bad/WrongClass.json: leaf.asset: assets/engine/Node.json is a NodeSO, not a LeafSO"},
        {"assets/engine/Self.json",
         "assets/engine/Self.json: next.asset: assets/engine/Self.json: the asset refers to itself "
         "(assets/engine/Self.json -> assets/engine/Self.json)"},
        {"assets/engine/LoopA.json",
         "assets/engine/LoopA.json: next.asset: assets/engine/LoopB.json: next.asset: assets/engine/LoopA.json: the "
         "asset refers to itself (assets/engine/LoopA.json -> assets/engine/LoopB.json -> assets/engine/LoopA.json)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string message = LoadError(c.file);
        const std::string expected = c.message;
        // The star marks messages whose ending is not compared. It is cut off first, so "cannot
        // open file *" must match up to and including the space after "file".
        if (expected.ends_with('*'))
            EXPECT_TRUE(message.starts_with(expected.substr(0, expected.size() - 1))) << message;
        else
            EXPECT_EQ(message, expected);
        EXPECT_EQ(loader.Find(c.file), nullptr) << "a failed asset is not kept";
    }
    // The WrongClass.json case reads Node.json, which in turn reads Leaf.json. Only the outer
    // asset fails; what it pulled in successfully stays in the cache.
    EXPECT_NE(loader.Find("assets/engine/Leaf.json"), nullptr) << "the good asset that Node.json read is kept";
}

TEST_F(AssetLoaderTest, ReferenceFieldsRefuseOtherShapesAndAssetsOfAnotherClass) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"("assets/engine/Leaf.json")",
         R"(scenes/Inline.json: field: expected a data asset reference {"asset": file} or null, got a string)"},
        {R"({"asset": "assets/engine/Leaf.json", "copy": true})",
         R"(scenes/Inline.json: field.copy: unknown key; expected a data asset reference {"asset": file} or null)"},
        {R"({})", R"(scenes/Inline.json: field: expected a data asset reference {"asset": file} or null)"},
        {R"({"asset": 7})", "scenes/Inline.json: field.asset: expected a string, got an integer"},
        {R"({"asset": "assets/engine/Node.json"})",
         "scenes/Inline.json: field.asset: assets/engine/Node.json is a NodeSO, not a LeafSO"},
        {R"({"asset": "assets/engine/bad/WrongValue.json"})",
         "scenes/Inline.json: field.asset: assets/engine/bad/WrongValue.json: speed: expected a number, got a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new empty pointer for each case, so nothing carries over from the one before.
        std::shared_ptr<LeafSO> leaf;
        EXPECT_EQ(ReadError(nlohmann::json::parse(c.json), leaf), c.message);
    }
    // Starts out holding an asset, so the null check below can pass only if reading null really
    // clears the field.
    std::shared_ptr<LeafSO> none = loader.Load<LeafSO>("assets/engine/Leaf.json");
    EXPECT_EQ(ReadError(nlohmann::json(nullptr), none), "");
    EXPECT_EQ(none, nullptr) << "null reads as no asset";

    try {
        loader.Load<LeafSO>("assets/engine/Node.json");
        // Without this line a load that throws nothing would pass the test silently.
        ADD_FAILURE() << "a NodeSO loaded as a LeafSO";
    } catch (const SceneLoadError& e) {
        // The typed Load has no field to name, so its message gives only the file and the two
        // classes, unlike the "field.asset" text above.
        EXPECT_STREQ(e.what(), "assets/engine/Node.json: the asset is a NodeSO, not a LeafSO");
    }
}

TEST_F(AssetLoaderTest, SceneComponentsShareTheAssetsTheirFieldsNameAndSeeThemFromTheirFirstFrame) {
    Scene& scene = engine.AddScene(engine.GetService<SceneReader>().ReadScene("scenes/LeafHolders.json"));
    // Start runs within this first frame, so startedWithSpeed can be checked afterwards.
    engine.Tick(0.02);
    auto holder = [&](const char* path) { return scene.FindByPath(path)->GetComponent<LeafHolder>(); };
    ASSERT_NE(holder("A")->leaf, nullptr);
    EXPECT_EQ(holder("A")->leaf, holder("B")->leaf);
    // B reaches the leaf through its node asset and A names it directly; both routes end at the
    // same object.
    EXPECT_EQ(holder("B")->node->leaf, holder("A")->leaf);
    EXPECT_EQ(holder("A")->startedWithSpeed, 2.5f);
    EXPECT_NE(std::dynamic_pointer_cast<FastLeafSO>(holder("C")->leaf), nullptr);
    EXPECT_EQ(holder("C")->startedWithSpeed, 4.0f);

    // Template instances made later share the same object too.
    GameObject* stall = engine.GetService<SceneReader>().Instantiate("templates/LeafStall.json", scene);
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->GetComponent<LeafHolder>()->leaf, holder("A")->leaf);
}

TEST_F(AssetLoaderTest, ABadAssetFailsTheSceneLoadWithTheFieldsPlaceAndTheAssetsPlace) {
    try {
        engine.GetService<SceneReader>().ReadScene("scenes/bad/BadAsset.json");
        ADD_FAILURE() << "the scene loaded";
    } catch (const SceneLoadError& e) {
        // The text reads from the outside in: the place in the scene, then the place in
        // BadLeaf.json, then the bad value in WrongValue.json.
        EXPECT_STREQ(e.what(),
                     "scenes/bad/BadAsset.json: objects[0].children[0].components[0].node.asset: "
                     "assets/engine/bad/BadLeaf.json: leaf.asset: assets/engine/bad/WrongValue.json: speed: expected a "
                     "number, got a string");
    }
}

TEST_F(AssetLoaderTest, RegistrationRefusesTheTypeKeyAsAFieldAndOneNameForTwoTypes) {
    // An asset file uses the key "type" to name its class, so a field of that name would be
    // ambiguous; registration throws instead of leaving it to be found at load time.
    struct TypedSO : DataAsset {
        int type = 0;
        static void Describe(Fields<TypedSO>& f) { f("type", &TypedSO::type); }
    };
    // A registry of its own starts empty, so the list of names checked at the end holds only what
    // this test added.
    AssetRegistry local;
    EXPECT_THROW(local.Register<TypedSO>("TypedSO"), std::logic_error);
    local.Register<LeafSO>("LeafSO");
    local.Register<LeafSO>("LeafSO");  // again, same type: fine
    EXPECT_THROW(local.Register<NodeSO>("LeafSO"), std::logic_error);
    EXPECT_THROW(local.Register<LeafSO>("OtherLeafSO"), std::logic_error);
    // The repeated registration added no second entry, and the refused ones left nothing behind.
    EXPECT_EQ(local.TypeNames(), std::vector<std::string>{"LeafSO"});
}

}  // namespace
