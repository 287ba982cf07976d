// The component registry: type names, type tests, described fields, registration mistakes.

#include <gtest/gtest.h>

#include "SceneTestComponents.h"

using namespace engine;
using namespace scenetest;

namespace {

// Its only purpose is a field whose name clashes with the key under which a scene file gives a
// component's type, so that registering it must be refused.
class Typed : public Component {
public:
    int type = 0;
    static void Describe(Fields<Typed>& f) { f("type", &Typed::type); }
};

// Describes one member twice under the same name, which has to be refused as well.
class Twice : public Component {
public:
    int a = 0;
    static void Describe(Fields<Twice>& f) { f("a", &Twice::a)("a", &Twice::a); }
};

class ComponentRegistryTest : public ::testing::Test {
protected:
    // Runs before each test on a registry shared by the whole process. That works because
    // repeating the same registration is allowed. The engine is a member of the fixture, so it is
    // built before the types are registered.
    void SetUp() override { RegisterTestComponents(); }
    Engine engine{FixtureSettings()};
    ComponentRegistry& registry = ComponentRegistry::Global();
};

TEST_F(ComponentRegistryTest, NamesAndTypeTestsFollowTheClassHierarchy) {
    Scene& scene = engine.CreateScene("S");
    GameObject& go = *scene.CreateGameObject("A");
    struct Case {
        const Component* component;
        const char* name;
        std::vector<const char*> is;
        std::vector<const char*> isNot;
    };
    // An unregistered class answers as its nearest registered base: Intern gives Worker, and
    // therefore also Unit. All components sit on one object, so the answers must come from the
    // component asked about and not from its object.
    const Case cases[] = {
        {&go.GetTransform(), "Transform", {"Transform"}, {"Collider", "Mover"}},
        {go.AddComponent<Mover>(), "Mover", {"Mover"}, {"Unit", "Transform"}},
        {go.AddComponent<Worker>(), "Worker", {"Worker", "Unit"}, {"Mover"}},
        {go.AddComponent<Intern>(), "Worker", {"Worker", "Unit"}, {"Mover"}},  // not registered itself
        {go.AddComponent<BoxCollider>(), "BoxCollider", {"BoxCollider", "Collider"}, {"SphereCollider", "Rigidbody"}},
        {go.AddComponent<SphereCollider>(), "SphereCollider", {"SphereCollider", "Collider"}, {"BoxCollider"}},
        {go.AddComponent<Rigidbody>(), "Rigidbody", {"Rigidbody"}, {"Collider"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registry.GetTypeName(*c.component), c.name);
        for (const char* t : c.is) EXPECT_TRUE(registry.IsOfType(*c.component, t)) << t;
        for (const char* t : c.isNot) EXPECT_FALSE(registry.IsOfType(*c.component, t)) << t;
        // An unknown type name gives a plain false, not an exception.
        EXPECT_FALSE(registry.IsOfType(*c.component, "NoSuchType"));
    }
}

TEST_F(ComponentRegistryTest, DescribedFieldsIncludeInheritedOnesAndBaseTypesCannotBeAdded) {
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        bool creatable;
    };
    // Inherited fields come first, in the order of their description: BoxCollider lists isTrigger
    // and center from Collider, then its own size. A type that cannot be added is still found and
    // has its fields, but its create is empty, as with Collider and Unit.
    const Case cases[] = {
        {"Transform", {}, false},
        {"Collider", {"isTrigger", "center"}, false},
        {"BoxCollider", {"isTrigger", "center", "size"}, true},
        {"SphereCollider", {"isTrigger", "center", "radius"}, true},
        {"Rigidbody", {"isKinematic"}, true},
        {"Unit", {"hp"}, false},
        {"Worker", {"hp", "wage"}, true},
        {"Mover", {"speed", "target"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentType* type = registry.Find(c.name);
        // Stops the test before a missing type is dereferenced just below.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->fields, c.fields);
        EXPECT_EQ(static_cast<bool>(type->create), c.creatable);
    }
    // Find takes exact registered names and does not fall back to a base, unlike GetTypeName,
    // which calls an Intern a Worker.
    EXPECT_EQ(registry.Find("Intern"), nullptr);
    EXPECT_EQ(registry.FindByType(typeid(Worker)), registry.Find("Worker"));
}

TEST_F(ComponentRegistryTest, RegistrationMistakesAreLogicErrors) {
    // A registry of its own keeps these attempts out of the global one that the other tests use.
    ComponentRegistry local;
    local.Register<Mover>("Mover");
    EXPECT_NO_THROW(local.Register<Mover>("Mover")) << "the same registration again is harmless";
    EXPECT_THROW(local.Register<Worker>("Mover"), std::logic_error) << "a name taken by another type";
    EXPECT_THROW(local.Register<Mover>("Walker"), std::logic_error) << "a type under a second name";
    EXPECT_THROW(local.Register<Typed>("Typed"), std::logic_error) << "\"type\" is the declaration's key";
    EXPECT_THROW(local.Register<Twice>("Twice"), std::logic_error) << "a field described twice";
    // The refused registrations leave nothing behind. Transform is listed although it was not
    // registered here, since a new registry already has it.
    EXPECT_EQ(local.TypeNames(), (std::vector<std::string>{"Transform", "Mover"}));
}

TEST_F(ComponentRegistryTest, ASceneReaderReadsWithTheRegistryItIsGiven) {
    ComponentRegistry local;  // the Transform only
    SceneReader& reader = engine.GetService<SceneReader>();
    // The reader goes on referring to this registry instead of copying it: the Spawner registered
    // further down is known to the next read without another call here.
    reader.SetRegistry(local);
    try {
        reader.ReadScene("scenes/Spawning.json");
        ADD_FAILURE() << "read with a type the registry does not know";
    } catch (const SceneLoadError& e) {
        // The message has to lead to the faulty place: the file, then the path inside its JSON,
        // then the unknown name.
        EXPECT_STREQ(e.what(),
                     "scenes/Spawning.json: objects[0].components[0].type: unknown component type 'Spawner'");
    }
    local.Register<Spawner>("Spawner");
    EXPECT_NE(reader.ReadScene("scenes/Spawning.json")->FindByPath("Spawner")->GetComponent<Spawner>(), nullptr);
    // The registry local ends with this function, while the reader belongs to the fixture's
    // engine, which lives longer. Without this the reader would be left with a dangling reference.
    reader.SetRegistry(ComponentRegistry::Global());
}

}  // namespace
