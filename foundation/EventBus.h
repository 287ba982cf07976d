#pragma once
// EventBus: the static, typed publish-subscribe hub of the level. Publishers post value records
// (IBusEvent); subscribers register a callback with a priority and are called in descending
// priority, equal priorities in the order of subscription. Each subscriber gets its own copy.
//
// A subscription is keyed by its target (the subscribing object): Unsubscribe<T>(target) removes
// the first entry of that target in delivery order, so one object holds at most one subscription
// per event type. A target that is an engine object (a component passing `this`, with a lambda or
// a method) is also the subscription's owner: its entries of every type are dropped right after
// its OnDestroy (one freed without a destroy step: when freed), even if it never unsubscribed, so
// the rest of its tree's teardown never reaches it; a subscription asked for it after that is
// refused. Any other target (a plain object, null for a free function) must unsubscribe itself
// before it goes; the level's end (Dispose) drops the rest.
// Lifetime warning: a target passed as `const void*` is not recognised as an engine object, so
// pass the component's own pointer.
//
// Publishing walks a snapshot of the list: a handler may subscribe or unsubscribe (itself or
// others) while an event is delivered; an entry removed meanwhile is not called.
//
// Costs, for n subscribers of one type: subscribing is a binary search plus an insertion (at the
// end for equal priorities); unsubscribing and an owner's destruction cost O(entries of that
// target or owner), with the list compacted once half of it is removed entries.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/core/Guard.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"

namespace game {

// Marker base of event records.
struct IBusEvent {};

namespace detail {

// One subscription of the EventBus; its handler is stored with it (one allocation each).
struct BusEntry {
    virtual ~BusEntry() = default;
    virtual void Call(const IBusEvent& e) = 0;
    int priority = 0;
    uint64_t order = 0;  // subscription order: breaks ties between equal priorities
    const void* target = nullptr;
    engine::Handle owner;  // set when the target is an engine object
    std::type_index type = typeid(void);
    bool removed = false;
    // The other live entries of the same target (same type) and of the same owner (any type).
    BusEntry* prevOfTarget = nullptr;
    BusEntry* nextOfTarget = nullptr;
    BusEntry* prevOfOwner = nullptr;
    BusEntry* nextOfOwner = nullptr;
};

}  // namespace detail

class EventBus {
public:
    // `target` identifies the subscriber; an engine object is also the subscription's owner.
    template <typename T, typename Target>
    static void Subscribe(const Target* target, std::function<void(T)> callback, int priority = 0) {
        static_assert(std::is_base_of_v<IBusEvent, T>);
        if (!callback) return;
        Add(typeid(T), target, OwnerOf(target), priority,
            [cb = std::move(callback)](const IBusEvent& e) { cb(static_cast<const T&>(e)); });
    }
    // A free function: no target, no owner.
    template <typename T>
    static void Subscribe(std::nullptr_t, std::function<void(T)> callback, int priority = 0) {
        Subscribe<T, void>(static_cast<const void*>(nullptr), std::move(callback), priority);
    }
    // A component's method: the component is the target and the owner.
    template <typename T, typename C>
    static void Subscribe(C* target, void (C::*method)(T), int priority = 0) {
        static_assert(std::is_base_of_v<IBusEvent, T>);
        Add(typeid(T), target, OwnerOf(target), priority,
            [target, method](const IBusEvent& e) { (target->*method)(static_cast<const T&>(e)); });
    }

    template <typename T, typename C>
    static void Subscribe(C* target, void (C::*method)(const T&), int priority = 0) {
        static_assert(std::is_base_of_v<IBusEvent, T>);
        // The handler gets its own copy, as with by-value handlers.
        Add(typeid(T), target, OwnerOf(target), priority, [target, method](const IBusEvent& e) {
            const T copy = static_cast<const T&>(e);
            (target->*method)(copy);
        });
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
    // Live subscriptions of a type (removed and dropped ones do not count).
    static size_t SubscriberCount(const std::type_info& type);
    template <typename T>
    static size_t SubscriberCount() {
        return SubscriberCount(typeid(T));
    }

private:
    using Entry = detail::BusEntry;
    template <typename F>
    struct Handler final : Entry {
        explicit Handler(F f) : handler(std::move(f)) {}
        void Call(const IBusEvent& e) override { handler(e); }
        F handler;
    };

    template <typename Target>
    static engine::Handle OwnerOf(const Target* target) {
        if constexpr (std::is_base_of_v<engine::Object, Target>) {
            if (target) return static_cast<const engine::Object*>(target)->GetHandle();
        }
        return {};
    }

    template <typename F>
    static void Add(std::type_index type, const void* target, engine::Handle owner, int priority, F handler) {
        auto entry = std::make_unique<Handler<F>>(std::move(handler));
        entry->priority = priority;
        entry->target = target;
        entry->owner = owner;
        entry->type = type;
        Insert(std::move(entry));
    }

    static void Insert(std::unique_ptr<Entry> entry);
    static void Remove(std::type_index type, const void* target);
    static void Deliver(std::type_index type, const IBusEvent& data, const std::string& eventName);
};

}  // namespace game
