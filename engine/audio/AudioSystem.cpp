#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"

namespace engine {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), backend_(std::make_unique<SilentAudioBackend>()) {
    frameEnd_ = engine.AddFrameEndCallback([this](double) { EndFinishedVoices(); });
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) return;
    // The new back end numbers its voices afresh: an old id must never reach one of its voices.
    for (const Ref<AudioSource>& ref : playing_)
        if (AudioSource* source = ref.Get()) source->ForgetVoices();
    backend_ = std::move(backend);
}

SilentAudioBackend* AudioSystem::Silent() {
    return dynamic_cast<SilentAudioBackend*>(backend_.get());
}

std::shared_ptr<AudioSystem::SourceEnabledHook> AudioSystem::AddSourceEnabledHook(SourceEnabledHook hook) {
    auto owned = std::make_shared<SourceEnabledHook>(std::move(hook));
    std::erase_if(hooks_, [](const std::weak_ptr<SourceEnabledHook>& h) { return h.expired(); });
    hooks_.push_back(owned);
    return owned;
}

void AudioSystem::SourceEnabled(AudioSource& source) {
    // A copy: a hook may add or drop hooks.
    const std::vector<std::weak_ptr<SourceEnabledHook>> hooks = hooks_;
    const Ref<AudioSource> alive(&source);
    for (const auto& weak : hooks) {
        if (!alive) return;
        if (auto hook = weak.lock()) (*hook)(source);
    }
}

void AudioSystem::SourceStartedVoice(AudioSource& source) {
    const Ref<AudioSource> ref(&source);
    if (std::find(playing_.begin(), playing_.end(), ref) == playing_.end()) playing_.push_back(ref);
}

void AudioSystem::EndFinishedVoices() {
    const double now = Now();
    // Ending a voice calls no game code, so the list does not change under the walk.
    std::erase_if(playing_, [&](const Ref<AudioSource>& ref) {
        AudioSource* source = ref.Get();
        return !source || !source->EndFinished(*this, now);
    });
}

}  // namespace engine
