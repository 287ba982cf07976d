/*
 * Stands in for a real back end by turning each started voice into a record that later calls
 * update through its id. Ids are handed out consecutively and records leave only from the front or
 * all at once, which lets Find compute a position instead of searching.
 */
#include "engine/audio/SilentAudioBackend.h"

#include "engine/audio/AudioClip.h"

namespace engine {

AudioVoiceId SilentAudioBackend::Start(const AudioVoice& voice) {
    AudioPlayRecord record;
    record.id = nextId_++;
    record.clip = voice.clip ? voice.clip->GetName() : std::string();
    record.source = voice.sourceName;
    // volume keeps the starting value; SetVolume later changes volumeNow alone.
    record.volume = record.volumeNow = voice.volume;
    record.loop = voice.loop;
    record.mute = record.mutedNow = voice.mute;
    record.oneShot = voice.oneShot;
    record.startTime = voice.time;
    if (plays_.size() == MaxRecords) plays_.pop_front();
    plays_.push_back(std::move(record));
    return plays_.back().id;
}

AudioPlayRecord* SilentAudioBackend::Find(AudioVoiceId voice) {
    // Ids grow in start order, so the kept records are sorted by id.
    if (plays_.empty() || voice < plays_.front().id || voice > plays_.back().id) return nullptr;
    // With a front id of 5, voice 7 sits at index 2. Ids of dropped records fall below the front
    // id and were turned away above, as is 0.
    AudioPlayRecord& record = plays_[voice - plays_.front().id];
    return record.id == voice ? &record : nullptr;
}

void SilentAudioBackend::Stop(AudioVoiceId voice, double time) {
    // Only a playing record is stamped, so a second stop keeps the first stop time.
    if (AudioPlayRecord* record = Find(voice); record && record->IsPlaying()) record->stopTime = time;
}

void SilentAudioBackend::SetMute(AudioVoiceId voice, bool mute) {
    if (AudioPlayRecord* record = Find(voice); record && record->IsPlaying()) record->mutedNow = mute;
}

void SilentAudioBackend::SetVolume(AudioVoiceId voice, float volume) {
    if (AudioPlayRecord* record = Find(voice); record && record->IsPlaying()) record->volumeNow = volume;
}

std::vector<AudioPlayRecord> SilentAudioBackend::PlaysOf(std::string_view source) const {
    std::vector<AudioPlayRecord> out;
    for (const AudioPlayRecord& record : plays_)
        if (record.source == source) out.push_back(record);
    return out;
}

std::vector<AudioPlayRecord> SilentAudioBackend::Playing() const {
    std::vector<AudioPlayRecord> out;
    for (const AudioPlayRecord& record : plays_)
        if (record.IsPlaying()) out.push_back(record);
    return out;
}

}  // namespace engine
