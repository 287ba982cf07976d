// Compiled templates: a template is checked and read once, every instance replays the result
// and gets objects of its own, and a template that fails fails every instantiation alike.
// Templates are written to a content folder of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneReader.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// A value type with a reader of its own that counts how often it runs.
struct Colour {
    std::string name;
};
// Raised by each run of Colour's reader and set back to 0 by the fixture's constructor, so a test
// counts only its own reads.
int g_colourReads = 0;

// A value type whose reader of its own reads a reference ({"near": path}).
struct Landmark {
    Ref<GameObject> object;
};

}  // namespace

// An explicit specialisation has to be declared before anything instantiates the reader for this
// type, and it cannot stand inside the unnamed namespace. That is why the namespace closes above
// and opens again below, ahead of the components that use these types.
template <>
struct engine::FieldReader<Colour> {
    static void Read(const nlohmann::json& j, Colour& out, const ReadContext& ctx) {
        // Counted before the type check, so a read that fails counts too.
        ++g_colourReads;
        // Checked ahead of the conversion so that a wrong type is reported with the field's path;
        // get<std::string> on a number would raise the JSON library's own error instead.
        if (!j.is_string()) ctx.Fail(fmt::format("expected a colour name, got {}", JsonKind(j)));
        out.name = j.get<std::string>();
    }
};

template <>
struct engine::FieldReader<Landmark> {
    static void Read(const nlohmann::json& j, Landmark& out, const ReadContext& ctx) {
        if (!j.is_object() || !j.contains("near")) ctx.Fail("expected {\"near\": path}");
        // Rewrites {"near": "Door"} as {"ref": "Door"} and hands it to the ordinary reference
        // reader, with the same context, so the path resolves by the usual rules.
        FieldReader<Ref<GameObject>>::Read(nlohmann::json{{"ref", j.at("near")}}, out.object, ctx);
    }
};

namespace {

// A plain record, not a component. A key left out of the JSON keeps the member's initial value, so
// { "resource": "flag" } has amount 0.
struct Need {
    std::string resource;
    int amount = 0;
    static void Describe(Fields<Need>& f) { f("resource", &Need::resource)("amount", &Need::amount); }
};

struct Painted : Component {
    Colour colour;
    // The name sorts after "colour". The JSON library keeps object keys sorted, so a bad zLast
    // fails after the colour has been read and counted.
    int zLast = 0;
    static void Describe(Fields<Painted>& f) { f("colour", &Painted::colour)("zLast", &Painted::zLast); }
};

// One member for each way a value can be held: a shared record, a list of records, a list of
// references, an optional record, and a type whose own reader resolves a reference.
struct Shopper : Component {
    std::shared_ptr<Need> need;
    std::vector<Need> list;
    std::vector<Ref<Transform>> stops;
    std::optional<Need> spare;
    Landmark landmark;
    static void Describe(Fields<Shopper>& f) {
        f("need", &Shopper::need)("list", &Shopper::list)("stops", &Shopper::stops)("spare", &Shopper::spare)(
            "landmark", &Shopper::landmark);
    }
};

// Compares by component with a small tolerance, since positions and scales are floats.
void ExpectVecEq(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Cannot be made: its constructor throws.
struct Fragile : Component {
    Fragile() { throw std::runtime_error("out of paint"); }
};

// Called by the fixture's constructor, so the same names are registered again for each test that
// runs in one process.
void RegisterPlanComponents() {
    ComponentRegistry::Global().Register<Painted>("PlanTestPainted");
    ComponentRegistry::Global().Register<Shopper>("PlanTestShopper");
    ComponentRegistry::Global().Register<Fragile>("PlanTestFragile");
}

// Gives each test a content folder, an engine that reads from it and an empty scene to instantiate
// into. The members depend on each other in the order they are declared: the engine takes its
// folder from dir, and reader and live come from the engine.
class TemplatePlanTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the engine already exists when the folder is
    // made. The templates folder must be there before Write, because an output stream does not
    // create directories.
    TemplatePlanTest() {
        RegisterPlanComponents();
        g_colourReads = 0;
        std::filesystem::create_directories(dir / "templates");
    }
    // The files go while the engine still exists, as members are destroyed after this body.
    ~TemplatePlanTest() override { std::filesystem::remove_all(dir); }

    // Replaces any earlier content. The stream is a temporary, closed at the end of the statement,
    // so the reader sees the full text straight away.
    void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }

