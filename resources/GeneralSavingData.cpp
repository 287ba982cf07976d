/*
 * Saves the settings at once or not at all; nothing is deferred.
 */
#include "resources/GeneralSavingData.h"

namespace game {

void GeneralSavingData::SaveData(bool /*collectParams*/, bool isSave) {
    if (isSave && !SavingIsOff()) SaveDataObject();
}

}  // namespace game
