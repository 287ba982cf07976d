/*
 * Sets the flag before asking for the save, so even an immediate write carries it.
 */
#include "park/TutorialSavingData.h"

namespace game {

void TutorialSavingData::SetTutorialComplete() {
    isTutorialComplete = true;
    AbstractSavingData::SaveData(false, true);
}

}  // namespace game
