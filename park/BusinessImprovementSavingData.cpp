/*
 * Copies the finished flags between the manager's list and the saved pairs: SaveData from list to
 * pairs, LoadData from pairs to list.
 */
#include "park/BusinessImprovementSavingData.h"

namespace game {

void BusinessImprovementSavingData::SaveData(bool collectParams, bool isSave) {
    if (SavingIsOff()) return;
    if (collectParams)
        if (BusinessImprovementManager* manager = businessImprovementManager.Get()) {
            // Cleared only with a manager at hand; earlier, the loaded pairs would be lost without
            // one.
            values.clear();
            for (const BusinessImprovementData& data : manager->businessImprovementDatas)
                values.emplace_back(data.id, data.IsFinished);
        }
    if (isSave) SaveDataObject();
}

void BusinessImprovementSavingData::LoadData() {
    BusinessImprovementManager* manager = businessImprovementManager.Get();
    if (!manager) return;
    // With a repeated ID the last pair wins: (a, true), (a, false) leaves a unfinished.
    for (const auto& [id, finished] : values)
        if (BusinessImprovementData* data = manager->FindImprovement(id)) data->IsFinished = finished;
}

}  // namespace game
