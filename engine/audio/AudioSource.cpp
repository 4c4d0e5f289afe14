/*
 * Keeps a sound's settings and clip in the component and forwards playback to the Audio module
 * through a voice made on demand. Setters store the value first and pass it on only if a voice
 * exists; Play applies the stored settings before starting, so earlier changes are not lost.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioInternal.h"

namespace engine {
namespace {

// Clamped into 0..high; not-a-number gives 0.
float Bounded(float value, float high) {
  return value > 0 ? std::min(value, high) : 0.0f;
}

}  // namespace

AudioSource::~AudioSource() {
  ReleaseVoice();
}

void AudioSource::Awake() {
  // Scene files set the fields directly; hold them to their ranges as the setters do.
  volume = Bounded(volume, 1.0f);
  pitch = Bounded(pitch, MaxPitch);
  // A clip already set by code wins over the path. Loading comes before playOnAwake, since Play
  // does nothing without a clip.
  if (!clipPath.empty() && !clip) SetClip(Audio::Of(Engine()).LoadClip(clipPath));
  if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
  ReleaseVoice();
}

// Sets audio before voice, so the other methods test voice alone before using audio.
AudioVoice& AudioSource::Voice() {
  if (!voice) {
    if (!audio) audio = &Audio::Of(Engine());
    voice = &audio->AddVoice(*this);
  }
  return *voice;
}

// Clearing the pointer lets both OnDestroy and the destructor call this without removing the voice
// twice.
void AudioSource::ReleaseVoice() {
  if (voice && audio) audio->RemoveVoice(*voice);
  voice = nullptr;
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> value) {
  // Clearing the clip of a source never used creates neither a voice nor the module.
  if (!voice && !value) {
    clip.reset();
    return;
  }
  clip = value;
  AudioVoice& playing = Voice();
  audio->SetVoiceClip(playing, std::move(value));
}

void AudioSource::SetLoop(bool value) {
  loop = value;
  if (voice) audio->ApplyVoiceSettings(*voice);
}

void AudioSource::SetVolume(float value) {
  volume = Bounded(value, 1.0f);
  if (voice) audio->ApplyVoiceSettings(*voice);
}

void AudioSource::SetPitch(float value) {
  pitch = Bounded(value, MaxPitch);
  if (voice) audio->ApplyVoiceSettings(*voice);
}

void AudioSource::Play() {
  if (!clip) return;
  AudioVoice& playing = Voice();
  audio->ApplyVoiceSettings(playing);
  audio->PlayVoice(playing);
}

void AudioSource::Stop() {
  if (voice) audio->StopVoice(*voice);
}

void AudioSource::Pause() {
  if (voice) audio->PauseVoice(*voice, true);
}

void AudioSource::UnPause() {
  if (voice) audio->PauseVoice(*voice, false);
}

bool AudioSource::IsPlaying() const {
  return voice && audio->VoicePlaying(*voice);
}

float AudioSource::Time() const {
  return voice ? audio->VoiceTime(*voice) : 0.0f;
}

}  // namespace engine
