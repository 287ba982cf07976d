#pragma once
// Observables: world objects and records that announce changes of their resources to registered
// observers (interface counters, quest panels).
//
// A notification is an ObservableData array. Every observable of the framework sends two elements:
//   data[0]  CollectablesItemCount (a copy: resource type and its count now)
//   data[1]  IObjectObservable*    (the sender; valid during the call only, observers may key
//                                   maps by it but must not keep it after the sender is gone)
// A state request (GetObjectObservableState) carries what the observer asks about, e.g. the
// inventory takes [inventory type, resource type] as two ResourceType values.

#include <any>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "foundation/Action.h"
#include "foundation/EnumNames.h"

namespace game {

enum class ObservableType { none = 0, storage = 1, inventory = 2, resourceProducer = 3 };

inline constexpr std::pair<ObservableType, std::string_view> kObservableTypeNames[] = {
    {ObservableType::none, "none"},
    {ObservableType::storage, "storage"},
    {ObservableType::inventory, "inventory"},
    {ObservableType::resourceProducer, "resourceProducer"},
};

constexpr std::string_view ToString(ObservableType type) { return EnumName(kObservableTypeNames, type); }

using ObservableData = std::vector<std::any>;

// Something that wants to hear about an observable's changes.
class IObjectObserver {
public:
    virtual ~IObjectObserver() = default;
    virtual void OnObjectObservableChanged(const ObservableData& data) = 0;
};

// Something whose resources others watch.
class IObjectObservable {
public:
    virtual ~IObjectObservable() = default;
    virtual void AddObjectObserver(IObjectObserver& observer) = 0;
    virtual void RemoveObjectObserver(IObjectObserver& observer) = 0;
    // Answers at once through the observer's OnObjectObservableChanged.
    virtual void GetObjectObservableState(IObjectObserver& observer, const ObservableData& data) = 0;
    // Where the observable is in the world.
    virtual engine::Transform& GetObjectObservableTransform() = 0;
};

// The observers' change callbacks, combined: what an observable's OnObjectObservableChanged holds.
// Adding an observer twice makes it hear twice; Remove takes away its latest addition. An observer
// that is an engine object (a component) is held by handle: once it is destroyed it is skipped
// and dropped, so a panel that forgot to remove itself never gets a call on a dead object.
class ObservableChanged {
public:
    void Add(IObjectObserver& observer) {
        const engine::Object* object = dynamic_cast<const engine::Object*>(&observer);
        const engine::Handle handle = object ? object->GetHandle() : engine::Handle{};
        IObjectObserver* target = &observer;
        const ListenerId id = callbacks_.Add([target, handle](const ObservableData& data) {
            if (handle && !engine::Object::Resolve(handle)) return;
            target->OnObjectObservableChanged(data);
        });
        observers_.push_back({target, handle, id});
    }
    void Remove(IObjectObserver& observer) {
        for (auto it = observers_.rbegin(); it != observers_.rend(); ++it)
            if (it->observer == &observer) {
                callbacks_.Remove(it->id);
                observers_.erase(std::next(it).base());
                return;
            }
    }
    // A plain callback (no observer object); removed with its id.
    ListenerId Add(std::function<void(const ObservableData&)> callback) { return callbacks_.Add(std::move(callback)); }
    bool Remove(ListenerId id) { return callbacks_.Remove(id); }

    void Invoke(const ObservableData& data) {
        DropDead();
        callbacks_.Invoke(data);
    }
    // Live listeners.
    size_t Count() {
        DropDead();
        return callbacks_.Count();
    }
    void Clear() {
        callbacks_.Clear();
        observers_.clear();
    }

private:
    struct Entry {
        IObjectObserver* observer;
        engine::Handle handle;
        ListenerId id;
    };
    void DropDead() {
        for (auto it = observers_.begin(); it != observers_.end();) {
            if (it->handle && !engine::Object::Resolve(it->handle)) {
                callbacks_.Remove(it->id);
                it = observers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    Action<const ObservableData&> callbacks_;
    std::vector<Entry> observers_;
};

}  // namespace game
