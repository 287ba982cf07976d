#include "foundation/EventBus.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace game {
namespace {

struct Entry {
    int priority = 0;
    uint64_t order = 0;  // subscription order: breaks ties between equal priorities
    const void* target = nullptr;
    engine::Handle owner;  // set when the target is an engine object
    std::type_index type;
    std::function<void(const IBusEvent&)> callback;
    bool removed = false;
};

// The subscriptions of one event type.
struct Channel {
    // Delivery order: priority descending, then subscription order. Removed entries stay until the
    // next compaction; a publish's snapshot keeps them alive while it runs.
    std::vector<std::shared_ptr<Entry>> entries;
    size_t removed = 0;
    // The live entries of each target, for Unsubscribe without a walk of the list.
    std::unordered_map<const void*, std::vector<Entry*>> byTarget;
};

void OnObjectDestroyed(engine::Handle handle);

struct BusState {
    std::unordered_map<std::type_index, Channel> channels;
    // The live entries of each owner, of every type, for dropping them when it is destroyed.
    std::unordered_map<engine::Handle, std::vector<Entry*>> byOwner;
    uint64_t nextOrder = 0;

    // Registering first makes the observer list outlive this state at exit.
    BusState() { engine::Object::AddDestroyObserver(&OnObjectDestroyed); }
    ~BusState() { engine::Object::RemoveDestroyObserver(&OnObjectDestroyed); }
};

BusState& State() {
    static BusState state;
    return state;
}

void EraseOne(std::vector<Entry*>& list, const Entry* entry) {
    auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) list.erase(it);
}

// Removed entries are dropped once they are half of the list: each removal costs O(1) amortised.
void Compact(Channel& channel) {
    if (channel.removed * 2 <= channel.entries.size()) return;
    std::erase_if(channel.entries, [](const auto& e) { return e->removed; });
    channel.removed = 0;
}

// Marks the entry removed and takes it out of its channel's target index; the owner index is the
// caller's.
void Retire(Channel& channel, Entry& entry) {
    entry.removed = true;
    auto it = channel.byTarget.find(entry.target);
    if (it != channel.byTarget.end()) {
        EraseOne(it->second, &entry);
        if (it->second.empty()) channel.byTarget.erase(it);
    }
    ++channel.removed;
    Compact(channel);
}

void OnObjectDestroyed(engine::Handle handle) {
    BusState& s = State();
    auto it = s.byOwner.find(handle);
    if (it == s.byOwner.end()) return;
    const std::vector<Entry*> owned = std::move(it->second);
    s.byOwner.erase(it);
    for (Entry* entry : owned) {
        auto channel = s.channels.find(entry->type);
        if (channel != s.channels.end()) Retire(channel->second, *entry);
    }
}

}  // namespace

void EventBus::Add(std::type_index type, const void* target, engine::Handle owner, int priority, Callback callback) {
    // An owner that is already gone would never be dropped.
    if (owner && !engine::Object::Resolve(owner)) return;
    BusState& s = State();
    auto entry = std::make_shared<Entry>(Entry{priority, s.nextOrder++, target, owner, type, std::move(callback)});
    Channel& channel = s.channels[type];
    // After the last entry of at least this priority: equal priorities keep the subscription order.
    auto at = std::upper_bound(channel.entries.begin(), channel.entries.end(), priority,
                               [](int p, const std::shared_ptr<Entry>& e) { return p > e->priority; });
    channel.byTarget[target].push_back(entry.get());
    if (owner) {
        s.byOwner[owner].push_back(entry.get());
        engine::Object::WatchDestruction(owner);
    }
    channel.entries.insert(at, std::move(entry));
}

void EventBus::Remove(std::type_index type, const void* target) {
    BusState& s = State();
    auto channel = s.channels.find(type);
    if (channel == s.channels.end()) return;
    auto it = channel->second.byTarget.find(target);
    if (it == channel->second.byTarget.end()) return;
    // The first in delivery order: the highest priority, then the earliest.
    Entry* first = *std::min_element(it->second.begin(), it->second.end(), [](const Entry* a, const Entry* b) {
        return a->priority != b->priority ? a->priority > b->priority : a->order < b->order;
    });
    if (first->owner) {
        auto owned = s.byOwner.find(first->owner);
        if (owned != s.byOwner.end()) {
            EraseOne(owned->second, first);
            if (owned->second.empty()) s.byOwner.erase(owned);
        }
    }
    Retire(channel->second, *first);
}

void EventBus::Deliver(std::type_index type, const IBusEvent& data, const std::string& eventName) {
    BusState& s = State();
    auto it = s.channels.find(type);
    if (it == s.channels.end()) return;
    const std::vector<std::shared_ptr<Entry>> snapshot = it->second.entries;
    for (const auto& entry : snapshot) {
        if (entry->removed || !entry->callback) continue;
        engine::Guarded(eventName, "event handler", [&] { entry->callback(data); });
    }
}

void EventBus::Dispose() {
    BusState& s = State();
    for (auto& [type, channel] : s.channels)
        for (auto& e : channel.entries) e->removed = true;
    s.channels.clear();
    s.byOwner.clear();
}

size_t EventBus::SubscriberCount(const std::type_info& type) {
    const BusState& s = State();
    auto it = s.channels.find(type);
    return it == s.channels.end() ? 0 : it->second.entries.size() - it->second.removed;
}

}  // namespace game
