#pragma once
// AbstractTransport: the framework's abstract vehicle: a queue place whose queue length is its
// number of seats. A unit that reaches it is seated, once its navigation agent has stopped, on the
// first free seat point of the vehicle's current level ("PointsFolder" under the level child of
// the craft item on the same object); it leaves again at a free spot around itself, under
// `unitsFolder`.
//
// seatsBusyCount counts the units actually seated: a unit that found no free seat (or none to
// find) is not counted, its exit takes nothing off, and a seated unit destroyed frees its seat.
// Ownership: the wait for the agent to stop and the exit's 0.02 s delay run through the game
// root's delayed actions owned by this transport: they end with it and skip a unit destroyed
// meanwhile.

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "foundation/Action.h"
#include "foundation/IIDExtention.h"
#include "world/QueueUnitPlace.h"
#include "world/TrasportTargetType.h"

namespace game {

class AbstractUnit;

class AbstractTransport : public QueueUnitPlace, public IIDExtention {
public:
    static constexpr std::string_view TypeName = "AbstractTransport";
    static constexpr std::string_view PointsFolderName = "PointsFolder";
    static constexpr float ExitDelaySeconds = 0.02f;
    static constexpr float ExitRadius = 3;  // metres around the unit
    static constexpr float ExitPointFindAccuracy = 5;
    static constexpr float ExitCurveLength = 0.7f;

    TrasportTargetType targetType = TrasportTargetType::none;
    std::string id;                              // save key
    engine::Ref<engine::Transform> unitsFolder;  // where leaving units return
    Action<AbstractTransport&> OnTransportReachedDestination;
    glm::vec3 defaultPos{0.0f};
    glm::vec3 defaultRot{0.0f};
    glm::vec3 targetPos{0.0f};
    glm::vec3 targetRot{0.0f};
    float stateIndex = 0;
    int seatsBusyCount = 0;  // units seated now

    static void Describe(auto& f) {
        QueueUnitPlace::Describe(f);
        f("targetType", &AbstractTransport::targetType)("id", &AbstractTransport::id)(
            "unitsFolder", &AbstractTransport::unitsFolder)("defaultPos", &AbstractTransport::defaultPos)(
            "defaultRot", &AbstractTransport::defaultRot)("targetPos", &AbstractTransport::targetPos)(
            "targetRot", &AbstractTransport::targetRot);
    }

    // Queue place: true for a listed unit; else the queue place's entry while seats are left.
    bool CanEnter(AbstractUnit& unit) override;
    // Waits (owned by this transport) until the unit's agent is stopped, then OnTransportEnter;
    // ends without seating when the unit is destroyed first.
    void OnQueuePlaceReached(AbstractUnit& unit) override;

    // IIDExtention.
    void SetID(std::string newId) override { id = std::move(newId); }
    std::string GetID() const override { return id; }
    engine::GameObject& GetGameObject() const override { return Component::GetGameObject(); }
    IIDExtention& GetObject() override { return *this; }

    virtual void Init() {}
    // Seats the unit on the first free seat point (agent off, child of the seat at zero local
    // position and identity rotation, SetUnitScale(unit, 0)). Without a free seat the unit stays
    // where it is, not counted, and an error says what to add.
    virtual void OnTransportEnter(AbstractUnit& unit);
    // Back under unitsFolder with its agent on, warped to a free spot around itself and turned to a
    // random heading; 0.02 s later it leaves the list, the seat count drops (when it was seated)
    // and SaveTransportState runs.
    virtual void OnTransportExit(AbstractUnit& unit, bool isExitAllUnits);
    virtual void SaveTransportState() = 0;
    virtual void ExitTransportAllUnits();
    // Stores the point as targetPos; the subclasses move the vehicle.
    virtual void MoveToTarget(glm::vec3 point) { targetPos = point; }
    virtual void SetUnitScale(AbstractUnit& /*unit*/, float /*scale*/) {}
    // Queue length - listed units.
    virtual int GetFreeSpace() const { return GetQueueLength() - LiveUnitsCount(); }
    virtual void TurnOnRevers() {}
    virtual bool IsSaveAndLoadPosition() const { return true; }
    // The units seated now and alive.
    virtual int GetBusySeatsCount() const;

    // Whether the unit sits on one of this vehicle's seats now.
    bool IsSeated(const AbstractUnit& unit) const;

protected:
    // The seat points of the current level; empty without a craft item, level or "PointsFolder".
    std::vector<engine::Transform*> SeatPoints() const;

private:
    std::vector<engine::Ref<AbstractUnit>> seatedUnits;
};

}  // namespace game
