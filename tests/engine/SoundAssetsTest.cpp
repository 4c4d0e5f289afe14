// Tests for the sounds and music the build synthesises (tools/soundgen) into the generated
// assets: every clip is there as 16-bit mono PCM of at least its length, peaks at its level in
// the mix, the looped clips join their start without a click, the one-shots fade to
// silence, and the coin rings at its first note.
//
// Index: a small WAV reader; the clips; looping; the coin.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Resources.h"

namespace whirlix::enginetest {
namespace {

// ---- a small WAV reader ----------------------------------------------------------------------
struct Wav {
  std::uint16_t format = 0, channels = 0, bitsPerSample = 0;
  std::uint32_t sampleRate = 0;
  std::vector<std::int16_t> samples;

  double Seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
  int Peak() const {
    int peak = 0;
    for (std::int16_t x : samples) peak = std::max(peak, std::abs(static_cast<int>(x)));
    return peak;
  }
};

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Reads the "fmt " and "data" chunks of a RIFF WAVE file, skipping any others.
void ReadWav(const std::filesystem::path& file, Wav& wav) {
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file << ": cannot open";
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 12u) << file;
  ASSERT_EQ(bytes.substr(0, 4), "RIFF") << file;
  ASSERT_EQ(bytes.substr(8, 4), "WAVE") << file;
  ASSERT_EQ(LittleEndian(bytes, 4, 4), bytes.size() - 8) << file << ": RIFF size";
  bool haveFormat = false, haveData = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    std::size_t size = LittleEndian(bytes, at + 4, 4), body = at + 8;
    ASSERT_LE(body + size, bytes.size()) << file << ": chunk \"" << id << "\" runs past the end";
    if (id == "fmt ") {
      ASSERT_GE(size, 16u) << file;
      wav.format = static_cast<std::uint16_t>(LittleEndian(bytes, body, 2));
      wav.channels = static_cast<std::uint16_t>(LittleEndian(bytes, body + 2, 2));
      wav.sampleRate = LittleEndian(bytes, body + 4, 4);
      wav.bitsPerSample = static_cast<std::uint16_t>(LittleEndian(bytes, body + 14, 2));
      haveFormat = true;
    } else if (id == "data") {
      ASSERT_EQ(size % 2, 0u) << file;
      for (std::size_t i = 0; i < size; i += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(LittleEndian(bytes, body + i, 2)));
      }
      haveData = true;
    }
    at = body + size + size % 2;  // chunks are padded to even sizes
  }
  ASSERT_TRUE(haveFormat && haveData) << file << ": no fmt or no data chunk";
}

// The clip as the game finds it: in the first asset folder that has it.
void LoadClip(std::string_view path, Wav& wav) {
  for (const auto& root : engine::Resources::DefaultRoots()) {
    if (std::filesystem::is_regular_file(root / path)) {
      ASSERT_NO_FATAL_FAILURE(ReadWav(root / path, wav));
      return;
    }
  }
  FAIL() << path << " is in no asset folder: build first (ninja -C build)";
}

// ---- the clips -------------------------------------------------------------------------------
struct Clip {
  const char* path;
  double minSeconds;
  bool loops;     // played looped by the game
  double peakDb;  // its level in the mix (tools/soundgen/Main.cpp)
};
constexpr Clip Clips[] = {
    {"Audio/Sounds/Engine.wav", 1.0, true, -18.0},
    {"Audio/Sounds/Skid.wav", 0.9, true, -10.0},
    {"Audio/Sounds/Crash.wav", 1.0, false, -7.0},
    {"Audio/Sounds/MetalHit.wav", 0.6, false, -7.0},
    {"Audio/Sounds/Shutter.wav", 0.25, false, -4.0},
    {"Audio/Sounds/Coin.wav", 0.4, false, -8.0},
    {"Audio/Musics/Music.wav", 30.0, true, -4.0},
};

TEST(SoundAssets, EveryClipIsMono16BitPcmOfItsLength) {
  for (const Clip& clip : Clips) {
    Wav wav;
    ASSERT_NO_FATAL_FAILURE(LoadClip(clip.path, wav));
    EXPECT_EQ(wav.format, 1) << clip.path << " is not PCM";
    EXPECT_EQ(wav.channels, 1) << clip.path;
    EXPECT_EQ(wav.bitsPerSample, 16) << clip.path;
    EXPECT_EQ(wav.sampleRate, 44100u) << clip.path;
    EXPECT_GE(wav.Seconds(), clip.minSeconds) << clip.path;
  }
}

