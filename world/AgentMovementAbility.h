#pragma once
// AgentMovementAbility: a unit's movement (AbilityType movement): every frame the animator's
// boolean "Run" follows whether the navigation agent is asked to move (its desired velocity is
// above 0). Without an agent or an animator it does nothing.

#include <string_view>

#include "world/AbstractUnitAbility.h"

namespace game {

class AgentMovementAbility : public AbstractUnitAbility {
public:
    static constexpr std::string_view TypeName = "AgentMovementAbility";
    static constexpr std::string_view RunParameter = "Run";

    explicit AgentMovementAbility(AbstractUnit* owner) : AbstractUnitAbility(owner) { SetAbilityType(); }

    void SetAbilityType() override { abilityType = AbilityType::movement; }
    void Update() override;
};

}  // namespace game
