/*
 * Turns a list of notes into 16-bit sine-wave samples and measures how long they last. Length and
 * Samples both count through SampleCount, so the reported length matches the rendered data, and
 * the length can be had without rendering.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace engine {
namespace {

// 600 s at 22050 samples per second: 13,230,000 samples.
constexpr size_t kMaxSamples = static_cast<size_t>(AudioClip::MaxSeconds * AudioClip::SampleRate);

// NaN passes through std::clamp unchanged, so non-finite values are turned into 0 first.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

float NonNegative(float v) {
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

// The cap comes before the rounding, so a huge length cannot overflow the integer. A note of 0.1 s
// gives 2205 samples.
size_t NoteSamples(const AudioNote& note) {
    const double seconds = std::min(static_cast<double>(NonNegative(note.seconds)), AudioClip::MaxSeconds);
    return static_cast<size_t>(std::llround(seconds * AudioClip::SampleRate));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Melody(std::string name, std::vector<AudioNote> notes) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->notes = std::move(notes);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, float frequency, float seconds, float volume) {
    return Melody(std::move(name), {AudioNote{frequency, seconds, volume}});
}

std::string AudioClip::GetName() const {
    if (!name.empty()) return name;
    if (!AssetFile().empty()) return std::filesystem::path(AssetFile()).stem().string();
    return "clip";
}

size_t AudioClip::SampleCount() const {
    size_t total = 0;
    for (const AudioNote& note : notes) total = std::min(kMaxSamples, total + NoteSamples(note));
    return total;
}

double AudioClip::Length() const {
    return static_cast<double>(SampleCount()) / SampleRate;
}

// Fills the cache on the first call; later calls return the same vector, whatever has changed in
// the notes since.
const std::vector<int16_t>& AudioClip::Samples() const {
    if (rendered_) return samples_;
    rendered_ = true;
    const size_t total = SampleCount();
    samples_.clear();
    samples_.reserve(total);
    const double nyquist = SampleRate / 2.0;
    double phase = 0;  // carried over notes, so that a melody has no jumps between them
    for (const AudioNote& note : notes) {
        // The note that crosses the clip's limit is shortened to the room left; those after it get
        // 0 samples.
        const size_t count = std::min(NoteSamples(note), total - samples_.size());
        if (count == 0) continue;
        const double frequency =
            std::isfinite(note.frequency) ? std::clamp<double>(note.frequency, 0, nyquist) : 0;
        // A rest is silence (its phase would otherwise hold the last note's value).
        const double amplitude = frequency > 0 ? Clamp01(note.volume) * 0.8 * 32767 : 0;  // headroom
        // Half the note at most for each fade, so the two never overlap. A fade of 0 samples skips
        // its branch below, and with it the division by zero.
        const size_t attack =
            std::min<size_t>(count / 2, std::llround(NonNegative(attackSeconds) * SampleRate));
        const size_t release =
            std::min<size_t>(count / 2, std::llround(NonNegative(releaseSeconds) * SampleRate));
        const double step = 2 * std::numbers::pi * frequency / SampleRate;
        for (size_t i = 0; i < count; ++i) {
            double envelope = 1;
            if (i < attack) envelope = static_cast<double>(i) / attack;
            // The last sample of a note with a release gets 0 / release, so it ends at exactly
            // zero.
            if (count - i <= release)
                envelope = std::min(envelope, static_cast<double>(count - i - 1) / release);
            samples_.push_back(static_cast<int16_t>(std::lround(amplitude * envelope * std::sin(phase))));
            // Wrapping keeps the phase small, so the sine stays precise in long clips.
            phase = std::fmod(phase + step, 2 * std::numbers::pi);
        }
    }
    return samples_;
}

}  // namespace engine
