#include "game/audio/AudioMgr.h"

namespace whirlix {

void AudioMgr::Init(Global&) {}

void AudioMgr::SetGlobalPitch(float value) { pitch = value; }

void AudioMgr::PlayMusic(const std::string& id) {
  musicId = id;
  musicPlaying = true;
}

void AudioMgr::PlaySoundLooped(const std::string& id) {
  SoundState& sound = sounds[id];
  sound.playing = true;
  sound.loop = true;
  ++sound.timesPlayed;
}

void AudioMgr::PlaySound(const std::string& id) {
  SoundState& sound = sounds[id];
  sound.playing = true;
  sound.loop = false;
  ++sound.timesPlayed;
}

void AudioMgr::StopSound(const std::string& id) {
  if (auto found = sounds.find(id); found != sounds.end()) found->second.playing = false;
}

bool AudioMgr::IsPlayingSound(const std::string& id) const {
  auto found = sounds.find(id);
  return found != sounds.end() && found->second.playing;
}

void AudioMgr::SetSoundVolume(const std::string& id, float volume) { sounds[id].volume = volume; }

int AudioMgr::TimesPlayed(const std::string& id) const {
  auto found = sounds.find(id);
  return found == sounds.end() ? 0 : found->second.timesPlayed;
}

void AudioMgr::StopAllSounds() {
  for (auto& [id, sound] : sounds) sound.playing = false;
  musicPlaying = false;
}

void AudioMgr::SetEnableMusic(bool value) {
  if (value == musicEnable) return;
  musicEnable = value;
  if (!value) {
    musicPlaying = false;
  } else if (!musicId.empty()) {
    PlayMusic(musicId);
  }
}

void AudioMgr::SetEnableSound(bool value) {
  if (value == soundEnable) return;
  soundEnable = value;
  for (auto& [id, sound] : sounds) {
    if (!value) {
      sound.playing = false;
    } else if (sound.loop) {
      sound.playing = true;
      ++sound.timesPlayed;
    }
  }
}

}  // namespace whirlix
