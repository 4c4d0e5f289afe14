// Audio: reading WAV files (good and hostile), clips from the asset folders, sources playing on
// the game clock through the loopback mix and in software, the global pause, what the mix sounds
// like, and which output a run gets. Frames are 1/60 s (no platform) unless a test says otherwise.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/AssetError.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "support/TestEngine.h"

// Test names show the output by name.
namespace engine {
// GoogleTest finds this by the argument's namespace, so it has to stay in engine, beside
// AudioOutput. The suite below runs with Loopback and None, the two values told apart here.
void PrintTo(AudioOutput output, std::ostream* out) {
  *out << (output == AudioOutput::Loopback ? "loopback" : "none");
}
}  // namespace engine

namespace whirlix::enginetest {
namespace {

using engine::Audio;
using engine::AudioClip;
using engine::AudioOutput;
using engine::AudioSource;

// The clips' default sample rate, and the rate SoundsAtThePitchAndVolume asserts for the mix, so
// there a count of Rate frames is one second on both sides.
constexpr int Rate = 44100;

// ---- writing WAV files ---------------------------------------------------------------------

std::string Le16(std::uint16_t value) {
  // Low byte first whatever the host's order: 0x1234 becomes 34 12. The braces build the string
  // from a list of two characters, so a zero byte is kept and does not end it.
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
std::string Le32(std::uint32_t value) {
  // The low half goes first as well: 1000000 is 0x000F4240 and is written 40 42 0F 00.
  return Le16(static_cast<std::uint16_t>(value & 0xFFFF)) +
         Le16(static_cast<std::uint16_t>(value >> 16));
}
std::string Chunk(const std::string& id, const std::string& body) {
  // The size field counts the body without its padding. A body of odd length gets one zero byte
  // after it, so the next chunk starts at an even offset: "odd" is written with size 3 and fills 4
  // bytes.
  return id + Le32(static_cast<std::uint32_t>(body.size())) + body +
         (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string Riff(const std::string& chunks) {
  // The RIFF size leaves out the 8 bytes of "RIFF" and of the size itself, and counts the 4 of
  // "WAVE". A 24-byte "fmt " chunk with a 12-byte data chunk gives 40 in a file of 48 bytes.
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// The defaults describe mono 16-bit PCM without samples, and a test names the fields that differ,
// in the order declared here. Nothing checks data against channels and bits, which lets a test
// write files that contradict themselves.
struct WavSpec {
  std::uint16_t tag = 1;  // PCM
  std::uint16_t channels = 1;
  std::uint32_t rate = Rate;
  std::uint16_t bits = 16;
  // Raw bytes as they stand in the file, little-endian and interleaved, not sample values.
  std::string data;
};
// Block alignment and byte rate are derived from the other fields: 16-bit stereo at 44100 gives 2
// * 16 / 8 = 4 bytes a frame and 176400 a second. The body is 16 bytes long, with the block
// alignment at offset 12, where RefusesHostileFiles overwrites it.
std::string FmtBody(const WavSpec& spec) {
  auto blockAlign = static_cast<std::uint16_t>(spec.channels * spec.bits / 8);
  return Le16(spec.tag) + Le16(spec.channels) + Le32(spec.rate) + Le32(spec.rate * blockAlign) +
         Le16(blockAlign) + Le16(spec.bits);
}
std::string Wav(const WavSpec& spec) {
  return Riff(Chunk("fmt ", FmtBody(spec)) + Chunk("data", spec.data));
}

// The length is rounded to whole frames, so 0.01 s gives 441. The channels carry the same value,
// interleaved, and the amplitude of 12000 stays well inside the 16-bit range of 32767.
std::vector<std::int16_t> Sine(double hertz, double seconds, int channels = 1) {
  auto frames = static_cast<std::size_t>(std::lround(seconds * Rate));
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    double value = 12000 * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / Rate);
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(value));
  }
  return samples;
}
// The cast to unsigned keeps the two's complement bits: -1000 becomes 0xFC18 and is written 18 FC.
std::string Pcm16(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (std::int16_t sample : samples) bytes += Le16(static_cast<std::uint16_t>(sample));
  return bytes;
}

// Binary mode keeps a sample byte that equals a line break from being translated. The unnamed
// stream closes at the end of its statement, so the file is complete before a test reads it, and
// an older file of that name is replaced.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A 1-second 440 Hz tone: 44100 frames, so frames of 1/60 s take 735 of them each.
std::shared_ptr<const AudioClip> Tone(std::string name = "Tone") {
  // Two calls make two clip objects with equal samples, which the buffer count test relies on.
  return std::make_shared<const AudioClip>(std::move(name), Rate, 1, Sine(440, 1.0));
}

// The engine's data folder is the test's own temporary one. Without roots the engine gets an empty
// list of asset folders, enough for tests that build their clips in memory.
engine::EngineSettings SettingsIn(const testing::TempDir& dir,
                                  std::vector<std::filesystem::path> roots = {}) {
  engine::EngineSettings settings;
  settings.dataDir = dir.Path();
  settings.assetRoots = std::move(roots);
  return settings;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- WAV files -------------------------------------------------------------------------------

TEST(WavClip, ReadsPcm) {
  testing::TempDir dir;
  // Tag 0xFFFE says that the real format stands in the sub-format GUID. The extra fields add up to
  // the 22 that cbSize claims: 2 for valid bits, 4 for the mask, 2 + 14 for the GUID. That string
  // needs its explicit length, because it starts with a zero byte.
  WavSpec extensible{.tag = 0xFFFE, .channels = 2, .data = Pcm16({100, -100, 200, -200})};
  // An extensible "fmt " chunk: the plain 16 bytes, cbSize 22, valid bits, channel mask, and
  // the PCM sub-format GUID.
  std::string extensibleFmt =
      FmtBody(extensible) + Le16(22) + Le16(16) + Le32(3) + Le16(1) +
      std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  // A frame holds one sample per channel, so four stereo samples are 2 frames. 8-bit samples are
  // unsigned around 0x80 and get widened: 0xC0 gives (192 - 128) * 256 = 16384. That case also has
  // 3 data bytes and a padding byte, which must not count as a fourth frame.
  struct Case {
    std::string label;
    std::string bytes;
    int channels, rate;
    std::size_t frames;
    std::vector<std::int16_t> firstSamples;
  } cases[] = {
      {"mono 16-bit", Wav({.data = Pcm16({0, 1000, -1000, 32767})}), 1, Rate, 4, {0, 1000, -1000}},
      {"stereo 16-bit", Wav({.channels = 2, .rate = 22050, .data = Pcm16({5, -5, 6, -6})}), 2,
       22050, 2, {5, -5, 6, -6}},
      {"mono 8-bit, widened", Wav({.bits = 8, .data = std::string("\x80\xC0\x40", 3)}), 1, Rate, 3,
       {0, 64 * 256, -64 * 256}},
      {"other chunks, one of odd length, before the data",
       Riff(Chunk("fmt ", FmtBody({})) + Chunk("LIST", "odd") + Chunk("data", Pcm16({7, 8}))), 1,
       Rate, 2, {7, 8}},
      {"extensible PCM", Riff(Chunk("fmt ", extensibleFmt) + Chunk("data", extensible.data)), 2,
       Rate, 2, {100, -100, 200, -200}},
  };
  for (const Case& c : cases) {
    auto file = dir.Path() / "good.wav";
    WriteFile(file, c.bytes);
    AudioClip clip = engine::LoadWavClip(file, "Good");
    EXPECT_EQ(clip.Name(), "Good") << c.label;
    EXPECT_EQ(clip.Channels(), c.channels) << c.label;
    EXPECT_EQ(clip.SampleRate(), c.rate) << c.label;
    EXPECT_EQ(clip.FrameCount(), c.frames) << c.label;
    EXPECT_FLOAT_EQ(clip.Length(), static_cast<float>(c.frames) / c.rate) << c.label;
    // firstSamples is a prefix, compared in interleaved order, and must not be longer than the
    // clip's samples.
    std::vector<std::int16_t> first(clip.Samples().begin(),
                                    clip.Samples().begin() + c.firstSamples.size());
    EXPECT_EQ(first, c.firstSamples) << c.label;
  }
}

TEST(WavClip, RefusesHostileFiles) {
  testing::TempDir dir;
  // 441 frames make 882 data bytes behind a 44-byte header. Cutting 100 off the end therefore
  // lands inside the data, while the first 10 bytes stop in the middle of "WAVE".
  std::string good = Wav({.data = Pcm16(Sine(440, 0.01))});
  std::string fmtOnly = Chunk("fmt ", FmtBody({}));
  // A data chunk that claims a megabyte and holds 40 bytes; the RIFF size matches the file.
  std::string bigData = Riff(fmtOnly + "data" + Le32(1000000) + std::string(40, '\0'));
  std::string badAlign = FmtBody({});
  // Offset 12 is the low byte of the block alignment. Mono 16-bit needs 2, so 4 contradicts the
  // channels and bits while the other fields stay valid.
  badAlign[12] = 4;
  // The reason is a piece of the message expected, so a file refused on other grounds fails its
  // case. "Half a frame" is 6 bytes where a stereo 16-bit frame takes 4, that is one and a half
  // frames.
  struct Case {
    std::string label, bytes, reason;
  } cases[] = {
      {"truncated header", good.substr(0, 10), "truncated"},
      {"cut inside the data", good.substr(0, good.size() - 100), "truncated"},
      {"not RIFF", "JUNK" + good.substr(4), "not a WAV file"},
      {"float samples", Wav({.tag = 3, .bits = 32, .data = std::string(8, '\0')}),
       "format tag 3"},
      {"24-bit samples", Wav({.bits = 24, .data = std::string(6, '\0')}), "24-bit"},
      {"three channels", Wav({.channels = 3, .data = std::string(6, '\0')}), "3 channels"},
      {"data chunk larger than the file", bigData, "claims 1000000 bytes"},
      {"zero-length data", Wav({}), "no samples"},
      {"half a frame", Wav({.channels = 2, .data = std::string(6, '\0')}), "whole number"},
      {"no fmt chunk", Riff(Chunk("data", Pcm16({1, 2}))), "no \"fmt \" chunk"},
      {"no data chunk", Riff(fmtOnly), "no \"data\" chunk"},
      {"short fmt chunk", Riff(Chunk("fmt ", "12345678") + Chunk("data", "ab")), "at least 16"},
      {"wrong block alignment", Riff(Chunk("fmt ", badAlign) + Chunk("data", "ab")),
       "block alignment"},
      {"sample rate 0", Wav({.rate = 0, .data = "ab"}), "sample rate 0"},
  };
  for (const Case& c : cases) {
    auto file = dir.Path() / "hostile.wav";
    WriteFile(file, c.bytes);
    try {
      engine::LoadWavClip(file, "Hostile");
      // Reached when nothing was thrown. The failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << c.label << ": read without complaint";
    } catch (const engine::AssetError& error) {
      EXPECT_TRUE(Contains(error.what(), file.string())) << c.label << ": " << error.what();
      EXPECT_TRUE(Contains(error.what(), c.reason)) << c.label << ": " << error.what();
    }
  }
  EXPECT_THROW(engine::LoadWavClip(dir.Path() / "missing.wav", "Missing"), engine::AssetError);
}

// ---- clips from the asset folders ------------------------------------------------------------

TEST(AudioClips, LoadFromTheAssetFolders) {
  testing::TempDir dir;
  // The order in which these are passed as roots decides which folder wins for a name found in
  // both. The two Coin files have different sample rates, 22050 and 8000, so the test can tell
  // which was read.
  auto first = dir.Path() / "first", second = dir.Path() / "second";
  WriteFile(first / "Audio/Sounds/Skid.wav", Wav({.data = Pcm16(Sine(300, 0.1))}));
  WriteFile(first / "Audio/Sounds/Coin.wav", Wav({.rate = 22050, .data = Pcm16({1, 2})}));
  WriteFile(first / "Audio/Sounds/Broken.wav", "RIFF");
  WriteFile(first / "Audio/Sounds/notes.txt", "not a sound");
  WriteFile(second / "Audio/Sounds/Coin.wav", Wav({.rate = 8000, .data = Pcm16({1, 2})}));
  WriteFile(second / "Audio/Sounds/Crash.wav", Wav({.data = Pcm16({3, 4})}));
  WriteFile(second / "Audio/Musics/Music.wav", Wav({.channels = 2, .data = Pcm16({1, 2})}));
  // Clears lines left by earlier tests, so that the search for Broken.wav below sees this engine's
  // lines.
  engine::Log::Clear();
  engine::Engine engine(SettingsIn(dir, {first, second}));
  Audio& audio = Audio::Open(engine, {.output = AudioOutput::None});

  std::vector<std::string> names;
  // The names come from both folders, sorted and without duplicates. Broken.wav is skipped and
  // logged without making the whole call fail, and notes.txt is not taken for a clip.
  for (const auto& clip : audio.LoadClips("Audio/Sounds")) names.push_back(clip->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Coin", "Crash", "Skid"}));
  EXPECT_EQ(audio.LoadClips("Audio/Sounds")[0]->SampleRate(), 22050) << "the first folder wins";
  bool brokenLogged = false;
  for (const std::string& line : engine::Log::Recent()) {
    brokenLogged |= Contains(line, "[audio]") && Contains(line, "Broken.wav");
  }
  EXPECT_TRUE(brokenLogged);

  auto music = audio.LoadClip("Audio/Musics/Music");
  ASSERT_TRUE(music);
  EXPECT_EQ(music->Name(), "Music");
  EXPECT_EQ(music->Channels(), 2);
  EXPECT_NE(audio.LoadClip("Audio/Musics/Music"), music) << "each call reads the file afresh";
  EXPECT_EQ(audio.LoadClip("Audio/Musics/Nothing"), nullptr);
  // Checks the latest log line, so nothing that logs may come between the failed load and this
  // check.
  EXPECT_TRUE(Contains(engine::Log::Recent(1).at(0), "Audio/Musics/Nothing.wav"));
}

// ---- sources, on the loopback mix and in software --------------------------------------------

// An engine with no platform and its audio opened on the output the test runs with.
class AudioSourceTest : public ::testing::TestWithParam<AudioOutput> {
 protected:
  AudioSourceTest() : audio(Audio::Open(engine, {.output = GetParam()})) {}

  // The default argument is evaluated per call, so sources made without a clip of their own do not
  // share one. The world owns the object; the test just holds a reference.
  AudioSource& Source(std::shared_ptr<const AudioClip> clip = Tone()) {
    auto& source = engine.World().CreateObject("Source").AddComponent<AudioSource>();
    source.SetClip(std::move(clip));
    return source;
  }
  // A playing source moves on by frames * pitch / 60 seconds, which gives the expected times in
  // the tests below.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }

  // Members are built in this order: the engine needs the folder's path, and the audio is opened
  // on the engine. They are destroyed in reverse, so the folder outlives the engine.
  testing::TempDir dir;
  engine::Engine engine{SettingsIn(dir)};
  Audio& audio;
};

TEST_P(AudioSourceTest, TheOutputIsTheOneAskedFor) {
  EXPECT_EQ(audio.Output(), GetParam() == AudioOutput::Loopback ? "loopback" : "none");
}

TEST_P(AudioSourceTest, TimeAdvancesWithTheFramesAtThePitch) {
  // The time is frames / 60 * pitch: 24 frames at 1.25 give 0.4 * 1.25 = 0.5. One source serves
  // all the cases, so Stop must bring it back to 0 for the next.
  struct Case {
    float pitch;
    int frames;
    float time;
  } cases[] = {{1, 30, 0.5f}, {2, 15, 0.5f}, {0.5f, 30, 0.25f}, {1.25f, 24, 0.5f}};
  AudioSource& source = Source();
  for (auto [pitch, frames, time] : cases) {
    source.SetPitch(pitch);
    source.Play();
    EXPECT_TRUE(source.IsPlaying()) << "pitch " << pitch;
    EXPECT_FLOAT_EQ(source.Time(), 0) << "pitch " << pitch;
    Run(frames);
    EXPECT_TRUE(source.IsPlaying()) << "pitch " << pitch;
    EXPECT_NEAR(source.Time(), time, 1e-4) << "pitch " << pitch;
    source.Stop();
    EXPECT_FALSE(source.IsPlaying()) << "pitch " << pitch;
    EXPECT_FLOAT_EQ(source.Time(), 0) << "pitch " << pitch;
  }
}

TEST_P(AudioSourceTest, AOneShotEndsAfterItsLength) {
  // The one-second clip takes 60 / pitch frames. The test looks one frame before the end and then
  // at the end, so a source stopping a frame early or late fails.
  struct Case {
    float pitch;
    int frames;  // 1 s of clip at this pitch
  } cases[] = {{1, 60}, {2, 30}, {0.5f, 120}};
  AudioSource& source = Source();
  EXPECT_FLOAT_EQ(source.ClipLength(), 1.0f);
  for (auto [pitch, frames] : cases) {
    source.SetPitch(pitch);
    source.Play();
    Run(frames - 1);
    EXPECT_TRUE(source.IsPlaying()) << "pitch " << pitch;
    Run(1);
    EXPECT_FALSE(source.IsPlaying()) << "pitch " << pitch;
    EXPECT_FLOAT_EQ(source.Time(), 0) << "pitch " << pitch;
  }
}

TEST_P(AudioSourceTest, ALoopWrapsAndEndsAfterThePassWhereLoopTurnsOff) {
  AudioSource& source = Source();
  source.SetLoop(true);
  source.Play();
  // 75 frames are 1.25 s, one pass and a quarter. The 60 after that are exactly one more pass, so
  // the time reads 0.25 again.
  Run(75);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_NEAR(source.Time(), 0.25f, 1e-4);
  Run(60);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_NEAR(source.Time(), 0.25f, 1e-4);
  source.SetLoop(false);
  // From 0.25 s the pass has 45 frames left: 44 bring it to 59/60 s and the next one ends it.
  Run(44);
  EXPECT_TRUE(source.IsPlaying()) << "the current pass plays out";
  EXPECT_NEAR(source.Time(), 0.25f + 44 / 60.0f, 1e-4);
  Run(1);
  EXPECT_FALSE(source.IsPlaying());
}

TEST_P(AudioSourceTest, PlayStartsOverAndSettingsAreKept) {
  AudioSource& source = Source();
  source.Play();
  Run(30);
  // Play on a source that is already playing restarts it at 0 instead of carrying on from 0.5 s.
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_FLOAT_EQ(source.Time(), 0);
  Run(6);
  EXPECT_NEAR(source.Time(), 0.1f, 1e-4);

  // Volume is held to 0..1 and pitch to 0..MaxPitch, so 2 and -1 are kept as 1 and 0. The values
  // must then survive playing, stopping and a change of clip.
  struct Case {
    float volume, pitch, keptVolume, keptPitch;
  } cases[] = {{0.5f, 1.5f, 0.5f, 1.5f}, {0, 0.25f, 0, 0.25f}, {2, -1, 1, 0},
               {-0.5f, 50, 0, AudioSource::MaxPitch}};
  for (auto [volume, pitch, keptVolume, keptPitch] : cases) {
    source.SetVolume(volume);
    source.SetPitch(pitch);
    source.SetLoop(true);
    source.Play();
    Run(2);
    source.Stop();
    source.SetClip(Tone("Other"));
    EXPECT_FLOAT_EQ(source.Volume(), keptVolume) << "volume " << volume;
    EXPECT_FLOAT_EQ(source.Pitch(), keptPitch) << "pitch " << pitch;
    EXPECT_TRUE(source.Loop());
  }
}

TEST_P(AudioSourceTest, StopPauseAndClips) {
  AudioSource& source = Source();
  source.Play();
  Run(12);
  // Pausing a source makes IsPlaying false but keeps its time, unlike Stop, which sets it to 0.
  // After UnPause it goes on from 0.2 s, and 6 frames later stands at 0.3 s.
  source.Pause();
  EXPECT_FALSE(source.IsPlaying());
  Run(12);
  EXPECT_NEAR(source.Time(), 0.2f, 1e-4) << "a paused source holds its place";
  source.UnPause();
  Run(6);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_NEAR(source.Time(), 0.3f, 1e-4);

  source.SetClip(Tone("Next"));
  EXPECT_FALSE(source.IsPlaying()) << "a new clip stops the source";
  EXPECT_EQ(source.Clip()->Name(), "Next");
  source.SetClip(nullptr);
  // Play without a clip is allowed and leaves the source stopped.
  source.Play();
  EXPECT_FALSE(source.IsPlaying()) << "nothing to play";
  EXPECT_FLOAT_EQ(source.ClipLength(), 0);
}

TEST_P(AudioSourceTest, TheGlobalPauseFreezesEverySource) {
  AudioSource& music = Source();
  music.SetLoop(true);
  music.Play();
  AudioSource& held = Source();
  held.Play();
  Run(30);
  // Under the global pause sources still report that they are playing while their time stands
  // still, so callers can't use IsPlaying to detect it.
  audio.SetPaused(true);
  EXPECT_TRUE(audio.Paused());
  AudioSource& late = Source();
  late.Play();
  Run(30);
  for (AudioSource* source : {&music, &held}) {
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.5f, 1e-4);
  }
  EXPECT_TRUE(late.IsPlaying());
  EXPECT_FLOAT_EQ(late.Time(), 0) << "started during the pause: waits at its start";
  // A source's own pause is kept apart from the global one, so lifting the global pause must not
  // start this source again.
  held.Pause();
  EXPECT_TRUE(music.Loop()) << "settings untouched";

  audio.SetPaused(false);
  // 15 frames add 0.25 s to the sources that run again: music goes from 0.5 to 0.75 and late from
  // 0 to 0.25.
  Run(15);
  EXPECT_NEAR(music.Time(), 0.75f, 1e-4);
  EXPECT_NEAR(late.Time(), 0.25f, 1e-4);
  EXPECT_FALSE(held.IsPlaying()) << "paused on its own during the pause: stays paused";
  EXPECT_NEAR(held.Time(), 0.5f, 1e-4);
}

TEST_P(AudioSourceTest, TheApplicationsPauseMutesUntilItComesBackAndTheGamesPauseHolds) {
  AudioSource& engineHum = Source();
  engineHum.SetLoop(true);
  engineHum.Play();
  Run(30);
  // The engine's pause and the audio's are separate states, and Silent is true while either is
  // set. Paused reports the audio's own state alone.
  engine.SetPaused(true);  // focus lost
  EXPECT_TRUE(audio.Silent());
  EXPECT_FALSE(audio.Paused()) << "the game's own pause is another matter";
  Run(30);
  EXPECT_NEAR(engineHum.Time(), 0.5f, 1e-4);
  audio.SetPaused(true);  // an advert comes up meanwhile
  // The engine's pause ends while the audio's still holds, so these 30 frames must leave the time
  // at 0.5 s. It moves again once both are lifted.
  engine.SetPaused(false);
  Run(30);
  EXPECT_TRUE(audio.Silent()) << "the advert still covers the screen";
  EXPECT_NEAR(engineHum.Time(), 0.5f, 1e-4);
  audio.SetPaused(false);
  Run(15);
  EXPECT_FALSE(audio.Silent());
  EXPECT_NEAR(engineHum.Time(), 0.75f, 1e-4);
}

TEST_P(AudioSourceTest, SwitchingOutputsCarriesTheSourcesOn) {
  AudioSource& loop = Source();
  loop.SetLoop(true);
  loop.SetPitch(2);
  loop.Play();
  Run(15);
  audio.SwitchOutput(AudioOutput::None);
  EXPECT_EQ(audio.Output(), "none");
  EXPECT_NEAR(loop.Time(), 0.5f, 1e-4);
  // 15 frames at pitch 2 are another 0.5 s, which brings the one-second loop exactly to its end.
  // The time after the switch back is therefore 0 and not 1.
  Run(15);
  audio.SwitchOutput(AudioOutput::Loopback);
  EXPECT_EQ(audio.Output(), "loopback");
  EXPECT_TRUE(loop.IsPlaying());
  EXPECT_NEAR(loop.Time(), 0.0f, 1e-4);
  Run(3);
  EXPECT_NEAR(loop.Time(), 0.1f, 1e-4);
  EXPECT_FLOAT_EQ(loop.Pitch(), 2);
}

INSTANTIATE_TEST_SUITE_P(Outputs, AudioSourceTest,
                         ::testing::Values(AudioOutput::Loopback, AudioOutput::None),
                         [](const auto& info) {
                           // GoogleTest appends this to the test names, where letters, digits and
                           // underscores are allowed.
                           return info.param == AudioOutput::Loopback ? "Loopback" : "Software";
                         });

// ---- hearing the mix -------------------------------------------------------------------------

// Hertz, from the rising zero crossings of the left channel (interpolated between samples).
double Frequency(const std::vector<float>& mix, int rate) {
  std::vector<double> crossings;
  for (std::size_t i = 1; i < mix.size() / 2; ++i) {
    float before = mix[2 * (i - 1)], after = mix[2 * i];
    // Before is negative and after is not, so the divisor can't be 0 and a sample of exactly 0
    // counts once. With -0.1 and 0.3 the crossing lies 0.25 of a frame after the first.
    if (before < 0 && after >= 0) crossings.push_back(double(i - 1) + before / (before - after));
  }
  // One crossing or none spans no period, as in silence, and gives 0 Hz.
  if (crossings.size() < 2) return 0;
  // N crossings enclose N - 1 periods. Dividing by the frames between the first and the last keeps
  // the incomplete periods at both ends out of the result.
  return double(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

// Takes the samples of both channels together. The mix must not be empty, since the sum is divided
// by its size.
double Rms(const std::vector<float>& mix) {
  double sum = 0;
  for (float sample : mix) sum += double{sample} * sample;
  return std::sqrt(sum / double(mix.size()));
}

TEST(AudioMix, SoundsAtThePitchAndVolume) {
  testing::TempDir dir;
  engine::Engine engine(SettingsIn(dir));
  Audio& audio = Audio::Open(engine, {.output = AudioOutput::Loopback});
  ASSERT_EQ(audio.Output(), "loopback");
  ASSERT_EQ(audio.SampleRate(), Rate);
  auto& source = engine.World().CreateObject("Tone").AddComponent<AudioSource>();
  source.SetClip(Tone());
  // Pitch scales the frequency along with the speed, so the 440 Hz tone should be heard at 440 *
  // 1.25 = 550 Hz.
  source.SetPitch(1.25f);
  source.Play();
  audio.RenderMix(441);  // past the resampler's first samples
  std::vector<float> mix = audio.RenderMix(Rate / 2);
  // RenderMix counts frames and returns two samples for each, so Rate / 2 frames give Rate
  // samples.
  ASSERT_EQ(mix.size(), std::size_t{Rate});
  EXPECT_NEAR(Frequency(mix, Rate), 550.0, 2.0);
  // Rendering moves the source on without a RunFrame: 22491 frames are 0.51 s, times 1.25 makes
  // 0.6375 s. The two renders at half volume end at 0.775 s, still inside the one-second tone.
  EXPECT_NEAR(source.Time(), 1.25f * (441 + Rate / 2) / Rate, 1e-3);
  double loud = Rms(mix);
  EXPECT_GT(loud, 0.05);

  source.SetVolume(0.5f);
  audio.RenderMix(Rate / 100);  // OpenAL fades a gain change in over its next mix
  EXPECT_NEAR(Rms(audio.RenderMix(Rate / 10)) / loud, 0.5, 0.01);
  audio.SetPaused(true);
  EXPECT_EQ(Rms(audio.RenderMix(Rate / 10)), 0) << "silent while paused";
  // The pause is lifted before Stop, so the silence measured next comes from stopping and not from
  // the pause.
  audio.SetPaused(false);
  source.Stop();
  EXPECT_LT(Rms(audio.RenderMix(Rate / 10)), 1e-3) << "silent once stopped";
}

// ---- outputs, buffers and components --------------------------------------------------------

TEST(AudioOutputs, AHeadlessRunNeverOpensADevice) {
  {
    testing::TestEngine game;  // the game's engine, no platform
    EXPECT_NE(Audio::Of(game.engine).Output(), "device");
  }
  testing::TempDir dir;
  engine::Engine engine(SettingsIn(dir));
  engine.SetPlatform(std::make_unique<engine::HeadlessPlatform>());
  ASSERT_TRUE(engine.Platform()->FixedFrames());
  Audio& audio = Audio::Of(engine);
  EXPECT_EQ(audio.Output(), "loopback");
  EXPECT_FALSE(audio.DeviceName().empty());
  EXPECT_EQ(&Audio::Of(engine), &audio) << "one module per engine";
  // Open sets up the engine's one audio module and throws if it is already there. Of creates the
  // module when first asked, so a test that wants its own output calls Open before Of.
  EXPECT_THROW(Audio::Open(engine, {.output = AudioOutput::None}), std::logic_error);
}

TEST(AudioOutputs, FallBackAndFollowTheConfiguration) {
  testing::TempDir dir;
  {
    // A device that no machine has: the loopback mix takes over, on the game clock.
    engine::Engine engine(SettingsIn(dir));
    Audio& audio = Audio::Open(
        engine, {.output = AudioOutput::Device, .deviceName = "Whirlix Test No Such Device"});
    EXPECT_EQ(audio.Output(), "loopback");
    auto& source = engine.World().CreateObject("Tone").AddComponent<AudioSource>();
    source.SetClip(Tone());
    source.Play();
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    EXPECT_NEAR(source.Time(), 0.5f, 1e-4);
  }
  engine::EngineSettings settings = SettingsIn(dir);
  // Nothing opens the audio explicitly here, so Of takes the output from this setting.
  settings.configOverrides = {{"audio.output", "none"}};
  engine::Engine engine(settings);
  Audio& audio = Audio::Of(engine);
  EXPECT_EQ(audio.Output(), "none");
  EXPECT_TRUE(audio.DeviceName().empty());
  // The software output keeps time but mixes nothing, so there are no samples to ask for.
  EXPECT_THROW(audio.RenderMix(10), std::logic_error);
}

TEST(AudioOutputs, ClipObjectsShareABufferAndDestroyedSourcesLetGo) {
  testing::TempDir dir;
  engine::Engine engine(SettingsIn(dir));
  Audio& audio = Audio::Open(engine, {.output = AudioOutput::Loopback});
  // The test holds this clip to the end, yet the count falls to 0. Buffers therefore follow the
  // sources that use a clip, not the life of the clip object.
  auto tone = Tone();
  auto make = [&](const char* name) -> AudioSource& {
    return engine.World().CreateObject(name).AddComponent<AudioSource>();
  };
  AudioSource& a = make("A");
  AudioSource& b = make("B");
  AudioSource& c = make("C");
  a.SetClip(tone);
  b.SetClip(tone);
  EXPECT_EQ(audio.BufferCount(), 1u);
  // Buffers are shared by clip object and not by content, so equal samples in another object take
  // a second one.
  c.SetClip(Tone());  // same sound, another clip object
  EXPECT_EQ(audio.BufferCount(), 2u);
  a.Play();
  b.Play();
  // The reference a is dead from here on. Its buffer stays, because b still uses the same clip and
  // must go on playing.
  engine.World().DestroyImmediate(a.GameObject());
  EXPECT_EQ(audio.BufferCount(), 2u);
  engine.RunFrame();
  EXPECT_TRUE(b.IsPlaying());
  c.SetClip(nullptr);
  EXPECT_EQ(audio.BufferCount(), 1u);
  // Unlike DestroyImmediate, Destroy takes effect with the next frame, hence the RunFrame before
  // the count.
  engine.World().Destroy(b.GameObject());
  engine.RunFrame();
  EXPECT_EQ(audio.BufferCount(), 0u);
}

TEST(AudioOutputs, ASceneSourcePlaysItsClipOnAwake) {
  testing::TempDir dir;
  auto root = dir.Path() / "assets";
  WriteFile(root / "Audio/Sounds/Hum.wav", Wav({.data = Pcm16(Sine(220, 1.0))}));
  WriteFile(root / "scenes/Hum.json", R"({"objects": [{"name": "Speaker", "components": [
      {"type": "AudioSource", "clip": "Audio/Sounds/Hum", "loop": true, "volume": 0.5,
       "pitch": 2, "playOnAwake": true}]}]})");
  engine::Engine engine(SettingsIn(dir, {root}));
  // The output is chosen before the scene loads. The test never calls Play, so the sound has to
  // start from playOnAwake in the scene file.
  Audio::Open(engine, {.output = AudioOutput::Loopback});
  engine.LoadSceneNow("Hum");
  auto* source = engine.World().Find("Speaker")->GetComponent<AudioSource>();
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->Clip());
  EXPECT_EQ(source->Clip()->Name(), "Hum");
  EXPECT_TRUE(source->Loop());
  EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
  for (int i = 0; i < 45; ++i) engine.RunFrame();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->Time(), 0.5f, 1e-4) << "1.5 s at pitch 2, wrapped once";
}

}  // namespace
}  // namespace whirlix::enginetest
