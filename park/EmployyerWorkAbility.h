#pragma once
// EmployyerWorkAbility (AbilityType EmployyerWork): binds a staff member to one service: its
// goods manager, and through the service's references its queue place and craft item; it knows
// the service's ID (saved with the staff member).
//
// Setting the goods manager: WorkingIndex = the largest WorkingIndex among the planner's staff
// bound to that manager, plus 1 (0 for the first); then the manager is stored and the service's
// queue place and craft item are taken from its ServiceRefsProvider.
//
// A staff member restored before its service's goods manager exists is bound to the service
// only (BindService); the goods manager is resolved from the service's references the first time
// it is asked for.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "world/AbstractUnitAbility.h"

namespace game {

class AbstractCraftItem;
class GoodsManager;
class QueueUnitPlace;
struct SystemGetter;

class EmployyerWorkAbility : public AbstractUnitAbility {
public:
    static constexpr std::string_view TypeName = "EmployyerWorkAbility";

    std::shared_ptr<SystemGetter> systemGetter;  // the unit's, when it has one

    explicit EmployyerWorkAbility(AbstractUnit* owner) : AbstractUnitAbility(owner) { SetAbilityType(); }

    void SetAbilityType() override { abilityType = AbilityType::EmployyerWork; }

    // The steps above. Null unbinds the goods manager (the service stays known).
    void SetGoodsManager(GoodsManager* manager);
    // The bound manager; when there is none yet but the service is known, resolved from the
    // service's references now (null when it still has none).
    GoodsManager* GetGoodsManager();
    // Remembers the service (its ID and craft item) without a goods manager.
    void BindService(AbstractCraftItem& service);

    int GetWorkingIndex() const { return workingIndex; }
    QueueUnitPlace* GetUnitPlace() const;
    AbstractCraftItem* GetCraftItem() const;
    // The ID of the service it works for; "" when bound to none.
    const std::string& GetServiceID() const { return serviceID; }

private:
    engine::Ref<GoodsManager> goodsManager;
    engine::Ref<QueueUnitPlace> unitPlace;
    engine::Ref<AbstractCraftItem> craftItem;
    std::string serviceID;
    int workingIndex = 0;
};

}  // namespace game
