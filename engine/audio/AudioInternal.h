#pragma once
// What only engine/audio needs: the voice behind each AudioSource, and AlOutput, one OpenAL
// device with its context. No AL header comes in here; AL names are plain unsigned ints.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource;

// One AudioSource's playback. With an AL source (`source` != 0) OpenAL keeps the state and
// `playing` / `position` are a snapshot, refreshed before the output changes; without one, the
// voice plays in software: `playing` and `position` are the state, advanced every frame.
struct AudioVoice {
  AudioSource* owner = nullptr;
  std::shared_ptr<const AudioClip> clip;
  unsigned source = 0;  // AL source name, 0: none (software)
  unsigned buffer = 0;  // the clip's shared AL buffer, 0: none
  bool playing = false;
  bool userPaused = false;
  // Playing when the global pause began, and held paused by it (AL outputs).
  bool held = false;
  double position = 0;  // seconds into the clip
};

// An open OpenAL device and its current-able context: a real device, or a loopback device that
// the engine renders itself.
class AlOutput {
 public:
  // The device of that name (empty: the system's default). Null, with the reason in `why`,
  // when it cannot be opened. Its mix goes through OpenAL Soft's output limiter.
  static std::unique_ptr<AlOutput> OpenDevice(const std::string& name, std::string& why);
  // A loopback device mixing float stereo at `sampleRate`; `limiter`: with the output limiter.
  static std::unique_ptr<AlOutput> OpenLoopback(int sampleRate, bool limiter, std::string& why);
  ~AlOutput();
  AlOutput(const AlOutput&) = delete;
  AlOutput& operator=(const AlOutput&) = delete;

  bool Loopback() const { return loopback; }
  const std::string& DeviceName() const { return deviceName; }
  int SampleRate() const { return sampleRate; }
  // Makes this output's context the current one (several engines may each have one).
  void MakeCurrent() const;
  // Loopback only: mixes `frames` stereo frames (2 floats each) into `out`.
  void Render(float* out, int frames) const;
  // False once a real device has gone (unplugged, the server died).
  bool Connected() const;

 private:
  AlOutput() = default;
  struct Handles;
  std::unique_ptr<Handles> handles;
  bool loopback = false;
  std::string deviceName;
  int sampleRate = 0;
};

}  // namespace engine
