/*
 * Derives the run flag from the agent's desired velocity each frame; when the owner, agent or
 * animator is missing, the flag keeps its last value.
 */
#include "world/AgentMovementAbility.h"

#include <glm/geometric.hpp>
#include <string>

#include "world/AbstractUnit.h"

namespace game {

void AgentMovementAbility::Update() {
    AbstractUnit* owner = unit.Get();
    if (!owner) return;
    const engine::NavMeshAgent* agent = owner->agent.Get();
    if (!agent || !owner->animator) return;
    owner->PlayAnimation(std::string(RunParameter), glm::length(agent->DesiredVelocity()) > 0);
}

}  // namespace game
