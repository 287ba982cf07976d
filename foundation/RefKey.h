#pragma once
// RefKey: engine::Ref<T> as a map key. Keys compare and hash by handle, as Refs do, so an entry of
// an object that is gone stays distinct until its owner drops it.

#include <tsl/ordered_map.h>

#include "engine/core/Ref.h"

namespace game {

struct RefHandleHash {
    template <typename T>
    size_t operator()(const engine::Ref<T>& r) const noexcept {
        const engine::Handle h = r.GetHandle();
        return (static_cast<size_t>(h.index) << 32) ^ h.generation;
    }
};

struct RefHandleEqual {
    template <typename T>
    bool operator()(const engine::Ref<T>& a, const engine::Ref<T>& b) const noexcept {
        return a.GetHandle() == b.GetHandle();
    }
};

// A map keyed by objects, in insertion order.
template <typename K, typename V>
using RefMap = tsl::ordered_map<engine::Ref<K>, V, RefHandleHash, RefHandleEqual>;

}  // namespace game