    // The clock's tick count sets this folder apart from those of other tests, so files of one
    // test are not found by another.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("park-plans-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The lambda reads dir through this, which works because dir is declared above and is already
    // built.
    Engine engine{[this] {
        EngineSettings s;
        s.contentDir = dir;
        return s;
    }()};
    SceneReader& reader = engine.GetService<SceneReader>();
    Scene& live = engine.CreateScene("Stage");
};

}  // namespace

TEST_F(TemplatePlanTest, AFieldIsReadOnceHoweverManyInstancesAreMade) {
    Write("templates/Sign.json", R"({ "name": "Sign", "components": [ { "type": "PlanTestPainted", "colour": "red" } ],
                                      "children": [ { "template": "templates/Inner.json" } ] })");
    Write("templates/Inner.json", R"({ "components": [ { "type": "PlanTestPainted", "colour": "blue" } ] })");
    std::vector<GameObject*> made;
    // Each Sign holds one colour and its Inner child another. Reading per instance would give 5 x
    // 2 = 10 reads; reading per file gives 2.
    for (int i = 0; i < 5; ++i) made.push_back(reader.Instantiate("templates/Sign.json", live));
    EXPECT_EQ(g_colourReads, 2) << "one read per value in the files, not one per instance";
    for (GameObject* go : made) {
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->GetComponent<Painted>()->colour.name, "red");
        EXPECT_EQ(go->GetTransform().GetChild(0)->GetGameObject().GetComponent<Painted>()->colour.name, "blue");
    }
    // A scene that includes it replays the same plan.
    Write("Scene.json", R"({ "objects": [ { "template": "templates/Sign.json" }, { "template": "templates/Sign.json" } ] })");
    // The same reader has both templates compiled already, so the counter must stay at 2 although
    // the scene adds two more Signs.
    std::unique_ptr<Scene> scene = reader.ReadScene("Scene.json");
    // Two Signs with one Inner child each.
    EXPECT_EQ(scene->ObjectCount(), 4u);
    EXPECT_EQ(g_colourReads, 2);
}

TEST_F(TemplatePlanTest, ATemplateThatFailsFailsEveryInstantiationWithTheSameErrorWithoutBeingReadAgain) {
    // Members are read in key order: the colour is read, then zLast fails.
    Write("templates/Bad.json", R"({ "name": "Bad", "children": [ { "components": [
        { "type": "PlanTestPainted", "colour": "green", "zLast": "late" } ] } ] })");
    // Fails only through the file it includes, so its error should be Bad.json's message with the
    // place of the include added.
    Write("templates/Outer.json", R"({ "name": "Outer", "children": [ { "template": "templates/Bad.json" } ] })");
    const std::string direct =
        "Instantiate: templates/Bad.json: children[0].components[0].zLast: expected an integer, got a string";
    const std::string included = direct + " (included from templates/Outer.json: children[0])";
    // Taken before the first attempt. Equal counts later show that a failed attempt leaves no
    // objects behind.
    const size_t liveBefore = Object::LiveCount();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A new capture for each pass, so the comparison below sees just the two errors of this
        // pass and shows that later passes repeat them word for word.
        LogCapture log;
        EXPECT_EQ(reader.Instantiate("templates/Bad.json", live), nullptr);
        EXPECT_EQ(reader.Instantiate("templates/Outer.json", live), nullptr);
        EXPECT_EQ(log.Messages(LogLevel::Error), (std::vector<std::string>{direct, included}));
        EXPECT_EQ(Object::LiveCount(), liveBefore);
    }
    // Six attempts reached Bad.json, three directly and three through Outer.json, yet its colour
    // was read a single time.
    EXPECT_EQ(g_colourReads, 1) << "a failed template is not compiled again";
}

