#pragma once
// Routines and tasks: C++20 coroutines resumed by the engine loop.
//
//   Routine Blink() { co_await WaitForSeconds{0.5f}; Toggle(); co_await NextFrame{}; ... }
//   StartCoroutine(Blink());                    // runs at once up to its first wait
//
//   Task<int> Count(CancellationToken ct) { co_await Delay(1.0f); co_return 3; }
//   RunTask(Step());                            // inside a component: the task belongs to it
//   engine::RunTask(Step(), GetCancellationTokenOnDestroy());   // the same, from anywhere
//   engine::RunTask(Load(), source.Token(), "loader");          // a free task
//
// Owners. A Routine belongs to the component that started it and stops when that component is
// disabled or destroyed. A Task belongs to the component whose destroy token it was started with
// (Component::RunTask uses that token): it keeps running while the component is disabled, and its
// frame is destroyed in the component's destroy step, after OnDestroy, while the component is still
// whole, so the task's locals may touch it in their destructors. At engine shutdown every frame is
// destroyed first instead, before any OnDisable or OnDestroy, with the owners' destroy tokens
// already fired. A task with any other token is free: it ends in the routine phase after its
// token fires, or at engine shutdown (before the scenes go). A task checks its token before every
// step; a cancelled task ends silently (also when it throws OperationCanceledException). A free
// task must not keep a component that may die before its token fires.
// Awaiting a Routine or a Task from another one runs the child at once up to its first wait; the
// parent resumes when the child ends, and an exception of the child comes out of the co_await.
//
// When waits resume, per frame (see Engine.h for the whole frame):
//   NextFrame, WaitForSeconds, WaitUntil: in the routine phase after Update, never in the frame
//     in which they were set. WaitForSeconds counts scaled time (seconds, >= 0).
//   WaitForEndOfFrame: at the end of the frame in which it was set (or the next one when set
//     inside the end-of-frame phase).
//   Routines and tasks due in the same phase resume in the order they were started.
// Errors: anything a step or a WaitUntil predicate throws (std::exception or not) is logged with
// the owner's name (a free task: its name) and ends that coroutine; the loop carries on.
// Costs: a phase costs the coroutines due in it plus every WaitUntil predicate and every free task
// with a token; timed waits sit in a heap by resume time. Stopping a component's coroutines costs
// its own coroutines only.
//
// Lifetime warning: a coroutine that is a lambda must not capture anything it uses after its first
// wait: the lambda object dies long before the coroutine. Use member functions or parameters.
//
// Compiler warning (g++ 12): a temporary with a destructor inside a co_await expression is
// destroyed twice. `co_await WaitUntil{[this] {...}}` is safe (WaitUntil has a constructor for this
// reason, and a closure of pointers and numbers has no destructor); a condition that captures a
// string, a vector or a shared_ptr by value must be a named local: `WaitUntil until{...};
// co_await std::move(until);`.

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
    // A constructor, not an aggregate: g++ 12 destroys a braced aggregate temporary awaited with
    // co_await twice, which frees a predicate too big for std::function's inner buffer twice.
    explicit WaitUntil(std::function<bool()> condition) : predicate(std::move(condition)) {}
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

// Which of the scheduler's wait lists holds an entry.
enum class Filed : uint8_t { None, NextFrame, Timer, Until, EndOfFrame };

