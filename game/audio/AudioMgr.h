#pragma once
// AudioMgr: the game's only sound output, on the root's child "AudioMgr". It owns one music
// channel that plays a single looping track at a time, and one audio source per clip of the
// resource folder "Audio/Sounds", addressed by the clip's exact name. It applies the player's
// two switches (effects, music) and a global pitch the platform raises as it speeds up.
//
// Every source is made at Init on the manager's object, so playing, stopping or re-pitching an
// effect never loads anything; only music is loaded, afresh, each time a track starts.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace engine {
class AudioSource;
}

namespace whirlix {

class Global;

class AudioMgr final : public engine::Component {
 public:
  // Builds the music channel and the effect table, then applies the profile's switches.
  // Throws std::runtime_error at a second clip of the same name (later clips are not
  // registered and the switches are not applied).
  void Init(Global& global);

  // ---- music -------------------------------------------------------------------------------
  // Starts the track "Audio/Musics/<id>" looping from its start, unless it already plays; the
  // volume is stored in every case and applies to the next track started.
  void PlayMusic(const std::optional<std::string>& id) { PlayMusic(id, musicVolume); }
  void PlayMusic(const std::optional<std::string>& id, float volume);

  // ---- effects (ids are clip names, compared exactly) --------------------------------------
  void PlaySound(std::string_view id);
  void PlaySoundLooped(std::string_view id);
  void SetSoundVolume(std::string_view id, float volume);
  // Looping off: a playing sound ends after its current pass.
  void StopLoopedOnFinish(std::string_view id);
  // Looping off and stopped at once.
  void StopSound(std::string_view id);
  // Stops every effect; the music plays on. Looping flags are kept.
  void StopAllSounds();
  bool IsPlayingSound(std::string_view id) const;
  float GetSoundLength(std::string_view id) const;
  float GetSoundTime(std::string_view id) const;

  // Every effect, then the music, at that pitch.
  void SetGlobalPitch(float value);
  // The music's pitch: 1 until the first SetGlobalPitch.
  float GetGlobalPitch() const;
  float GlobalPitch() const { return GetGlobalPitch(); }

  // ---- the switches ------------------------------------------------------------------------
  // Off stops every effect (looping flags kept); on plays again, from the start, every effect
  // that is looping. One-shots stay silent.
  bool EnableSound() const { return soundEnable; }
  void SetEnableSound(bool value);
  // Off stops the music (the id is kept); on starts the remembered track again from its start.
  bool EnableMusic() const { return musicEnable; }
  void SetEnableMusic(bool value);

  // ---- what the state dump and the tests read ----------------------------------------------
  float MusicVolume() const { return musicVolume; }
  const std::optional<std::string>& CurrentMusicId() const { return currentMusicId; }
  std::string MusicId() const { return currentMusicId.value_or(""); }
  bool MusicPlaying() const;
  engine::AudioSource* MusicSource() const { return musicSource; }
  engine::AudioSource* SoundSource(std::string_view id) const;
  // How many times each effect was started (by a play request or the switch coming on).
  int TimesPlayed(std::string_view id) const;
  struct SoundState {
    bool playing = false;
    bool loop = false;
    float volume = 1;
    int timesPlayed = 0;
  };
  // Every effect by id, as its source is now.
  std::map<std::string, SoundState, std::less<>> Sounds() const;

 private:
  struct Effect {
    engine::AudioSource* source = nullptr;  // a component of this object
    int timesPlayed = 0;
  };
  // The effect of that id; null for an id that names no clip, with an error in the log the
  // first time that id is asked for (the engine loop asks every frame).
  Effect* Find(std::string_view id);
  const Effect* Find(std::string_view id) const;
  void StartEffect(Effect& effect);

  std::map<std::string, Effect, std::less<>> audioSources;
  engine::AudioSource* musicSource = nullptr;
  bool musicEnable = true;
  bool soundEnable = true;
  std::optional<std::string> currentMusicId;
  float musicVolume = 1;
  // Ids already reported as naming no clip.
  mutable std::set<std::string, std::less<>> reportedMissing;
};

}  // namespace whirlix
