#pragma once
// Routines and tasks: C++20 coroutines resumed by the engine loop.
//
//   Routine Blink() { co_await WaitForSeconds{0.5f}; Toggle(); co_await NextFrame{}; ... }
//   StartCoroutine(Blink());                    // runs at once up to its first wait
//
//   Task<int> Count(CancellationToken ct) { co_await Delay(1.0f); co_return 3; }
//   RunTask(Step(), GetCancellationTokenOnDestroy());
//
// A Routine belongs to the component that started it and stops when that component is disabled
// or destroyed. A Task belongs to nobody; it checks its cancellation token before every step and
// a cancelled task ends silently (also when it throws OperationCanceledException).
// Awaiting a Routine or a Task from another one runs the child at once up to its first wait; the
// parent resumes when the child ends, and an exception of the child comes out of the co_await.
//
// When waits resume, per frame (see Engine.h for the whole frame):
//   NextFrame, WaitForSeconds, WaitUntil: in the routine phase after Update, never in the frame
//     in which they were set. WaitForSeconds counts scaled time (seconds, >= 0).
//   WaitForEndOfFrame: at the end of the frame in which it was set (or the next one when set
//     inside the end-of-frame phase).
//
// Lifetime warning: a coroutine that is a lambda must not capture anything it uses after its first
// wait: the lambda object dies long before the coroutine. Use member functions or parameters.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;

struct NextFrame {};
struct WaitForSeconds {
    float seconds = 0;  // scaled seconds, >= 0
};
struct WaitForEndOfFrame {};
struct WaitUntil {
    std::function<bool()> predicate;  // checked once per frame
};
inline WaitForSeconds Delay(float seconds) { return WaitForSeconds{seconds}; }

// Identifies a running routine so that it can be stopped. Reads as not running once it ended.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class Scheduler;

namespace detail {

enum class WaitKind : uint8_t { None, NextFrame, Seconds, EndOfFrame, Until };

struct Wait {
    WaitKind kind = WaitKind::None;
    double resumeAt = 0;     // Seconds: scaled time at which to resume
    uint64_t frameSet = 0;   // frame in which the wait was set
    uint64_t serialSet = 0;  // scheduler phase serial at which the wait was set
    std::function<bool()> until;
};
inline Wait MakeWait(WaitKind kind) {
    Wait w;
    w.kind = kind;
    return w;
}

struct PromiseBase;

// One running coroutine chain (a top-level routine or task and the children it awaits).
struct CoroEntry {
    Scheduler* scheduler = nullptr;
    uint64_t id = 0;
    std::coroutine_handle<> root;  // owned; destroyed when the entry ends
    std::coroutine_handle<> leaf;  // the innermost suspended coroutine, resumed by the scheduler
    PromiseBase* rootPromise = nullptr;
    PromiseBase* leafPromise = nullptr;
    bool hasOwner = false;    // a routine: stops with its component
    Ref<Component> owner;
    CancellationToken token;  // a task: stops when cancelled
    std::string name;         // for log lines
    Wait wait;
    bool finished = false;
    bool running = false;
    bool stopRequested = false;
};

void SetWait(CoroEntry* entry, Wait wait);  // fills in frame and serial, defined in Routine.cpp

template <typename P>
struct ChildAwaiter;

struct PromiseBase {
    CoroEntry* entry = nullptr;
    std::coroutine_handle<> continuation;  // the awaiting parent, if any
    PromiseBase* parent = nullptr;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) {
                p.entry->leaf = p.continuation;
                p.entry->leafPromise = p.parent;
                return p.continuation;
            }
            if (p.entry) p.entry->finished = true;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    struct WaitAwaiter {
        Wait wait;
        bool await_ready() const noexcept { return false; }
        template <typename P>
        void await_suspend(std::coroutine_handle<P> h) {
            SetWait(h.promise().entry, std::move(wait));
        }
        void await_resume() const noexcept {}
    };
    WaitAwaiter await_transform(NextFrame) { return {MakeWait(WaitKind::NextFrame)}; }
    WaitAwaiter await_transform(WaitForSeconds w);
    WaitAwaiter await_transform(WaitForEndOfFrame) { return {MakeWait(WaitKind::EndOfFrame)}; }
    WaitAwaiter await_transform(WaitUntil w) {
        Wait wait = MakeWait(WaitKind::Until);
        wait.until = std::move(w.predicate);
        return {std::move(wait)};
    }
    template <typename Child>
    decltype(auto) await_transform(Child&& child) {
        return std::forward<Child>(child).MakeAwaiter();
    }
};

