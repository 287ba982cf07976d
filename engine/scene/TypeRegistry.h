#pragma once
// TypeRegistry<T>: the live instances of one component type or interface in one scene, kept up to
// date by the scene as components are enabled, disabled, attached and destroyed, so that a lookup
// by type never walks the scene. Get one with Scene::Registry<T>(membership).
//
//   for (IAgentCirclePoint* unit : scene.Registry<IAgentCirclePoint>()) ...
//   SceneLoader* loader = scene.Registry<SceneLoader>().First();
//
// Membership:
//   Enabled   components whose OnEnable ran and whose OnDisable has not (IsActiveAndEnabled): they
//             join just before their OnEnable and leave just before their OnDisable.
//   Attached  every component of the scene, active or not, from AddComponent until it is freed
//             at the destroy step (what FindObjectOfType(true) would see).
// Order: the order in which instances joined. For the objects of a scene that goes live, and for
// objects created one after the other, that is scene order; an instance that leaves and joins
// again goes to the end.
//
// Walking is safe against changes made by the walk: an instance that leaves during the walk is
// skipped, one that joins is not visited by that walk. Holes are closed at a frame's destroy step
// once they are half the list, so a walk costs at most twice the live instances. Limits: main
// thread only; a registry lives as long as its scene; T may be any class that a component can be
// dynamic_cast to (a component type or an interface it implements).

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

enum class RegistryMembership : uint8_t { Enabled = 0, Attached = 1 };

namespace detail {

// The untyped part: the instances as T* stored as void*, with holes (null) where one left.
class RegistryBase {
public:
    virtual ~RegistryBase() = default;
    // `c` as the registry's type, or null when it is not one.
    virtual void* Cast(Component& c) const = 0;

    size_t Count() const { return live_; }
    void Add(Component& c, void* typed);
    void Remove(const Component& c);
    // Closes the holes once they are half the list; only at a point where nobody walks the
    // registry (the destroy step).
    void Compact();

protected:
    std::vector<void*> items_;
    std::vector<const Component*> owners_;                  // parallel to items_
    std::unordered_map<const Component*, uint32_t> index_;  // place in items_
    size_t live_ = 0;
    // Every item before it is a hole (holes are only made or closed, never filled): where
    // First() starts looking.
    mutable size_t head_ = 0;
};

// One number per type asked for, program-wide, so a scene finds a registry by index.
uint32_t NextRegistryTypeId();
template <typename T>
uint32_t RegistryTypeId() {
    static const uint32_t id = NextRegistryTypeId();
    return id;
}

}  // namespace detail

template <typename T>
class TypeRegistry final : public detail::RegistryBase {
public:
    void* Cast(Component& c) const override { return dynamic_cast<T*>(&c); }

    // The first live instance, or null.
    T* First() const {
        for (; head_ < items_.size(); ++head_)
            if (void* item = items_[head_]) return static_cast<T*>(item);
        return nullptr;
    }
    bool Empty() const { return live_ == 0; }

    class Iterator {
    public:
        T* operator*() const { return static_cast<T*>((*items_)[index_]); }
        Iterator& operator++() {
            ++index_;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class TypeRegistry;
        Iterator(const std::vector<void*>* items, size_t index, size_t end) : items_(items), index_(index), end_(end) {
            Skip();
        }
        void Skip() {
            while (index_ < end_ && (index_ >= items_->size() || !(*items_)[index_])) ++index_;
        }
        const std::vector<void*>* items_;
        size_t index_;
        size_t end_;
    };
    // The walk covers the instances present when it began.
    Iterator begin() const { return Iterator(&items_, 0, items_.size()); }
    Iterator end() const { return Iterator(&items_, items_.size(), items_.size()); }

    std::vector<T*> ToVector() const {
        std::vector<T*> out;
        out.reserve(live_);
        for (T* t : *this) out.push_back(t);
        return out;
    }
};

}  // namespace engine
