#pragma once
// CancellationSource / CancellationToken: a shared flag that tasks poll. A component's source is
// cancelled when the component is destroyed, so its tasks end silently.

#include <memory>
#include <stdexcept>

namespace engine {

// Thrown by ThrowIfCancellationRequested; a task that ends with it ends silently.
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

class CancellationToken {
public:
    CancellationToken() = default;  // a token that never fires
    bool IsCancellationRequested() const { return state_ && *state_; }
    bool CanBeCanceled() const { return state_ != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<bool> state) : state_(std::move(state)) {}
    std::shared_ptr<bool> state_;
};

class CancellationSource {
public:
    CancellationSource() : state_(std::make_shared<bool>(false)) {}
    CancellationToken Token() const { return CancellationToken(state_); }
    void Cancel() { *state_ = true; }
    bool IsCancellationRequested() const { return *state_; }

private:
    std::shared_ptr<bool> state_;
};

}  // namespace engine