TEST_F(TemplatePlanTest, EveryInstanceGetsObjectsOfItsOwnAndReferencesIntoItself) {
    // "Door" names a child of the template's root and "." the object that holds the component. The
    // second list entry leaves out its amount on purpose.
    Write("templates/Shopper.json", R"({ "name": "Shopper",
        "components": [ { "type": "PlanTestShopper",
                          "need": { "resource": "ice cream", "amount": 2 },
                          "list": [ { "resource": "cone", "amount": 1 }, { "resource": "flag" } ],
                          "stops": [ { "ref": "Door" }, { "ref": "." } ],
                          "spare": { "resource": "napkin", "amount": 3 },
                          "landmark": { "near": "Door" } } ],
        "children": [ { "name": "Door" } ] })");
    GameObject* a = reader.Instantiate("templates/Shopper.json", live);
    GameObject* b = reader.Instantiate("templates/Shopper.json", live);
    ASSERT_TRUE(a && b);
    Shopper& sa = *a->GetComponent<Shopper>();
    Shopper& sb = *b->GetComponent<Shopper>();
    ASSERT_TRUE(sa.need && sb.need);
    // Compares the pointers, not the records behind them.
    EXPECT_NE(sa.need, sb.need) << "a shared record that is not an asset is made per instance";
    // Only the first instance is changed. The second must still show the file's values, which
    // fails if the two share a record or a list element.
    sa.need->amount = 99;
    sa.list[0].amount = 99;
    sa.spare->amount = 99;
    EXPECT_EQ(sb.need->amount, 2);
    EXPECT_EQ(sb.list[0].amount, 1);
    EXPECT_EQ(sb.list[1].amount, 0) << "missing record fields keep their defaults";
    EXPECT_EQ(sb.spare->amount, 3);
    // Each instance is checked against its own Door. A reference resolved once and copied would
    // make both point into the same instance.
    for (auto [go, s] : {std::pair{a, &sa}, std::pair{b, &sb}}) {
        GameObject& door = go->GetTransform().GetChild(0)->GetGameObject();
        ASSERT_EQ(s->stops.size(), 2u);
        EXPECT_EQ(s->stops[0].Get(), &door.GetTransform()) << go->name;
        // "." is the root itself, so the reference gives the root's own transform.
        EXPECT_EQ(s->stops[1].Get(), &go->GetTransform());
        EXPECT_EQ(s->landmark.object.Get(), &door) << "a reader of its own that reads a reference runs per instance";
    }
}

// Unlike a template that was read and failed, a file that could not be opened is not remembered as
// a failure: the second call succeeds without clearing the cache.
TEST_F(TemplatePlanTest, AMissingTemplateIsLookedForAgainAndFoundOnceItExists) {
    LogCapture log;
    EXPECT_EQ(reader.Instantiate("templates/Later.json", live), nullptr);
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "Instantiate: templates/Later.json: cannot open file"));
    Write("templates/Later.json", R"({ "name": "Later" })");
    GameObject* go = reader.Instantiate("templates/Later.json", live);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name, "Later");
}

