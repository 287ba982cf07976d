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

}  // namespace

Scheduler::~Scheduler() { Clear(); }

RoutineHandle Scheduler::StartRoutine(Component& owner, Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    std::string name = owner.GetGameObject().name;
    return Launch(h, &h.promise(), true, &owner, {}, std::move(name));
}

RoutineHandle Scheduler::Launch(std::coroutine_handle<> root, detail::PromiseBase* promise, bool hasOwner,
                                Component* owner, CancellationToken token, std::string name) {
    auto entry = std::make_unique<detail::CoroEntry>();
    entry->scheduler = this;
    entry->id = nextId_++;
    entry->root = root;
    entry->leaf = root;
    entry->rootPromise = promise;
    entry->leafPromise = promise;
    entry->hasOwner = hasOwner;
    entry->owner = owner;
    entry->token = std::move(token);
    entry->name = std::move(name);
    promise->entry = entry.get();
    detail::CoroEntry& e = *entry;
    entries_.push_back(std::move(entry));
    RoutineHandle handle{e.id};
    Step(e);
    return e.root ? handle : RoutineHandle{};
}

bool Scheduler::ShouldStop(const detail::CoroEntry& e) const {
    if (e.stopRequested) return true;
    if (e.hasOwner) {
        Component* owner = e.owner.Get();
        if (!owner || !owner->CanRunRoutines()) return true;
    }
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
    e.leaf.resume();
    e.running = false;
    if (e.finished) {
        if (e.rootPromise->error && !IsCancellation(e.rootPromise->error)) {
            try {
                std::rethrow_exception(e.rootPromise->error);
            } catch (const std::exception& ex) {
                Log::Error("{}: routine raised: {}", e.name, ex.what());
            } catch (...) {
                Log::Error("{}: routine raised an unknown exception", e.name);
            }
        }
        End(e);
    } else if (e.stopRequested) {
        End(e);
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
    e.wait = {};
    root.destroy();  // destroys the awaited children too: they live in the parents' frames
}

void Scheduler::Stop(RoutineHandle handle) {
    for (auto& e : entries_)
        if (e->id == handle.id) End(*e);
}

void Scheduler::StopAll(const Component& owner) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        detail::CoroEntry& e = *entries_[i];
        if (e.hasOwner && e.root && e.owner.GetHandle() == owner.GetHandle()) End(e);
    }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e->id == handle.id && e->root && !e->stopRequested; });
}

size_t Scheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return e->root && !e->stopRequested;
    }));
}

void Scheduler::RunFramePhase() {
    ++serial_;
    // Entries started during this phase were already run up to their first wait.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        detail::CoroEntry& e = *entries_[i];
        if (!e.root) continue;
        if (ShouldStop(e)) {
            End(e);
            continue;
        }
        const detail::Wait& w = e.wait;
        if (w.frameSet >= frame_) continue;
        bool due = false;
        switch (w.kind) {
            case detail::WaitKind::None:
            case detail::WaitKind::NextFrame: due = true; break;
            case detail::WaitKind::Seconds: due = time_ + kTimeEpsilon >= w.resumeAt; break;
            case detail::WaitKind::EndOfFrame: break;
            case detail::WaitKind::Until: {
                bool ok = false;
                try {
                    ok = !w.until || w.until();
                } catch (const std::exception& ex) {
                    Log::Error("{}: wait condition raised: {}", e.name, ex.what());
                    End(e);
                    continue;
                }
                due = ok;
                break;
            }
        }
        if (due) Step(e);
    }
    Compact();
}

void Scheduler::RunEndOfFramePhase() {
    const uint64_t phaseSerial = ++serial_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        detail::CoroEntry& e = *entries_[i];
        if (!e.root) continue;
        if (e.wait.kind == detail::WaitKind::EndOfFrame && e.wait.serialSet < phaseSerial) Step(e);
    }
    Compact();
}

void Scheduler::Compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->root; }),
                   entries_.end());
}

void Scheduler::Clear() {
    // Destroying a frame may stop other routines; take the list first.
    auto entries = std::move(entries_);
    entries_.clear();
    for (auto& e : entries) End(*e);
    for (auto& e : entries_) End(*e);
    entries_.clear();
}

}  // namespace engine
