#pragma once
// AudioMgr: the game's music channel and named sound effects, with one global pitch.
//
// This is the manager's outline: it keeps the state the rest of the game sets (pitch, the
// music playing, looped sounds) so that start-up and the platform can call it; the sound
// itself comes with the audio engine.

#include <map>
#include <string>

#include "engine/core/Component.h"

namespace whirlix {

class Global;

class AudioMgr final : public engine::Component {
 public:
  void Init(Global& global);
  // Applies one pitch to every sound and to the music.
  void SetGlobalPitch(float pitch);
  float GlobalPitch() const { return pitch; }
  // Plays the music `id` from its start at the current music volume.
  void PlayMusic(const std::string& id);
  void PlaySoundLooped(const std::string& id);
  void PlaySound(const std::string& id);
  void StopSound(const std::string& id);
  bool IsPlayingSound(const std::string& id) const;
  void SetSoundVolume(const std::string& id, float volume);
  void StopAllSounds();
  // The music switch: off stops the music; on plays the remembered music again from its start.
  bool EnableMusic() const { return musicEnable; }
  void SetEnableMusic(bool value);
  // The effect switch: off stops every effect; on plays the looped effects again.
  bool EnableSound() const { return soundEnable; }
  void SetEnableSound(bool value);
  // How many times each sound was started, for tests of who plays what.
  int TimesPlayed(const std::string& id) const;

  float MusicVolume() const { return musicVolume; }
  const std::string& MusicId() const { return musicId; }
  bool MusicPlaying() const { return musicPlaying; }
  // Sounds by id, and whether each one is playing and looped.
  struct SoundState {
    bool playing = false;
    bool loop = false;
    float volume = 1;
    int timesPlayed = 0;
  };
  const std::map<std::string, SoundState>& Sounds() const { return sounds; }

 private:
  float pitch = 1;
  float musicVolume = 1;
  std::string musicId;
  bool musicPlaying = false;
  bool musicEnable = true;
  bool soundEnable = true;
  std::map<std::string, SoundState> sounds;
};

}  // namespace whirlix