TEST_F(TemplatePlanTest, NestedInstancesReplayTheirOverridesIdsAndFlagsIntoEachCopy) {
    // The lamp refers to itself by its own id. It is included twice below, so "#lamp" has to be
    // looked up within each instance and must not clash between the two.
    Write("templates/Lamp.json", R"({ "name": "Lamp", "id": "lamp", "tag": "Light", "layer": 3,
        "transform": { "position": [0, 2, 0], "scale": [1, 3, 1] },
        "components": [ { "type": "PlanTestShopper", "enabled": false, "stops": [ { "ref": "#lamp" } ] } ] })");
    // "#left" is an id given by this file to one included lamp, while "Right" is found by the name
    // that overrides "Lamp". The third reference has no target.
    Write("templates/Stall.json", R"({ "name": "Stall",
        "components": [ { "type": "PlanTestShopper", "stops": [ { "ref": "#left" }, { "ref": "Right" },
                                                                  { "ref": "Right/Hidden" } ] } ],
        "children": [
          { "template": "templates/Lamp.json", "name": "Left", "id": "left", "transform": { "position": [-1, 0, 0] } },
          { "template": "templates/Lamp.json", "name": "Right", "layer": 5, "active": false,
            "transform": { "rotation": [0, 90, 0] } },
          { "name": "Spare", "active": false } ] })");
    // Right has no child "Hidden": the reference fails the same way for every instance, at resolve.
    LogCapture log;
    // The JSON is well formed and the fault shows only when references are resolved, yet both
    // calls must fail with the same message.
    EXPECT_EQ(reader.Instantiate("templates/Stall.json", live), nullptr);
    EXPECT_EQ(reader.Instantiate("templates/Stall.json", live), nullptr);
    const std::string expected = "Instantiate: templates/Stall.json: components[0].stops[2]: no object at 'Right/Hidden' "
                                 "under the template's root 'Stall'";
    EXPECT_EQ(log.Messages(LogLevel::Error), (std::vector<std::string>{expected, expected}));

    // The same stall without the unresolvable reference. It goes under a new file name because
    // templates that have been read are cached by the reader.
    Write("templates/Stall2.json", R"({ "name": "Stall",
        "components": [ { "type": "PlanTestShopper", "stops": [ { "ref": "#left" }, { "ref": "Right" } ] } ],
        "children": [
          { "template": "templates/Lamp.json", "name": "Left", "id": "left", "transform": { "position": [-1, 0, 0] } },
          { "template": "templates/Lamp.json", "name": "Right", "layer": 5, "active": false,
            "transform": { "rotation": [0, 90, 0] } },
          { "name": "Spare", "active": false } ] })");
    std::vector<GameObject*> stalls;
    for (int i = 0; i < 2; ++i) stalls.push_back(reader.Instantiate("templates/Stall2.json", live));
    for (GameObject* stall : stalls) {
        ASSERT_NE(stall, nullptr);
        Transform& t = stall->GetTransform();
        // Children keep the order of the file: Left, Right, Spare.
        ASSERT_EQ(t.ChildCount(), 3u);
        GameObject& left = t.GetChild(0)->GetGameObject();
        GameObject& right = t.GetChild(1)->GetGameObject();
        EXPECT_EQ(left.name, "Left");
        EXPECT_EQ(right.name, "Right");
        EXPECT_EQ(left.tag, "Light");
        // Left gives no layer and keeps the lamp's 3; Right gives 5 and replaces it.
        EXPECT_EQ(left.layer, 3);
        EXPECT_EQ(right.layer, 5) << "an override of the including file";
        EXPECT_TRUE(left.ActiveSelf());
        EXPECT_FALSE(right.ActiveSelf());
        EXPECT_FALSE(t.GetChild(2)->GetGameObject().ActiveSelf());
        // Overrides apply key by key inside the transform. Left replaces the position (0, 2, 0)
        // with (-1, 0, 0); Right gives just a rotation and so keeps the lamp's position and its
        // scale (1, 3, 1).
        ExpectVecEq(left.GetTransform().GetLocalPosition(), {-1, 0, 0});
        ExpectVecEq(right.GetTransform().GetLocalPosition(), {0, 2, 0});
        ExpectVecEq(right.GetTransform().GetLocalScale(), {1, 3, 1});
        // A quaternion and its negation are the same rotation, so the size of the dot product is
        // compared with 1 and its sign is dropped.
        EXPECT_NEAR(std::abs(glm::dot(right.GetTransform().GetLocalRotation(), EulerToQuat({0, 90, 0}))), 1.0f, 1e-5f);
        const Shopper& own = *stall->GetComponent<Shopper>();
        ASSERT_EQ(own.stops.size(), 2u);
        EXPECT_EQ(own.stops[0].Get(), &left.GetTransform()) << "the including file's id names the instance";
        EXPECT_EQ(own.stops[1].Get(), &right.GetTransform());
        // Both lamps come from one template, so each must have its component disabled and its
        // "#lamp" reference pointing at itself, not at the other lamp.
        for (GameObject* lamp : {&left, &right}) {
            const Shopper& inner = *lamp->GetComponent<Shopper>();
            EXPECT_FALSE(inner.IsEnabled());
            ASSERT_EQ(inner.stops.size(), 1u);
            EXPECT_EQ(inner.stops[0].Get(), &lamp->GetTransform()) << "the lamp's own id, per instance";
        }
    }
}

