/*
 * Seats the units of a queue place on a vehicle and lets them off again. A unit first takes a
 * place in the queue, then waits until its agent stands still, and is then parented to a seat
 * point. Leaving moves the unit off at once, but its place in the list and its share of the seat
 * count are given up after a short delay. The list of queued units and seatedUnits are separate,
 * so a unit can be listed without having a seat.
 */
#include "world/AbstractTransport.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "foundation/Main.h"
#include "world/AbstractCraftItem.h"
#include "world/AbstractUnit.h"

namespace game {

// A unit that already has a place is accepted before the length is tested, so a full queue does
// not refuse its own members. With a queue length of 4 and 4 live units, a listed unit gets true
// and a newcomer gets false.
bool AbstractTransport::CanEnter(AbstractUnit& unit) {
    if (GetMyQueueIndex(unit) >= 0) return true;
    if (LiveUnitsCount() < GetQueueLength()) return QueueUnitPlace::CanEnter(unit);
    return false;
}

void AbstractTransport::OnQueuePlaceReached(AbstractUnit& unit) {
    Main* main = Main::shared.Get();
    if (!main) {
        engine::Log::Error("{}: no game root in the scene to wait for {} to stop; add Main to the level",
                           GetName(), unit.GetName());
        return;
    }
    engine::Ref<AbstractUnit> seated(&unit);
    engine::Ref<AbstractTransport> self(this);
    // The wait ends when the unit is gone or going (nothing is seated), and with this transport
    // (its owner).
    auto gone = [seated] { return !seated || seated->GetGameObject().IsDestroyQueued(); };
    main->InvokeWaitUntil(
        *this,
        [self, seated, gone] {
            // The condition below also ends the wait when the unit is lost, so that is tested
            // again before the unit is used.
            if (!gone() && self) self->OnTransportEnter(*seated);
        },
        [seated, gone] { return gone() || seated->IsAgentStopped(); });
}

std::vector<engine::Transform*> AbstractTransport::SeatPoints() const {
    std::vector<engine::Transform*> seats;
    const AbstractCraftItem* item = Component::GetGameObject().GetComponent<AbstractCraftItem>();
    engine::Transform* level = item ? item->GetCurrentLevelTransform() : nullptr;
    if (!level) return seats;
    const engine::Transform* folder =
        Main::GetTransformChild<engine::Transform>(*level, PointsFolderName, true, 0);
    if (!folder) return seats;
    for (size_t i = 0; i < folder->ChildCount(); ++i) seats.push_back(folder->GetChild(i));
    return seats;
}

int AbstractTransport::GetBusySeatsCount() const {
    // A seated unit destroyed on its seat frees it.
    return static_cast<int>(
        std::count_if(seatedUnits.begin(), seatedUnits.end(),
                      [](const engine::Ref<AbstractUnit>& u) { return u.Get() != nullptr; }));
}

bool AbstractTransport::IsSeated(const AbstractUnit& unit) const {
    return std::any_of(seatedUnits.begin(), seatedUnits.end(),
                       [&](const engine::Ref<AbstractUnit>& u) { return u.Get() == &unit; });
}

void AbstractTransport::OnTransportEnter(AbstractUnit& unit) {
    if (IsSeated(unit)) return;
    std::erase_if(seatedUnits, [](const engine::Ref<AbstractUnit>& u) { return !u; });
    for (engine::Transform* seat : SeatPoints()) {
        // A seat counts as taken while its transform has a child, so a seat point that carries a
        // child object of its own is never used.
        if (seat->ChildCount() > 0) continue;
        // The agent goes off before the unit is moved under the seat, so that navigation does not
        // steer a unit the vehicle carries.
        unit.SetAgentEnabled(false);
        unit.GetTransform().SetParent(seat, false);
        unit.GetTransform().SetLocalPosition(glm::vec3(0.0f));
        unit.GetTransform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        SetUnitScale(unit, 0);
        seatedUnits.emplace_back(&unit);
        seatsBusyCount = GetBusySeatsCount();
        return;
    }
    engine::Log::Error("{}: no free seat for {}; add seat points under \"{}\" of the current level",
                       GetName(), unit.GetName(), PointsFolderName);
}

void AbstractTransport::OnTransportExit(AbstractUnit& unit, bool /*isExitAllUnits*/) {
    engine::Transform& tr = unit.GetTransform();
    // Keeps the world position, from which the search for a free spot below starts. It also
    // empties the seat point at once, before the delayed part runs.
    tr.SetParent(unitsFolder.Get(), true);
    // Must come before WarpAgent, which goes through the agent only when that is enabled.
    unit.SetAgentEnabled(true);
    if (Main* main = Main::shared.Get()) {
        const glm::vec3 spot =
            main->GetAgentCirclePosition(tr, ExitRadius, tr, ExitPointFindAccuracy, ExitCurveLength);
        unit.WarpAgent(spot);
    }
    tr.SetEulerAngles(glm::vec3(0.0f, static_cast<float>(engine::Random::Global().Range(0, 360)), 0.0f));

    engine::Ref<AbstractUnit> leaving(&unit);
    engine::Ref<AbstractTransport> self(this);
    auto leave = [self, leaving] {
        AbstractTransport* transport = self.Get();
        if (!transport) return;
        if (AbstractUnit* u = leaving.Get())
            transport->RemoveUnit(*u);
        else
            transport->PruneDeadUnits();
        // A listed unit without a seat matches no entry here, so the recount takes nothing off for
        // it.
        std::erase_if(transport->seatedUnits,
                      [&](const engine::Ref<AbstractUnit>& s) { return !s || s.Get() == leaving.Get(); });
        transport->seatsBusyCount = transport->GetBusySeatsCount();
        transport->SaveTransportState();
    };
    if (Main* main = Main::shared.Get())
        main->Invoke(*this, leave, ExitDelaySeconds);
    else
        leave();
}

void AbstractTransport::ExitTransportAllUnits() {
    // A copy: each exit removes its unit from the list later.
    const std::vector<engine::Ref<AbstractUnit>> units = unitsList;
    // Goes through the listed units, seated or not.
    for (const engine::Ref<AbstractUnit>& u : units)
        if (AbstractUnit* unit = u.Get()) OnTransportExit(*unit, true);
}

}  // namespace game
