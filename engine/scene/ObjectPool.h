#pragma once
// ObjectPool<T>: keeps released elements for reuse instead of making new ones. Generic: T is any
// copyable handle (Ref<GameObject>, std::shared_ptr<Bullet>, an index...). The pool calls the
// functions of its settings:
//   create     makes a new element when none is kept (required)
//   onGet      on every element handed out (new or reused)
//   onRelease  on every element taken back and kept
//   onDestroy  on an element the pool lets go of: released while `maxSize` are kept already,
//              or kept when Clear() runs
//   isAlive    optional: an element for which it answers false is dropped without any call
//              (a kept scene object that was destroyed meanwhile is never handed out)
// With `collectionCheck`, releasing an element that is kept already is reported as an error and
// ignored, so a double release can never hand one element to two users.
//
// Limits: main thread only. The destructor calls no function: kept elements are simply
// forgotten (call Clear() first to destroy them). An element that was never taken from this pool
// can be released into it; the pool cannot tell.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

template <typename T>
struct ObjectPoolSettings {
    std::function<T()> create;
    std::function<void(T&)> onGet;
    std::function<void(T&)> onRelease;
    std::function<void(T&)> onDestroy;
    std::function<bool(const T&)> isAlive;
    bool collectionCheck = true;
    size_t defaultCapacity = 10;  // room reserved for kept elements at creation
    size_t maxSize = 10000;       // kept elements at most, >= 1
    std::string name;             // names the pool in log lines
};

namespace detail {

// The identity under which the double-release check remembers an element: the element itself,
// or for a Ref its handle (two dead Refs compare equal, their handles do not).
template <typename T>
struct PoolIdentity {
    static const T& Of(const T& element) { return element; }
};
template <typename U>
struct PoolIdentity<Ref<U>> {
    static uint64_t Of(const Ref<U>& element) {
        const Handle h = element.GetHandle();
        return (static_cast<uint64_t>(h.index) << 32) | h.generation;
    }
};

template <typename T>
using PoolKey = std::decay_t<decltype(PoolIdentity<T>::Of(std::declval<const T&>()))>;

template <typename K>
concept Hashable = requires(const K& k) { std::hash<K>{}(k); };

}  // namespace detail

template <typename T>
class ObjectPool {
public:
    explicit ObjectPool(ObjectPoolSettings<T> settings) : settings_(std::move(settings)) {
        if (!settings_.create) throw std::invalid_argument("ObjectPool: a create function is required");
        if (settings_.maxSize < 1) settings_.maxSize = 1;
        kept_.reserve(std::min(settings_.defaultCapacity, settings_.maxSize));
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // A kept element (the most recently released first), else a new one.
    T Get() {
        std::optional<T> kept = TakeKept();
        if (!kept) {
            kept.emplace(settings_.create());
            if (!settings_.isAlive || settings_.isAlive(*kept)) ++countAll_;
        }
        if (settings_.onGet) settings_.onGet(*kept);
        return std::move(*kept);
    }

    // Takes `element` back: kept (onRelease) while fewer than maxSize are kept, else let go
    // (onDestroy). A second release of a kept element is reported and changes nothing.
    void Release(T element) {
        if (settings_.isAlive && !settings_.isAlive(element)) {
            Forget();
            return;
        }
        if (settings_.collectionCheck && IsKept(element)) {
            Log::Error("ObjectPool{}: an element was released while it is in the pool already; the release is ignored",
                       settings_.name.empty() ? "" : " '" + settings_.name + "'");
            return;
        }
        if (kept_.size() >= settings_.maxSize) {
            Forget();
            if (settings_.onDestroy) settings_.onDestroy(element);
            return;
        }
        if (settings_.onRelease) settings_.onRelease(element);
        Remember(element);
        kept_.push_back(std::move(element));
    }

    // Lets go of every kept element (onDestroy for each).
    void Clear() {
        auto kept = std::exchange(kept_, {});
        keys_.clear();
        for (T& element : kept) {
            Forget();
            if (settings_.onDestroy) settings_.onDestroy(element);
        }
    }

    size_t CountInactive() const { return kept_.size(); }       // kept, ready for Get
    size_t CountAll() const { return countAll_; }               // made and not let go of
    size_t CountActive() const { return countAll_ - std::min(countAll_, kept_.size()); }  // handed out
    size_t MaxSize() const { return settings_.maxSize; }
    const std::string& Name() const { return settings_.name; }

private:
    using Key = detail::PoolKey<T>;
    static constexpr bool kHashed = detail::Hashable<Key>;

    // The last usable kept element; dead ones are dropped on the way.
    std::optional<T> TakeKept() {
        while (!kept_.empty()) {
            T element = std::move(kept_.back());
            kept_.pop_back();
            Unremember(element);
            if (settings_.isAlive && !settings_.isAlive(element)) {
                Forget();
                continue;
            }
            return element;
        }
        return std::nullopt;
    }

    bool IsKept(const T& element) const {
        if constexpr (kHashed) {
            return keys_.count(detail::PoolIdentity<T>::Of(element)) > 0;
        } else {
            for (const T& k : kept_)
                if (detail::PoolIdentity<T>::Of(k) == detail::PoolIdentity<T>::Of(element)) return true;
            return false;
        }
    }
    void Remember(const T& element) {
        if constexpr (kHashed)
            if (settings_.collectionCheck) keys_.insert(detail::PoolIdentity<T>::Of(element));
    }
    void Unremember(const T& element) {
        if constexpr (kHashed)
            if (settings_.collectionCheck) keys_.erase(detail::PoolIdentity<T>::Of(element));
    }
    void Forget() {
        if (countAll_ > 0) --countAll_;
    }

    struct NoKeys {
        void clear() {}
    };

    ObjectPoolSettings<T> settings_;
    std::vector<T> kept_;
    std::conditional_t<kHashed, std::unordered_set<Key>, NoKeys> keys_;
    size_t countAll_ = 0;
};

}  // namespace engine
