#pragma once
// Action: a multicast list of callbacks, called in the order added. Adding returns an id that
// removes the callback again. Each call runs inside the engine's error guard, so one failing
// listener does not keep the others from hearing.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Guard.h"

namespace game {

using ListenerId = uint64_t;

template <typename... Args>
class Action {
public:
    using Callback = std::function<void(Args...)>;

    ListenerId Add(Callback callback) {
        const ListenerId id = NextId();
        listeners_.push_back({id, std::move(callback)});
        return id;
    }
    bool Remove(ListenerId id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->id == id) {
                listeners_.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { listeners_.clear(); }
    bool Empty() const { return listeners_.empty(); }
    size_t Count() const { return listeners_.size(); }

    // Calls the listeners present when the call began; one removed meanwhile is skipped.
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (const Entry& e : snapshot) {
            if (!Contains(e.id)) continue;
            engine::Guarded(owner_, "listener", [&] { e.callback(args...); });
        }
    }
    // Takes the listeners out (the list is empty afterwards) and calls them.
    void InvokeAndClear(Args... args) {
        auto taken = std::exchange(listeners_, {});
        for (const Entry& e : taken) engine::Guarded(owner_, "listener", [&] { e.callback(args...); });
    }
    // Names the list in log lines of failing listeners.
    void SetOwnerName(std::string_view owner) { owner_ = owner; }

private:
    struct Entry {
        ListenerId id;
        Callback callback;
    };
    static ListenerId NextId() {
        static ListenerId next = 0;
        return ++next;
    }
    bool Contains(ListenerId id) const {
        for (const Entry& e : listeners_)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> listeners_;
    std::string_view owner_ = "Action";
};

}  // namespace game
