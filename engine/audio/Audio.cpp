// Audio: the module. Sections: settings and outputs; clips; voices (the AudioSource side);
// global pause; frames and the loopback mix.

#include "engine/audio/Audio.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/assets/AssetError.h"
#include "engine/audio/AlExtensions.h"
#include "engine/audio/AudioInternal.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Config.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// DeviceName returns a reference, so the answer for "no output" has to be an object that outlives
// the call.
const std::string NoDeviceName;
// A software voice this close (seconds) to its clip's end has reached it, so that a clip of a
// whole number of frames ends on that frame despite rounding in the frame times, as it does in
// the loopback mix.
constexpr double EndSlack = 1e-6;

// The spellings that audio.output accepts. FromConfig compares the setting against these, so a new
// enumerator needs both a case here and a place in FromConfig's list.
std::string_view OutputName(AudioOutput output) {
  switch (output) {
    case AudioOutput::Auto:
      return "auto";
    case AudioOutput::Device:
      return "device";
    case AudioOutput::Loopback:
      return "loopback";
    case AudioOutput::None:
      return "none";
  }
  return "auto";
}

}  // namespace

// ---- settings and outputs ----------------------------------------------------------------------

AudioSettings AudioSettings::FromConfig(const Config& config) {
  AudioSettings settings;
  std::string output = config.GetString("audio.output", "auto");
  bool known = false;
  for (AudioOutput kind :
       {AudioOutput::Auto, AudioOutput::Device, AudioOutput::Loopback, AudioOutput::None}) {
    // The match is exact, case included: "Loopback" counts as unknown, and settings.output then
    // keeps the value AudioSettings starts with.
    if (output == OutputName(kind)) {
      settings.output = kind;
      known = true;
    }
  }
  if (!known) {
    Log::Warning("audio", "audio.output \"" + output +
                              "\" is not auto, device, loopback or none; using auto");
  }
  settings.deviceName = config.GetString("audio.device", "");
  return settings;
}

// Opens the module on first use from the engine's configuration. Code that wants other settings
// must therefore call Open before the first call of Of.
Audio& Audio::Of(Engine& engine) {
  if (Audio* audio = engine.GetModule<Audio>()) return *audio;
  return Open(engine, AudioSettings::FromConfig(engine.Config()));
}

Audio& Audio::Open(Engine& engine, const AudioSettings& settings) {
  if (Audio* audio = engine.GetModule<Audio>()) {
    throw std::logic_error("Audio::Open: this engine's audio is already open (output \"" +
                           std::string(audio->Output()) +
                           "\"); open it before anything calls Audio::Of");
  }
  return static_cast<Audio&>(engine.AddModule(std::make_unique<Audio>(engine, settings)));
}

Audio::Audio(Engine& engine, const AudioSettings& settings) : engine(engine), settings(settings) {
  OpenOutput(settings.output);
}

// The output must still be open while voices detach, because that deletes their AL sources and
// buffers. Clearing the owners' pointers keeps an AudioSource that outlives this module from
// reaching into freed memory.
Audio::~Audio() {
  for (auto& voice : voices) {
    DetachFromOutput(*voice);
    voice->owner->audio = nullptr;
    voice->owner->voice = nullptr;
  }
  voices.clear();
  CloseOutput();
}

