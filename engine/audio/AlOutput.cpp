// AlOutput: opening OpenAL Soft devices, real or loopback, and their contexts.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/audio/AlExtensions.h"
#include "engine/audio/AudioInternal.h"

namespace engine {

struct AlOutput::Handles {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  bool canTellDisconnect = false;
};

namespace {

std::string DeviceSpecifier(ALCdevice* device) {
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  return name ? name : "";
}

// Non-positional mixing: no head-related filtering, whatever the user's OpenAL configuration
// says, so that what is rendered depends on the game alone.
constexpr ALCint NoHrtf[] = {ALC_HRTF_SOFT, ALC_FALSE};

// OpenAL Soft applies its output limiter by default to integer outputs only; asking for it
// keeps a float mix (many devices, and the loopback when a test asks) within full scale too.
ALCint Limiter(bool on) {
  return on ? ALC_TRUE : ALC_FALSE;
}

}  // namespace

// Runs `open` with standard error sent to /dev/null: the sound libraries under OpenAL (ALSA's
// above all) print a screenful of their own lines when there is no sound card, where the game
// says it in one line of its log.
template <class Open>
auto Quietly(Open open) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  auto result = open();
  std::fflush(stderr);
  if (saved >= 0) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
  if (null >= 0) ::close(null);
  return result;
}

std::unique_ptr<AlOutput> AlOutput::OpenDevice(const std::string& name, std::string& why) {
  ALCdevice* device = Quietly([&] { return alcOpenDevice(name.empty() ? nullptr : name.c_str()); });
  if (!device) {
    why = name.empty() ? "no default sound device" : "no sound device \"" + name + "\"";
    return nullptr;
  }
#if defined(__EMSCRIPTEN__)
  // The browser's OpenAL has no output limiter (Web Audio clips at its output) and refuses a
  // context that asks for one.
  ALCint attributes[] = {NoHrtf[0], NoHrtf[1], 0};
#else
  ALCint attributes[] = {NoHrtf[0], NoHrtf[1], ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
#endif
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context) {
    why = "the sound device \"" + DeviceSpecifier(device) + "\" refused a context";
    alcCloseDevice(device);
    return nullptr;
  }
  std::unique_ptr<AlOutput> output(new AlOutput);
  output->handles = std::make_unique<Handles>();
  output->handles->device = device;
  output->handles->context = context;
  output->handles->canTellDisconnect = alcIsExtensionPresent(device, "ALC_EXT_disconnect");
  output->deviceName = DeviceSpecifier(device);
  ALCint frequency = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
  output->sampleRate = frequency;
  output->MakeCurrent();
  return output;
}

std::unique_ptr<AlOutput> AlOutput::OpenLoopback(int sampleRate, bool limiter, std::string& why) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    why = "OpenAL has no ALC_SOFT_loopback";
    return nullptr;
  }
  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto renderSamples =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !formatSupported || !renderSamples) {
    why = "OpenAL lacks the loopback functions";
    return nullptr;
  }
  ALCdevice* device = openLoopback(nullptr);
  if (!device) {
    why = "OpenAL cannot open a loopback device";
    return nullptr;
  }
  if (!formatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    why = "the loopback device cannot mix float stereo at " + std::to_string(sampleRate) + " Hz";
    alcCloseDevice(device);
    return nullptr;
  }
  ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                         ALC_STEREO_SOFT,
                         ALC_FORMAT_TYPE_SOFT,
                         ALC_FLOAT_SOFT,
                         ALC_FREQUENCY,
                         sampleRate,
                         NoHrtf[0],
                         NoHrtf[1],
                         ALC_OUTPUT_LIMITER_SOFT,
                         Limiter(limiter),
                         0};
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context) {
    why = "the loopback device refused a context";
    alcCloseDevice(device);
    return nullptr;
  }
  std::unique_ptr<AlOutput> output(new AlOutput);
  output->handles = std::make_unique<Handles>();
  output->handles->device = device;
  output->handles->context = context;
  output->handles->renderSamples = renderSamples;
  output->loopback = true;
  output->deviceName = DeviceSpecifier(device);
  output->sampleRate = sampleRate;
  output->MakeCurrent();
  return output;
}

AlOutput::~AlOutput() {
  if (alcGetCurrentContext() == handles->context) alcMakeContextCurrent(nullptr);
  alcDestroyContext(handles->context);
  alcCloseDevice(handles->device);
}

void AlOutput::MakeCurrent() const {
  if (alcGetCurrentContext() != handles->context) alcMakeContextCurrent(handles->context);
}

void AlOutput::Render(float* out, int frames) const {
  if (loopback && frames > 0) handles->renderSamples(handles->device, out, frames);
}

bool AlOutput::Connected() const {
  if (loopback || !handles->canTellDisconnect) return true;
  ALCint connected = ALC_TRUE;
  alcGetIntegerv(handles->device, ALC_CONNECTED, 1, &connected);
  return connected != ALC_FALSE;
}

}  // namespace engine
