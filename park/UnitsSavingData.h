#pragma once
// UnitsSavingData: the park's staff record: per unit ID the hired staff member's saved state
// (NewUnitData). Saved under "UnitsSavingData" in the default file; registered as the Units
// record. Written by the saving manager's SaveData (focus loss, quit) and by SaveAllData.

#include <string>
#include <string_view>

#include "park/NewUnitData.h"
#include "resources/AbstractSavingData.h"
#include "resources/SaveForm.h"

namespace game {

class UnitsSavingData : public DescribedSavingData<UnitsSavingData> {
public:
    static constexpr std::string_view TypeName = "UnitsSavingData";

    OrderedMap<std::string, NewUnitData> pairs;  // by unit ID

    static void Describe(auto& f) { f("pairs", &UnitsSavingData::pairs); }

    // Clears `pairs` and stores every unit of the scene (inactive ones included) that is to be
    // saved; then, unless saving is off, writes when isSave. The collection runs even while
    // saving is off.
    void SaveData(bool collectParams, bool isSave) override;
    // Every service of the scene (inactive ones included) creates its saved staff.
    void LoadData() override;
    bool IsDataEmpty() override { return pairs.empty(); }
    void ResetData(bool /*flag*/) override { pairs.clear(); }
};

}  // namespace game
