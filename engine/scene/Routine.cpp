#include "engine/scene/Routine.h"

#include <algorithm>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace detail {

void SetWait(CoroEntry* entry, Wait wait) {
    wait.frameSet = entry->scheduler->Frame();
    wait.serialSet = entry->scheduler->Serial();
    entry->wait = std::move(wait);
}

PromiseBase::WaitAwaiter PromiseBase::await_transform(WaitForSeconds w) {
    Wait wait = MakeWait(WaitKind::Seconds);
    wait.resumeAt = entry->scheduler->Time() + std::max(0.0f, w.seconds);
    return {std::move(wait)};
}

}  // namespace detail

namespace {

// Floating time sums drift; a wait due within this margin counts as due.
constexpr double kTimeEpsilon = 1e-6;

bool IsCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A handle is the entry's slot and generation: a handle of an ended entry never names the next
// tenant of its slot.
RoutineHandle HandleOf(const detail::CoroEntry& e) {
    return RoutineHandle{(static_cast<uint64_t>(e.generation) << 32) | (static_cast<uint64_t>(e.slot) + 1)};
}

bool LaterTimer(double a, double b) { return a > b; }

}  // namespace

Scheduler::~Scheduler() { Clear(); }

detail::CoroEntry* Scheduler::Find(RoutineHandle handle) const {
    if (!handle) return nullptr;
    const uint64_t slot = (handle.id & 0xffffffffu) - 1;
    const auto generation = static_cast<uint32_t>(handle.id >> 32);
    if (slot >= slots_.size()) return nullptr;
    detail::CoroEntry* e = slots_[slot].get();
    return e->generation == generation && e->root ? e : nullptr;
}

detail::CoroEntry& Scheduler::NewEntry() {
    if (!freeSlots_.empty()) {
        const uint32_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        return *slots_[slot];
    }
    auto entry = std::make_unique<detail::CoroEntry>();
    entry->scheduler = this;
    entry->slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back(std::move(entry));
    return *slots_.back();
}

RoutineHandle Scheduler::StartRoutine(Component& owner, Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    return Launch(h, &h.promise(), &owner, true, {}, {});
}

RoutineHandle Scheduler::LaunchTask(std::coroutine_handle<> root, detail::PromiseBase* promise,
                                    CancellationToken token, std::string name) {
    // A component's destroy token makes the task that component's, while the component exists.
    Component* owner = dynamic_cast<Component*>(Object::Resolve(token.Owner()));
    return Launch(root, promise, owner, false, std::move(token), std::move(name));
}

RoutineHandle Scheduler::Launch(std::coroutine_handle<> root, detail::PromiseBase* promise, Component* owner,
                                bool isRoutine, CancellationToken token, std::string name) {
    if (clearing_) {  // started by a frame that Clear is destroying: nothing runs any more
        root.destroy();
        return {};
    }
    detail::CoroEntry& e = NewEntry();
    e.order = nextOrder_++;
    e.root = root;
    e.leaf = root;
    e.rootPromise = promise;
    e.leafPromise = promise;
    e.owner = owner;
    e.isRoutine = isRoutine;
    e.token = std::move(token);
    e.name = std::move(name);
    e.wait = {};
    e.filed = detail::Filed::None;
    e.finished = e.running = e.stopRequested = false;
    promise->entry = &e;
    if (owner) {
        e.ownerIndex = owner->coroutines_.size();
        owner->coroutines_.push_back(&e);
    } else if (e.token.CanBeCanceled()) {
        freeTasks_.push_back(TicketOf(e));
    }
    const RoutineHandle handle = HandleOf(e);
    Step(e);
    return Find(handle) ? handle : RoutineHandle{};
}

const std::string& Scheduler::NameOf(const detail::CoroEntry& e) const {
    static const std::string task = "task";
    if (!e.name.empty()) return e.name;
    return e.owner ? e.owner->GetName() : task;
}

bool Scheduler::ShouldStop(const detail::CoroEntry& e) const {
    if (e.stopRequested) return true;
    if (e.isRoutine && (!e.owner || !e.owner->CanRunRoutines())) return true;
    return e.token.IsCancellationRequested();
}

void Scheduler::Step(detail::CoroEntry& e) {
    if (!e.root) return;
    if (ShouldStop(e)) {
        End(e);
        return;
    }
    e.wait = {};
    e.running = true;
    try {
        e.leaf.resume();
    } catch (...) {
        // A coroutine keeps its own errors in its promise; this is the last line behind that.
        e.finished = true;
        if (!e.rootPromise->error) e.rootPromise->error = std::current_exception();
    }
    e.running = false;
    if (e.finished) {
        if (e.rootPromise->error && !IsCancellation(e.rootPromise->error)) {
            try {
                std::rethrow_exception(e.rootPromise->error);
            } catch (const std::exception& ex) {
                Log::Error("{}: routine raised: {}", NameOf(e), PrintableText(ex.what(), NoCut));
            } catch (...) {
                Log::Error("{}: routine raised an unknown exception", NameOf(e));
            }
        }
        End(e);
    } else if (e.stopRequested) {
        End(e);
    } else {
        File(e);
    }
}

