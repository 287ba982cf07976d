#pragma once
// ContainerSavingData: the framework's loot-container record: per container ID its saved state.
// Saved under "ContainerSavingData" in the default file with the base's deferred save. (The file
// is named after the loot containers: Container* file names are the dependency-injection
// container's.)
//
// Collecting and restoring the containers' states (AddDataToPair, SaveContainerState,
// GetContainerState, GetLootContainers, showing stored containers in LoadData) need the loot
// containers and come with them.

#include <optional>
#include <string>
#include <string_view>

#include "resources/AbstractSavingData.h"
#include "resources/LootContainerState.h"
#include "resources/SaveForm.h"

namespace game {

// LootContainerState's saved fields, for the strict reader.
template <>
struct SaveFormFields<LootContainerState> {
    static void Describe(auto& f) {
        f("id", &LootContainerState::id)("isHacked", &LootContainerState::isHacked)(
            "isEnable", &LootContainerState::isEnable)("isVisible", &LootContainerState::isVisible)(
            "name", &LootContainerState::name)("pos", &LootContainerState::pos)("rot", &LootContainerState::rot);
    }
};

class ContainerSavingData : public DescribedSavingData<ContainerSavingData> {
public:
    static constexpr std::string_view TypeName = "ContainerSavingData";

    OrderedMap<std::string, LootContainerState> pairs;  // by container ID

    static void Describe(auto& f) { f("pairs", &ContainerSavingData::pairs); }

    // Nothing while saving is off; else the base's deferred save, whatever isSave says.
    void SaveData(bool collectParams, bool isSave) override;
    // The stored state of a container, or none.
    std::optional<LootContainerState> GetContainerStateInfo(const std::string& id) const;
    // True when it holds entries (the sense the container record has always had; nothing asks).
    bool IsDataEmpty() override { return !pairs.empty(); }
    void ResetData(bool /*flag*/) override { pairs.clear(); }
};

}  // namespace game
