#pragma once
// The event records published on the EventBus. Value records: every subscriber gets a copy.
// World objects in them are weak handles (they read null once the object is gone).

#include <memory>

#include "engine/core/Ref.h"
#include "foundation/EventBus.h"
#include "foundation/ResourceType.h"

namespace game {

class AbstractCraftItem;
class AbstractStorage;
class AbstractUnit;
class QueueUnitPlace;
class GoodsManager;
class GuestGood;
class BusinessImprovementData;
class ICraftItemSublevel;

// A craft item finished assembling (after its level rose and its listeners ran).
struct AssemblingCompleteEvnt : IBusEvent {
    engine::Ref<AbstractCraftItem> craftItem;
    ResourceType type = ResourceType::none;  // the craft item's type from its data asset
};

// A storage's amount of one resource changed.
struct StorageChangedResourcesEvnt : IBusEvent {
    ResourceType type = ResourceType::none;
    float count = 0;  // the storage's new amount of that resource
    engine::Ref<AbstractStorage> storageSender;
};

// A customer paid (the money was added already).
struct CustomerPayEvnt : IBusEvent {
    engine::Ref<QueueUnitPlace> unitPlace;
    engine::Ref<GoodsManager> goodsManager;
    engine::Ref<AbstractUnit> customer;
};

// An order was served or taken.
struct OrderDoneEvnt : IBusEvent {
    std::shared_ptr<GuestGood> guestGood;
};

struct AttractionStartEvnt : IBusEvent {
    engine::Ref<GoodsManager> goodsManager;
    engine::Ref<QueueUnitPlace> unitPlace;
};

struct AttractionFinishedEvnt : IBusEvent {
    engine::Ref<GoodsManager> goodsManager;
    engine::Ref<QueueUnitPlace> unitPlace;
};

// A business improvement was bought (its data is already marked finished).
struct BusinessImpovementEvnt : IBusEvent {
    std::shared_ptr<BusinessImprovementData> data;
};

// A craft item's sublevel rose. `craftItemSublevel` is the same object as `craftItem`, seen
// through its sublevel interface; valid while `craftItem` reads non-null.
struct CraftItemChangeSublevelEvnt : IBusEvent {
    ResourceType type = ResourceType::none;
    engine::Ref<AbstractCraftItem> craftItem;
    ICraftItemSublevel* craftItemSublevel = nullptr;
};

}  // namespace game
