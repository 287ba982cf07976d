#pragma once
// Object and Ref<T>: every scene object and component is an Object with a slot in one handle
// table; a Ref<T> is a weak handle (slot index + generation) that reads null once the object is
// gone. Game code keeps Refs, never raw pointers that could dangle.
//
// Limits: main thread only. Index 0 is the null handle. A slot's generation moves on every time its
// object dies, so an old Ref never sees the slot's next tenant.
//
// Identity and existence are separate questions: two Refs are equal when they hold the same handle
// (as their hash says), alive or not; IsAlive() (or `ref != nullptr`, `if (ref)`) asks whether the
// object still exists. So a dead Ref stays itself in a set or map until its holder drops it.

#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle GetHandle() const { return handle_; }
    // The object that holds this handle now, or null when it is gone.
    static Object* Resolve(Handle handle);
    // Number of live objects (all scenes); for tests and leak checks.
    static size_t LiveCount();

    // Destruction observers: told the handle of every watched object as it is destroyed, so that a
    // system can drop what it keeps for that object at once instead of finding out later. They run
    // once per object: right after its OnDestroy when it has a destroy step (NotifyDestroyed, while
    // the handle still resolves), else inside its destructor, after the handle stopped resolving.
    // Either way they must use the handle only, never the object. At most a few observers (one per
    // system); a plain function each.
    using DestroyObserver = void (*)(Handle handle);
    static void AddDestroyObserver(DestroyObserver observer);
    static void RemoveDestroyObserver(DestroyObserver observer);
    // The observers hear of this object's destruction (once). False, and no effect, for a handle
    // that is gone or whose destruction was told already: nothing is left to watch.
    static bool WatchDestruction(Handle handle);
    // Tells the observers now that the object is destroyed, although its memory lives on until the
    // end of the destroy step (the scene calls it right after OnDestroy). Once per object; no
    // effect on a handle that is gone or unwatched.
    static void NotifyDestroyed(Handle handle);

private:
    Handle handle_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : handle_(object ? static_cast<const Object*>(object)->GetHandle() : Handle{}) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : handle_(other.GetHandle()) {}  // the same object, alive or not

    T* Get() const {
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> holds engine objects (components, game objects)");
        return static_cast<T*>(Object::Resolve(handle_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return IsAlive(); }
    // True while the object exists (false when the Ref was never set or its object is gone).
    bool IsAlive() const { return Object::Resolve(handle_) != nullptr; }
    // True when the Ref was never set or its object is gone.
    bool IsNull() const { return !IsAlive(); }
    Handle GetHandle() const { return handle_; }
    void Reset() { handle_ = {}; }

    // The same object, by handle: a dead Ref equals only Refs of that same object (and an unset Ref
    // only unset ones), which keeps == in step with std::hash. For "is it gone", compare with nullptr.
    bool operator==(const Ref& other) const { return handle_ == other.handle_; }
    // Dead or unset reads as null here, as in Get().
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return !IsAlive(); }

private:
    Handle handle_;
};

// Ref<Base> to Ref<Derived>: null when the object is gone or is not a Derived.
template <typename To, typename From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace engine

template <>
struct std::hash<engine::Handle> {
    size_t operator()(const engine::Handle& h) const noexcept {
        return (static_cast<size_t>(h.index) << 32) ^ h.generation;
    }
};

// By handle, as Ref's operator== compares.
template <typename T>
struct std::hash<engine::Ref<T>> {
    size_t operator()(const engine::Ref<T>& r) const noexcept {
        return std::hash<engine::Handle>{}(r.GetHandle());
    }
};
