#pragma once
// TweenManager: runs every tween of the engine in the loop's frame-end step (Engine.h, step 7),
// with the frame's game seconds. Made on the first tween (Engine::GetService); game code uses
// engine/tween/Tween.h, not this class. Main thread only.
//
// Per frame, for each tween in creation order (tweens made during the step start next frame):
//   1. a tween whose target or link is gone ends at once: nothing of it runs again, no callback
//   2. the tween's clock moves on; once past its delay it takes its start values (first time)
//   3. its value is set for the new time (eased; a sequence sets its children in order)
//   4. a tween that reached its end calls its completion callback, then is dropped
// Children of a sequence run only through it: their completions come as the sequence passes
// their ends, before the sequence's own.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Engine.h"
#include "engine/tween/Ease.h"

namespace engine {

namespace detail {

// One tween or sequence. Values in seconds; loops -1 means for ever (not inside a sequence).
struct TweenNode {
    uint64_t id = 0;
    std::vector<Handle> links;  // the target and any owners: when one is gone the tween ends
    float duration = 0;         // one pass, >= 0
    float delay = 0;            // >= 0, before the first pass
    Ease ease = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    std::function<void()> begin;       // takes the start values, once
    std::function<void(float)> apply;  // sets the value for eased progress (may pass 0..1)
    std::function<void()> onComplete;
    // A sequence: children placed on its timeline, and callbacks at points of it.
    struct Child {
        float at = 0;
        std::unique_ptr<TweenNode> node;
    };
    struct Callback {
        float at = 0;
        std::function<void()> call;
        bool fired = false;
    };
    bool isSequence = false;
    std::vector<Child> children;
    std::vector<Callback> callbacks;
    TweenNode* parent = nullptr;

    double elapsed = 0;
    int pass = -1;  // the pass last set
    bool started = false, completed = false, killed = false;

    // Seconds from start to end, delay included; infinity for endless loops.
    double Total() const;
};

}  // namespace detail

class TweenManager final : public EngineService {
public:
    explicit TweenManager(Engine& engine);
    ~TweenManager() override;

    // Takes a new tween; returns its id.
    uint64_t Add(std::unique_ptr<detail::TweenNode> node);
    // A live tween (top level or in a sequence), or null.
    detail::TweenNode* Find(uint64_t id) const;
    // Moves a tween that has not started into a sequence at `at` seconds of its timeline. False
    // (logged) for a started, endless, or already placed tween.
    bool Adopt(uint64_t sequenceId, uint64_t childId, float at);
    // Ends a tween: `complete` first sets its end value and calls its completion callback.
    void Kill(uint64_t id, bool complete);
    // Ends every tween linked to `object`; returns how many.
    int KillLinked(Handle object, bool complete);
    // Top-level tweens and sequences running.
    size_t ActiveCount() const;

    void Update(double deltaSeconds);

private:
    bool LinksAlive(const detail::TweenNode& node) const;
    // Sets the node for `elapsed` seconds since it was made; true when it reached its end.
    bool Seek(detail::TweenNode& node, double elapsed);
    void Render(detail::TweenNode& node, int pass, float fraction);
    void Complete(detail::TweenNode& node);
    void Forget(detail::TweenNode& node);

    std::vector<std::unique_ptr<detail::TweenNode>> tweens_;
    std::unordered_map<uint64_t, detail::TweenNode*> byId_;
    uint64_t nextId_ = 1;
    std::shared_ptr<Engine::FrameEndCallback> frameEnd_;
};

}  // namespace engine
