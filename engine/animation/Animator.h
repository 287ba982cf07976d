#pragma once
// Animator: a state machine of named animation states, as data (no skinning). Each state has a
// length and timed events; parameters (bool, int, float, trigger) drive transitions between states;
// events go to a callback its owner sets. Headless, this is what the game's animation phases run on.
// Units: seconds; normalized time is the fraction of a state's length (1 = one pass). Main thread only.
//
// Per frame (Update, so a disabled animator or an inactive object does nothing and sends nothing):
//   1. transitions: the first transition (data order) out of the current state, or out of any
//      state (from ""), whose conditions all hold and whose exit time (when it has one) is reached
//      switches to its target at time 0; the triggers its conditions used are consumed
//   2. the playhead moves by frame seconds x speed x the state's speed
//   3. events whose time the playhead reached go to the callback (in data order; list them by time) (a
//   looping state
//      sends its events again each pass; one entered this frame sends its events at time 0 too)
// A trigger no transition uses stays set until ResetTrigger or until one uses it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/DataAsset.h"
#include "engine/data/FieldReader.h"
#include "engine/scene/Component.h"

namespace engine {

// A call at a point of a state's timeline, with the values the game reads from it.
struct AnimationEvent {
    std::string functionName;
    float time = 0;  // seconds from the state's start, 0..length
    int intParameter = 0;
    float floatParameter = 0;
    std::string stringParameter;

    static void Describe(Fields<AnimationEvent>& f) {
        f("functionName", &AnimationEvent::functionName)("time", &AnimationEvent::time)(
            "intParameter", &AnimationEvent::intParameter)("floatParameter", &AnimationEvent::floatParameter)(
            "stringParameter", &AnimationEvent::stringParameter);
    }
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds, > 0 (smaller values count as 1/60 s)
    float speed = 1;   // multiplier, >= 0
    bool loop = true;  // false: the playhead stops at the end
    std::vector<AnimationEvent> events;

    static void Describe(Fields<AnimatorState>& f) {
        f("name", &AnimatorState::name)("length", &AnimatorState::length)("speed", &AnimatorState::speed)(
            "loop", &AnimatorState::loop)("events", &AnimatorState::events);
    }
};

enum class AnimatorParameterType : uint8_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
std::string_view AnimatorParameterTypeName(AnimatorParameterType type);

// How a condition compares its parameter (numbers as the data gives them).
enum class AnimatorConditionMode : uint8_t {
    If = 1,
    IfNot = 2,
    Greater = 3,
    Less = 4,
    Equals = 6,
    NotEqual = 7
};
std::string_view AnimatorConditionModeName(AnimatorConditionMode mode);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;  // bool: non-zero is true; int: rounded

    static void Describe(Fields<AnimatorParameter>& f) {
        f("name", &AnimatorParameter::name)("type", &AnimatorParameter::type)(
            "defaultValue", &AnimatorParameter::defaultValue);
    }
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;  // Greater, Less, Equals, NotEqual

    static void Describe(Fields<AnimatorCondition>& f) {
        f("parameter", &AnimatorCondition::parameter)("mode", &AnimatorCondition::mode)(
            "threshold", &AnimatorCondition::threshold);
    }
};

struct AnimatorTransition {
    std::string from;  // a state's name; "": any state (never into the state it is in)
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time (passes + fraction of the current one), when hasExitTime

    static void Describe(Fields<AnimatorTransition>& f) {
        f("from", &AnimatorTransition::from)("to", &AnimatorTransition::to)(
            "conditions", &AnimatorTransition::conditions)("hasExitTime", &AnimatorTransition::hasExitTime)(
            "exitTime", &AnimatorTransition::exitTime);
    }
};

// The states, parameters and transitions of an animator, shared by every animator that names the
// file ({"asset": "animators/Customer.json"}, type "AnimatorController").
class AnimatorController : public DataAsset {
public:
    std::string defaultState;  // "": the first state
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    static void Describe(Fields<AnimatorController>& f) {
        f("defaultState", &AnimatorController::defaultState)("parameters", &AnimatorController::parameters)(
            "states", &AnimatorController::states)("transitions", &AnimatorController::transitions);
    }
};

class Animator : public Component {  // registered as "Animator"
public:
    // The data: a shared controller, or, without one, the component's own `states` etc. Read at
    // Awake; changed data takes effect on Rebuild().
    std::shared_ptr<AnimatorController> controller;
    std::string defaultState;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    float speed = 1;  // multiplier of every state's playback, >= 0

    void Awake() override;
    void Update() override;

    // Takes in the data again and plays the default state from its start (parameters reset).
    void Rebuild();

    // Parameters. Setting a name the data does not declare makes it (of the setter's kind);
    // reading one gives false / 0.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // Jumps to a state at `normalizedTime` of its length (events from there on are sent as the
    // playhead passes them; none for the skipped part). False, logged, for an unknown name.
    bool Play(std::string_view stateName, float normalizedTime = 0);
    bool HasState(std::string_view stateName) const;
    // The current state's name ("" when there are no states) and playhead.
    const std::string& CurrentStateName() const;
    float StateTime() const { return time_; }  // seconds into the current pass
    float NormalizedTime() const;              // passes so far + fraction of this one

    // Events go to `callback` while `owner` lives (a destroyed owner gets nothing); one callback
    // at a time, a new call replaces it; null clears it.
    using EventCallback = std::function<void(const AnimationEvent&)>;
    void SetEventCallback(Object& owner, EventCallback callback);

private:
    struct Value {
        AnimatorParameterType type = AnimatorParameterType::Bool;
        float number = 0;  // every kind as a number: bool and trigger 0 or 1
    };
    const std::vector<AnimatorState>& States() const;
    const std::vector<AnimatorTransition>& Transitions() const;
    int FindState(std::string_view name) const;
    void Enter(int state, float seconds);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void SetValue(std::string_view name, AnimatorParameterType type, float number);
    float GetValue(std::string_view name) const;
    void Send(const AnimationEvent& e);

    std::unordered_map<std::string, Value> values_;
    int current_ = -1;
    float time_ = 0;        // seconds into the current pass
    int passes_ = 0;        // completed passes of a looping state
    bool entered_ = false;  // entered since the last advance: events at time 0 are due
    bool built_ = false;
    Handle callbackOwner_;
    EventCallback callback_;
};

}  // namespace engine
