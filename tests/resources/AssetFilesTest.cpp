// The resource data assets as files (tests/fixtures/assets/): what they read, one shared object
// per file for every component that names it, and bad files failing the scene that names them.

#include <gtest/gtest.h>

#include "ResourcesTestSupport.h"
#include "engine/data/AssetLoader.h"
#include "engine/data/SceneReader.h"
#include "resources/RequiredResourcesSO.h"
#include "resources/ResourceProducerSO.h"

using namespace game;
using namespace resourcestest;

namespace {

// gtest builds a fresh fixture for each test, so the engine and the two services taken from it
// start anew every time. The members are constructed before SetUp runs, so the component and asset
// types are registered once the engine exists and before a test body loads anything. Tests either
// load an asset directly through the loader and check its fields, or read a scene that names
// assets and check what its components hold or which error stops the read.
class AssetFilesTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterResourcesTestTypes(); }

    // Answers the text of the load error, or an empty string when the scene reads without one. An
    // unexpectedly good scene therefore shows up as a mismatch with the expected message. Other
    // exception types are not caught here and fail the test through gtest.
    std::string SceneError(const char* file) {
        try {
            reader.ReadScene(file);
            return "";
        } catch (const engine::SceneLoadError& e) {
            return e.what();
        }
    }

    engine::Engine engine{FixtureSettings()};
    // Both references point into the engine, so it has to stay declared above them: members are
    // initialised in declaration order.
    engine::AssetLoader& loader = engine.GetService<engine::AssetLoader>();
    engine::SceneReader& reader = engine.GetService<engine::SceneReader>();
};

TEST_F(AssetFilesTest, ACraftItemAssetReadsItsNeedsParametersAndCraftParameters) {
    const std::shared_ptr<CraftItemSO> kiosk = loader.Load<CraftItemSO>("assets/IceCreamKioskSO.json");
    EXPECT_EQ(kiosk->GetCraftItemType(), ResourceType::IceCreamKiosk);
    const auto prices = kiosk->GetIPricesFromNeedResourceList();
    // ASSERT rather than EXPECT, because the lines below index the list and must not run on a
    // shorter one.
    ASSERT_EQ(prices.size(), 2u);
    EXPECT_EQ(prices[0]->CollectablesItemCount(), game::CollectablesItemCount(ResourceType::Money, 25));
    EXPECT_EQ(prices[1]->FromLevel(), 2);
    EXPECT_EQ(prices[1]->GetOtherParameters(), std::vector<OtherParameter>{1});
    EXPECT_EQ(kiosk->needResourceList[1]->rect, glm::vec4(0, 0, 120, 18));
    EXPECT_EQ(kiosk->GetNeedOtherResourceList(), (std::vector<NeedOtherResource>{{2, ResourceType::Turnstile, 1}}));
    const auto inventory = kiosk->GetIPricesFromNeedInventoryResourceList();
    ASSERT_EQ(inventory.size(), 1u);
    EXPECT_EQ(inventory[0]->GetOtherParameters(), std::vector<OtherParameter>{ResourceType::Money});
    EXPECT_EQ(kiosk->GetNeedResourceTypeIDsList(), (std::vector<ResourceTypeID>{{ResourceType::NewService, "IceCreamKiosk"}}));
    // Floats are compared exactly, which works because values such as 1.5, 1.25 and 2.5 have an
    // exact binary form. A fixture value like 0.1 would have to be compared with a float literal.
    EXPECT_EQ(*kiosk->GetCraftParams(), (CraftParameters{1.5f, {{1, 2.0f}}, 3, 0}));
    EXPECT_EQ(kiosk->GetDistanceToStop(), 1.25f);
    EXPECT_EQ(kiosk->GetUnitsCount(), 2);
    EXPECT_EQ(kiosk->GetValueByTag<std::string>("Name"), "Ice Cream Kiosk");
    EXPECT_EQ(kiosk->GetValueByTag<float>("OpenTime"), 2.5f);
    EXPECT_EQ(kiosk->GetValueByTag<float>("Capacity"), 1200.0f);
    // A number that is missing must throw, not come back as 0. ADD_FAILURE is needed because a
    // call that returns normally would otherwise skip the catch block and let the test pass.
    try {
        kiosk->GetValueByTag<float>("Price");
        ADD_FAILURE() << "a missing number was answered";
    } catch (const TaggedParameterError& e) {
        EXPECT_STREQ(e.what(),
                     "CraftItemSO 'assets/IceCreamKioskSO.json': tagged parameter 'Price': missing, so there is no "
                     "number to answer");
    }
}

TEST_F(AssetFilesTest, TheOtherAssetKindsReadTheirFields) {
    const auto crate = loader.Load<RequiredResourcesSO>("assets/CrateSO.json");
    ASSERT_EQ(crate->GetNeedResourceList().size(), 1u);
    EXPECT_EQ(crate->GetNeedInventoryResourceList()[0]->inventoryType, ResourceType::Money);
    EXPECT_EQ(crate->GetStopingDistance(), 2.0f);
    EXPECT_EQ(crate->GetUnitsCount(), 10) << "a missing field keeps its default";
    EXPECT_EQ(crate->GetValueByTag<float>("OpenTime"), 4.0f);

    const auto tree = loader.Load<ResourceProducerSO>("assets/TreeSO.json");
    const auto entries = tree->GetProduceResourceList();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->produceResourceType, ResourceType::Money);
    EXPECT_EQ(entries[0]->maxProduceCount, 50.0f);
    EXPECT_EQ(entries[0]->GetValueByTag<std::string>("Sound"), "chop");
    EXPECT_EQ(entries[1]->needResource, nullptr);
    // Comparing shared pointers checks identity: the producer's list holds the very object of the
    // first entry. The second entry has no need, so it adds nothing, not even a null.
    EXPECT_EQ(tree->GetNeedResourceList(), std::vector<std::shared_ptr<NeedResource>>{entries[0]->needResource});
    EXPECT_EQ(tree->GetNeedResourceList()[0]->needResourceLevel, 2);
    EXPECT_EQ(tree->recoveryTime, 30.0f);
    EXPECT_EQ(tree->GetPriority(), 2.0f);
    EXPECT_EQ(tree->GetUnitsCount(), 3);

    EXPECT_EQ(loader.Load<UnitSO>("assets/WorkerSO.json")->GetMoveSpeed(), 3.5f);
    const auto slingshot = loader.Load<WeaponSO>("assets/SlingshotSO.json");
    EXPECT_EQ(slingshot->weaponType, ResourceType::tool);
    EXPECT_EQ(slingshot->damage, 4.0f);
    EXPECT_EQ(slingshot->attackDistance, 10.0f);
}