// Falls through from one choice to the next: Auto becomes Device or Loopback, a Device that fails
// becomes Loopback, and a Loopback that fails leaves `output` null. A null output is a working
// state in which voices run in software. With no platform, Auto picks the loopback. Any earlier
// output must have been closed by CloseOutput first.
void Audio::OpenOutput(AudioOutput wanted) {
  if (wanted == AudioOutput::Auto) {
    // Only a windowed run may make a sound: fixed frames mean headless, where the mix must
    // follow the game clock (and a test machine's speakers stay quiet).
    engine::Platform* platform = engine.Platform();
    wanted = platform && !platform->FixedFrames() ? AudioOutput::Device : AudioOutput::Loopback;
  }
  std::string why;
  if (wanted == AudioOutput::Device) {
    output = AlOutput::OpenDevice(settings.deviceName, why);
    if (output) {
      Log::Info("audio", "output: device \"" + output->DeviceName() + "\" at " +
                             std::to_string(output->SampleRate()) + " Hz");
      return;
    }
    Log::Warning("audio", why + "; mixing through the loopback output instead");
    wanted = AudioOutput::Loopback;
  }
  if (wanted == AudioOutput::Loopback) {
    output = AlOutput::OpenLoopback(settings.loopbackSampleRate, settings.loopbackLimiter, why);
    if (output) {
      // The longest frame's worth (Time::MaxDeltaTime), so a frame renders in one piece.
      auto frames = static_cast<std::size_t>(
          std::ceil(double{Time::MaxDeltaTime} * output->SampleRate()) + 1);
      // Two floats per frame, for left and right. If the longest frame were 0.25 s, 48000 Hz would
      // give 12000 + 1 frames and so 24002 floats.
      scratch.assign(2 * frames, 0.0f);
      // The remainder counts frames at the previous output's rate, so it means nothing to the new
      // one.
      pendingFrames = 0;
      Log::Info("audio", "output: loopback at " + std::to_string(output->SampleRate()) + " Hz");
      return;
    }
    Log::Warning("audio", why + "; sources play in software, silently");
  }
  Log::Info("audio", "output: none");
}

// Expects voices to be detached already, since OpenAL will not delete a buffer that a source still
// uses. Buffers go before the output because deleting them needs its context current.
void Audio::CloseOutput() {
  if (!output) return;
  output->MakeCurrent();
  for (const ClipBuffer& entry : buffers) alDeleteBuffers(1, &entry.buffer);
  buffers.clear();
  output.reset();
}

// Takes a fresh snapshot so voices carry on from this moment. A lost device is not asked, as its
// sources no longer tell where they were; the snapshot from the last good frame is used instead.
void Audio::SwitchOutput(AudioOutput wanted) {
  if (output && output->Connected()) Snapshot();
  MoveTo(wanted);
}

// Every voice leaves the current output with its last snapshot and joins the new one there.
void Audio::MoveTo(AudioOutput wanted) {
  // The order matters: sources and buffers belong to the old output and must go before it closes,
  // and new ones can be made only once the next is open. The AudioVoice objects themselves stay,
  // so references to them remain valid.
  for (auto& voice : voices) DetachFromOutput(*voice);
  CloseOutput();
  OpenOutput(wanted);
  for (auto& voice : voices) AttachToOutput(*voice);
}

// Tells what is really open, which after a fallback can differ from what the settings asked for.
std::string_view Audio::Output() const {
  if (!output) return "none";
  return output->Loopback() ? "loopback" : "device";
}

const std::string& Audio::DeviceName() const {
  return output ? output->DeviceName() : NoDeviceName;
}

int Audio::SampleRate() const {
  return output ? output->SampleRate() : 0;
}

// ---- clips -------------------------------------------------------------------------------------

namespace {

// Answers null both for a missing file (a warning) and for one that LoadWavClip rejects with
// AssetError (an error), so callers must check. Other exceptions pass through.
std::shared_ptr<const AudioClip> ReadClip(const Resources& resources, const std::string& asset,
                                          std::string name) {
  std::optional<std::filesystem::path> file = resources.Resolve(asset);
  if (!file) {
    Log::Warning("audio", "no sound " + asset + " in the asset folders");
    return nullptr;
  }
  try {
    return std::make_shared<const AudioClip>(LoadWavClip(*file, std::move(name)));
  } catch (const AssetError& error) {
    Log::Error("audio", error.what());
    return nullptr;
  }
}

}  // namespace

