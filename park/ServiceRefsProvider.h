#pragma once
// ServiceRefsProvider: the references of one park service, set in the scene: its craft item,
// queue place, goods manager and start handle. Each of them finds it with
// AbstractRefsProvider::GetRefsProvider<ServiceRefsProvider>(*this).

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "foundation/Errors.h"
#include "park/AbstractRefsProvider.h"
#include "park/AbstractStartServiceHandle.h"
#include "park/GoodsManager.h"
#include "world/AbstractCraftItem.h"
#include "world/QueueUnitPlace.h"

namespace game {

class ServiceRefsProvider : public AbstractRefsProvider {
public:
    static constexpr std::string_view TypeName = "ServiceRefsProvider";

    engine::Ref<AbstractCraftItem> craftItem;
    engine::Ref<QueueUnitPlace> unitPlace;
    engine::Ref<GoodsManager> goodsManager;
    engine::Ref<AbstractStartServiceHandle> startServiceHandle;

    static void Describe(auto& f) {
        f("craftItem", &ServiceRefsProvider::craftItem)("unitPlace", &ServiceRefsProvider::unitPlace)(
            "goodsManager", &ServiceRefsProvider::goodsManager)("startServiceHandle",
                                                                &ServiceRefsProvider::startServiceHandle);
    }

    std::vector<const engine::Object*> GetFieldObjects() const override {
        return {craftItem.Get(), unitPlace.Get(), goodsManager.Get(), startServiceHandle.Get()};
    }

    // The queue place as T; null when unset; InvalidCastError when it is another kind of place.
    template <typename T>
    T* GetUnitPlace() const {
        QueueUnitPlace* place = unitPlace.Get();
        if (!place) return nullptr;
        if (T* typed = dynamic_cast<T*>(place)) return typed;
        throw InvalidCastError(place->GetName() + ": the queue place is not of the kind asked for");
    }
};

}  // namespace game
