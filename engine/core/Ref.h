#pragma once
// Object and Ref<T>: every scene object and component is an Object with a slot in one handle
// table; a Ref<T> is a weak handle (slot index + generation) that reads null once the object is
// gone. Game code keeps Refs, never raw pointers that could dangle.
//
// Limits: main thread only. Index 0 is the null handle. A slot's generation moves on every time its
// object dies, so an old Ref never sees the slot's next tenant.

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
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> holds engine objects (components, game objects)");
        return static_cast<T*>(Object::Resolve(handle_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when the Ref was never set or its object is gone.
    bool IsNull() const { return Get() == nullptr; }
    Handle GetHandle() const { return handle_; }
    void Reset() { handle_ = {}; }

    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    Handle handle_;
};

// Ref<Base> to Ref<Derived>: null when the object is gone or is not a Derived.
template <typename To, typename From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace engine

template <typename T>
struct std::hash<engine::Ref<T>> {
    size_t operator()(const engine::Ref<T>& r) const noexcept {
        auto h = r.GetHandle();
        return (static_cast<size_t>(h.index) << 32) ^ h.generation;
    }
};
