#pragma once
// Tween: values that change over time, run by the engine loop's frame-end step (TweenManager.h).
//
//   Tween::Move(transform, {0, 0, 5}, 1.5f).SetEase(Ease::InOutSine).OnComplete([] { ... });
//   auto s = Tween::Sequence(owner);
//   s.Append(Tween::Scale(t, 1.2f, 0.1f)).Append(Tween::Scale(t, 1.0f, 0.1f)).AppendCallback([] { ... });
//
// Lifetime: a tween is linked to its target (and to any owner given with SetLink): when one of
// them is destroyed the tween ends in the next frame-end step without setting anything or
// calling back, so nothing runs against a destroyed object. Tween::Kill(target) ends them at
// once. Start values are taken when the tween starts (after its delay), not when it is made.
// Units: seconds (game time, scaled; durations and delays >= 0), world or local units as named,
// angles in degrees. Main thread only; needs a current engine.
//
// TweenHandle is a plain id: it reads as inactive once its tween ended, and its setters then do
// nothing. Set a tween up in the frame it is made (before it starts).

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

namespace engine {

class Transform;
class Image;
class Text;

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(uint64_t id) : id_(id) {}

    TweenHandle& SetEase(Ease ease);       // default OutQuad (sequences: Linear)
    TweenHandle& SetDelay(float seconds);  // before the first pass
    // `loops` passes (-1: for ever; a tween in a sequence must end); each from the start or back and forth.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Called once when the tween reaches its end (not when it is killed, or its target goes).
    TweenHandle& OnComplete(std::function<void()> callback);
    // The tween also ends when `owner` goes (say, the component whose callback it holds).
    TweenHandle& SetLink(Object& owner);

    // Ends the tween now; `complete` first sets its end value and calls OnComplete.
    void Kill(bool complete = false);
    bool IsActive() const;
    uint64_t Id() const { return id_; }

protected:
    uint64_t id_ = 0;
};

// A timeline of tweens: appended one after the other, joined to run with the last one, or
// inserted at a time. Its length is where its last part ends.
class TweenSequence : public TweenHandle {
public:
    using TweenHandle::TweenHandle;
    TweenSequence& Append(const TweenHandle& tween);
    TweenSequence& Join(const TweenHandle& tween);
    TweenSequence& Insert(float atSeconds, const TweenHandle& tween);
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& AppendCallback(std::function<void()> callback);
    TweenSequence& InsertCallback(float atSeconds, std::function<void()> callback);
    float Duration() const;  // seconds of one pass

private:
    float lastStart_ = 0;  // where the last appended part starts (for Join)
};

class Tween {
public:
    // World position, local position, world rotation (Euler degrees), local rotation, local scale.
    static TweenHandle Move(Transform& target, glm::vec3 to, float seconds);
    static TweenHandle LocalMove(Transform& target, glm::vec3 to, float seconds);
    static TweenHandle Rotate(Transform& target, glm::vec3 toEulerDegrees, float seconds);
    static TweenHandle LocalRotate(Transform& target, glm::vec3 toEulerDegrees, float seconds);
    static TweenHandle Scale(Transform& target, glm::vec3 to, float seconds);
    static TweenHandle Scale(Transform& target, float to, float seconds);
    // Along world points from where the target is, at an even speed over the whole path.
    static TweenHandle Path(Transform& target, std::vector<glm::vec3> waypoints, float seconds);
    // Colour (RGBA 0..1) and alpha alone.
    static TweenHandle Color(Image& target, glm::vec4 to, float seconds);
    static TweenHandle Color(Text& target, glm::vec4 to, float seconds);
    static TweenHandle Fade(Image& target, float toAlpha, float seconds);
    static TweenHandle Fade(Text& target, float toAlpha, float seconds);
    // Any value of `target` through a getter (read at start) and a setter.
    static TweenHandle To(Object& target, std::function<float()> get, std::function<void(float)> set,
                          float to, float seconds);
    static TweenHandle To(Object& target, std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
                          glm::vec3 to, float seconds);
    // A call after `seconds`, while `owner` lives.
    static TweenHandle DelayedCall(Object& owner, float seconds, std::function<void()> callback);
    // An empty sequence linked to `owner`.
    static TweenSequence Sequence(Object& owner);

    // Ends every tween linked to `target` (also those of sequences); returns how many.
    static int Kill(Object& target, bool complete = false);
    // Top-level tweens and sequences running in the current engine.
    static size_t ActiveCount();
};

}  // namespace engine