template <typename P>
struct ChildAwaiter {
    std::coroutine_handle<P> child;
    bool await_ready() const noexcept { return !child || child.done(); }
    template <typename Parent>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Parent> parent) noexcept {
        P& cp = child.promise();
        PromiseBase& pp = parent.promise();
        cp.entry = pp.entry;
        cp.continuation = parent;
        cp.parent = &pp;
        pp.entry->leaf = child;
        pp.entry->leafPromise = &cp;
        return child;
    }
    decltype(auto) await_resume() {
        if (!child) throw std::logic_error("awaited an empty routine or task");
        P& cp = child.promise();
        if (cp.error) std::rethrow_exception(cp.error);
        return cp.TakeResult();
    }
};

// Owns a coroutine frame until it is handed to the scheduler or awaited.
template <typename P>
class UniqueCoroutine {
public:
    UniqueCoroutine() = default;
    explicit UniqueCoroutine(std::coroutine_handle<P> h) : handle_(h) {}
    UniqueCoroutine(UniqueCoroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    UniqueCoroutine& operator=(UniqueCoroutine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~UniqueCoroutine() { Reset(); }
    std::coroutine_handle<P> Get() const { return handle_; }
    std::coroutine_handle<P> Release() { return std::exchange(handle_, {}); }
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

private:
    std::coroutine_handle<P> handle_;
};

// What a coroutine's return object does: own the frame until the scheduler or an awaiting
// coroutine takes it. `Object` is the return type itself (Routine, Task<T>).
template <typename Object, typename Result>
struct CoroutinePromise : PromiseBase {
    std::optional<Result> result;
    Object get_return_object() { return Object(std::coroutine_handle<CoroutinePromise>::from_promise(*this)); }
    template <typename U>
    void return_value(U&& value) {
        result.emplace(std::forward<U>(value));
    }
    Result TakeResult() { return std::move(*result); }
};

template <typename Object>
struct CoroutinePromise<Object, void> : PromiseBase {
    Object get_return_object() { return Object(std::coroutine_handle<CoroutinePromise>::from_promise(*this)); }
    void return_void() noexcept {}
    void TakeResult() noexcept {}
};

template <typename Object, typename Result>
class CoroutineObject {
public:
    using promise_type = CoroutinePromise<Object, Result>;

    ChildAwaiter<promise_type> MakeAwaiter() && { return {frame_.Get()}; }
    std::coroutine_handle<promise_type> Release() { return frame_.Release(); }
    bool Valid() const { return static_cast<bool>(frame_.Get()); }

protected:
    CoroutineObject() = default;
    explicit CoroutineObject(std::coroutine_handle<promise_type> h) : frame_(h) {}

private:
    UniqueCoroutine<promise_type> frame_;
};

}  // namespace detail

// A routine: a coroutine run by the engine loop for the component that started it.
class [[nodiscard]] Routine : public detail::CoroutineObject<Routine, void> {
public:
    Routine() = default;

private:
    friend promise_type;
    using CoroutineObject::CoroutineObject;
};

// A task: a coroutine with an optional result, run on the main loop and stopped by its token.
template <typename T = void>
class [[nodiscard]] Task : public detail::CoroutineObject<Task<T>, T> {
public:
    Task() = default;

private:
    friend typename detail::CoroutineObject<Task<T>, T>::promise_type;
    using detail::CoroutineObject<Task<T>, T>::CoroutineObject;
};

// The scheduler behind routines and tasks; one per engine.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the routine at once up to its first wait; it then belongs to `owner`.
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    // Runs the task at once up to its first wait; it ends silently once `token` fires.
    template <typename T>
    RoutineHandle StartTask(Task<T> task, CancellationToken token, std::string name) {
        auto h = task.Release();
        if (!h) return {};
        return Launch(h, &h.promise(), false, nullptr, std::move(token), std::move(name));
    }

    void Stop(RoutineHandle handle);
    void StopAll(const Component& owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    // The engine's clock, set at the start of every frame: waits are measured against it.
    void SetClock(uint64_t frame, double time) {
        frame_ = frame;
        time_ = time;
    }
    // Loop phases (called by the engine).
    void RunFramePhase();
    void RunEndOfFramePhase();
    // Ends every coroutine at once (engine shutdown).
    void Clear();

    uint64_t Frame() const { return frame_; }
    double Time() const { return time_; }
    uint64_t Serial() const { return serial_; }

private:
    RoutineHandle Launch(std::coroutine_handle<> root, detail::PromiseBase* promise, bool hasOwner,
                         Component* owner, CancellationToken token, std::string name);
    void Step(detail::CoroEntry& entry);
    void End(detail::CoroEntry& entry);
    bool ShouldStop(const detail::CoroEntry& entry) const;
    void Compact();

    std::vector<std::unique_ptr<detail::CoroEntry>> entries_;
    uint64_t nextId_ = 1;
    uint64_t frame_ = 0;
    double time_ = 0;
    uint64_t serial_ = 1;
};

}  // namespace engine
