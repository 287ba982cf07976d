#include "resources/CraftItemsSavingData.h"

namespace game {

void CraftItemsSavingData::SaveData(bool /*collectParams*/, bool isSave) {
    if (SavingIsOff()) return;
    if (isSave) SaveDataObject();
}

}  // namespace game