void Scheduler::File(detail::CoroEntry& e) {
    const Ticket ticket = TicketOf(e);
    switch (e.wait.kind) {
        case detail::WaitKind::None:
        case detail::WaitKind::NextFrame:
            e.filed = detail::Filed::NextFrame;
            nextFrame_.push_back(ticket);
            break;
        case detail::WaitKind::Seconds:
            e.filed = detail::Filed::Timer;
            timers_.push_back({e.wait.resumeAt, ticket});
            std::push_heap(timers_.begin(), timers_.end(),
                           [](const Timer& a, const Timer& b) { return LaterTimer(a.resumeAt, b.resumeAt); });
            ++liveTimers_;
            break;
        case detail::WaitKind::Until:
            e.filed = detail::Filed::Until;
            until_.push_back(ticket);
            break;
        case detail::WaitKind::EndOfFrame:
            e.filed = detail::Filed::EndOfFrame;
            endOfFrame_.push_back(ticket);
            break;
    }
}

void Scheduler::End(detail::CoroEntry& e) {
    if (!e.root) return;
    if (e.running) {  // stopped from inside its own step: end it once the step returns
        e.stopRequested = true;
        return;
    }
    auto root = std::exchange(e.root, {});
    e.leaf = {};
    if (e.filed == detail::Filed::Timer) --liveTimers_;
    e.filed = detail::Filed::None;
    root.destroy();  // destroys the awaited children too: they live in the parents' frames
    Release(e);
}

void Scheduler::Detach(detail::CoroEntry& e) {
    Component* owner = std::exchange(e.owner, nullptr);
    if (!owner) return;
    auto& list = owner->coroutines_;
    detail::CoroEntry* last = list.back();
    list[e.ownerIndex] = last;
    last->ownerIndex = e.ownerIndex;
    list.pop_back();
}

void Scheduler::Release(detail::CoroEntry& e) {
    Detach(e);
    e.wait = {};
    e.token = {};
    e.name.clear();
    e.rootPromise = e.leafPromise = nullptr;
    if (++e.generation == 0) e.generation = 1;
    freeSlots_.push_back(e.slot);
}

void Scheduler::SortByStartOrder(std::vector<Ticket>& tickets) {
    std::sort(tickets.begin(), tickets.end(), [](const Ticket& a, const Ticket& b) { return a.order < b.order; });
}

void Scheduler::EndTickets(std::vector<Ticket>& tickets) {
    SortByStartOrder(tickets);
    for (const Ticket& t : tickets)
        if (t.Live()) End(*t.entry);
}

void Scheduler::Stop(RoutineHandle handle) {
    if (detail::CoroEntry* e = Find(handle)) End(*e);
}

void Scheduler::StopAll(const Component& owner) {
    if (owner.coroutines_.empty()) return;
    std::vector<Ticket> tickets;
    for (detail::CoroEntry* e : owner.coroutines_)
        if (e->isRoutine) tickets.push_back(TicketOf(*e));
    EndTickets(tickets);
}

void Scheduler::EndOwned(Component& owner) {
    if (owner.coroutines_.empty()) return;
    std::vector<Ticket> tickets;
    for (detail::CoroEntry* e : owner.coroutines_) tickets.push_back(TicketOf(*e));
    EndTickets(tickets);
}

void Scheduler::Orphan(Component& owner) {
    std::vector<Ticket> tickets;
    for (detail::CoroEntry* e : owner.coroutines_) tickets.push_back(TicketOf(*e));
    SortByStartOrder(tickets);
    for (const Ticket& t : tickets) {
        if (!t.Live()) continue;
        detail::CoroEntry& e = *t.entry;
        if (e.running) {
            Detach(e);
            e.stopRequested = true;
        } else {
            End(e);
        }
    }
    while (!owner.coroutines_.empty()) {  // started by the frames just destroyed
        detail::CoroEntry& e = *owner.coroutines_.back();
        Detach(e);
        e.stopRequested = true;
    }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    const detail::CoroEntry* e = Find(handle);
    return e && !ShouldStop(*e);
}

size_t Scheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(),
                                             [this](const auto& e) { return e->root && !ShouldStop(*e); }));
}

void Scheduler::EndCancelledFreeTasks() {
    std::vector<Ticket> tasks;
    tasks.swap(freeTasks_);
    std::vector<Ticket> kept;
    for (const Ticket& t : tasks) {
        if (!t.Live()) continue;
        if (t.entry->token.IsCancellationRequested())
            End(*t.entry);  // silently
        else
            kept.push_back(t);
    }
    // Tasks started by the frames just destroyed came later: they stay after the others.
    kept.insert(kept.end(), freeTasks_.begin(), freeTasks_.end());
    freeTasks_.swap(kept);
}

