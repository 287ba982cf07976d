// The framework's other records: their saved forms, their saves (at once or deferred), their
// emptiness tests and resets, through a real level.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;
using nlohmann::json;

namespace {

// Members are built in declaration order and destroyed in reverse. The level is bound to the
// engine, so it must come after it; the data directory comes first so that it is ready before the
// level starts and outlives both.
struct Records {
    TempDataDir data;
    Engine engine;
    SavingLevel level{engine};
    template <typename T>
    std::shared_ptr<T> Get() {
        return level.Record<T>();
    }
};

}  // namespace

TEST(GeneralRecord, SoundAndMusicStartOnAndSurviveAReset) {
    GeneralSavingData general;
    EXPECT_TRUE(general.isSoundOn);
    EXPECT_TRUE(general.isMusicOn);
    // Off differs from the starting value, so a reset that put the defaults back would be caught
    // by the check after it.
    general.isMusicOn = false;
    general.ResetData(false);
    EXPECT_FALSE(general.isMusicOn);
    EXPECT_EQ(general.ToJson(), json::parse(R"({"isSoundOn": true, "isMusicOn": false})"));
}

TEST(QuestsRecord, StatesAreSetOrAddedAndSavedDeferredWhenAsked) {
    Records r;
    auto quests = r.Get<QuestsSavingData>();
    EXPECT_TRUE(quests->IsDataEmpty());
    // The last argument asks for a save. With false the state changes in memory only, which the
    // pending check below relies on.
    quests->ChangeQuestState("quest_0001_main", QuestProgressType::none, false);
    quests->ChangeQuestState("quest_0002_main", QuestProgressType::none, false);
    EXPECT_TRUE(quests->IsDataEmpty()) << "only never-started quests";
    EXPECT_FALSE(quests->HasPendingSave()) << "not asked to save";
    quests->ChangeQuestState("quest_0002_main", QuestProgressType::starting, true);
    EXPECT_FALSE(quests->IsDataEmpty());
    EXPECT_TRUE(quests->HasPendingSave());
    // The tag is already stored first, so its entry must be updated in place: a size of 2 rules
    // out a second entry, and the first key rules out a move to the end. This call asks for no
    // save, yet its state still reaches the file through the request already pending from the call
    // before.
    quests->ChangeQuestState("quest_0001_main", QuestProgressType::completed, false);
    ASSERT_EQ(quests->questPair.size(), 2u);
    EXPECT_EQ(quests->questPair.begin()->first, "quest_0001_main") << "a change keeps the tag's place";
    // Long enough to pass the 0.5 s deferral. The file then holds the record as it is when
    // written, not as it was when asked: completed (2) for the first quest beside starting (3) for
    // the second.
    RunFor(r.engine, 0.6);
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["QuestsSavingData"], json::parse(R"({"questPair": [
        {"Key": "quest_0001_main", "Value": 2}, {"Key": "quest_0002_main", "Value": 3}]})"));
    quests->ResetData(false);
    EXPECT_TRUE(quests->questPair.empty());
}

TEST(ContainerRecord, SavesDeferredWhateverIsSaveSaysAndAnswersStoredStates) {
    Records r;
    auto containers = r.Get<ContainerSavingData>();
    EXPECT_EQ(containers->GetContainerStateInfo("Box"), std::nullopt);
    // The values are positional: id, isHacked, isEnable, isVisible, name, pos, rot. Reordering the
    // struct's fields would shift them, and two neighbouring bools could swap without a compile
    // error.
    containers->pairs["Box"] = {"Box", true, true, false, "Crate", {1, 0, 2}, {0, 45, 0}};
    containers->SaveData(false, false);
    EXPECT_TRUE(containers->HasPendingSave());
    RunFor(r.engine, 0.6);
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["ContainerSavingData"], json::parse(R"({"pairs": [{"Key": "Box",
        "Value": {"id": "Box", "isHacked": true, "isEnable": true, "isVisible": false, "name": "Crate",
                  "pos": {"x": 1.0, "y": 0.0, "z": 2.0}, "rot": {"x": 0.0, "y": 45.0, "z": 0.0}}}]})"));
    EXPECT_EQ(containers->GetContainerStateInfo("Box")->name, "Crate");
    // The earlier request was written during the run above, so nothing is pending at this point. A
    // pending save seen after the next call could only come from that call.
    r.level.manager->dontSave = true;
    containers->SaveData(true, true);
    EXPECT_FALSE(containers->HasPendingSave()) << "saving off: nothing";
}

TEST(CraftItemsRecord, WritesAtOnceWithItsItemsUnderTheirIds) {
    Records r;
    auto craft = r.Get<CraftItemsSavingData>();
    // Positional again: level, collectedList, isInImproveProgress, id, name, remainSeconds. 1.5
    // and 3.25 are exact as floats, so they compare equal to the numbers parsed from the text
    // below.
    craft->pairs["Kiosk"] = {2, {{ResourceType::tool, 1.5f}}, true, "Kiosk", "IceCreamKiosk", 3.25f};
    craft->SaveData(false, true);
    // The engine is not ticked between the save and this read, so a deferred write would not be in
    // the file yet.
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["CraftItemsSavingData"], json::parse(R"({"pairs": [{"Key": "Kiosk",
        "Value": {"level": 2, "collectedList": [{"resourceType": 5, "count": 1.5}], "isInImproveProgress": true,
                  "id": "Kiosk", "name": "IceCreamKiosk", "remainSeconds": 3.25}}]})"));
    craft->ResetData(false);
    EXPECT_TRUE(craft->pairs.empty());
}

