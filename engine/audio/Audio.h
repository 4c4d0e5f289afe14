#pragma once
// Audio: the engine module that owns the sound output, the clips' OpenAL buffers and the
// playback behind every AudioSource. See docs/audio.md.
//
// Outputs, chosen when the module is made:
//   "device"    a real sound device (windowed runs), mixed in real time by OpenAL;
//   "loopback"  an OpenAL loopback device that the engine mixes itself at the Render step,
//               exactly the frame's duration worth of samples (the fraction carries), into a
//               scratch buffer that is thrown away. Sources advance, end and wrap with the game
//               clock, so headless runs and tests are deterministic. Headless runs never open a
//               real device;
//   "none"      no OpenAL at all: every source keeps its state in software (position advanced by
//               frame time × pitch, one-shots ending at their clip's end, loops wrapping), so the
//               game runs the same, silently.
// A windowed run whose device cannot be opened uses the loopback output; a loopback that cannot be
// opened gives "none". A device lost while playing is replaced the same way, and its sources
// carry on from where they were.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/EngineModule.h"

namespace engine {

class AlOutput;
class AudioSource;
class Config;
struct AudioVoice;

enum class AudioOutput {
  Auto,      // a device in a window, the loopback when frames are fixed or there is no platform
  Device,    // a real device, falling back to the loopback, then to none
  Loopback,  // the loopback, falling back to none
  None,
};

struct AudioSettings {
  AudioOutput output = AudioOutput::Auto;
  // The device to open (an OpenAL device name); empty: the system's default.
  std::string deviceName = {};
  // Frames per second of the loopback mix (a device mixes at its own rate).
  int loopbackSampleRate = 44100;
  // OpenAL Soft's output limiter on the loopback's mix. A device always has it: when sounds
  // that are each within range pile up past full scale, it turns the whole mix down for a moment
  // instead of letting the peaks clip (the clips' levels leave headroom for the game's ordinary
  // overlaps, so it acts only on rare pile-ups). It holds the mix back by its 1 ms look-ahead, so
  // the loopback, whose mix is thrown away or measured by tests, has it only when asked.
  bool loopbackLimiter = false;

  // From the configuration: "audio.output" (auto, device, loopback or none; e.g.
  // --set audio.output=none) and "audio.device" (a device name).
  static AudioSettings FromConfig(const Config& config);
};

class Audio final : public EngineModule {
 public:
  // The engine's Audio module, added at the first call with the settings of the configuration.
  static Audio& Of(Engine& engine);
  // Adds the module with these settings (tests choose the loopback this way). Throws
  // std::logic_error when the engine's audio is already open.
  static Audio& Open(Engine& engine, const AudioSettings& settings);

  Audio(Engine& engine, const AudioSettings& settings);
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // ---- clips ---------------------------------------------------------------------------------
  // Every .wav and .wave file of the asset folder `folder` ("Audio/Sounds"), sorted by name,
  // the first asset folder winning on a file; each clip is named after its file ("Coin"), so
  // "Coin.wav" and "Coin.wave" give two clips of one name. A file that cannot be read is
  // logged ("[audio] ...") and left out.
  std::vector<std::shared_ptr<const AudioClip>> LoadClips(std::string_view folder);
  // The clip at that resource path ("Audio/Musics/Music" reads Audio/Musics/Music.wav), read
  // afresh at every call. Null, and a log line, when it is missing or cannot be read.
  std::shared_ptr<const AudioClip> LoadClip(std::string_view path);

  // ---- global pause --------------------------------------------------------------------------
  // Pauses every source at once: positions freeze, sources that were playing still answer
  // IsPlaying, and their settings are untouched. Resuming carries each on from where it was.
  // Sources started during the pause wait at their start. Repeating the current state does
  // nothing. The application going to the background (losing focus, minimised) pauses the
  // same way on its own, and coming back resumes unless the game's pause still holds.
  void SetPaused(bool paused);
  // The game's pause, as asked with SetPaused.
  bool Paused() const { return pauseRequested; }
  // Whether the sources are held now: the game's pause or the application's.
  bool Silent() const { return paused; }
  void ApplicationPaused(Engine& engine, bool paused) override;

  // ---- the output ----------------------------------------------------------------------------
  // "device", "loopback" or "none".
  std::string_view Output() const;
  // OpenAL's name of the open device ("OpenAL Soft" for the loopback); empty for "none".
  const std::string& DeviceName() const;
  // Frames per second of the mix; 0 for "none".
  int SampleRate() const;
  // Loopback only: mixes `frames` frames now and answers them as interleaved stereo floats
  // (left, right, ...; 2 × frames values). The sources advance by frames / SampleRate() seconds
  // (nothing moves and silence comes back while paused). Throws std::logic_error on the other
  // outputs.
  std::vector<float> RenderMix(int frames);
  // Closes the current output and opens another; the sources carry on where they were (a lost
  // device is replaced this way).
  void SwitchOutput(AudioOutput output);
  // OpenAL buffers held: one per clip object that some source holds (0 for "none").
  std::size_t BufferCount() const { return buffers.size(); }

  // ---- engine hooks --------------------------------------------------------------------------
  // Advances the loopback mix or the software voices by the frame's duration; notices a lost
  // device.
  void Render(Engine& engine) override;

 private:
  friend class AudioSource;
  // The AudioSource side: one voice each, made at its first use and removed with it.
  AudioVoice& AddVoice(AudioSource& owner);
  void RemoveVoice(AudioVoice& voice);
  void SetVoiceClip(AudioVoice& voice, std::shared_ptr<const AudioClip> clip);
  void ApplyVoiceSettings(AudioVoice& voice);
  void PlayVoice(AudioVoice& voice);
  void StopVoice(AudioVoice& voice);
  void PauseVoice(AudioVoice& voice, bool pause);
  bool VoicePlaying(const AudioVoice& voice) const;
  float VoiceTime(const AudioVoice& voice) const;

  void ApplyPause(bool paused);
  void OpenOutput(AudioOutput output);
  void CloseOutput();
  void MoveTo(AudioOutput output);
  void AttachToOutput(AudioVoice& voice);
  void DetachFromOutput(AudioVoice& voice);
  unsigned AcquireBuffer(const AudioClip& clip);
  void ReleaseBuffer(unsigned buffer);
  // Copies OpenAL's playing state and positions into the voices.
  void Snapshot();
  void AdvanceSoftware(AudioVoice& voice, double seconds);
  void AdvanceMix(double seconds);
  void MixAndDiscard(int frames);

  struct ClipBuffer {
    const AudioClip* clip;
    unsigned buffer;
    int users;
  };

  Engine& engine;
  AudioSettings settings;
  std::unique_ptr<AlOutput> output;
  std::vector<std::unique_ptr<AudioVoice>> voices;
  std::vector<ClipBuffer> buffers;
  // The loopback mix's scratch buffer, reused by every frame.
  std::vector<float> scratch;
  // Frames owed to the loopback mix: the fraction of a frame not rendered yet.
  double pendingFrames = 0;
  bool paused = false;  // in effect now
  bool pauseRequested = false;
  bool applicationPaused = false;
};

}  // namespace engine
