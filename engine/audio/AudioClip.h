#pragma once
// AudioClip: a sound held in memory as 16-bit PCM, mono or stereo, and the WAV reader that
// makes one. A clip never changes once made; sources share it (std::shared_ptr<const AudioClip>).
// See docs/audio.md.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // The name the game finds the clip by (a file's name without its extension, "Coin").
  // `samples` are interleaved when there are two channels (left, right, left, ...). Throws
  // std::invalid_argument for a clip without samples, a channel count other than 1 or 2, a
  // sample count that is not a whole number of frames, or a sample rate outside MinSampleRate
  // to MaxSampleRate.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

  static constexpr int MinSampleRate = 1000;
  static constexpr int MaxSampleRate = 384000;

  const std::string& Name() const { return name; }
  // Frames per second.
  int SampleRate() const { return sampleRate; }
  // 1 (mono) or 2 (stereo).
  int Channels() const { return channels; }
  const std::vector<std::int16_t>& Samples() const { return samples; }
  // Samples per channel: at least 1.
  std::size_t FrameCount() const { return samples.size() / static_cast<std::size_t>(channels); }
  // Seconds, at pitch 1.
  float Length() const { return static_cast<float>(Seconds()); }
  double Seconds() const { return static_cast<double>(FrameCount()) / sampleRate; }

 private:
  std::string name;
  int sampleRate;
  int channels;
  std::vector<std::int16_t> samples;
};

// Reads a RIFF/WAVE file of PCM samples, 16-bit or 8-bit, mono or stereo (plain PCM, or
// WAVE_FORMAT_EXTENSIBLE with the PCM sub-format); 8-bit samples are widened to 16 bits. The
// file is treated as hostile: every chunk is checked against the end of the data, and anything
// else (truncated, another format, 24- or 32-bit samples, no samples, a file over MaxWavBytes)
// throws AssetError naming the file and the reason.
AudioClip LoadWavClip(const std::filesystem::path& file, std::string name);

// The largest WAV file read (about 12 minutes of 48 kHz 16-bit stereo).
inline constexpr std::uintmax_t MaxWavBytes = 128u << 20;

}  // namespace engine