TEST_F(TemplatePlanTest, ADeclarationFailsAlikeInASceneFileAndInATemplate) {
    // Each declaration is the one child of "Holder": the scene file's first object, or the
    // template's root. The message is the same but for the file and where Holder stands in it.
    struct Case {
        const char* declaration;
        // Starts with the punctuation that joins it to the path: ": ..." when the declaration
        // itself is wrong, ".layer: ..." when one of its keys is.
        const char* error;  // after "<file>: <Holder's path>children[0]"
    };
    // Each declaration has one fault. A fault deeper down lengthens the path: a bad layer in a
    // nested child gives ".children[0].layer" after Holder's own "children[0]".
    const Case cases[] = {
        {"7", R"(: expected an object declaration {"name": ...}, got an integer)"},
        {R"({ "nmae": "Typo" })",
         ".nmae: unknown key of an object (known: name, tag, layer, active, transform, components, children, id)"},
        {R"({ "name": 3 })", ".name: expected a string, got an integer"},
        {R"({ "tag": false })", ".tag: expected a string, got false"},
        {R"({ "layer": -1 })", ".layer: expected a layer in [0, 31], got -1"},
        {R"({ "active": "yes" })", ".active: expected true or false, got a string"},
        {R"({ "id": "" })", ".id: expected a non-empty id"},
        {R"({ "transform": [] })",
         R"(.transform: expected {"position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z]}, got an array)"},
        {R"({ "transform": { "scale": [1, 1, 1], "skew": 1 } })",
         ".transform.skew: unknown key of a transform (known: position, rotation, scale)"},
        {R"({ "transform": { "position": [1, 2] } })", ".transform.position: expected an array of 3 numbers, got 2 values"},
        {R"({ "children": 5 })", ".children: expected an array of objects, got an integer"},
        {R"({ "children": [ { "layer": 32 } ] })", ".children[0].layer: expected a layer in [0, 31], got 32"},
        {R"({ "components": {} })", ".components: expected an array of components, got an object"},
        {R"({ "components": [ 3 ] })", R"(.components[0]: expected a component {"type": name, ...}, got an integer)"},
        {R"({ "components": [ { "colour": "red" } ] })", R"(.components[0]: a component needs a "type")"},
        {R"({ "components": [ { "type": "PlanTestPainted", "enabled": 1 } ] })",
         ".components[0].enabled: expected true or false, got an integer"},
        {R"({ "components": [ { "type": "PlanTestPainted", "colour": 4 } ] })",
         ".components[0].colour: expected a colour name, got an integer"},
        {R"({ "components": [ { "type": "PlanTestPainted", "shade": 4 } ] })",
         ".components[0].shade: unknown field of PlanTestPainted (known: colour, zLast)"},
        {R"({ "components": [ { "type": "PlanTestFragile" } ] })",
         ".components[0]: creating a PlanTestFragile raised: out of paint"},
        {R"({ "components": [ { "type": "PlanTestShopper", "stops": [ { "ref": "Door", "kind": 1 } ] } ] })",
         R"(.components[0].stops[0].kind: unknown key in a reference; expected a reference {"ref": path, "component": type} or null)"},
        {R"({ "template": "" })", ".template: expected a template file name"},
        {R"({ "template": "templates/Plain.json", "children": [] })",
         ".children: unknown key of a template instance (known: template, name, tag, layer, active, transform, id)"},
        {R"({ "template": "templates/Plain.json", "layer": 99 })", ".layer: expected a layer in [0, 31], got 99"},
    };
    // Must exist so that the cases that include it fail on their own bad key and not on a file
    // that cannot be opened.
    Write("templates/Plain.json", R"({ "name": "Plain" })");
    const size_t liveBefore = Object::LiveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        // The same text serves both ways of loading: wrapped in "objects" as a scene, or alone as
        // a template. For the declaration 7 it becomes { "name": "Holder", "children": [ 7 ] }.
        const std::string holder = std::string(R"({ "name": "Holder", "children": [ )") + c.declaration + " ] }";
        Write("Scene.json", R"({ "objects": [ )" + holder + " ] }");
        Write("templates/Holder.json", holder);
        // Holder.json is rewritten for each case under one name. Without this the reader would
        // replay the first case's failure for the cases that follow.
        reader.ClearTemplateCache();

        // Stays in place if nothing is thrown, so a case that loads by mistake fails the
        // comparison with a readable text.
        std::string sceneError = "loaded without an error";
        try {
            // ReadScene reports a failure by throwing, while Instantiate below logs it and returns
            // null, so the two messages are collected differently.
            reader.ReadScene("Scene.json");
        } catch (const SceneLoadError& e) {
            sceneError = e.what();
        }
        EXPECT_EQ(sceneError, std::string("Scene.json: objects[0].children[0]") + c.error);

        LogCapture log;
        EXPECT_EQ(reader.Instantiate("templates/Holder.json", live), nullptr);
        EXPECT_EQ(log.Messages(LogLevel::Error),
                  (std::vector<std::string>{std::string("Instantiate: templates/Holder.json: children[0]") + c.error}));
        // Covers both attempts of this case: the scene that was being read and the template
        // instance. In the Fragile case the failure comes from creating a component, after the
        // declaration has been accepted.
        EXPECT_EQ(Object::LiveCount(), liveBefore) << "nothing of a failed build stays";
    }
}