std::vector<std::shared_ptr<const AudioClip>> Audio::LoadClips(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  // Both of WAV's extensions are read, so a folder can hold two files that make clips of the
  // same name ("Coin.wav" and "Coin.wave"); they come out next to each other, ".wav" first.
  std::vector<std::pair<std::string, std::string>> files;  // name, extension
  for (const char* extension : {".wav", ".wave"}) {
    for (std::string& name : engine.Resources().List(folder, extension)) {
      files.emplace_back(std::move(name), extension);
    }
  }
  // The comparison looks at names alone, so it is the stable sort, together with gathering ".wav"
  // first, that fixes the order of files sharing a name.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (const auto& [name, extension] : files) {
    std::string asset = std::string(folder) + "/" + name + extension;
    // A file that cannot be read is logged and left out, so the result may be shorter than the
    // folder's listing.
    if (auto clip = ReadClip(engine.Resources(), asset, name)) clips.push_back(std::move(clip));
  }
  return clips;
}

// The extension may be left off: "Sounds/Coin" and "Sounds/Coin.wav" both read the same file and
// name the clip "Coin".
std::shared_ptr<const AudioClip> Audio::LoadClip(std::string_view path) {
  std::string asset(path);
  if (!asset.ends_with(".wav")) asset += ".wav";
  std::string name = std::filesystem::path(asset).stem().string();
  return ReadClip(engine.Resources(), asset, std::move(name));
}

// Voices playing the same clip share one AL buffer, counted by `users`; every successful call must
// be matched by a ReleaseBuffer. Entries are found by the clip's address, so the clip must live as
// long as its entry, which the voices' shared pointers see to. Zero means no buffer, and the
// callers then drop the AL source and let the voice run in software.
unsigned Audio::AcquireBuffer(const AudioClip& clip) {
  for (ClipBuffer& entry : buffers) {
    if (entry.clip == &clip) {
      ++entry.users;
      return entry.buffer;
    }
  }
  std::size_t bytes = clip.Samples().size() * sizeof(std::int16_t);
  // OpenAL takes the size as a signed int, which a larger count would overflow.
  if (bytes > static_cast<std::size_t>(INT_MAX)) {
    Log::Error("audio", "clip \"" + clip.Name() + "\" is too long for OpenAL; it plays silently");
    return 0;
  }
  // Clears any error left by earlier calls, so that the check below speaks for these two calls
  // alone.
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
               clip.Samples().data(), static_cast<ALsizei>(bytes), clip.SampleRate());
  if (ALenum error = alGetError(); error != AL_NO_ERROR) {
    Log::Error("audio", "OpenAL cannot hold clip \"" + clip.Name() + "\" (error " +
                            std::to_string(error) + "); it plays silently");
    if (alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    return 0;
  }
  buffers.push_back({&clip, buffer, 1});
  return buffer;
}

// Deletes the AL buffer when its last user leaves. The caller must have taken it off its source
// first. Zero, the mark of a voice without a buffer, is accepted and ignored.
void Audio::ReleaseBuffer(unsigned buffer) {
  if (buffer == 0) return;
  for (auto entry = buffers.begin(); entry != buffers.end(); ++entry) {
    if (entry->buffer == buffer && --entry->users == 0) {
      alDeleteBuffers(1, &entry->buffer);
      buffers.erase(entry);
      return;
    }
  }
}

// ---- voices ----------------------------------------------------------------------------------

AudioVoice& Audio::AddVoice(AudioSource& owner) {
  // Each voice is allocated on its own, so the reference handed out stays valid when the vector
  // grows or other voices are erased.
  auto& voice = *voices.emplace_back(std::make_unique<AudioVoice>());
  voice.owner = &owner;
  AttachToOutput(voice);
  return voice;
}

void Audio::RemoveVoice(AudioVoice& voice) {
  // Must come before the erase, which destroys the voice that holds the source and buffer names.
  DetachFromOutput(voice);
  std::erase_if(voices, [&](const auto& held) { return held.get() == &voice; });
}

