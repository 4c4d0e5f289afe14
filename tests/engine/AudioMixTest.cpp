// The game's mix, heard through OpenAL Soft's loopback as the player hears it: every generated
// clip at volume 1, as the game's audio manager plays them. The worst overlap keeps headroom
// under full scale at every pitch the game reaches, the output limiter holds a pile-up beyond
// it at full scale, and each clip sits at its level around the music.
//
// Index: rendering the clips; the worst overlap; the limiter; the levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Audio;
using engine::AudioClip;
using engine::AudioOutput;
using engine::AudioSource;

double Db(double ratio) {
  return 20.0 * std::log10(ratio);
}

double Peak(const std::vector<float>& mix) {
  double peak = 0;
  for (float sample : mix) peak = std::max(peak, double{std::abs(sample)});
  return peak;
}

double Rms(const std::vector<float>& mix) {
  double sum = 0;
  for (float sample : mix) sum += double{sample} * sample;
  return std::sqrt(sum / double(mix.size()));
}

// The RMS of the loudest `frames` frames in a row of an interleaved stereo mix.
double LoudestRms(const std::vector<float>& mix, std::size_t frames) {
  double window = 0, loudest = 0;
  for (std::size_t i = 0; i < mix.size() / 2; ++i) {
    window += double{mix[2 * i]} * mix[2 * i] + double{mix[2 * i + 1]} * mix[2 * i + 1];
    if (i >= frames) {
      std::size_t out = i - frames;
      window -= double{mix[2 * out]} * mix[2 * out] + double{mix[2 * out + 1]} * mix[2 * out + 1];
    }
    if (i + 1 >= frames) loudest = std::max(loudest, window);
  }
  return std::sqrt(loudest / double(2 * frames));
}

// ---- rendering the clips ---------------------------------------------------------------------

engine::EngineSettings SettingsIn(const testing::TempDir& dir) {
  engine::EngineSettings settings;
  settings.dataDir = dir.Path();
  return settings;
}

// An engine over the generated assets, mixing through the loopback, with a source per clip of
// "Audio/Sounds" and one for the music, all at volume 1.
struct Mixer {
  testing::TempDir dir;
  engine::Engine engine;
  Audio& audio;
  std::map<std::string, AudioSource*> sources;

  explicit Mixer(bool limiter)
      : engine(SettingsIn(dir)),
        audio(Audio::Open(engine, {.output = AudioOutput::Loopback, .loopbackLimiter = limiter})) {
    auto clips = audio.LoadClips("Audio/Sounds");
    clips.push_back(audio.LoadClip("Audio/Musics/Music"));
    for (auto& clip : clips) {
      if (!clip) continue;
      std::string name = clip->Name();
      auto& source = engine.World().CreateObject(name).AddComponent<AudioSource>();
      source.SetClip(std::move(clip));
      sources[name] = &source;
    }
  }

  AudioSource& operator[](const std::string& name) {
    auto found = sources.find(name);
    if (found == sources.end()) throw std::runtime_error("no clip \"" + name + "\": build first");
    return *found->second;
  }
  int Rate() const { return audio.SampleRate(); }
};

// The frame of a clip's largest sample.
std::size_t PeakFrame(const AudioClip& clip) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < clip.Samples().size(); ++i) {
    if (std::abs(clip.Samples()[i]) > std::abs(clip.Samples()[at])) at = i;
  }
  return at / static_cast<std::size_t>(clip.Channels());
}

