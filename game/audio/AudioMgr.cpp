/*
 * Plays the game's music and sound effects, with one audio source for the music and one for each
 * effect clip, kept by clip name. Init builds these sources and then applies the profile's
 * switches. While a switch is off, the play calls start nothing, but the music still remembers its
 * track, and effects stopped by the switch keep their loop flag. Turning a switch back on uses
 * that memory to resume. An unknown effect name is harmless: it is logged once and the call does
 * nothing or answers a neutral value.
 */
#include "game/audio/AudioMgr.h"

#include <stdexcept>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/app/Global.h"
#include "game/profile/UserData.h"

namespace whirlix {

void AudioMgr::Init(Global& global) {
  musicSource = &GameObject().AddComponent<engine::AudioSource>();
  audioSources.clear();
  engine::Audio& audio = engine::Audio::Of(Engine());
  for (const auto& clip : audio.LoadClips("Audio/Sounds")) {
    // Effects are found by clip name alone, so a second clip of the same name could not be
    // reached; loading stops with an error instead.
    if (audioSources.contains(clip->Name())) {
      throw std::runtime_error("AudioMgr: a second sound clip named \"" + clip->Name() +
                               "\" in Audio/Sounds");
    }
    engine::AudioSource& source = GameObject().AddComponent<engine::AudioSource>();
    source.SetClip(clip);
    audioSources.emplace(clip->Name(), Effect{&source, 0});
  }
  UserData* profile = global.UserData();
  // The switches are applied last, when the sources they act on exist. Without a profile, both
  // sound and music are on.
  SetEnableSound(profile ? profile->Sfx() : true);
  SetEnableMusic(profile ? profile->Music() : true);
}

// ---- music -------------------------------------------------------------------------------------

void AudioMgr::PlayMusic(const std::optional<std::string>& id, float volume) {
  musicVolume = volume;
  if (!musicSource) return;
  // Asking for the track that is already playing does not restart it.
  if (musicSource->IsPlaying() && currentMusicId == id) return;
  // The track is remembered before the switch is tested. If "Music" is asked for while music is
  // off, nothing sounds, but SetEnableMusic(true) later starts "Music" at the volume kept above.
  currentMusicId = id;
  if (!musicEnable) return;
  // The track is loaded afresh at every start; a missing one leaves the channel silent.
  musicSource->SetClip(engine::Audio::Of(Engine()).LoadClip("Audio/Musics/" + id.value_or("")));
  musicSource->SetLoop(true);
  musicSource->SetVolume(musicVolume);
  musicSource->Play();
}

bool AudioMgr::MusicPlaying() const { return musicSource && musicSource->IsPlaying(); }

// ---- effects -----------------------------------------------------------------------------------

AudioMgr::Effect* AudioMgr::Find(std::string_view id) {
  // Shares the const lookup. Casting the const away is allowed because this overload runs only on
  // a non-const manager.
  return const_cast<Effect*>(static_cast<const AudioMgr*>(this)->Find(id));
}

const AudioMgr::Effect* AudioMgr::Find(std::string_view id) const {
  auto found = audioSources.find(id);
  if (found != audioSources.end()) return &found->second;
  // emplace reports true only the first time a name goes in, so a sound asked for every frame
  // leaves one line in the log and not thousands.
  if (reportedMissing.emplace(id).second) {
    engine::Log::Error("audio", "no sound clip \"" + std::string(id) +
                                    "\" in Audio/Sounds; it stays silent (reported once)");
  }
  return nullptr;
}

// Each start goes through here, including loops resumed by SetEnableSound, so `timesPlayed` counts
// starts and not just calls to play.
void AudioMgr::StartEffect(Effect& effect) {
  effect.source->Play();
  ++effect.timesPlayed;
}

void AudioMgr::PlaySound(std::string_view id) {
  // The switch is tested before the lookup, so a missing clip is not reported while sound is off.
  if (!soundEnable) return;
  Effect* effect = Find(id);
  if (!effect) return;
  // An earlier PlaySoundLooped may have left the source looping, and a one-shot must not repeat.
  if (effect->source->Loop()) effect->source->SetLoop(false);
  StartEffect(*effect);
}

void AudioMgr::PlaySoundLooped(std::string_view id) {
  if (!soundEnable) return;
  Effect* effect = Find(id);
  if (!effect) return;
  effect->source->SetLoop(true);
  StartEffect(*effect);
}

void AudioMgr::SetSoundVolume(std::string_view id, float volume) {
  if (Effect* effect = Find(id)) effect->source->SetVolume(volume);
}

void AudioMgr::StopLoopedOnFinish(std::string_view id) {
  // Only the loop flag is cleared and the source is not stopped, so the current pass can play to
  // its end.
  if (Effect* effect = Find(id)) effect->source->SetLoop(false);
}

void AudioMgr::StopSound(std::string_view id) {
  if (Effect* effect = Find(id)) {
    // Clearing the flag as well makes the stop lasting: SetEnableSound(true) restarts whatever is
    // still marked as looping.
    effect->source->SetLoop(false);
    effect->source->Stop();
  }
}

void AudioMgr::StopAllSounds() {
  // The loop flags are left set, unlike in StopSound. SetEnableSound depends on them to know what
  // to resume.
  for (auto& [id, effect] : audioSources) effect.source->Stop();
}

bool AudioMgr::IsPlayingSound(std::string_view id) const {
  const Effect* effect = Find(id);
  return effect && effect->source->IsPlaying();
}

float AudioMgr::GetSoundLength(std::string_view id) const {
  const Effect* effect = Find(id);
  return effect ? effect->source->ClipLength() : 0.0f;
}

float AudioMgr::GetSoundTime(std::string_view id) const {
  const Effect* effect = Find(id);
  return effect ? effect->source->Time() : 0.0f;
}

// Sources that are silent now get the pitch too, so an effect started later plays at the same
// pitch as the rest.
void AudioMgr::SetGlobalPitch(float value) {
  for (auto& [id, effect] : audioSources) effect.source->SetPitch(value);
  if (musicSource) musicSource->SetPitch(value);
}

// The music source stands for all of them, as SetGlobalPitch gives every source the same value.
// Before Init there is none, and the answer is the normal pitch, 1.
float AudioMgr::GetGlobalPitch() const { return musicSource ? musicSource->Pitch() : 1.0f; }

// ---- the switches ------------------------------------------------------------------------------

void AudioMgr::SetEnableSound(bool value) {
  // Setting the value it already has does nothing, so switching on twice does not restart the
  // loops or raise their counts.
  if (value == soundEnable) return;
  soundEnable = value;
  if (!value) {
    StopAllSounds();
    return;
  }
  // Only looping effects come back; a one-shot that was cut off stays silent.
  for (auto& [id, effect] : audioSources) {
    if (effect.source->Loop()) StartEffect(effect);
  }
}

void AudioMgr::SetEnableMusic(bool value) {
  if (value == musicEnable) return;
  // The switch must be set before PlayMusic is called, since PlayMusic returns early while it is
  // off.
  musicEnable = value;
  if (value) {
    PlayMusic(currentMusicId, musicVolume);
  } else if (musicSource) {
    musicSource->Stop();
  }
}

// ---- what the dump and the tests read ----------------------------------------------------------

engine::AudioSource* AudioMgr::SoundSource(std::string_view id) const {
  // Searches the map directly and not through Find, so that asking about an unknown name logs no
  // error and does not use up its single report.
  auto found = audioSources.find(id);
  return found == audioSources.end() ? nullptr : found->second.source;
}

int AudioMgr::TimesPlayed(std::string_view id) const {
  auto found = audioSources.find(id);
  return found == audioSources.end() ? 0 : found->second.timesPlayed;
}

// Answers a copy of the states at this moment; later plays and stops do not change it.
std::map<std::string, AudioMgr::SoundState, std::less<>> AudioMgr::Sounds() const {
  std::map<std::string, SoundState, std::less<>> states;
  for (const auto& [id, effect] : audioSources) {
    states[id] = {effect.source->IsPlaying(), effect.source->Loop(), effect.source->Volume(),
                  effect.timesPlayed};
  }
  return states;
}

}  // namespace whirlix
