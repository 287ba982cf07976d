/*
 * Builds tweens as nodes owned by the engine's TweenManager and hands out ids to them. Each maker
 * fills a node with a `begin` that stores the start value and an `apply` that sets the mix for an
 * eased progress; the manager calls them later, `begin` once and before `apply`. Handle setters
 * look the node up by id on each call, so they do nothing once it is gone. Sequences use the same
 * nodes, and adding a tween to one moves its ownership there through TweenManager::Adopt.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UI.h"

namespace engine {

namespace {

// For the makers and for placing tweens in a sequence, which need a current engine.
TweenManager& Manager() {
    return Engine::Current().GetService<TweenManager>();
}

// For handles and queries, which may be used when there is no engine: the result is then null and
// the callers turn it into a no-op, false or 0.
TweenManager* FindManager() {
    Engine* engine = Engine::TryCurrent();
    return engine ? engine->FindService<TweenManager>() : nullptr;
}

// Look the node up anew for each use instead of keeping the pointer: the manager frees nodes at
// the end of its update.
detail::TweenNode* Node(uint64_t id) {
    TweenManager* manager = FindManager();
    return manager ? manager->Find(id) : nullptr;
}

// A tween of `target` whose begin() takes the start value and apply() sets it; both are made by
// `make`, which gets the node to fill in.
TweenHandle Make(Object& target, float seconds, const std::function<void(detail::TweenNode&)>& make) {
    // `make` runs before this returns, so the makers' outer lambdas may capture by reference. The
    // `begin` and `apply` they store run in later frames and must capture by value. A negative
    // duration becomes 0, and such a tween reaches its end on its first step after the delay.
    auto node = std::make_unique<detail::TweenNode>();
    node->links.push_back(target.GetHandle());
    node->duration = std::max(seconds, 0.0f);
    make(*node);
    return TweenHandle(Manager().Add(std::move(node)));
}

// Tweens of a transform's values: the getter takes the start, the setter sets the mix. The
// lambdas hold a Ref: the manager checks the link before each call, the Ref is for the reader.
template <typename V, typename Get, typename Set>
TweenHandle TransformTween(Transform& target, V to, float seconds, Get get, Set set) {
    Ref<Transform> ref(&target);
    return Make(target, seconds, [&](detail::TweenNode& n) {
        // Shared because `begin` and `apply` are separate function objects: what one writes the
        // other must read. From 2 to 10, t = 0.25 gives 2 + 8 * 0.25 = 4; a Back curve may pass t
        // outside 0..1, which carries the value past either end.
        auto from = std::make_shared<V>();
        n.begin = [ref, from, get] { *from = get(*ref); };
        n.apply = [ref, from, to, set](float t) { set(*ref, *from + (to - *from) * t); };
    });
}

template <typename C>
TweenHandle ColorTween(C& target, glm::vec4 to, float seconds, bool alphaOnly) {
    Ref<C> ref(&target);
    return Make(target, seconds, [&](detail::TweenNode& n) {
        auto from = std::make_shared<glm::vec4>();
        n.begin = [ref, from] { *from = ref->color; };
        n.apply = [ref, from, to, alphaOnly](float t) {
            // Writing only the alpha leaves red, green and blue to other code or to another tween
            // running on the same target.
            if (alphaOnly)
                ref->color.a = from->a + (to.a - from->a) * t;
            else
                ref->color = *from + (to - *from) * t;
        };
    });
}

}  // namespace

// ---- handles ---------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* n = Node(id_)) n->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto* n = Node(id_)) n->delay = std::max(seconds, 0.0f);
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* n = Node(id_)) {
        // Any negative count means endless and is stored as -1; 0 becomes 1, so a tween makes at
        // least one pass.
        n->loops = loops < 0 ? -1 : std::max(loops, 1);
        n->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    // Replaces an earlier callback; a tween holds one.
    if (auto* n = Node(id_)) n->onComplete = std::move(callback);
    return *this;
}

TweenHandle& TweenHandle::SetLink(Object& owner) {
    // Adds to the links, with the target still among them: the tween lives only while all linked
    // objects do.
    if (auto* n = Node(id_)) n->links.push_back(owner.GetHandle());
    return *this;
}

void TweenHandle::Kill(bool complete) {
    if (TweenManager* manager = FindManager()) manager->Kill(id_, complete);
}

bool TweenHandle::IsActive() const {
    // A completed node can still be found until the manager's update drops it, so the flag has to
    // be checked as well.
    const detail::TweenNode* n = Node(id_);
    return n && !n->completed;
}

TweenSequence& TweenSequence::Append(const TweenHandle& tween) {
    // Read the length before adopting, because Adopt extends it. With parts of 1 s and 2 s, the
    // first starts at 0, the second at 1, and the length becomes 3. The child's delay and loops
    // are counted at this moment, so set them before appending. A refused tween leaves
    // `lastStart_` alone. That value is kept in this handle, not in the node, so go on chaining
    // from the same handle.
    const float at = Duration();
    if (Manager().Adopt(id_, tween.Id(), at)) lastStart_ = at;
    return *this;
}

TweenSequence& TweenSequence::Join(const TweenHandle& tween) {
    // Starts with the last appended tween. Insert, AppendInterval and the callbacks do not move
    // that point, so a Join after an interval still goes back to the tween before it.
    Manager().Adopt(id_, tween.Id(), lastStart_);
    return *this;
}

TweenSequence& TweenSequence::Insert(float atSeconds, const TweenHandle& tween) {
    Manager().Adopt(id_, tween.Id(), atSeconds);
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
    // Only lengthens the sequence; the next Append starts at the new end.
    if (auto* n = Node(id_)) n->duration += std::max(seconds, 0.0f);
    return *this;
}

TweenSequence& TweenSequence::AppendCallback(std::function<void()> callback) {
    return InsertCallback(Duration(), std::move(callback));
}

TweenSequence& TweenSequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (auto* n = Node(id_)) {
        n->callbacks.push_back({std::max(atSeconds, 0.0f), std::move(callback)});
        // Extends the length to the callback's time, since playback never gets past the duration
        // and a later callback would not be reached.
        n->duration = std::max(n->duration, atSeconds);
    }
    return *this;
}

// Leaves out the sequence's own delay and loops; 0 when the sequence is gone.
float TweenSequence::Duration() const {
    const detail::TweenNode* n = Node(id_);
    return n ? n->duration : 0.0f;
}

// ---- makers ----------------------------------------------------------------------------------

TweenHandle Tween::Move(Transform& target, glm::vec3 to, float seconds) {
    return TransformTween(
        target, to, seconds, [](Transform& t) { return t.GetPosition(); },
        [](Transform& t, glm::vec3 v) { t.SetPosition(v); });
}

TweenHandle Tween::LocalMove(Transform& target, glm::vec3 to, float seconds) {
    return TransformTween(
        target, to, seconds, [](Transform& t) { return t.GetLocalPosition(); },
        [](Transform& t, glm::vec3 v) { t.SetLocalPosition(v); });
}

TweenHandle Tween::Scale(Transform& target, glm::vec3 to, float seconds) {
    return TransformTween(
        target, to, seconds, [](Transform& t) { return t.GetLocalScale(); },
        [](Transform& t, glm::vec3 v) { t.SetLocalScale(v); });
}

TweenHandle Tween::Scale(Transform& target, float to, float seconds) {
    return Scale(target, glm::vec3(to), seconds);
}

namespace {

TweenHandle RotateTween(Transform& target, glm::vec3 toEuler, float seconds, bool local) {
    Ref<Transform> ref(&target);
    // Converted once, when the tween is made. Slerp takes the shorter way round: from 0 to 270
    // degrees it turns 90 degrees backwards, and a full 360 shows no turn. Split a longer turn
    // into several tweens.
    const glm::quat to = EulerToQuat(toEuler);
    return Make(target, seconds, [&](detail::TweenNode& n) {
        auto from = std::make_shared<glm::quat>();
        n.begin = [ref, from, local] { *from = local ? ref->GetLocalRotation() : ref->GetRotation(); };
        n.apply = [ref, from, to, local](float t) {
            const glm::quat q = glm::slerp(*from, to, t);
            if (local)
                ref->SetLocalRotation(q);
            else
                ref->SetRotation(q);
        };
    });
}

}  // namespace

TweenHandle Tween::Rotate(Transform& target, glm::vec3 toEulerDegrees, float seconds) {
    return RotateTween(target, toEulerDegrees, seconds, false);
}

TweenHandle Tween::LocalRotate(Transform& target, glm::vec3 toEulerDegrees, float seconds) {
    return RotateTween(target, toEulerDegrees, seconds, true);
}

TweenHandle Tween::Path(Transform& target, std::vector<glm::vec3> waypoints, float seconds) {
    Ref<Transform> ref(&target);
    struct Track {
        std::vector<glm::vec3> points;  // the start, then the waypoints
        std::vector<float> along;       // metres from the start to each point
    };
    return Make(target, seconds, [&](detail::TweenNode& n) {
        auto track = std::make_shared<Track>();
        // The lengths are measured at the start, when the target's position is known. From the
        // origin through (3,0,0) and (3,1,0), `along` becomes 0, 3, 4.
        n.begin = [ref, track, waypoints = std::move(waypoints)] {
            track->points.assign(1, ref->GetPosition());
            track->points.insert(track->points.end(), waypoints.begin(), waypoints.end());
            track->along.assign(1, 0.0f);
            for (size_t i = 1; i < track->points.size(); ++i)
                track->along.push_back(track->along.back() +
                                       glm::length(track->points[i] - track->points[i - 1]));
        };
        n.apply = [ref, track](float t) {
            const auto& p = track->points;
            if (p.size() < 2 || track->along.back() <= 0) return;
            // Progress is turned into a distance, so long and short segments are travelled at the
            // same rate. With `along` 0, 3, 4 and t = 0.875, d is 3.5, the second segment is
            // chosen and f = 0.5, giving (3,0.5,0). The clamp keeps Back curves from leaving the
            // path at its ends.
            const float d = std::clamp(t, 0.0f, 1.0f) * track->along.back();
            size_t i = 1;
            while (i + 1 < p.size() && track->along[i] < d) ++i;
            const float span = track->along[i] - track->along[i - 1];
            // Repeated points make a segment of length 0; using 1 avoids dividing 0 by 0.
            const float f = span > 0 ? (d - track->along[i - 1]) / span : 1.0f;
            ref->SetPosition(p[i - 1] + (p[i] - p[i - 1]) * f);
        };
    });
}

TweenHandle Tween::Color(Image& target, glm::vec4 to, float seconds) {
    return ColorTween(target, to, seconds, false);
}
TweenHandle Tween::Color(Text& target, glm::vec4 to, float seconds) {
    return ColorTween(target, to, seconds, false);
}
TweenHandle Tween::Fade(Image& target, float toAlpha, float seconds) {
    // The zero colour channels are not read when only alpha is tweened.
    return ColorTween(target, glm::vec4(0, 0, 0, toAlpha), seconds, true);
}
TweenHandle Tween::Fade(Text& target, float toAlpha, float seconds) {
    return ColorTween(target, glm::vec4(0, 0, 0, toAlpha), seconds, true);
}

// `target` serves only as the lifetime link. Whatever else the getter and setter use must live as
// long, or be added with SetLink.
TweenHandle Tween::To(Object& target, std::function<float()> get, std::function<void(float)> set, float to,
                      float seconds) {
    return Make(target, seconds, [&](detail::TweenNode& n) {
        auto from = std::make_shared<float>();
        n.begin = [from, get = std::move(get)] { *from = get(); };
        n.apply = [from, to, set = std::move(set)](float t) { set(*from + (to - *from) * t); };
    });
}

TweenHandle Tween::To(Object& target, std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
                      glm::vec3 to, float seconds) {
    return Make(target, seconds, [&](detail::TweenNode& n) {
        auto from = std::make_shared<glm::vec3>();
        n.begin = [from, get = std::move(get)] { *from = get(); };
        n.apply = [from, to, set = std::move(set)](float t) { set(*from + (to - *from) * t); };
    });
}

TweenHandle Tween::DelayedCall(Object& owner, float seconds, std::function<void()> callback) {
    // A tween with no value and no length: once the delay has passed, its first step completes it
    // and makes the call. Killing it without `complete` cancels the call.
    TweenHandle h = Make(owner, 0, [](detail::TweenNode&) {});
    h.SetDelay(seconds).OnComplete(std::move(callback));
    return h;
}

TweenSequence Tween::Sequence(Object& owner) {
    auto node = std::make_unique<detail::TweenNode>();
    node->links.push_back(owner.GetHandle());
    node->isSequence = true;
    // The ease of a sequence bends the time its children see, so Linear keeps their own timing
    // unchanged.
    node->ease = Ease::Linear;
    return TweenSequence(Manager().Add(std::move(node)));
}

int Tween::Kill(Object& target, bool complete) {
    TweenManager* manager = FindManager();
    // Tweens inside sequences are counted too, unlike in ActiveCount.
    return manager ? manager->KillLinked(target.GetHandle(), complete) : 0;
}

size_t Tween::ActiveCount() {
    TweenManager* manager = FindManager();
    return manager ? manager->ActiveCount() : 0;
}

}  // namespace engine
