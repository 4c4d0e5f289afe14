#pragma once
// AudioSource: plays one clip at a time, non-positional (heard the same wherever its object is).
// One OpenAL source each, made at the first use and deleted with the component; sources that
// play the same clip object share its buffer. See docs/audio.md.
//
// Settings (loop, volume, pitch) are kept by the component and reach the playing sound at once:
// pitch speeds the clip up (2: an octave up, twice as fast); turning loop off while looping ends
// the sound after its current pass.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class Audio;
struct AudioVoice;

class AudioSource final : public Component {
 public:
  static constexpr float MaxPitch = 10.0f;

  AudioSource() = default;
  ~AudioSource() override;

  // Loads the "clip" field's resource when it names one, and plays it when playOnAwake is set.
  void Awake() override;
  void OnDestroy() override;

  void Fields(FieldVisitor& visitor) override {
    visitor.Field("clip", clipPath);
    visitor.Field("loop", loop);
    visitor.Field("volume", volume);
    visitor.Field("pitch", pitch);
    visitor.Field("playOnAwake", playOnAwake);
  }

  // ---- the clip ------------------------------------------------------------------------------
  // Stops the source and gives it this clip (null: none).
  void SetClip(std::shared_ptr<const AudioClip> clip);
  const std::shared_ptr<const AudioClip>& Clip() const { return clip; }
  // The clip's length in seconds at pitch 1; 0 without a clip.
  float ClipLength() const { return clip ? clip->Length() : 0.0f; }

  // ---- settings ------------------------------------------------------------------------------
  bool Loop() const { return loop; }
  void SetLoop(bool value);
  // 0 (silent) to 1 (as recorded); other values are clamped.
  float Volume() const { return volume; }
  void SetVolume(float value);
  // Playback speed: 0 to MaxPitch, 1 as recorded; other values are clamped.
  float Pitch() const { return pitch; }
  void SetPitch(float value);

  // ---- playing -------------------------------------------------------------------------------
  // Plays the clip from its start; a playing (or paused) source starts over. Nothing happens
  // without a clip.
  void Play();
  // Stops at once; the position goes back to the start.
  void Stop();
  // Holds the sound where it is (IsPlaying answers false) until UnPause carries it on.
  void Pause();
  void UnPause();
  // Playing: after Play until a one-shot's end or Stop; also while the whole audio is paused.
  bool IsPlaying() const;
  // Seconds into the clip (wrapping while looping); 0 when stopped.
  float Time() const;

 private:
  AudioVoice& Voice();
  void ReleaseVoice();

  std::string clipPath;  // a resource path ("Audio/Sounds/Coin"), loaded at Awake; empty: none
  bool loop = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool playOnAwake = false;

  std::shared_ptr<const AudioClip> clip;
  // Made at the first use; the module clears `audio` if it goes first.
  Audio* audio = nullptr;
  AudioVoice* voice = nullptr;
  friend class Audio;
};

}  // namespace engine