TEST_F(AssetFilesTest, ComponentsThatNameOneFileShareOneAssetFromTheirFirstFrame) {
    engine::Scene& scene = engine.AddScene(reader.ReadScene("scenes/AssetUsers.json"));
    engine.Tick(0.02);
    auto user = [&](const char* path) { return scene.FindByPath(path)->GetComponent<AssetUser>(); };
    AssetUser* kiosk = user("World/IceCreamKiosk");
    AssetUser* second = user("World/SecondKiosk");
    // Checked before the comparison below, since two null pointers would be equal and would look
    // like a shared asset.
    ASSERT_NE(kiosk->SOData, nullptr);
    EXPECT_EQ(kiosk->SOData, second->SOData) << "one object per file";
    // 1.25 is the distance stored in the kiosk asset, so the asset was already in place when the
    // component recorded this value.
    EXPECT_EQ(kiosk->startedWithDistance, 1.25f);
    EXPECT_EQ(user("World/Empty")->SOData, nullptr);

    // A field of the interface type gets each file's own class.
    EXPECT_NE(std::dynamic_pointer_cast<RequiredResourcesSO>(kiosk->anyData), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ResourceProducerSO>(second->anyData), nullptr);
    ASSERT_EQ(kiosk->units.size(), 2u);
    EXPECT_EQ(kiosk->units[0], kiosk->units[1]);
    EXPECT_EQ(kiosk->weapon->damage, 4.0f);

    // A change made through one owner is seen by the other.
    kiosk->SOData->distanceToStop = 3;
    EXPECT_EQ(second->SOData->GetDistanceToStop(), 3.0f);
}

TEST_F(AssetFilesTest, BadAssetFilesFailTheSceneWithTheFieldAndTheAssetsPlace) {
    EXPECT_EQ(SceneError("scenes/bad/BadCraftAsset.json"),
              "scenes/bad/BadCraftAsset.json: objects[0].children[0].components[0].SOData.asset: "
              "assets/bad/WrongCount.json: needResourceList[1].collectablesItemCount.count: expected a number, got a "
              "string");
    // The asset itself is well formed, and another test loads it as a RequiredResourcesSO. Only
    // the class that the field asks for makes it fail here.
    EXPECT_EQ(SceneError("scenes/bad/WrongAssetClass.json"),
              "scenes/bad/WrongAssetClass.json: objects[0].components[0].SOData.asset: assets/CrateSO.json is a "
              "RequiredResourcesSO, not a CraftItemSO");

    // The same through one field, for each kind of bad file.
    const struct {
        const char* file;
        const char* message;  // after "scenes/Inline.json: SOData.asset: "; "*" ends a prefix
    } cases[] = {
        {"assets/bad/WrongCoef.json", "assets/bad/WrongCoef.json: craftParams.coef: expected a number, got a string"},
        {"assets/bad/MisspeltField.json",
         "assets/bad/MisspeltField.json: needResourceLst: unknown field of CraftItemSO (known: craftItem, "
         "needResourceList, needOtherResourceList, needInventoryResourceList, needResourceTypeIDsList, "
         "additionalParamsList, craftParams, distanceToStop, unitsCount)"},
        {"assets/bad/FractionalLevel.json",
         "assets/bad/FractionalLevel.json: itemsList[0].fromLevel: expected an integer, got a fraction"},
        {"assets/bad/NotJson.json", "assets/bad/NotJson.json: does not parse: *"},
        {"assets/Nope.json", "assets/Nope.json: cannot open file *"},
    };
    engine::ReadEnv env;
    // Only the name that messages begin with. The JSON is built in the loop below, so no scene is
    // read from disk.
    env.file = "scenes/Inline.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::shared_ptr<IScriptableObjectData> field;
        // Fresh for each case: when nothing is thrown it stays empty and the comparison below
        // fails.
        std::string message;
        try {
            // The field has the interface type, so the class comes from the asset file. That is
            // why the misspelt field is reported against CraftItemSO although the field does not
            // name that class.
            engine::ReadValue(nlohmann::json{{"asset", c.file}}, field, engine::ReadContext(env, "SOData"));
        } catch (const engine::SceneLoadError& e) {
            message = e.what();
        }
        const std::string expected = std::string("scenes/Inline.json: SOData.asset: ") + c.message;
        // A trailing "*" is cut off and the rest is compared as a prefix, so the wording that
        // follows "does not parse: " or "cannot open file " is left open. The other messages must
        // match to the last character.
        if (expected.ends_with('*'))
            EXPECT_TRUE(message.starts_with(expected.substr(0, expected.size() - 1))) << message;
        else
            EXPECT_EQ(message, expected);
    }
}

}  // namespace
