/*
 * Owns the tween nodes and advances them once per frame end. Update adds the frame's time to each
 * top-level node; Seek turns elapsed time into a pass and a fraction, and Render applies the value
 * or seeks a sequence's children in turn. User callbacks can run at nearly any step and may kill
 * or add tweens, so killing only sets a flag, and nodes are freed at the end of Update. `byId_`
 * holds raw pointers to children as well as top-level nodes.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

double detail::TweenNode::Total() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    // Delay 0.5, duration 2 and 3 loops give 6.5: the delay counts once, not per pass.
    return static_cast<double>(delay) + static_cast<double>(duration) * std::max(loops, 1);
}

TweenManager::TweenManager(Engine& engine) {
    frameEnd_ = engine.AddFrameEndCallback([this](double seconds) { Update(seconds); });
}

TweenManager::~TweenManager() = default;

uint64_t TweenManager::Add(std::unique_ptr<detail::TweenNode> node) {
    node->id = nextId_++;
    byId_[node->id] = node.get();
    tweens_.push_back(std::move(node));
    // `node` has been moved from, so the id is read through the list.
    return tweens_.back()->id;
}

detail::TweenNode* TweenManager::Find(uint64_t id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() || it->second->killed ? nullptr : it->second;
}

bool TweenManager::Adopt(uint64_t sequenceId, uint64_t childId, float at) {
    detail::TweenNode* sequence = Find(sequenceId);
    detail::TweenNode* child = Find(childId);
    if (!sequence || !child || !sequence->isSequence || sequence == child) return false;
    // A started sequence takes no more children, which also keeps `children` from growing while
    // Render walks it.
    if (child->started || child->parent || child->loops < 0 || sequence->started) {
        Log::Error(
            "Tween: a {} tween cannot join a sequence (add tweens to a sequence right after making both, "
            "with a finite number of loops)",
            child->parent      ? "placed"
            : child->loops < 0 ? "endless"
                               : "started");
        return false;
    }
    const auto it =
        std::find_if(tweens_.begin(), tweens_.end(), [&](const auto& p) { return p.get() == child; });
    if (it == tweens_.end()) return false;
    child->parent = sequence;
    // Ownership moves from the top-level list to the sequence, so Update no longer advances the
    // child itself. The node's address stays the same and its `byId_` entry remains valid.
    sequence->children.push_back({std::max(at, 0.0f), std::move(*it)});
    tweens_.erase(it);
    sequence->duration =
        std::max(sequence->duration, static_cast<float>(std::max(at, 0.0f) + child->Total()));
    return true;
}

bool TweenManager::LinksAlive(const detail::TweenNode& node) const {
    for (const Handle& h : node.links)
        if (!Object::Resolve(h)) return false;
    return true;
}

// Must run before the node is freed, or `byId_` would keep dangling pointers to it and its
// children.
void TweenManager::Forget(detail::TweenNode& node) {
    byId_.erase(node.id);
    for (auto& child : node.children) Forget(*child.node);
}

void TweenManager::Complete(detail::TweenNode& node) {
    if (node.completed) return;
    // Set before the call, so a callback that kills its own tween with `complete` does not run a
    // second time.
    node.completed = true;
    if (node.onComplete) node.onComplete();
}

void TweenManager::Kill(uint64_t id, bool complete) {
    detail::TweenNode* node = Find(id);
    if (!node) return;
    if (complete && LinksAlive(*node)) {
        // A finite tween normally completes inside Seek, and the Complete below then does nothing.
        // An endless one has no end to seek to: it keeps its current value and is completed by
        // that call.
        Seek(*node, node->Total() == std::numeric_limits<double>::infinity() ? node->elapsed : node->Total());
        if (!node->killed) Complete(*node);
    }
    node->killed = true;
}

int TweenManager::KillLinked(Handle object, bool complete) {
    // Ids are collected first because a completion callback may add tweens and so change `byId_`
    // during the walk. Ids that such a callback already killed are skipped by Kill but still
    // counted.
    std::vector<uint64_t> ids;
    for (const auto& [id, node] : byId_)
        if (!node->killed && std::find(node->links.begin(), node->links.end(), object) != node->links.end())
            ids.push_back(id);
    std::sort(ids.begin(), ids.end());  // creation order
    for (uint64_t id : ids) Kill(id, complete);
    return static_cast<int>(ids.size());
}

size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (const auto& t : tweens_) n += t->killed || t->completed ? 0 : 1;
    return n;
}

void TweenManager::Render(detail::TweenNode& node, int pass, float fraction) {
    // Odd Yoyo passes run backwards: fraction 0.25 gives t = 0.75. Two Yoyo loops therefore end at
    // the start value.
    const bool forward = node.loopType == LoopType::Restart || pass % 2 == 0;
    const float t = forward ? fraction : 1 - fraction;
    if (!node.isSequence) {
        if (node.apply) node.apply(EaseValue(node.ease, t));
        return;
    }
    // A new pass of a looping sequence: its children and callbacks run again from their start.
    if (pass != node.pass) {
        // `started` stays set, so the children reuse the start values of their first run instead
        // of reading new ones.
        for (auto& child : node.children) child.node->completed = false;
        for (auto& cb : node.callbacks) cb.fired = false;
    }
    const double time = static_cast<double>(EaseValue(node.ease, t)) * node.duration;
    const bool atEnd = forward && fraction >= 1;
    const uint64_t id = node.id;
    for (size_t i = 0; i < node.children.size(); ++i) {
        detail::TweenNode& child = *node.children[i].node;
        if (child.killed) continue;
        if (!LinksAlive(child)) {
            child.killed = true;
            continue;
        }
        const double local = time - node.children[i].at;
        // A child that has started is sought to 0 rather than skipped, so a backward pass returns
        // a child without delay to its start value.
        if (local < 0 && !child.started) continue;
        // At the sequence's end every part is at its end, whatever the rounding of their offsets.
        Seek(child, atEnd ? child.Total() : std::max(local, 0.0));
        if (!Find(id)) return;  // a completion callback killed the sequence
    }
    for (auto& cb : node.callbacks) {
        // Callbacks fire on forward passes only, once per pass.
        if (cb.fired || !forward || time < cb.at) continue;
        cb.fired = true;
        if (cb.call) cb.call();
        if (!Find(id)) return;
    }
}

bool TweenManager::Seek(detail::TweenNode& node, double elapsed) {
    node.elapsed = elapsed;
    const double local = elapsed - node.delay;
    if (local < 0) return false;
    if (!node.started) {
        // Set first, so that `begin` runs once, after the delay, and later passes keep the same
        // start value.
        node.started = true;
        if (node.begin) node.begin();
    }
    const bool endless = node.loops < 0;
    const int loops = std::max(node.loops, 1);
    const bool done = !endless && (node.duration <= 0 || local >= static_cast<double>(node.duration) * loops);
    int pass = 0;
    float fraction = 1;
    if (done) {
        pass = loops - 1;
    } else if (node.duration > 0) {
        // Duration 2 and local 4.5 give pass 2 and fraction 0.25.
        pass = static_cast<int>(std::floor(local / node.duration));
        fraction = static_cast<float>((local - static_cast<double>(pass) * node.duration) / node.duration);
    }
    Render(node, pass, fraction);
    // Stored after Render, which compares it with the new pass to notice a loop. The lookup below
    // stops a tween killed during Render from completing.
    node.pass = pass;
    if (done && Find(node.id)) Complete(node);
    return done;
}

void TweenManager::Update(double deltaSeconds) {
    const size_t count = tweens_.size();  // tweens made by callbacks start next frame
    for (size_t i = 0; i < count && i < tweens_.size(); ++i) {
        // The reference stays valid when a callback adds tweens and the list reallocates, because
        // the list holds pointers to the nodes.
        detail::TweenNode& node = *tweens_[i];
        if (node.killed || node.completed) continue;
        if (!LinksAlive(node)) {  // the target went: the tween ends without a word
            node.killed = true;
            continue;
        }
        Seek(node, node.elapsed + deltaSeconds);
    }
    // Drop what ended (the callbacks above may have ended any of them).
    std::erase_if(tweens_, [this](const std::unique_ptr<detail::TweenNode>& t) {
        if (!t->killed && !t->completed) return false;
        Forget(*t);
        return true;
    });
}

}  // namespace engine
