// The shared-object registry, built from tests/fixtures/scenes/Registry.json: lookups of icons
// and templates with their exact log lines, random IDs from a seeded generator, objects made by
// ID and by PrefabType, and an unknown ID that makes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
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
#include "foundation/SharedObjects.h"

using namespace engine;
using namespace game;

namespace {

// The member initialisers build the engine and the log capture before the constructor body loads
// the Registry scene. Errors from that load are moved to loadErrors and the log is cleared, so
// every test begins with an empty log and can compare exact lines.
class SharedObjectsTest : public ::testing::Test {
protected:
    SharedObjectsTest() {
        RegisterFoundationComponents(ComponentRegistry::Global());
        // ASSERT macros cannot be used in a constructor, so a failed load throws, and the
        // framework reports that as a failure of the test.
        if (!SceneManager::LoadScene("Registry")) throw std::runtime_error("the Registry fixture does not load");
        scene = engine.GetActiveScene();
        // This may be null if the scene did not fill the shared reference. The first test asserts
        // that it is set.
        registry = SharedObjects::shared.Get();
        world = &scene->FindByPath("World")->GetTransform();
        loadErrors = log.Messages(LogLevel::Error);
        log.Clear();
    }

    // Being static, it can be called from the engine's member initialiser, and again later to get
    // the same seed. The fixed seed makes the random tests repeat exactly.
    static EngineSettings Settings() {
        EngineSettings s;
        s.contentDir = PARK_TEST_FIXTURES;
        s.seed = 20240611;
        return s;
    }

    // The error lines logged since the last call.
    std::vector<std::string> TakeErrors() {
        // Reading and clearing together means each call covers just the work since the previous
        // one, so a row in a table sees only its own errors.
        std::vector<std::string> errors = log.Messages(LogLevel::Error);
        log.Clear();
        return errors;
    }

    Engine engine{Settings()};
    LogCapture log;
    std::vector<std::string> loadErrors;
    Scene* scene = nullptr;
    SharedObjects* registry = nullptr;
    Transform* world = nullptr;
};

using Lines = std::vector<std::string>;

// A missing template becomes a plain text, so found and not found compare in one table column.
std::string FileOf(const std::optional<TemplateRef>& t) { return t ? t->File() : "(none)"; }

}  // namespace

TEST_F(SharedObjectsTest, StoresItselfReportsToTheGateAndLeavesWithItsScene) {
    ASSERT_NE(registry, nullptr);
    // The load errors are compared from the saved copy because the constructor has already emptied
    // the log.
    EXPECT_EQ(loadErrors, Lines{});
    EXPECT_TRUE(scene->FindObjectOfType<Initializer>()->isInitializeDone);
    // Unloading the scene must also clear the shared reference, so that no later scene finds a
    // registry that is gone.
    engine.UnloadScene(*scene);
    EXPECT_FALSE(SharedObjects::shared);
}

