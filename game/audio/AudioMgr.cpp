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
}

void AudioMgr::StopAllSounds() {
  for (auto& [id, sound] : sounds) sound.playing = false;
  musicPlaying = false;
}

}  // namespace whirlix
