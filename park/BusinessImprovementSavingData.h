#pragma once
// BusinessImprovementSavingData: which business improvements are bought: (improvement ID,
// finished) pairs in the manager's list order. Saved under "BusinessImprovementSavingData" in the
// default file; written at once when asked (the saving manager's SaveData, SaveAllData).
//
// The improvement manager is injected by the level's container; it is not saved. Without one
// the record keeps the pairs it loaded, so a save never forgets purchases it could not see.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Container.h"
#include "park/BusinessImprovementManager.h"
#include "resources/AbstractSavingData.h"

namespace game {

class BusinessImprovementSavingData : public DescribedSavingData<BusinessImprovementSavingData> {
public:
    static constexpr std::string_view TypeName = "BusinessImprovementSavingData";

    std::vector<std::pair<std::string, bool>> values;  // (improvement ID, finished)

    static void Describe(auto& f) { f("values", &BusinessImprovementSavingData::values); }
    static void Inject(engine::Injections<BusinessImprovementSavingData>& i) {
        i("businessImprovementManager", &BusinessImprovementSavingData::businessImprovementManager);
    }

    // Nothing while saving is off; with collectParams the pairs are taken anew from the manager's
    // list, in order; writes at once when isSave.
    void SaveData(bool collectParams, bool isSave) override;
    // Each saved pair, in order, sets IsFinished of the first improvement with its ID; unknown
    // IDs are passed over.
    void LoadData() override;
    bool IsDataEmpty() override { return values.empty(); }
    // Forgets every saved purchase.
    void ResetData(bool /*flag*/) override { values.clear(); }

private:
    engine::Ref<BusinessImprovementManager> businessImprovementManager;  // injected; not saved
};

}  // namespace game