// ---- the worst overlap -----------------------------------------------------------------------
// The music, the engine and a full skid loop while a crash, a coin and a shutter start together
// at the top and then, at every eighth note of the music's loop, so that their loudest samples
// land together on it (on the drums' hits among others). The pitch climbs with the platform's
// speed: 1.3 after the longest runs measured, 1.5 at 250 degrees per second (about 160 tickets).
// Without the limiter the mix keeps at least 1 dB under full scale.
TEST(AudioMix, TheWorstOverlapKeepsHeadroom) {
  constexpr double HeadroomDb = 1.0;
  for (float pitch : {1.0f, 1.3f, 1.5f}) {
    Mixer mixer(/*limiter=*/false);
    ASSERT_EQ(mixer.audio.Output(), "loopback");
    for (const char* looped : {"Music", "Engine", "Skid"}) {
      mixer[looped].SetLoop(true);
      mixer[looped].SetPitch(pitch);
      mixer[looped].Play();
    }
    // Every start, in frames of the mix, with the one-shot to start there.
    const double eighth = 60.0 / 125.0 / 2.0 * mixer.Rate() / pitch;
    std::vector<std::pair<long, std::string>> starts;
    for (const char* shot : {"Crash", "Coin", "Shutter"}) {
      mixer[shot].SetPitch(pitch);
      const double peak = static_cast<double>(PeakFrame(*mixer[shot].Clip())) / pitch;
      ASSERT_LT(peak, eighth) << shot << " peaks later than an eighth note";
      starts.emplace_back(0, shot);
      for (int k = 1; k <= 16 * 8; ++k) starts.emplace_back(std::lround(k * eighth - peak), shot);
    }
    std::sort(starts.begin(), starts.end());

    double peak = 0;
    long now = 0;
    auto mixUntil = [&](long frame) {
      if (frame > now) peak = std::max(peak, Peak(mixer.audio.RenderMix(int(frame - now))));
      now = std::max(now, frame);
    };
    for (const auto& [frame, shot] : starts) {
      mixUntil(frame);
      mixer[shot].Play();
    }
    mixUntil(now + mixer.Rate());
    EXPECT_LT(Db(peak), -HeadroomDb) << "pitch " << pitch << ": peak " << peak;
  }
}

// ---- the limiter -----------------------------------------------------------------------------
// Four more sources of every clip on top of the lot, all starting at once at pitch 2: far past
// full scale when mixed as they are, held at it by the output limiter (a sample may land one
// float step over 1, which the output's conversion takes as full scale).
TEST(AudioMix, TheLimiterHoldsAPileUpAtFullScale) {
  struct Case {
    bool limiter;
    double low, high;  // the peak's bounds
  } cases[] = {{false, 2.0, 1e9}, {true, 0.9, 1.0 + 1e-6}};
  for (const Case& c : cases) {
    Mixer mixer(c.limiter);
    std::vector<AudioSource*> pile;
    for (auto& [name, source] : mixer.sources) {
      pile.push_back(source);
      for (int copy = 0; copy < 4; ++copy) {
        auto& more = mixer.engine.World().CreateObject(name).AddComponent<AudioSource>();
        more.SetClip(source->Clip());
        pile.push_back(&more);
      }
    }
    for (AudioSource* source : pile) {
      source->SetPitch(2.0f);
      source->Play();
    }
    double peak = Peak(mixer.audio.RenderMix(mixer.Rate()));
    EXPECT_GE(peak, c.low) << "limiter " << c.limiter;
    EXPECT_LE(peak, c.high) << "limiter " << c.limiter;
  }
}

// ---- the levels ------------------------------------------------------------------------------
// Against the music's RMS over its whole loop: the engine's hum and the skid (their RMS over a
// loop) sit under the music, and the one-shots' loudest 10 ms stand clear above it.
TEST(AudioMix, EachClipSitsAtItsLevelAroundTheMusic) {
  Mixer mixer(/*limiter=*/false);
  auto alone = [&](const std::string& name) {
    AudioSource& source = mixer[name];
    source.Play();
    auto frames = static_cast<int>(source.Clip()->FrameCount());
    std::vector<float> mix = mixer.audio.RenderMix(frames);
    source.Stop();
    mixer.audio.RenderMix(mixer.Rate() / 10);  // past the end of any tail
    return mix;
  };
  const double music = Rms(alone("Music"));
  ASSERT_GT(music, 0.01);
  const std::size_t tenMs = static_cast<std::size_t>(mixer.Rate() / 100);

  struct Case {
    const char* clip;
    bool looped;       // its RMS over the loop; otherwise its loudest 10 ms
    double low, high;  // dB from the music's RMS
  } cases[] = {
      {"Engine", true, -8, -4},  {"Skid", true, -6, -1},   {"Crash", false, 5, 12},
      {"MetalHit", false, 2, 7}, {"Shutter", false, 2, 8}, {"Coin", false, 3, 9},
  };
  for (const Case& c : cases) {
    std::vector<float> mix = alone(c.clip);
    double level = Db((c.looped ? Rms(mix) : LoudestRms(mix, tenMs)) / music);
    EXPECT_GE(level, c.low) << c.clip;
    EXPECT_LE(level, c.high) << c.clip;
  }
}

}  // namespace
}  // namespace whirlix::enginetest
