/*
 * Gives each Object a slot in a shared table and turns a handle back into a pointer only while the
 * slot's generation matches. The constructor reuses a freed slot before growing the table; the
 * destructor advances the generation and frees the slot. Watching marks the slot, and whichever
 * comes first, NotifyDestroyed or the destructor, takes the mark and tells the observers.
 */
#include "engine/core/Ref.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    bool watched = false;  // the destruction observers hear of this tenant's end
    bool told = false;     // they heard already (NotifyDestroyed): not watched again
};

struct HandleTable {
    std::vector<Slot> slots{Slot{}};  // slot 0: the null handle
    std::vector<uint32_t> freeList;
    size_t live = 0;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

std::vector<Object::DestroyObserver>& Observers() {
    static std::vector<Object::DestroyObserver> observers;
    return observers;
}

void Tell(Handle handle) {
    // By index: an observer may add or remove observers.
    auto& observers = Observers();
    for (size_t i = 0; i < observers.size(); ++i) observers[i](handle);
}

}  // namespace

Object::Object() {
    HandleTable& t = Table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = this;
    handle_ = Handle{index, t.slots[index].generation};
    ++t.live;
}

Object::~Object() {
    HandleTable& t = Table();
    Slot& slot = t.slots[handle_.index];
    const bool watched = std::exchange(slot.watched, false);
    slot.told = false;
    slot.object = nullptr;
    // Generation 0 is skipped on wrap-around: 0xFFFFFFFF goes to 0, then to 1, so no live object
    // carries a default Handle's generation.
    if (++slot.generation == 0) slot.generation = 1;
    t.freeList.push_back(handle_.index);
    --t.live;
    // Comes last, once the table is consistent: an observer that creates an object may take this
    // slot or grow the vector, which would invalidate `slot`. handle_ still has the old
    // generation, so it resolves to null.
    if (watched) Tell(handle_);
}

Object* Object::Resolve(Handle handle) {
    if (handle.index == 0) return nullptr;
    const HandleTable& t = Table();
    if (handle.index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

size_t Object::LiveCount() { return Table().live; }

void Object::AddDestroyObserver(DestroyObserver observer) {
    auto& observers = Observers();
    if (observer && std::find(observers.begin(), observers.end(), observer) == observers.end())
        observers.push_back(observer);
}

void Object::RemoveDestroyObserver(DestroyObserver observer) {
    std::erase(Observers(), observer);
}

bool Object::WatchDestruction(Handle handle) {
    if (!Resolve(handle)) return false;
    // Resolve has already ruled out index 0 and indices past the end.
    Slot& slot = Table().slots[handle.index];
    if (slot.told) return false;
    slot.watched = true;
    return true;
}

void Object::NotifyDestroyed(Handle handle) {
    if (!Resolve(handle)) return;
    Slot& slot = Table().slots[handle.index];
    // Set before the observers run, so one that calls WatchDestruction on this handle gets false.
    slot.told = true;
    if (std::exchange(slot.watched, false)) Tell(handle);
}

}  // namespace engine
