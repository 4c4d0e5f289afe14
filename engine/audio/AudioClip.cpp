/*
 * Turns the bytes of a WAV file into an AudioClip of 16-bit samples, refusing whatever does not
 * fit. LoadWavClip reads the file whole and hands the bytes to a WavReader, which walks the chunks
 * once, noting the format and where the samples lie, and decodes only after the walk. Problems in
 * a file surface as AssetError with the file's name in front, while the AudioClip constructor
 * checks its own arguments and throws std::invalid_argument.
 */
#include "engine/audio/AudioClip.h"

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/assets/AssetError.h"
#include "engine/storage/FileOps.h"

namespace engine {

// The parameters are moved from in the initialiser list, so the checks and messages in the body
// use the members. A clip that gets past them has at least one whole frame.
AudioClip::AudioClip(std::string clipName, int rate, int channelCount,
                     std::vector<std::int16_t> pcm)
    : name(std::move(clipName)), sampleRate(rate), channels(channelCount), samples(std::move(pcm)) {
  if (channels != 1 && channels != 2) {
    throw std::invalid_argument("audio clip \"" + name + "\": " + std::to_string(channels) +
                                " channels (a clip is mono or stereo)");
  }
  // The channel check above must come first, since it keeps this remainder from dividing by zero.
  // Five samples in stereo fail here: 5 % 2 leaves half a frame.
  if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0) {
    throw std::invalid_argument("audio clip \"" + name + "\": " + std::to_string(samples.size()) +
                                " samples is not a whole, non-zero number of frames");
  }
  if (sampleRate < MinSampleRate || sampleRate > MaxSampleRate) {
    throw std::invalid_argument(
        "audio clip \"" + name + "\": sample rate " + std::to_string(sampleRate) +
        " Hz is outside " + std::to_string(MinSampleRate) + " to " + std::to_string(MaxSampleRate));
  }
}

// ---- WAV reading -------------------------------------------------------------------------------
// A RIFF file is a 12-byte header ("RIFF", size, "WAVE") then chunks: a 4-byte id, a 4-byte
// little-endian size and the body, padded to an even length. We need "fmt " and "data" and skip
// the rest ("LIST", "fact", "cue ", ...).

namespace {

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
// The KSDATAFORMAT_SUBTYPE_PCM GUID after its first two bytes (which hold the format tag).
constexpr std::array<unsigned char, 14> PcmGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The "fmt " fields that decoding needs, widened to int. ReadFormat hands one out only after
// checking it, so ReadSamples can divide by its values.
struct WavFormat {
  std::uint16_t tag = 0;
  int channels = 0;
  int sampleRate = 0;
  int blockAlign = 0;
  int bitsPerSample = 0;
};

// Holds a view of the bytes, not a copy, so the caller's buffer must outlive the reader.
class WavReader {
 public:
  WavReader(std::string_view bytes, std::string file) : bytes(bytes), file(std::move(file)) {}

  AudioClip Read(std::string name);

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw AssetError(file + ": " + reason);
  }
  // Assembles little-endian values byte by byte, so neither the machine's byte order nor alignment
  // matters: 0x44 0xAC gives 0xAC44, 44100. There is no bounds check here; callers make sure the
  // range lies inside the file first.
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(Byte(at) | Byte(at + 1) << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }
  // Goes through unsigned char because plain char may be signed, and 0xAC would then widen to a
  // negative number.
  unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(bytes[at]); }
  WavFormat ReadFormat(std::size_t at, std::uint32_t size) const;
  std::vector<std::int16_t> ReadSamples(const WavFormat& format, std::size_t at,
                                        std::uint32_t size) const;

  std::string_view bytes;
  std::string file;
};

AudioClip WavReader::Read(std::string name) {
  if (bytes.size() < 12) {
    Fail("truncated: " + std::to_string(bytes.size()) + " bytes, shorter than a RIFF header");
  }
  if (bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    Fail("not a WAV file (no RIFF/WAVE header)");
  }
  // The chunks end where the RIFF header says; a header that claims more than the file holds
  // means the file was cut short.
  std::uint64_t riffEnd = std::uint64_t{U32(4)} + 8;
  // The sum is made in 64 bits, so a size near the 32-bit limit cannot wrap to a small end. Bytes
  // after the claimed end are allowed and ignored.
  if (riffEnd > bytes.size()) {
    Fail("truncated: the RIFF header claims " + std::to_string(riffEnd) + " bytes, the file has " +
         std::to_string(bytes.size()));
  }
  std::optional<WavFormat> format;
  // Only noted during the walk, because a "data" chunk may come before the "fmt " chunk needed to
  // decode it.
  std::optional<std::pair<std::size_t, std::uint32_t>> data;  // where and how long
  std::size_t at = 12;
  while (at < riffEnd) {
    if (riffEnd - at < 8) Fail("truncated chunk header at byte " + std::to_string(at));
    std::string id(bytes.substr(at, 4));
    std::uint32_t size = U32(at + 4);
    std::size_t body = at + 8;
    // Compares with what remains rather than adding size to body, which could overflow where
    // size_t is 32 bits. The header check above ensures body is not past riffEnd.
    if (size > riffEnd - body) {
      Fail("truncated: the \"" + id + "\" chunk at byte " + std::to_string(at) + " claims " +
           std::to_string(size) + " bytes, " + std::to_string(riffEnd - body) + " remain");
    }
    if (id == "fmt ") {
      if (format) Fail("two \"fmt \" chunks");
      format = ReadFormat(body, size);
    } else if (id == "data") {
      if (data) Fail("two \"data\" chunks");
      data.emplace(body, size);
    }
    // Skips the pad byte of an odd body: 5 bytes starting at 20 put the next chunk at 26. If the
    // last chunk lacks its pad, this lands one past riffEnd and the loop simply ends.
    at = body + size + (size & 1u);
  }
  if (!format) Fail("no \"fmt \" chunk");
  if (!data) Fail("no \"data\" chunk");
  std::vector<std::int16_t> samples = ReadSamples(*format, data->first, data->second);
  return AudioClip(std::move(name), format->sampleRate, format->channels, std::move(samples));
}