void Scheduler::PruneTimers() {
    // Stopped entries leave their timers behind; drop them once they are most of the heap.
    if (timers_.size() < 64 || timers_.size() < 2 * liveTimers_) return;
    std::erase_if(timers_, [](const Timer& t) { return !t.ticket.Live(); });
    std::make_heap(timers_.begin(), timers_.end(),
                   [](const Timer& a, const Timer& b) { return LaterTimer(a.resumeAt, b.resumeAt); });
}

bool Scheduler::Due(detail::CoroEntry& e) {
    if (e.wait.kind != detail::WaitKind::Until || !e.wait.until) return true;
    // The entry counts as running while its condition runs: a condition that ends its own
    // coroutine (disables or deactivates the owner, stops routines) only asks for the end, so the
    // frame whose locals it may read stays whole, and the slot is not reused under it.
    e.running = true;
    bool due = false;
    bool raised = true;
    try {
        due = e.wait.until();
        raised = false;
    } catch (const std::exception& ex) {
        Log::Error("{}: wait condition raised: {}", NameOf(e), PrintableText(ex.what(), NoCut));
    } catch (...) {
        Log::Error("{}: wait condition raised an unknown exception", NameOf(e));
    }
    e.running = false;
    if (raised || e.stopRequested) {
        End(e);
        return false;
    }
    return due;
}

void Scheduler::RunFramePhase() {
    ++serial_;
    EndCancelledFreeTasks();
    PruneTimers();

    // Collect what may resume in this phase. Waits set in this frame wait for the next one, and
    // entries started during the phase were already run up to their first wait.
    due_.clear();
    scratch_.swap(nextFrame_);
    for (const Ticket& t : scratch_) {
        if (!t.Live()) continue;
        (t.entry->wait.frameSet >= frame_ ? nextFrame_ : due_).push_back(t);
    }
    scratch_.clear();
    const auto later = [](const Timer& a, const Timer& b) { return LaterTimer(a.resumeAt, b.resumeAt); };
    std::vector<Timer> setThisFrame;
    while (!timers_.empty() && time_ + kTimeEpsilon >= timers_.front().resumeAt) {
        std::pop_heap(timers_.begin(), timers_.end(), later);
        const Timer timer = timers_.back();
        timers_.pop_back();
        if (!timer.ticket.Live()) continue;
        if (timer.ticket.entry->wait.frameSet >= frame_) {
            setThisFrame.push_back(timer);
            continue;
        }
        timer.ticket.entry->filed = detail::Filed::None;
        --liveTimers_;
        due_.push_back(timer.ticket);
    }
    for (const Timer& timer : setThisFrame) {
        timers_.push_back(timer);
        std::push_heap(timers_.begin(), timers_.end(), later);
    }
    scratch_.swap(until_);
    for (const Ticket& t : scratch_) {
        if (!t.Live()) continue;
        (t.entry->wait.frameSet >= frame_ ? until_ : due_).push_back(t);
    }
    scratch_.clear();

    // Resume in start order. A predicate is checked at its entry's turn, so it sees what the
    // entries before it did; one that is false waits for the next frame.
    SortByStartOrder(due_);
    for (const Ticket& t : due_) {
        if (!t.Live()) continue;  // ended by an earlier step of this phase
        detail::CoroEntry& e = *t.entry;
        e.filed = detail::Filed::None;
        if (ShouldStop(e)) {
            End(e);
            continue;
        }
        if (!Due(e)) {
            if (t.Live()) {
                e.filed = detail::Filed::Until;
                until_.push_back(t);
            }
            continue;
        }
        Step(e);
    }
    due_.clear();
}

void Scheduler::RunEndOfFramePhase() {
    const uint64_t phaseSerial = ++serial_;
    due_.clear();
    scratch_.swap(endOfFrame_);
    for (const Ticket& t : scratch_) {
        if (!t.Live()) continue;
        (t.entry->wait.serialSet < phaseSerial ? due_ : endOfFrame_).push_back(t);
    }
    scratch_.clear();
    SortByStartOrder(due_);
    for (const Ticket& t : due_) {
        if (!t.Live()) continue;
        t.entry->filed = detail::Filed::None;
        Step(*t.entry);
    }
    due_.clear();
}

void Scheduler::Clear() {
    // In start order; frames destroyed here may stop other entries, and may not start new ones.
    const bool wasClearing = std::exchange(clearing_, true);
    std::vector<Ticket> tickets;
    for (const auto& e : slots_)
        if (e->root) tickets.push_back(TicketOf(*e));
    EndTickets(tickets);
    nextFrame_.clear();
    timers_.clear();
    liveTimers_ = 0;
    until_.clear();
    endOfFrame_.clear();
    freeTasks_.clear();
    clearing_ = wasClearing;
}

}  // namespace engine