TEST(ProducersRecord, ItsFilesFollowTheSceneIndexAndAResetWritesTheEmptyList) {
    Records r;
    auto producers = r.Get<ResourceProducersSavingData>();
    EXPECT_EQ(ResourceProducersSavingData::FileOf(3), "ResourceProducers_3.es3");
    EXPECT_EQ(ResourceProducersSavingData::SnapshotFileOf(3, "slot"), "ResourceProducers_3_slot.es3");
    // isEnable, rot and resourcesList keep their defaults, and the expected text below still lists
    // them: default fields are written out, not skipped.
    ResourceProducersSavingData::ResourceProducerState rock;
    rock.id = "Rock";
    rock.isVisible = true;
    // Two keys, so that the order of the saved pairs is checked too: tool (5) before backpack (6),
    // as inserted.
    rock.resourceGiven[ResourceType::tool] = 1;
    rock.resourceGiven[ResourceType::backpack] = 2;
    rock.pos = {1, 2, 3};
    rock.producerType = ResourceProducerType::onScene;
    rock.producerContainerId = "Yard";
    rock.name = "Rock (1)";
    rock.isRecoverTimerActive = true;
    rock.recoverSeconds = 4.5f;
    producers->resourceProducersList = {rock};
    producers->SaveData(true, true);
    // No scene index has been saved yet, so the file is number 0. The raw string needs its j
    // delimiter because the name "Rock (1)" contains a parenthesis followed by a quote, which
    // would end a plain raw string early.
    EXPECT_EQ(ReadSaveFile("ResourceProducers_0.es3")["ResourceProducersSavingData"], json::parse(R"j({
        "resourceProducersList": [{"id": "Rock", "isEnable": false, "isVisible": true,
            "resourceGiven": [{"Key": 5, "Value": 1.0}, {"Key": 6, "Value": 2.0}],
            "pos": {"x": 1.0, "y": 2.0, "z": 3.0}, "rot": {"x": 0.0, "y": 0.0, "z": 0.0}, "producerType": 1,
            "resourcesList": [], "producerContainerId": "Yard", "name": "Rock (1)", "isRecoverTimerActive": true,
            "recoverSeconds": 4.5}]})j"));

    // Only the saved index changes; the manager's own sceneIndex is left alone. The reset must
    // therefore look the index up in the save file when it writes, moving from file 0 to file 3.
    SaveFiles::Save("sceneIndex", 3);
    producers->ResetData(false);
    EXPECT_TRUE(producers->resourceProducersList.empty());
    EXPECT_EQ(ReadSaveFile("ResourceProducers_3.es3")["ResourceProducersSavingData"],
              json::parse(R"({"resourceProducersList": []})"))
        << "written to the file of the scene index saved now";
}

TEST(Records, EmptinessIsEachRecordsOwnSense) {
    // Nothing calls IsDataEmpty; the records keep the senses they have always had: the
    // container, craft-item and producer records answer true when they hold entries.
    struct Case {
        const char* record;
        std::shared_ptr<AbstractSavingData> empty;
        std::shared_ptr<AbstractSavingData> filled;
        // What IsDataEmpty is expected to return for the record without entries, which is false
        // for three of the records.
        bool emptyAnswer;
        bool filledAnswer;
    };
    auto filledInventory = std::make_shared<InventorySavingData>();
    // Only an ID is added and inventoryList stays empty, so the IDs alone must make the inventory
    // count as not empty.
    filledInventory->AddResourceTypeID(ResourceType::Bus, "a");
    auto filledCraft = std::make_shared<CraftItemsSavingData>();
    filledCraft->pairs["a"] = {};
    auto filledContainers = std::make_shared<ContainerSavingData>();
    filledContainers->pairs["a"] = {};
    auto filledQuests = std::make_shared<QuestsSavingData>();
    // A started state is needed here, since a quest stored as none still counts as empty.
    filledQuests->questPair["a"] = QuestProgressType::inProgress;
    auto filledProducers = std::make_shared<ResourceProducersSavingData>();
    filledProducers->resourceProducersList.resize(1);
    const Case cases[] = {
        {"InventorySavingData", std::make_shared<InventorySavingData>(), filledInventory, true, false},
        {"GeneralSavingData", std::make_shared<GeneralSavingData>(), std::make_shared<GeneralSavingData>(), true, true},
        {"QuestsSavingData", std::make_shared<QuestsSavingData>(), filledQuests, true, false},
        {"CraftItemsSavingData", std::make_shared<CraftItemsSavingData>(), filledCraft, false, true},
        {"ContainerSavingData", std::make_shared<ContainerSavingData>(), filledContainers, false, true},
        {"ResourceProducersSavingData", std::make_shared<ResourceProducersSavingData>(), filledProducers, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.empty->IsDataEmpty(), c.emptyAnswer) << c.record << " with nothing";
        EXPECT_EQ(c.filled->IsDataEmpty(), c.filledAnswer) << c.record << " with entries";
    }
}