// One running coroutine chain (a top-level routine or task and the children it awaits). Entries
// live in the scheduler's slots and are reused; `generation` moves on every time one ends.
struct CoroEntry {
    Scheduler* scheduler = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 1;
    uint64_t order = 0;            // start order: entries due in one phase resume by it
    std::coroutine_handle<> root;  // owned; destroyed when the entry ends
    std::coroutine_handle<> leaf;  // the innermost suspended coroutine, resumed by the scheduler
    PromiseBase* rootPromise = nullptr;
    PromiseBase* leafPromise = nullptr;
    // The owning component, or null for a free task. Valid while the entry runs: a component ends
    // its entries in its destroy step.
    Component* owner = nullptr;
    size_t ownerIndex = 0;        // place in the owner's list
    bool isRoutine = false;       // stops when its owner is disabled, not only destroyed
    CancellationToken token;      // a task: stops when cancelled
    std::string name;             // for log lines; empty: the owner's name
    Wait wait;
    Filed filed = Filed::None;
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
    // Runs the task at once up to its first wait; it ends silently once `token` fires. A component's
    // destroy token makes the task that component's (see the top of this file). `name` names it in
    // log lines; empty: the owning component's name, or "task".
    template <typename T>
    RoutineHandle StartTask(Task<T> task, CancellationToken token, std::string name) {
        auto h = task.Release();
        if (!h) return {};
        return LaunchTask(h, &h.promise(), std::move(token), std::move(name));
    }

    void Stop(RoutineHandle handle);
    // Stops the routines of `owner` (not its tasks): it is disabled, or asked to.
    void StopAll(const Component& owner);
    // Ends every routine and task of `owner`: its destroy step, while it is still whole.
    void EndOwned(Component& owner);
    // For a component being freed that still has coroutines (it skipped its destroy step): they end
    // now, or when their running step returns, and no longer name it.
    void Orphan(Component& owner);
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
    // Ends every coroutine at once, in start order (engine shutdown). Coroutines started by the
    // frames it destroys are refused while it runs.
    void Clear();

    uint64_t Frame() const { return frame_; }
    double Time() const { return time_; }
    uint64_t Serial() const { return serial_; }

private:
    // Names an entry in one generation: reads as gone once the entry ended.
    struct Ticket {
        detail::CoroEntry* entry;
        uint32_t generation;
        uint64_t order;  // the entry's start order, here so that sorting reads no entry
        bool Live() const { return entry->generation == generation && entry->root; }
    };
    static Ticket TicketOf(detail::CoroEntry& e) { return {&e, e.generation, e.order}; }
    struct Timer {
        double resumeAt;
        Ticket ticket;
    };

    RoutineHandle LaunchTask(std::coroutine_handle<> root, detail::PromiseBase* promise,
                             CancellationToken token, std::string name);
    RoutineHandle Launch(std::coroutine_handle<> root, detail::PromiseBase* promise, Component* owner,
                         bool isRoutine, CancellationToken token, std::string name);
    detail::CoroEntry& NewEntry();
    void Step(detail::CoroEntry& entry);
    void File(detail::CoroEntry& entry);
    void End(detail::CoroEntry& entry);
    void Release(detail::CoroEntry& entry);
    static void Detach(detail::CoroEntry& entry);
    bool ShouldStop(const detail::CoroEntry& entry) const;
    bool Due(detail::CoroEntry& entry);
    const std::string& NameOf(const detail::CoroEntry& entry) const;
    detail::CoroEntry* Find(RoutineHandle handle) const;
    void EndTickets(std::vector<Ticket>& tickets);
    void EndCancelledFreeTasks();
    void PruneTimers();
    static void SortByStartOrder(std::vector<Ticket>& tickets);

    std::vector<std::unique_ptr<detail::CoroEntry>> slots_;
    std::vector<uint32_t> freeSlots_;
    uint64_t nextOrder_ = 1;
    // Wait lists. Tickets of ended entries are skipped where they are met.
    std::vector<Ticket> nextFrame_;   // NextFrame
    std::vector<Timer> timers_;       // WaitForSeconds: a min-heap by resume time
    size_t liveTimers_ = 0;           // timers_ entries still waited on
    std::vector<Ticket> until_;       // WaitUntil: polled every routine phase
    std::vector<Ticket> endOfFrame_;  // WaitForEndOfFrame
    std::vector<Ticket> freeTasks_;   // free tasks whose token can fire, in start order
    std::vector<Ticket> due_, scratch_;
    bool clearing_ = false;
    uint64_t frame_ = 0;
    double time_ = 0;
    uint64_t serial_ = 1;
};

}  // namespace engine
