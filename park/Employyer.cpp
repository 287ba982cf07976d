/*
 * Adds the work ability to the unit's abilities ahead of the base creation step, and looks it up
 * there by type afterwards.
 */
#include "park/Employyer.h"

#include "foundation/Errors.h"
#include "park/EmployyerWorkAbility.h"

namespace game {

void Employyer::Awake() {
    // An ability already present is kept, and its service binding with it.
    if (!abilitiesPair.contains(AbilityType::EmployyerWork)) {
        auto work = std::make_shared<EmployyerWorkAbility>(this);
        work->systemGetter = systemGetter;
        abilitiesPair[AbilityType::EmployyerWork] = std::move(work);
    }
    // Runs last, so the base step already finds the work ability in place.
    AbstractUnit::Awake();
}

std::shared_ptr<EmployyerWorkAbility> Employyer::WorkAbility() const {
    return FindUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork);
}

void Employyer::SetEntity(int code) {
    if (code == 1)
        if (engine::GameObject* particles = enableUnitParticles.Get()) particles->SetActive(true);
}

float Employyer::GetMaxHealth() const {
    throw NotImplementedError("Employyer has no health");
}

}  // namespace game
