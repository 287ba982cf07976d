/*
 * Passes saves to the base while saving is on, and looks up container states by ID.
 */
#include "resources/LootContainerSavingData.h"

namespace game {

void ContainerSavingData::SaveData(bool collectParams, bool isSave) {
    if (SavingIsOff()) return;
    AbstractSavingData::SaveData(collectParams, isSave);
}

std::optional<LootContainerState> ContainerSavingData::GetContainerStateInfo(const std::string& id) const {
    auto it = pairs.find(id);
    if (it == pairs.end()) return std::nullopt;
    // Returns a copy, so changing it leaves the record untouched.
    return it->second;
}

}  // namespace game
