#include "park/UnitsSavingData.h"

namespace game {

void UnitsSavingData::SaveData(bool /*collectParams*/, bool isSave) {
    pairs.clear();
    if (!SavingIsOff() && isSave) SaveDataObject();
}

void UnitsSavingData::LoadData() {}

}  // namespace game
