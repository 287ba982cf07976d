/*
 * Plays an animator's states as a timeline with parameters and events. The state data is copied
 * nowhere: the code reads it from the controller or from the component and keeps only parameter
 * values and an index into the state list. Rebuild fills both and must run before the index means
 * anything, so Awake and Play call it when it has not run. Setters only store numbers; Update
 * reads them later, picks at most one transition, then moves the playhead and sends the events it
 * crosses. A callback can change the animator in the middle of that walk, so Update checks its own
 * state after each event.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

namespace engine {

namespace {

// Floor for a state's length in seconds. It keeps the division in NormalizedTime and the fmod in
// Update away from zero when the data gives a length of 0 or less.
constexpr float kShortestLength = 1.0f / 60.0f;
// A frame never runs more passes of a looping state than this (a long frame of a very short
// state would otherwise send its events thousands of times).
constexpr int kMaxPassesPerFrame = 16;

float LengthOf(const AnimatorState& s) {
    return std::max(s.length, kShortestLength);
}

}  // namespace

std::string_view AnimatorParameterTypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "Float";
        case AnimatorParameterType::Int:
            return "Int";
        case AnimatorParameterType::Bool:
            return "Bool";
        case AnimatorParameterType::Trigger:
            return "Trigger";
    }
    return "?";
}

std::string_view AnimatorConditionModeName(AnimatorConditionMode mode) {
    switch (mode) {
        case AnimatorConditionMode::If:
            return "If";
        case AnimatorConditionMode::IfNot:
            return "IfNot";
        case AnimatorConditionMode::Greater:
            return "Greater";
        case AnimatorConditionMode::Less:
            return "Less";
        case AnimatorConditionMode::Equals:
            return "Equals";
        case AnimatorConditionMode::NotEqual:
            return "NotEqual";
    }
    return "?";
}

// The controller replaces the component's own list as a whole; the two are never merged, even when
// the controller's list is empty.
const std::vector<AnimatorState>& Animator::States() const {
    return controller ? controller->states : states;
}

const std::vector<AnimatorTransition>& Animator::Transitions() const {
    return controller ? controller->transitions : transitions;
}

// Play may already have built the animator and chosen a state; building again here would throw
// that state away.
void Animator::Awake() {
    if (!built_) Rebuild();
}

void Animator::Rebuild() {
    built_ = true;
    values_.clear();
    for (const AnimatorParameter& p : controller ? controller->parameters : parameters) {
        float number = p.defaultValue;
        if (p.type == AnimatorParameterType::Int) number = std::round(number);
        if (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger)
            number = number != 0 ? 1.0f : 0.0f;
        values_[p.name] = Value{p.type, number};
    }
    const std::string& first = controller ? controller->defaultState : defaultState;
    // -1 stands for no state. An empty name picks index 0 if there are states; an unknown name
    // gives -1 here, is logged, and then falls back to index 0 as well.
    int state = first.empty() ? (States().empty() ? -1 : 0) : FindState(first);
    if (state < 0 && !first.empty()) {
        Log::Error(
            "Animator '{}': default state '{}' is not one of its states; it starts in the first (name "
            "an existing state)",
            GetName(), first);
        state = States().empty() ? -1 : 0;
    }
    // Cleared first because an index from the previous data could lie outside the new list; with
    // no states it stays -1 and Update does nothing.
    current_ = -1;
    if (state >= 0) Enter(state, 0);
}

// Linear search; when names repeat, the first state wins.
int Animator::FindState(std::string_view name) const {
    const auto& all = States();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Animator::HasState(std::string_view stateName) const {
    return FindState(stateName) >= 0;
}

const std::string& Animator::CurrentStateName() const {
    static const std::string none;
    return current_ >= 0 ? States()[static_cast<size_t>(current_)].name : none;
}

// For a looping state of length 2 with 3 passes done and the playhead at 0.5 s, this is 3 + 0.5 /
// 2 = 3.25. A non-looping state stops at 1, so an exit time above 1 is not reached there.
float Animator::NormalizedTime() const {
    if (current_ < 0) return 0;
    return static_cast<float>(passes_) + time_ / LengthOf(States()[static_cast<size_t>(current_)]);
}

// Entering at 0 marks the events at time 0 as due in the next advance; entering further in leaves
// them out.
void Animator::Enter(int state, float seconds) {
    current_ = state;
    time_ = seconds;
    passes_ = 0;
    entered_ = seconds <= 0;
}

bool Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!built_) Rebuild();
    const int state = FindState(stateName);
    if (state < 0) {
        Log::Error("Animator '{}': Play('{}') refused: no such state (play one of the states its data names)",
                   GetName(), stateName);
        return false;
    }
    const float clamped = std::clamp(normalizedTime, 0.0f, 1.0f);
    Enter(state, clamped * LengthOf(States()[static_cast<size_t>(state)]));
    return true;
}

// An existing parameter keeps its type whichever setter is used, so a declared trigger is still
// consumed by a transition after SetBool has set it.
void Animator::SetValue(std::string_view name, AnimatorParameterType type, float number) {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) {
        values_.emplace(std::string(name), Value{type, number});
        return;
    }
    it->second.number = number;
}

float Animator::GetValue(std::string_view name) const {
    const auto it = values_.find(std::string(name));
    return it == values_.end() ? 0.0f : it->second.number;
}

void Animator::SetBool(std::string_view name, bool value) {
    SetValue(name, AnimatorParameterType::Bool, value ? 1.0f : 0.0f);
}
bool Animator::GetBool(std::string_view name) const {
    return GetValue(name) != 0;
}
void Animator::SetInteger(std::string_view name, int value) {
    SetValue(name, AnimatorParameterType::Int, static_cast<float>(value));
}
int Animator::GetInteger(std::string_view name) const {
    return static_cast<int>(std::lround(GetValue(name)));
}
void Animator::SetFloat(std::string_view name, float value) {
    SetValue(name, AnimatorParameterType::Float, value);
}
float Animator::GetFloat(std::string_view name) const {
    return GetValue(name);
}
void Animator::SetTrigger(std::string_view name) {
    SetValue(name, AnimatorParameterType::Trigger, 1.0f);
}
void Animator::ResetTrigger(std::string_view name) {
    SetValue(name, AnimatorParameterType::Trigger, 0.0f);
}

void Animator::SetEventCallback(Object& owner, EventCallback callback) {
    callbackOwner_ = callback ? owner.GetHandle() : Handle{};
    callback_ = std::move(callback);
}

// All conditions must hold, and an empty list holds. A parameter nobody declared or set reads as
// 0, so IfNot passes on it. Equals and NotEqual compare floats exactly.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const float v = GetValue(c.parameter);
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                holds = v != 0;
                break;
            case AnimatorConditionMode::IfNot:
                holds = v == 0;
                break;
            case AnimatorConditionMode::Greater:
                holds = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                holds = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                holds = v == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                holds = v != c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// The owner is held as a handle and resolved for each event, so a callback that captures the owner
// is not run after the owner is gone.
void Animator::Send(const AnimationEvent& e) {
    if (!callback_ || !Object::Resolve(callbackOwner_)) return;
    callback_(e);
}

void Animator::Update() {
    if (current_ < 0) return;
    const Engine* engine = Engine::TryCurrent();
    const double delta = engine ? engine->DeltaTime() : 0.0;

    // 1. transitions
    const auto& all = States();
    // Only a transition with an empty source is barred from its own state; one that names the same
    // state as source and target restarts it.
    for (const AnimatorTransition& t : Transitions()) {
        const bool fromHere = t.from.empty() || t.from == all[static_cast<size_t>(current_)].name;
        if (!fromHere || (t.from.empty() && t.to == all[static_cast<size_t>(current_)].name)) continue;
        if (t.hasExitTime && NormalizedTime() < t.exitTime) continue;
        if (!ConditionsHold(t)) continue;
        const int target = FindState(t.to);
        if (target < 0) continue;
        // Triggers are cleared only once the target is known to exist, so a transition that is
        // passed over leaves them set for another one.
        for (const AnimatorCondition& c : t.conditions)
            if (auto it = values_.find(c.parameter);
                it != values_.end() && it->second.type == AnimatorParameterType::Trigger)
                it->second.number = 0;
        Enter(target, 0);
        break;
    }

    // 2. playhead, 3. events: those in (from, to] of each pass, and at 0 on entry.
    const int stateIndex = current_;
    const AnimatorState& state = all[static_cast<size_t>(stateIndex)];
    const float length = LengthOf(state);
    float from = time_;
    // Negative speeds count as 0: the playhead never runs backwards. An advance of 0 still sends
    // the time-0 events of a state just entered.
    float advance = static_cast<float>(delta) * std::max(speed, 0.0f) * std::max(state.speed, 0.0f);
    bool includeStart = entered_;
    entered_ = false;
    // Lets the loop notice that a callback destroyed this object; IsNull has to be tested before
    // any member is read.
    const Ref<Animator> self(this);
    for (int pass = 0; pass < kMaxPassesPerFrame; ++pass) {
        // Each turn covers one pass. With length 1, playhead 0.9 and advance 0.25, a looping state
        // first sends events in (0.9, 1], then wraps and sends those from 0 to 0.15, both ends
        // included.
        const float to = std::min(from + advance, length);
        for (const AnimationEvent& e : state.events) {
            const bool due =
                (e.time > from && e.time <= to) || (includeStart && e.time <= from && e.time >= from);
            if (!due) continue;
            Send(e);
            // The callback may destroy, disable or replay this animator: stop sending this pass.
            if (self.IsNull() || current_ != stateIndex || !IsActiveAndEnabled()) return;
        }
        advance -= to - from;
        if (to < length) {
            time_ = to;
            return;
        }
        if (!state.loop) {
            time_ = length;
            return;
        }
        ++passes_;
        from = 0;
        time_ = 0;
        includeStart = true;
        if (advance <= 0) {
            // Pass ends exactly at the frame's end: the next pass's time-0 events are due next frame.
            entered_ = true;
            return;
        }
    }
    // Reached only when the pass limit ran out. The remaining time is folded into one pass; the
    // passes skipped this way send no events and are not added to passes_.
    time_ = std::fmod(time_ + advance, length);
}

}  // namespace engine