TEST_F(SharedObjectsTest, IconsByResourceType) {
    struct Case {
        ResourceType type;
        std::optional<std::string> sprite;
        Lines errors;
    };
    // A missing icon gives an empty optional and one log line with the type's name. That also
    // holds for the value none, which gets no special treatment.
    const Case cases[] = {
        {ResourceType::Money, "icons/money", {}},  // the first of two entries
        {ResourceType::IceCreamKiosk, "icons/ice-cream", {}},
        {ResourceType::Bus, std::nullopt, {"No icon for: Bus"}},
        {ResourceType::none, std::nullopt, {"No icon for: none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.type)));
        EXPECT_EQ(registry->GetResourceSprite(c.type), c.sprite);
        EXPECT_EQ(TakeErrors(), c.errors);
    }
}

TEST_F(SharedObjectsTest, TemplatesByExactIDAndByResourceTypeName) {
    struct Case {
        std::string id;
        std::string file;
        Lines errors;
    };
    // The match is on the whole ID and is case sensitive. An empty ID is looked up like the
    // others, so it finds nothing and its log line ends after the colon.
    const Case byId[] = {
        {"Character", "templates/registry/Character.json", {}},
        {"MoneyRisePanel", "templates/registry/MoneyRisePanel.json", {}},  // the first entry wins
        {"Charact", "(none)", {"No object for: Charact"}},                 // containing is not enough
        {"character", "(none)", {"No object for: character"}},
        {"", "(none)", {"No object for: "}},
    };
    for (const Case& c : byId) {
        SCOPED_TRACE("id '" + c.id + "'");
        EXPECT_EQ(FileOf(registry->GetIDGameObjectData(c.id)), c.file);
        EXPECT_EQ(TakeErrors(), c.errors);
    }

    // The name of the resource type serves as the ID, so Money finds the entry with the ID Money
    // although its file is called Coin.json. The log line for tool below shows the same name.
    EXPECT_EQ(FileOf(registry->GetLootPrefab(ResourceType::Money)), "templates/registry/Coin.json");
    EXPECT_EQ(TakeErrors(), Lines{});
    EXPECT_EQ(FileOf(registry->GetLootPrefab(ResourceType::tool)), "(none)");
    EXPECT_EQ(TakeErrors(), Lines{"No object for: tool"});
}

TEST_F(SharedObjectsTest, IDsContainingADefaultIDInListOrderAndOneChosenUniformly) {
    // NPC_Character is in the list, so the default ID may stand anywhere in an ID and not only at
    // its start. The comparison is of vectors, so the order of the list counts too.
    const Lines characters{"Character", "Character_Girl", "NPC_Character", "Character_Boy"};
    EXPECT_EQ(registry->GetArrIDBasedOnDefaultID("Character"), characters);
    EXPECT_EQ(registry->GetArrIDBasedOnDefaultID("Box"), (Lines{"WorkerBox_Red", "WorkerBox_Blue"}));
    EXPECT_EQ(TakeErrors(), Lines{});

    // With four IDs, 4000 draws give about 1000 each, with a standard deviation of roughly 27. The
    // margin of 120 is more than four times that, so it catches a skewed choice but not normal
    // scatter.
    constexpr int kDraws = 4000;
    std::map<std::string, int> drawn;
    for (int i = 0; i < kDraws; ++i) {
        std::optional<std::string> id = registry->GetRandomIDBasedOnDefaultID("Character");
        ASSERT_TRUE(id.has_value());
        ++drawn[*id];
    }
    // The map holds only IDs that were drawn at least once, so its size shows both that none is
    // missing and that no other ID turned up.
    ASSERT_EQ(drawn.size(), characters.size()) << "only IDs that contain the default ID, and all of them";
    for (const auto& [id, count] : drawn) {
        EXPECT_GT(count, kDraws / 4 - 120) << id;
        EXPECT_LT(count, kDraws / 4 + 120) << id;
    }

    EXPECT_EQ(registry->GetArrIDBasedOnDefaultID("Bench"), Lines{});
    EXPECT_EQ(TakeErrors(), Lines{"No object for: Bench"});
    // The random choice logs the same single line as the list lookup. A second message for the
    // empty choice would break the exact comparison.
    EXPECT_EQ(registry->GetRandomIDBasedOnDefaultID("Bench"), std::nullopt);
    EXPECT_EQ(TakeErrors(), Lines{"No object for: Bench"});
}

TEST_F(SharedObjectsTest, ARandomChoiceRepeatsWithTheSeed) {
    Lines first;
    for (int i = 0; i < 20; ++i)
        first.push_back(registry->GetRandomIDBasedOnDefaultID("Character").value_or("(none)"));
    // The first run continues from the state the generator had after the scene load, the second
    // starts from the bare seed. They agree only as long as loading this scene draws no random
    // numbers. With four IDs, 20 equal draws by luck are out of the question.
    engine.GetRandom().Seed(Settings().seed);
    Lines again;
    for (int i = 0; i < 20; ++i)
        again.push_back(registry->GetRandomIDBasedOnDefaultID("Character").value_or("(none)"));
    EXPECT_EQ(first, again);
}

TEST_F(SharedObjectsTest, InstantiateObjectMakesACopyUnderTheParentAndAnswersItsFirstActiveT) {
    // The type asked for decides what comes back. Here it is the first active IDHelper inside the
    // copy, not the copy's root.
    IDHelper* shown = registry->InstantiateObject<IDHelper>("MoneyRisePanel", world);
    ASSERT_NE(shown, nullptr);
    const IIDExtention& asId = *shown;
    EXPECT_EQ(asId.GetID(), "shown") << "the inactive 'Hidden' comes first and is passed over";
    EXPECT_EQ(asId.GetGameObject().name, "Shown");
    // The helper sits on a child of the copy, so its parent is the copy's root, and the parent of
    // that is the transform passed in.
    Transform* copy = shown->GetTransform().GetParent();
    EXPECT_EQ(copy->GetGameObject().name, "MoneyRisePanel");
    EXPECT_EQ(copy->GetParent(), world);

    // Asking for GameObject answers the new object itself, with no component to search for.
    GameObject* coin = registry->InstantiateObject<GameObject>("Money", nullptr);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetTransform().GetParent(), nullptr) << "no parent: a new root of the registry's scene";
    EXPECT_EQ(&coin->GetScene(), scene);

    const size_t before = scene->ObjectCount();
    EXPECT_EQ(registry->InstantiateObject<IDHelper>("Asleep", world), nullptr) << "its only IDHelper is inactive";
    // A null result therefore does not mean that nothing was made: the copy stays under the parent
    // although the caller gets no pointer to it. An unknown ID, by contrast, makes no object.
    EXPECT_EQ(scene->ObjectCount(), before + 1) << "the copy is made all the same";
    EXPECT_EQ(TakeErrors(), Lines{});
}

TEST_F(SharedObjectsTest, AnUnknownIDMakesNothingAndLogsOnce) {
    struct Case {
        std::string what;
        // The result is a plain const void pointer so that calls returning components and calls
        // returning objects fit into one table.
        std::function<const void*()> make;
        Lines errors;
    };
    const Case cases[] = {
        {"component by ID", [&] { return registry->InstantiateObject<IDHelper>("Nobody", world); },
         {"No object for: Nobody"}},
        {"object by ID", [&] { return registry->InstantiateObject<GameObject>("Nobody", world); },
         {"No object for: Nobody"}},
        {"by default ID", [&] { return registry->InstantiateObjectBasedOnDefaultID<IDHelper>("Nobody", world); },
         {"No object for: Nobody"}},
        {"by PrefabType",
         [&] { return registry->InstantiatePrefabType<IDHelper>(PrefabType::TutorialHand, world, false); },
         {"No object for: TutorialHand"}},
        {"by default PrefabType",
         [&] {
             // The name of the enum member becomes the default ID, and it must appear in the error
             // just as a text ID would.
             return registry->InstantiatePrefabTypeBasedOnDefaultPrefabType<IDHelper>(PrefabType::FTUEBubble, world);
         },
         {"No object for: FTUEBubble"}},
        {"an entry without a template", [&] { return registry->InstantiateObject<IDHelper>("NoTemplate", world); },
         {"Instantiate: the template reference names no template"}},
    };
    // The count is taken once before the loop, so an object left behind by one row would also show
    // in the rows after it.
    const size_t before = scene->ObjectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(TakeErrors(), c.errors);
        EXPECT_EQ(scene->ObjectCount(), before) << "nothing is made";
    }
}