TEST_F(TemplatePlanTest, ASceneFileThatIsNotASceneFailsWithWhatItMayHold) {
    struct Case {
        const char* text;
        const char* error;
    };
    // These faults lie in the top level of the file or in its list of objects. In the last case
    // the empty {} is accepted as an object, so the error names index 1.
    const Case cases[] = {
        {"[]", R"(Scene.json: expected a scene {"name": ..., "objects": [...]}, got an array)"},
        {R"({ "name": "S", "objcts": [] })", "Scene.json: objcts: unknown key of a scene (known: name, objects)"},
        {R"({ "name": 1 })", "Scene.json: name: expected a string, got an integer"},
        {R"({ "objects": {} })", "Scene.json: objects: expected an array of objects, got an object"},
        {R"({ "objects": [ {}, "x" ] })", R"(Scene.json: objects[1]: expected an object declaration {"name": ...}, got a string)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Overwrites the same scene file each time. No cache has to be cleared, because a scene
        // file is read afresh on each call.
        Write("Scene.json", c.text);
        std::string error = "loaded without an error";
        try {
            reader.ReadScene("Scene.json");
        } catch (const SceneLoadError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(TemplatePlanTest, ASceneFileReadsItsOwnValuesOnceAndReadersOfReferencesResolveInIt) {
    // Paths in a scene file start at the scene's root objects, so the door is "Shop/Door" here,
    // whereas a template would say "Door" from its own root. "#till" is found by id; the object's
    // name is "Till".
    Write("Scene.json", R"({ "objects": [
        { "name": "Shop", "components": [ { "type": "PlanTestPainted", "colour": "teal" },
                                          { "type": "PlanTestShopper", "landmark": { "near": "Shop/Door" },
                                            "stops": [ { "ref": "Shop/Door" }, { "ref": "#till" } ],
                                            "need": { "resource": "cone", "amount": 4 } } ],
          "children": [ { "name": "Door" }, { "name": "Till", "id": "till" } ] } ] })");
    std::unique_ptr<Scene> scene = reader.ReadScene("Scene.json");
    EXPECT_EQ(g_colourReads, 1) << "a value of a scene file is read once";
    GameObject& shop = *scene->FindByPath("Shop");
    EXPECT_EQ(shop.GetComponent<Painted>()->colour.name, "teal");
    const Shopper& shopper = *shop.GetComponent<Shopper>();
    // The reader of Landmark must get a context that resolves in this scene, the same as the
    // ordinary references in stops.
    EXPECT_EQ(shopper.landmark.object.Get(), scene->FindByPath("Shop/Door")) << "a reader of its own that reads a reference";
    ASSERT_EQ(shopper.stops.size(), 2u);
    EXPECT_EQ(shopper.stops[0].Get(), &scene->FindByPath("Shop/Door")->GetTransform());
    // Ids and paths lead to the same objects: the id "till" is found here again by its path.
    EXPECT_EQ(shopper.stops[1].Get(), &scene->FindByPath("Shop/Till")->GetTransform());
    ASSERT_TRUE(shopper.need);
    EXPECT_EQ(shopper.need->amount, 4);

    // Read again: a scene file is not cached, so a change to it is seen.
    Write("Scene.json", R"({ "objects": [ { "name": "Kiosk" } ] })");
    // The returned scene is a temporary that lives until the end of this statement, so the object
    // found in it is only compared with null and not kept.
    EXPECT_NE(reader.ReadScene("Scene.json")->FindByPath("Kiosk"), nullptr);
}
