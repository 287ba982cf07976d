#pragma once
// AudioClip: a named sound as data, a data asset of type "AudioClip". The project makes its own
// sounds: a clip is a short melody of generated notes, rendered to mono 16-bit PCM at
// AudioClip::SampleRate on first use (a window mode's output plays the samples; headless, only
// the length counts).
//
// Asset file:  { "type": "AudioClip", "name": "clickBtn",
//                "notes": [ { "frequency": 880, "seconds": 0.05, "volume": 0.8 }, ... ],
//                "attackSeconds": 0.005, "releaseSeconds": 0.02 }
//   A note of frequency 0 is a rest. Every note fades in over attackSeconds and out over
//   releaseSeconds (each at most half the note), so that notes start and end without a click.
//
// Limits: numbers out of range are clamped when the clip is rendered or measured, never
// refused: frequency 0..SampleRate / 2 Hz, seconds >= 0, volume 0..1; a clip is at most
// MaxSeconds long (later notes are cut). Change the notes before the first Samples() call: the
// samples are rendered once. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DataAsset.h"
#include "engine/data/FieldReader.h"

namespace engine {

// One note of a clip.
struct AudioNote {
    float frequency = 440;  // Hz, 0 = a rest; clamped to 0..SampleRate / 2
    float seconds = 0.1f;   // >= 0
    float volume = 1;       // 0..1

    static void Describe(auto& f) {
        f("frequency", &AudioNote::frequency)("seconds", &AudioNote::seconds)("volume", &AudioNote::volume);
    }
};

class AudioClip : public DataAsset {
public:
    static constexpr std::string_view TypeName = "AudioClip";
    static constexpr int SampleRate = 22050;   // samples per second, mono
    static constexpr double MaxSeconds = 600;  // longest clip

    std::string name;  // empty: the asset file's stem
    std::vector<AudioNote> notes;
    float attackSeconds = 0.005f;  // >= 0
    float releaseSeconds = 0.02f;  // >= 0

    static void Describe(auto& f) {
        f("name", &AudioClip::name)("notes", &AudioClip::notes)("attackSeconds", &AudioClip::attackSeconds)(
            "releaseSeconds", &AudioClip::releaseSeconds);
    }

    // A clip made in code (tests, tools).
    static std::shared_ptr<AudioClip> Melody(std::string name, std::vector<AudioNote> notes);
    static std::shared_ptr<AudioClip> Tone(std::string name, float frequency, float seconds,
                                           float volume = 1);

    // The clip's name; the asset file's stem when none is given ("audio/Click.json": "Click").
    std::string GetName() const;
    // Seconds, 0..MaxSeconds: the notes' lengths in whole samples.
    double Length() const;
    size_t SampleCount() const;
    // The rendered samples (SampleCount() of them), made on the first call.
    const std::vector<int16_t>& Samples() const;

private:
    mutable std::vector<int16_t> samples_;
    mutable bool rendered_ = false;
};

}  // namespace engine
