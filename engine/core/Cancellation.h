#pragma once
// CancellationSource / CancellationToken: a shared flag that tasks poll. A component's source is
// cancelled when the component is destroyed, so its tasks end silently; such a token also names
// its component, so that a task started with it belongs to that component (see Routine.h).

#include <memory>
#include <stdexcept>

#include "engine/core/Ref.h"

namespace engine {

// Thrown by ThrowIfCancellationRequested; a task that ends with it ends silently.
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

namespace detail {
struct CancellationState {
    bool cancelled = false;
    Handle owner;  // the object whose destruction fires the token; null for a free source
};
}  // namespace detail

class CancellationToken {
public:
    CancellationToken() = default;  // a token that never fires
    bool IsCancellationRequested() const { return state_ && state_->cancelled; }
    bool CanBeCanceled() const { return state_ != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }
    // The object whose destruction fires this token (a component's destroy token), or null.
    Handle Owner() const { return state_ ? state_->owner : Handle{}; }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> state_;
};

class CancellationSource {
public:
    CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}
    // A source that `owner` cancels when it is destroyed; its tokens name the owner.
    explicit CancellationSource(Handle owner) : CancellationSource() { state_->owner = owner; }
    CancellationToken Token() const { return CancellationToken(state_); }
    void Cancel() { state_->cancelled = true; }
    bool IsCancellationRequested() const { return state_->cancelled; }

private:
    std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace engine