// Gives the voice an AL source on the current output, carrying over the snapshot of its state.
// A voice that cannot have one (no output, out of sources) stays in software.
void Audio::AttachToOutput(AudioVoice& voice) {
  if (!output) return;
  output->MakeCurrent();
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    Log::Warning("audio", "OpenAL has no more sources; one plays in software, silently");
    return;
  }
  // The buffer is obtained before voice.source is set, so a failure here leaves the voice wholly
  // in software, with both names zero.
  if (voice.clip) {
    voice.buffer = AcquireBuffer(*voice.clip);
    if (voice.buffer == 0) {
      alDeleteSources(1, &source);
      return;
    }
  }
  voice.source = source;
  // Non-positional: at the listener, whatever the distance model.
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0, 0, 0);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0);
  if (alIsExtensionPresent("AL_SOFT_direct_channels")) {
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);  // stereo clips as recorded
  }
  if (voice.buffer) alSourcei(source, AL_BUFFER, static_cast<ALint>(voice.buffer));
  ApplyVoiceSettings(voice);
  voice.held = false;
  // A paused voice is started too and paused at once: that leaves its source in AL_PAUSED at the
  // right offset, the state from which PauseVoice and ApplyPause resume it. The offset is capped
  // at the clip's length because OpenAL rejects one past the end.
  if (voice.playing && voice.clip) {
    alSourcef(source, AL_SEC_OFFSET,
              static_cast<float>(std::min(voice.position, voice.clip->Seconds())));
    alSourcePlay(source);
    if (voice.userPaused || paused) {
      alSourcePause(source);
      // A voice the user paused is not marked as held, or the end of the global pause would start
      // it.
      voice.held = paused && !voice.userPaused;
    }
  }
}

// Deletes the voice's AL source; the voice keeps its last snapshot.
void Audio::DetachFromOutput(AudioVoice& voice) {
  if (!voice.source) return;
  output->MakeCurrent();
  alSourceStop(voice.source);
  // The source lets go of the buffer before ReleaseBuffer, which may delete it; OpenAL refuses to
  // delete a buffer still attached.
  alSourcei(voice.source, AL_BUFFER, 0);
  alDeleteSources(1, &voice.source);
  ReleaseBuffer(voice.buffer);
  voice.source = 0;
  voice.buffer = 0;
  voice.held = false;  // software voices wait out a global pause by not advancing
}

// Changing the clip stops the voice and rewinds it. A null clip leaves the AL source in place
// without a buffer, ready for a later clip.
void Audio::SetVoiceClip(AudioVoice& voice, std::shared_ptr<const AudioClip> clip) {
  StopVoice(voice);
  if (voice.source) {
    output->MakeCurrent();
    alSourcei(voice.source, AL_BUFFER, 0);
    // Released while voice.clip still holds the old clip: the buffer entry refers to that clip by
    // address, and dropping the clip first could leave the entry pointing at freed memory.
    ReleaseBuffer(voice.buffer);
    voice.buffer = 0;
  }
  voice.clip = std::move(clip);
  if (voice.source && voice.clip) {
    voice.buffer = AcquireBuffer(*voice.clip);
    if (voice.buffer) {
      alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(voice.buffer));
    } else {
      // Without a buffer the source is of no use, so the voice drops to software until the output
      // is next changed.
      alDeleteSources(1, &voice.source);
      voice.source = 0;
    }
  }
}

void Audio::ApplyVoiceSettings(AudioVoice& voice) {
  if (!voice.source) return;  // software voices read them from the owner as they go
  output->MakeCurrent();
  alSourcei(voice.source, AL_LOOPING, voice.owner->Loop() ? AL_TRUE : AL_FALSE);
  alSourcef(voice.source, AL_GAIN, voice.owner->Volume());
  alSourcef(voice.source, AL_PITCH, voice.owner->Pitch());
}

