#pragma once
// ResourceProducersSavingData: the resource producers of one level. Kept in files of its own:
// "ResourceProducers_{0}.es3" (SaveDataObject()) and "ResourceProducers_{0}_{1}.es3"
// (SaveDataObject(key)), {0} = the game root's scene index, {1} = the snapshot key; the key inside
// is "ResourceProducersSavingData". A manager that registers it loads it through LoadES3Data with
// FileOf(sceneIndex). Writes at once when asked.
//
// Collecting the producers of the scene (SaveData with collectParams) and restoring them
// (LoadData) need the resource producers and come with them.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/CollectablesItemCount.h"
#include "foundation/ResourceType.h"
#include "resources/AbstractSavingData.h"
#include "resources/ResourceProducerType.h"
#include "resources/SaveForm.h"
#include "resources/Vector3Serialized.h"

namespace game {

class ResourceProducersSavingData : public DescribedSavingData<ResourceProducersSavingData> {
public:
    static constexpr std::string_view TypeName = "ResourceProducersSavingData";

    struct ResourceProducerState {
        static constexpr std::string_view TypeName = "ResourceProducerState";
        std::string id;
        bool isEnable = false;
        bool isVisible = false;
        OrderedMap<ResourceType, float> resourceGiven;  // given so far per type
        Vector3Serialized pos;
        Vector3Serialized rot;  // Euler angles, degrees
        ResourceProducerType producerType = ResourceProducerType::none;
        std::vector<CollectablesItemCount> resourcesList;
        std::string producerContainerId;
        std::string name;
        bool isRecoverTimerActive = false;
        float recoverSeconds = 0;

        bool operator==(const ResourceProducerState&) const = default;
        static void Describe(auto& f) {
            f("id", &ResourceProducerState::id)("isEnable", &ResourceProducerState::isEnable)(
                "isVisible", &ResourceProducerState::isVisible)("resourceGiven", &ResourceProducerState::resourceGiven)(
                "pos", &ResourceProducerState::pos)("rot", &ResourceProducerState::rot)(
                "producerType", &ResourceProducerState::producerType)(
                "resourcesList", &ResourceProducerState::resourcesList)(
                "producerContainerId", &ResourceProducerState::producerContainerId)("name", &ResourceProducerState::name)(
                "isRecoverTimerActive", &ResourceProducerState::isRecoverTimerActive)(
                "recoverSeconds", &ResourceProducerState::recoverSeconds);
        }
    };

    std::vector<ResourceProducerState> resourceProducersList;

    static void Describe(auto& f) { f("resourceProducersList", &ResourceProducersSavingData::resourceProducersList); }

    // "ResourceProducers_{0}.es3" and "ResourceProducers_{0}_{1}.es3".
    static std::string FileOf(int sceneIndex);
    static std::string SnapshotFileOf(int sceneIndex, const std::string& key);

    // Nothing while saving is off; writes at once when isSave.
    void SaveData(bool collectParams, bool isSave) override;
    // Empties the list and writes the record.
    void ResetData(bool flag) override;
    // True when the list holds entries (the sense this record has always had; nothing asks).
    bool IsDataEmpty() override { return !resourceProducersList.empty(); }

    // The files of the game root's scene index (the saved "sceneIndex").
    std::string DefaultFileName() const override;
    std::string SnapshotFileName(const std::string& key) const override;
};

}  // namespace game
