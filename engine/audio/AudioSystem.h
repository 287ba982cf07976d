#pragma once
// AudioSystem: the engine's audio service (one per Engine: Engine::GetService<AudioSystem>()). It
// owns the back end the sources play through (a SilentAudioBackend until a window mode sets a
// real one), ends the voices of playing sources when their clips run out (each frame, at the
// frame-end phase, by the frame clock: game time, never the wall clock), and tells hooks of every
// source as it is enabled, before it plays on awake, so that a game's settings reach sources
// made later.
//
// Costs: a frame costs the sources playing now, never the scene. Limits: main thread only; set
// the back end before anything plays (voices of the old one end with it; their sources go on as
// if playing until their clips run out, and never reach the new one's voices).

#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Ref.h"
#include "engine/scene/Engine.h"

namespace engine {

class AudioSource;
class SilentAudioBackend;

class AudioSystem final : public EngineService {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    // The service of `engine`, made on first use.
    static AudioSystem& Of(Engine& engine) { return engine.GetService<AudioSystem>(); }

    AudioBackend& Backend() { return *backend_; }
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    // The back end when it is the silent one (headless, tests), else null.
    SilentAudioBackend* Silent();

    // Called with every source as it is enabled (before it plays on awake), while the returned
    // subscription lives. Keep it in the owner, so that it ends with the owner.
    using SourceEnabledHook = std::function<void(AudioSource& source)>;
    [[nodiscard]] std::shared_ptr<SourceEnabledHook> AddSourceEnabledHook(SourceEnabledHook hook);

    // Game seconds of the frame clock: what voices are stamped and measured with.
    double Now() const { return engine_.FrameTime(); }

private:
    friend class AudioSource;
    void SourceEnabled(AudioSource& source);
    void SourceStartedVoice(AudioSource& source);
    void EndFinishedVoices();

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::shared_ptr<Engine::FrameEndCallback> frameEnd_;
    std::vector<std::weak_ptr<SourceEnabledHook>> hooks_;
    std::vector<Ref<AudioSource>> playing_;  // sources with voices, each once
};

}  // namespace engine
