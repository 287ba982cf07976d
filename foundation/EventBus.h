#pragma once
// EventBus: the static, typed publish-subscribe hub of the level. Publishers post value records
// (IBusEvent); subscribers register a callback with a priority and are called in descending
// priority, equal priorities in the order of subscription. Each subscriber gets its own copy.
//
// A subscription is keyed by its target (the subscribing object): Unsubscribe<T>(target) removes
// the first entry of that target, so one object holds at most one subscription per event type.
// A target that is an engine object (a component) is also watched: once it is destroyed, its
// entries are skipped and dropped, even if it never unsubscribed.
// Publishing walks a snapshot of the list: a handler may subscribe or unsubscribe (itself or
// others) while an event is delivered; an entry removed meanwhile is not called.

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"

namespace game {

// Marker base of event records.
struct IBusEvent {};

class EventBus {
public:
    // `target` identifies the subscriber (may be null for a free function).
    template <typename T>
    static void Subscribe(const void* target, std::function<void(T)> callback, int priority = 0) {
        static_assert(std::is_base_of_v<IBusEvent, T>);
        if (!callback) return;
        auto entry = std::make_shared<Entry>();
        entry->priority = priority;
        entry->target = target;
        entry->callback = [cb = std::move(callback)](const IBusEvent& e) { cb(static_cast<const T&>(e)); };
        Add(typeid(T), std::move(entry));
    }
    // A component's method: the component is the target, and is watched for destruction.
    template <typename T, typename C>
    static void Subscribe(C* target, void (C::*method)(T), int priority = 0) {
        static_assert(std::is_base_of_v<IBusEvent, T>);
        auto entry = std::make_shared<Entry>();
        entry->priority = priority;
        entry->target = target;
        if constexpr (std::is_base_of_v<engine::Object, C>) entry->watched = target->GetHandle();
        entry->callback = [target, method](const IBusEvent& e) { (target->*method)(static_cast<const T&>(e)); };
        Add(typeid(T), std::move(entry));
    }

    template <typename T, typename C>
    static void Subscribe(C* target, void (C::*method)(const T&), int priority = 0) {
        static_assert(std::is_base_of_v<IBusEvent, T>);
        auto entry = std::make_shared<Entry>();
        entry->priority = priority;
        entry->target = target;
        if constexpr (std::is_base_of_v<engine::Object, C>) entry->watched = target->GetHandle();
        // The handler gets its own copy, as with by-value handlers.
        entry->callback = [target, method](const IBusEvent& e) {
            const T copy = static_cast<const T&>(e);
            (target->*method)(copy);
        };
        Add(typeid(T), std::move(entry));
    }

    template <typename T>
    static void Unsubscribe(const void* target) {
        Remove(typeid(T), target);
    }

    template <typename T>
    static void Publish(const T& data) {
        static_assert(std::is_base_of_v<IBusEvent, T>);
        Deliver(typeid(T), data, engine::TypeNameOf<T>());
    }

    // Drops every subscription of every type (the level ends).
    static void Dispose();
    static size_t SubscriberCount(const std::type_info& type);
    template <typename T>
    static size_t SubscriberCount() {
        return SubscriberCount(typeid(T));
    }

private:
    struct Entry {
        int priority = 0;
        const void* target = nullptr;
        engine::Handle watched;  // set when the target is an engine object
        std::function<void(const IBusEvent&)> callback;
        bool removed = false;
    };
    using List = std::vector<std::shared_ptr<Entry>>;

    static std::unordered_map<std::type_index, List>& Events();
    static void Add(std::type_index type, std::shared_ptr<Entry> entry);
    static void Remove(std::type_index type, const void* target);
    static void Deliver(std::type_index type, const IBusEvent& data, const std::string& eventName);
};

}  // namespace game