// Starts from the top whatever the voice was doing, and lifts a user pause. Without a clip nothing
// changes.
void Audio::PlayVoice(AudioVoice& voice) {
  if (!voice.clip) return;
  voice.userPaused = false;
  voice.held = false;
  // Written for voices with an AL source as well: if the device is lost before the next Snapshot,
  // these are the values the voice moves on with.
  voice.playing = true;
  voice.position = 0;
  if (!voice.source) return;
  output->MakeCurrent();
  // Play on a paused source would resume it; stopping first always starts from the top.
  alSourceStop(voice.source);
  alSourcePlay(voice.source);
  // Started during a global pause, the source is played and paused straight away, so that it waits
  // at the beginning and ApplyPause sets it going later.
  if (paused) {
    alSourcePause(voice.source);
    voice.held = true;
  }
}

void Audio::StopVoice(AudioVoice& voice) {
  voice.userPaused = false;
  voice.held = false;
  voice.playing = false;
  voice.position = 0;
  if (!voice.source) return;
  output->MakeCurrent();
  alSourceStop(voice.source);
}

// A user pause and the global pause are kept apart: userPaused records the first, held marks a
// source that the second alone is keeping silent. The two are not set together here, and the
// user's pause takes precedence.
void Audio::PauseVoice(AudioVoice& voice, bool pause) {
  if (pause == voice.userPaused) return;
  if (!voice.source) {
    // A software voice that is not playing cannot be paused, but a pause can be lifted at any
    // time.
    if (voice.playing || !pause) voice.userPaused = pause;
    return;
  }
  output->MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
  if (pause) {
    // A held source is already AL_PAUSED yet still counts as playing, so the user's pause takes it
    // over without another AL call.
    if (state != AL_PLAYING && !voice.held) return;  // nothing to hold
    if (state == AL_PLAYING) alSourcePause(voice.source);
    voice.held = false;
    voice.userPaused = true;
    return;
  }
  voice.userPaused = false;
  // Only a paused source is resumed; playing a stopped one would start it again from the top.
  if (state != AL_PAUSED) return;
  if (paused) {
    voice.held = true;  // carries on when the global pause ends
  } else {
    alSourcePlay(voice.source);
  }
}