TEST_F(SharedObjectsTest, ByPrefabTypeTheMemberNameIsTheID) {
    // The last argument asks for the editor-only way of making the object. With false the call
    // goes through, with true it is refused below with one error and no object.
    IDHelper* panel = registry->InstantiatePrefabType<IDHelper>(PrefabType::MoneyRisePanel, world, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetID(), "shown");

    const size_t before = scene->ObjectCount();
    EXPECT_EQ(registry->InstantiatePrefabType<IDHelper>(PrefabType::MoneyRisePanel, world, true), nullptr);
    EXPECT_EQ(TakeErrors(), Lines{"Prefab can be instantiated only in Editor mode"});
    EXPECT_EQ(scene->ObjectCount(), before);

    // The set drops repeats, so it ends with exactly the boxes that were drawn. For 40 draws
    // between two boxes, the chance of missing one is 1 in 2 to the power 39.
    std::set<std::string> boxes;
    for (int i = 0; i < 40; ++i) {
        IDHelper* box = registry->InstantiatePrefabTypeBasedOnDefaultPrefabType<IDHelper>(PrefabType::WorkerBox, world);
        ASSERT_NE(box, nullptr);
        boxes.insert(box->GetID());
    }
    EXPECT_EQ(boxes, (std::set<std::string>{"blue", "red"})) << "WorkerBox_Red and WorkerBox_Blue contain 'WorkerBox'";
    EXPECT_EQ(TakeErrors(), Lines{});
}

TEST(PrefabType, NumbersAndMemberNames) {
    EXPECT_EQ(static_cast<int>(PrefabType::WorkerLockIcon), 17);
    EXPECT_EQ(std::size(kPrefabTypeNames), 18u);
    // Each entry must stand at the index equal to its number, so a gap, a swap or a repeated value
    // in the table fails here. The 18 entries run from 0 to 17, which agrees with WorkerLockIcon
    // above.
    for (size_t i = 0; i < std::size(kPrefabTypeNames); ++i)
        EXPECT_EQ(static_cast<size_t>(kPrefabTypeNames[i].first), i) << kPrefabTypeNames[i].second;
    EXPECT_EQ(ToString(PrefabType::MoneyRisePanel), "MoneyRisePanel");
    EXPECT_EQ(EnumFromName(kPrefabTypeNames, "FTUEBubble"), PrefabType::FTUEBubble);
}