// Each clip peaks at its level in the mix, and never at the rails.
TEST(SoundAssets, PeaksAtTheirLevelsWithoutClipping) {
  for (const Clip& clip : Clips) {
    Wav wav;
    ASSERT_NO_FATAL_FAILURE(LoadClip(clip.path, wav));
    double peakDb = 20.0 * std::log10(wav.Peak() / 32767.0);
    EXPECT_LT(wav.Peak(), 32767) << clip.path;
    EXPECT_NEAR(peakDb, clip.peakDb, 0.5) << clip.path;
  }
}

// ---- looping ---------------------------------------------------------------------------------
// Played as a loop, sample N-1 is followed by sample 0. Without a seam the step across the join
// and the change of slope there (second differences) are no more than a quarter larger than
// the largest just around it, and the two ends are close.
TEST(SoundAssets, LoopsJoinWithoutAClick) {
  constexpr long Around = 16;  // samples on each side of the join, about 0.4 ms
  constexpr double Margin = 1.25;
  for (const Clip& clip : Clips) {
    if (!clip.loops) continue;
    Wav wav;
    ASSERT_NO_FATAL_FAILURE(LoadClip(clip.path, wav));
    const auto size = static_cast<long>(wav.samples.size());
    ASSERT_GT(size, 4 * Around) << clip.path;
    auto x = [&](long n) {
      return static_cast<double>(wav.samples[static_cast<std::size_t>((n + size) % size)]);
    };
    auto step = [&](long n) { return x(n + 1) - x(n); };                   // from n to n+1
    auto bend = [&](long n) { return x(n + 1) - 2.0 * x(n) + x(n - 1); };  // around n
    double localStep = 0.0, localBend = 0.0;
    for (long n = -Around; n < Around; ++n) {
      if (n != -1) localStep = std::max(localStep, std::abs(step(n)));
      if (n < -2 || n > 1) localBend = std::max(localBend, std::abs(bend(n)));
    }
    EXPECT_LE(std::abs(step(-1)), Margin * localStep) << clip.path << ": the ends jump";
    EXPECT_LE(std::max(std::abs(bend(-1)), std::abs(bend(0))), Margin * localBend)
        << clip.path << ": the slope breaks at the join";
    EXPECT_LE(std::abs(x(0) - x(-1)), 0.1 * wav.Peak()) << clip.path;
  }
}

TEST(SoundAssets, OneShotsFadeToSilence) {
  for (const Clip& clip : Clips) {
    if (clip.loops) continue;
    Wav wav;
    ASSERT_NO_FATAL_FAILURE(LoadClip(clip.path, wav));
    EXPECT_LE(std::abs(wav.samples.front()), 0.01 * wav.Peak())
        << clip.path << " starts with a click";
    EXPECT_LE(std::abs(wav.samples.back()), 0.01 * wav.Peak()) << clip.path << " ends with a click";
  }
}

// ---- the coin --------------------------------------------------------------------------------
// Its first tone is B5 (987.8 Hz): the strongest frequency of the first 100 ms, found with a
// Hann-windowed DFT in 4 Hz steps.
TEST(SoundAssets, CoinRingsAtBFiveFirst) {
  Wav wav;
  ASSERT_NO_FATAL_FAILURE(LoadClip("Audio/Sounds/Coin.wav", wav));
  const std::size_t window = wav.sampleRate / 10;
  ASSERT_GE(wav.samples.size(), window);
  double strongestHz = 0.0, strongestPower = 0.0;
  for (double hz = 200.0; hz <= 6000.0; hz += 4.0) {
    double re = 0.0, im = 0.0;
    for (std::size_t n = 0; n < window; ++n) {
      double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (window - 1));
      double angle = 2.0 * std::numbers::pi * hz * n / wav.sampleRate;
      re += hann * wav.samples[n] * std::cos(angle);
      im -= hann * wav.samples[n] * std::sin(angle);
    }
    if (re * re + im * im > strongestPower) {
      strongestPower = re * re + im * im;
      strongestHz = hz;
    }
  }
  EXPECT_NEAR(strongestHz, 987.8, 30.0);
}

}  // namespace
}  // namespace whirlix::enginetest