// A global pause does not make a voice count as stopped, while a user pause does. The answer is
// the same for software and AL voices.
bool Audio::VoicePlaying(const AudioVoice& voice) const {
  if (!voice.source) return voice.playing && !voice.userPaused;
  if (voice.held) return true;
  output->MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

float Audio::VoiceTime(const AudioVoice& voice) const {
  if (!voice.source) return voice.playing ? static_cast<float>(voice.position) : 0.0f;
  output->MakeCurrent();
  ALfloat seconds = 0;
  alGetSourcef(voice.source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

// Copies AL's state into the fields that software voices and AttachToOutput use. A paused source
// counts as playing, since userPaused remembers the pause separately; one that has ended goes back
// to position 0.
void Audio::Snapshot() {
  if (!output) return;
  output->MakeCurrent();
  for (auto& voice : voices) {
    if (!voice->source) continue;
    ALint state = AL_STOPPED;
    ALfloat seconds = 0;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    alGetSourcef(voice->source, AL_SEC_OFFSET, &seconds);
    voice->playing = state == AL_PLAYING || state == AL_PAUSED;
    voice->position = voice->playing ? seconds : 0.0;
  }
}

// ---- global pause ------------------------------------------------------------------------------

void Audio::SetPaused(bool value) {
  // Two independent reasons to pause are combined, and sound resumes when neither holds. If the
  // game has paused and the application is then paused and resumed, the sound stays paused.
  pauseRequested = value;
  ApplyPause(pauseRequested || applicationPaused);
}

void Audio::ApplicationPaused(Engine& /*engine*/, bool value) {
  applicationPaused = value;
  ApplyPause(pauseRequested || applicationPaused);
}

void Audio::ApplyPause(bool value) {
  if (paused == value) return;
  paused = value;
  if (output) output->MakeCurrent();
  for (auto& voice : voices) {
    if (!voice->source) continue;  // software voices simply stop advancing
    if (value) {
      ALint state = AL_STOPPED;
      alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
      // Sources already paused by the user or stopped are not marked, so ending the pause resumes
      // exactly those that this pause silenced.
      if (state == AL_PLAYING) {
        alSourcePause(voice->source);
        voice->held = true;
      }
    } else if (voice->held) {
      voice->held = false;
      alSourcePlay(voice->source);  // a paused source resumes where it was
    }
  }
}

// ---- frames and the loopback mix ---------------------------------------------------------------

void Audio::Render(Engine& /*engine*/) {
  double seconds = engine.Time().DeltaTime();
  if (output && !output->Loopback()) {
    output->MakeCurrent();
    if (output->Connected()) {
      Snapshot();  // kept in case the device goes before the next frame
    } else {
      Log::Warning("audio", "the sound device \"" + output->DeviceName() +
                                "\" was lost; carrying on through the loopback output");
      // MoveTo replaces `output`, so the checks below see the new one and the loopback mixes this
      // same frame.
      MoveTo(AudioOutput::Loopback);
    }
  }
  if (paused) return;
  if (output && output->Loopback()) {
    // The fraction of a sample frame is carried over, so the mix does not drift from the game
    // clock. At 48000 Hz, 0.0167 s is 801.6 frames: 801 are mixed and 0.6 kept, and the next such
    // frame reaches 802.2 and mixes 802.
    pendingFrames += seconds * output->SampleRate();
    auto frames = static_cast<int>(pendingFrames);
    pendingFrames -= frames;
    MixAndDiscard(frames);
  }
  // Needed with a real device too, for voices that got no AL source.
  AdvanceMix(seconds);
}

void Audio::AdvanceMix(double seconds) {
  for (auto& voice : voices) {
    if (!voice->source) AdvanceSoftware(*voice, seconds);
  }
}

void Audio::AdvanceSoftware(AudioVoice& voice, double seconds) {
  if (!voice.playing || voice.userPaused || !voice.clip) return;
  // Pitch scales the clip's speed: at pitch 2, a frame of 0.1 s moves the voice on by 0.2 s.
  voice.position += seconds * voice.owner->Pitch();
  double length = voice.clip->Seconds();
  if (voice.position < length - EndSlack) return;
  if (voice.owner->Loop()) {
    // The overshoot is kept, so loops stay in time: a 2 s clip reaching 2.2 s goes on from 0.2 s.
    // The max covers a position within EndSlack before the end, which would give a negative
    // remainder, and fmod covers a step longer than the clip.
    voice.position = std::fmod(std::max(0.0, voice.position - length), length);
  } else {
    voice.playing = false;
    voice.position = 0;
  }
}

// Loopback sources move forward only as samples are rendered, so the mix is made even though
// nobody hears it. Frames beyond what scratch holds are mixed in several pieces.
void Audio::MixAndDiscard(int frames) {
  output->MakeCurrent();
  int chunk = static_cast<int>(scratch.size() / 2);
  while (frames > 0) {
    int now = std::min(frames, chunk);
    output->Render(scratch.data(), now);
    frames -= now;
  }
}

// Answers interleaved stereo, two floats per frame, and moves playback on by the same time: 24000
// frames at 48000 Hz advance every running voice by 0.5 s at pitch 1. This comes on top of what
// Render mixes each frame.
std::vector<float> Audio::RenderMix(int frames) {
  if (!output || !output->Loopback()) {
    throw std::logic_error("Audio::RenderMix needs the loopback output; this engine's is \"" +
                           std::string(Output()) + "\"");
  }
  if (frames < 0) throw std::invalid_argument("Audio::RenderMix: negative frame count");
  std::vector<float> mix(2 * static_cast<std::size_t>(frames), 0.0f);
  // During a global pause the answer is silence of the full length, and no voice advances.
  if (paused) return mix;
  output->MakeCurrent();
  output->Render(mix.data(), frames);
  AdvanceMix(static_cast<double>(frames) / output->SampleRate());
  return mix;
}

}  // namespace engine
