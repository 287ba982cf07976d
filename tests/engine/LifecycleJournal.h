#pragma once
// A component that journals its lifecycle calls ("label.Awake", ...) and runs test hooks from
// them, for tests that act from inside the loop's phases.

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"

namespace lifecycletest {

using Journal = std::vector<std::string>;

// Journals Awake, OnEnable, Start, OnDisable, OnDestroy and OnApplicationFocus (not the per-frame
// calls, to keep journals short); the hooks run after the entry is written. The journal is given
// at construction, so that an Awake inside AddComponent is journaled too.
struct Recorder : engine::Component {
    Recorder(Journal* j, std::string l) : journal(j), label(std::move(l)) {}
    Journal* journal;
    std::string label;
    std::function<void()> onFixedUpdate, onUpdate, onLateUpdate, onDisable, onDestroy, onFocus;

    void Note(const std::string& what) {
        if (journal) journal->push_back(label + "." + what);
    }
    static void Run(const std::function<void()>& hook) {
        if (hook) hook();
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Run(onFixedUpdate); }
    void Update() override { Run(onUpdate); }
    void LateUpdate() override { Run(onLateUpdate); }
    void OnDisable() override {
        Note("OnDisable");
        Run(onDisable);
    }
    void OnDestroy() override {
        Note("OnDestroy");
        Run(onDestroy);
    }
    void OnApplicationFocus(bool) override {
        Note("Focus");
        Run(onFocus);
    }
};

inline Recorder* AddRecorder(engine::GameObject* go, Journal& journal, std::string label) {
    return go->AddComponent<Recorder>(&journal, std::move(label));
}

// A hook that runs its action the first time only.
inline std::function<void()> Once(std::function<void()> action) {
    return [action = std::move(action), done = false]() mutable {
        if (done) return;
        done = true;
        action();
    };
}

}  // namespace lifecycletest
