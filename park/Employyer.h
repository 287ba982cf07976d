#pragma once
// Employyer: a staff member, bound to one service by its work ability (EmployyerWorkAbility,
// AbilityType EmployyerWork). Made by the character factory from the "Employyer" template.
//
// Its work ability is made in its creation step, before it joins the planner's unit list, and
// kept for its life: a re-enabled staff member keeps its service. Movement and the serving
// actions come with the staff actions.

#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "resources/UnitSO.h"
#include "world/AbstractUnit.h"

namespace game {

class EmployyerWorkAbility;
struct SystemGetter;

class Employyer : public AbstractUnit {
public:
    static constexpr std::string_view TypeName = "Employyer";

    std::shared_ptr<UnitSO> SOData;                       // set in the template
    engine::Ref<engine::GameObject> enableUnitParticles;  // shown when the staff member is switched on
    std::shared_ptr<SystemGetter> systemGetter;           // injected

    static void Describe(auto& f) {
        AbstractUnit::Describe(f);
        f("SOData", &Employyer::SOData)("enableUnitParticles", &Employyer::enableUnitParticles);
    }
    static void Inject(auto& i) { i("systemGetter", &Employyer::systemGetter); }

    void Awake() override;

    // The work ability (made in the creation step; null before it).
    std::shared_ptr<EmployyerWorkAbility> WorkAbility() const;
    // Code 1 shows enableUnitParticles; other codes do nothing yet.
    void SetEntity(int code);
    // Staff have no health: NotImplementedError.
    float GetMaxHealth() const override;
};

}  // namespace game
