/*
 * Chooses the level's file names and writes the producer list at once. The scene index is read on
 * each call, so the target file follows the current scene; index 3 with key "a" gives
 * "ResourceProducers_3_a.es3".
 */
#include "resources/ResourceProducersSavingData.h"

#include <fmt/format.h>

#include "foundation/Main.h"

namespace game {

std::string ResourceProducersSavingData::FileOf(int sceneIndex) {
    return fmt::format("ResourceProducers_{0}.es3", sceneIndex);
}

std::string ResourceProducersSavingData::SnapshotFileOf(int sceneIndex, const std::string& key) {
    return fmt::format("ResourceProducers_{0}_{1}.es3", sceneIndex, key);
}

std::string ResourceProducersSavingData::DefaultFileName() const { return FileOf(Main::GetSceneIndex()); }

std::string ResourceProducersSavingData::SnapshotFileName(const std::string& key) const {
    return SnapshotFileOf(Main::GetSceneIndex(), key);
}

// collectParams has no effect here: the list is written as it stands.
void ResourceProducersSavingData::SaveData(bool /*collectParams*/, bool isSave) {
    if (SavingIsOff()) return;
    if (isSave) SaveDataObject();
}

void ResourceProducersSavingData::ResetData(bool /*flag*/) {
    resourceProducersList.clear();
    SaveDataObject();
}

}  // namespace game