WavFormat WavReader::ReadFormat(std::size_t at, std::uint32_t size) const {
  if (size < 16) Fail("the \"fmt \" chunk is " + std::to_string(size) + " bytes (at least 16)");
  WavFormat format;
  format.tag = U16(at);
  format.channels = U16(at + 2);
  std::uint32_t rate = U32(at + 4);
  format.blockAlign = U16(at + 12);
  format.bitsPerSample = U16(at + 14);
  if (format.tag == FormatExtensible) {
    // cbSize (2), valid bits (2), channel mask (4), sub-format GUID (16).
    if (size < 40 || U16(at + 16) < 22) Fail("WAVE_FORMAT_EXTENSIBLE \"fmt \" chunk too short");
    // The tail is compared at offsets 26 to 39, which is why the chunk had to be at least 40
    // bytes.
    if (U16(at + 24) != FormatPcm ||
        std::memcmp(bytes.data() + at + 26, PcmGuidTail.data(), PcmGuidTail.size()) != 0) {
      Fail("WAVE_FORMAT_EXTENSIBLE with a sub-format other than PCM is not supported");
    }
  } else if (format.tag != FormatPcm) {
    Fail("format tag " + std::to_string(format.tag) + (format.tag == 3 ? " (IEEE float)" : "") +
         " is not supported: samples must be PCM");
  }
  if (format.bitsPerSample != 16 && format.bitsPerSample != 8) {
    Fail(std::to_string(format.bitsPerSample) + "-bit samples are not supported (16 or 8)");
  }
  if (format.channels != 1 && format.channels != 2) {
    Fail(std::to_string(format.channels) + " channels: only mono and stereo are supported");
  }
  if (rate < AudioClip::MinSampleRate || rate > AudioClip::MaxSampleRate) {
    Fail("sample rate " + std::to_string(rate) + " Hz is outside " +
         std::to_string(AudioClip::MinSampleRate) + " to " +
         std::to_string(AudioClip::MaxSampleRate));
  }
  // Narrowed only after the range check, so a huge rate is reported as read instead of turning
  // negative.
  format.sampleRate = static_cast<int>(rate);
  // 16-bit stereo must give 2 * 16 / 8 = 4. Passing this also means blockAlign is not zero.
  if (format.blockAlign != format.channels * format.bitsPerSample / 8) {
    Fail("block alignment " + std::to_string(format.blockAlign) + " does not match " +
         std::to_string(format.channels) + " channels of " + std::to_string(format.bitsPerSample) +
         " bits");
  }
  return format;
}

std::vector<std::int16_t> WavReader::ReadSamples(const WavFormat& format, std::size_t at,
                                                 std::uint32_t size) const {
  if (size == 0) Fail("the \"data\" chunk holds no samples");
  if (size % static_cast<std::uint32_t>(format.blockAlign) != 0) {
    Fail("the \"data\" chunk's " + std::to_string(size) + " bytes are not a whole number of " +
         std::to_string(format.blockAlign) + "-byte frames");
  }
  // Counts single samples, not frames: 8 bytes of 16-bit stereo are 4 samples in 2 frames, left
  // and right interleaved as in the file.
  std::size_t count = size / static_cast<std::uint32_t>(format.bitsPerSample / 8);
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (format.bitsPerSample == 16) {
      // The cast reinterprets the upper half as negative: 0xFFFF becomes -1.
      samples[i] = static_cast<std::int16_t>(U16(at + 2 * i));
    } else {
      // 8-bit WAV samples are unsigned, centred on 128.
      samples[i] = static_cast<std::int16_t>((static_cast<int>(Byte(at + i)) - 128) * 256);
    }
  }
  return samples;
}

}  // namespace

AudioClip LoadWavClip(const std::filesystem::path& file, std::string name) {
  std::string where = file.string();
  // Through the safe reader: a FIFO or device named as a sound is refused, not waited on.
  FileRead read = ReadRegularFile(file, MaxWavBytes);
  // Tested before the general failure so that the message can state the limit.
  if (read.status == FileRead::Status::TooLarge) {
    throw AssetError(where + ": more than the " + std::to_string(MaxWavBytes) +
                     " bytes a sound may have");
  }
  if (!read.Ok()) throw AssetError(where + ": cannot read: it " + read.reason);
  std::string bytes = std::move(read.bytes);
  // The local string stays alive through Read, as the reader's view requires; the clip owns its
  // decoded samples.
  return WavReader(bytes, where).Read(std::move(name));
}

}  // namespace engine
