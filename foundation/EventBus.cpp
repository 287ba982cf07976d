#include "foundation/EventBus.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace game {
namespace {

using Entry = detail::BusEntry;

// The subscriptions of one event type.
struct Channel {
    // Delivery order: priority descending, then subscription order. Removed entries stay until the
    // next compaction, which waits while a publish runs (its snapshot points at them).
    std::vector<std::unique_ptr<Entry>> entries;
    size_t removed = 0;
    bool compactWaits = false;  // a compaction was due during a publish
    // The first live entry of each target (the rest are linked from it), for Unsubscribe without
    // a walk of the list.
    std::unordered_map<const void*, Entry*> byTarget;
};

void OnObjectDestroyed(engine::Handle handle);

struct BusState {
    std::unordered_map<std::type_index, Channel> channels;
    // The first live entry of each owner, of any type (the rest are linked from it).
    std::unordered_map<engine::Handle, Entry*> byOwner;
    uint64_t nextOrder = 0;
    // Publishes under way (a handler may publish), their snapshots by depth (kept for reuse), and
    // the entries dropped by Dispose meanwhile, freed when the outermost publish ends.
    int delivering = 0;
    std::vector<std::vector<Entry*>> snapshots;
    std::vector<std::unique_ptr<Entry>> disposed;
    std::vector<Channel*> compactAfterPublish;  // channel nodes stay put in the map

    // Registering first makes the observer list outlive this state at exit.
    BusState() { engine::Object::AddDestroyObserver(&OnObjectDestroyed); }
    ~BusState() { engine::Object::RemoveDestroyObserver(&OnObjectDestroyed); }
};

BusState& State() {
    static BusState state;
    return state;
}

// Links `entry` in front of the chain that `head` starts.
template <typename Key>
void Link(std::unordered_map<Key, Entry*>& heads, const Key& key, Entry* entry, Entry* Entry::*prev,
          Entry* Entry::*next) {
    Entry*& head = heads[key];
    entry->*next = head;
    if (head) head->*prev = entry;
    head = entry;
}

template <typename Key>
void Unlink(std::unordered_map<Key, Entry*>& heads, const Key& key, Entry* entry, Entry* Entry::*prev,
            Entry* Entry::*next) {
    if (entry->*next) (entry->*next)->*prev = entry->*prev;
    if (entry->*prev) {
        (entry->*prev)->*next = entry->*next;
    } else if (auto it = heads.find(key); it != heads.end() && it->second == entry) {
        if (entry->*next)
            it->second = entry->*next;
        else
            heads.erase(it);
    }
    entry->*prev = entry->*next = nullptr;
}

// Removed entries are dropped once they are half of the list: each removal costs O(1) amortised.
void Compact(Channel& channel) {
    if (channel.removed * 2 <= channel.entries.size()) return;
    if (BusState& s = State(); s.delivering > 0) {
        if (!channel.compactWaits) s.compactAfterPublish.push_back(&channel);
        channel.compactWaits = true;
        return;
    }
    channel.compactWaits = false;
    std::erase_if(channel.entries, [](const auto& e) { return e->removed; });
    channel.removed = 0;
}

// Marks the entry removed and takes it out of its channel's target chain; the owner chain is the
// caller's.
void Retire(Channel& channel, Entry& entry) {
    entry.removed = true;
    Unlink(channel.byTarget, entry.target, &entry, &Entry::prevOfTarget, &Entry::nextOfTarget);
    ++channel.removed;
    Compact(channel);
}

void OnObjectDestroyed(engine::Handle handle) {
    BusState& s = State();
    auto it = s.byOwner.find(handle);
    if (it == s.byOwner.end()) return;
    Entry* entry = it->second;
    s.byOwner.erase(it);
    while (entry) {
        Entry* next = entry->nextOfOwner;
        entry->prevOfOwner = entry->nextOfOwner = nullptr;
        auto channel = s.channels.find(entry->type);
        // Retiring may compact the list, which may free this entry: it is not touched after.
        if (channel != s.channels.end()) Retire(channel->second, *entry);
        entry = next;
    }
}

}  // namespace

void EventBus::Insert(std::unique_ptr<Entry> entry) {
    // An owner that is gone, or past its OnDestroy, would never be dropped.
    if (entry->owner && !engine::Object::WatchDestruction(entry->owner)) return;
    BusState& s = State();
    entry->order = s.nextOrder++;
    Channel& channel = s.channels[entry->type];
    // After the last entry of at least this priority: equal priorities keep the subscription order.
    // Most subscriptions share a priority and go at the end, found without a search.
    auto& list = channel.entries;
    auto at = list.empty() || list.back()->priority >= entry->priority
                  ? list.end()
                  : std::upper_bound(list.begin(), list.end(), entry->priority,
                                     [](int p, const std::unique_ptr<Entry>& e) { return p > e->priority; });
    Link(channel.byTarget, entry->target, entry.get(), &Entry::prevOfTarget, &Entry::nextOfTarget);
    if (entry->owner) Link(s.byOwner, entry->owner, entry.get(), &Entry::prevOfOwner, &Entry::nextOfOwner);
    list.insert(at, std::move(entry));
}

void EventBus::Remove(std::type_index type, const void* target) {
    BusState& s = State();
    auto channel = s.channels.find(type);
    if (channel == s.channels.end()) return;
    auto it = channel->second.byTarget.find(target);
    if (it == channel->second.byTarget.end()) return;
    // The first in delivery order: the highest priority, then the earliest.
    Entry* first = it->second;
    for (Entry* e = first->nextOfTarget; e; e = e->nextOfTarget)
        if (e->priority > first->priority || (e->priority == first->priority && e->order < first->order))
            first = e;
    if (first->owner) Unlink(s.byOwner, first->owner, first, &Entry::prevOfOwner, &Entry::nextOfOwner);
    Retire(channel->second, *first);
}

void EventBus::Deliver(std::type_index type, const IBusEvent& data, const std::string& eventName) {
    BusState& s = State();
    auto it = s.channels.find(type);
    if (it == s.channels.end()) return;
    // The entries as they are now: one that joins during the publish waits for the next one; one
    // that leaves is skipped (it stays allocated until the outermost publish ends).
    const size_t depth = static_cast<size_t>(s.delivering++);
    if (s.snapshots.size() <= depth) s.snapshots.resize(depth + 1);
    std::vector<Entry*> snapshot = std::move(s.snapshots[depth]);
    snapshot.clear();
    for (const auto& entry : it->second.entries)
        if (!entry->removed) snapshot.push_back(entry.get());
    for (Entry* entry : snapshot) {
        if (entry->removed) continue;
        engine::Guarded(eventName, "event handler", [&] { entry->Call(data); });
    }
    s.snapshots[depth] = std::move(snapshot);
    if (--s.delivering == 0) {
        s.disposed.clear();
        std::vector<Channel*> waiting = std::move(s.compactAfterPublish);
        s.compactAfterPublish.clear();
        for (Channel* channel : waiting) Compact(*channel);
    }
}

void EventBus::Dispose() {
    BusState& s = State();
    for (auto& [type, channel] : s.channels)
        for (auto& e : channel.entries) {
            e->removed = true;
            if (s.delivering > 0) s.disposed.push_back(std::move(e));
        }
    s.channels.clear();
    s.byOwner.clear();
    s.compactAfterPublish.clear();
}

size_t EventBus::SubscriberCount(const std::type_info& type) {
    const BusState& s = State();
    auto it = s.channels.find(type);
    return it == s.channels.end() ? 0 : it->second.entries.size() - it->second.removed;
}

}  // namespace game
