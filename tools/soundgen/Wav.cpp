/*
 * Builds the whole WAV image in memory, a 44-byte header then the samples, and writes it in one
 * go, with each number split into bytes by PutU16 and PutU32.
 */
#include "tools/soundgen/Wav.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace whirlix::soundgen {

namespace {

void PutU16(std::string& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first: 44100 (0xAC44) becomes 44 AC 00 00.
void PutU32(std::string& bytes, std::uint32_t value) {
  PutU16(bytes, value & 0xFFFF);
  PutU16(bytes, value >> 16);
}

}  // namespace

void WriteWav(const std::filesystem::path& file, const Signal& signal) {
  constexpr std::uint32_t Channels = 1, BitsPerSample = 16;
  constexpr std::uint32_t BlockAlign = Channels * BitsPerSample / 8;
  // Two bytes per sample keep this even, so the chunk needs no RIFF pad byte.
  auto dataBytes = static_cast<std::uint32_t>(signal.size() * BlockAlign);

  std::string bytes = "RIFF";
  bytes.reserve(44 + dataBytes);
  // The RIFF size leaves out the tag and this field: 44 - 8 = 36.
  PutU32(bytes, 36 + dataBytes);
  bytes += "WAVEfmt ";
  PutU32(bytes, 16);  // the size of a plain PCM format chunk
  PutU16(bytes, 1);   // PCM
  PutU16(bytes, Channels);
  PutU32(bytes, SampleRate);
  PutU32(bytes, SampleRate * BlockAlign);
  PutU16(bytes, BlockAlign);
  PutU16(bytes, BitsPerSample);
  bytes += "data";
  PutU32(bytes, dataBytes);
  for (double x : signal) {
    // Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767.
    long value = std::clamp(std::lround(x * 32767.0), -32768L, 32767L);
    // Negatives wrap to two's complement: -1 is stored as FF FF.
    PutU16(bytes, static_cast<std::uint32_t>(value) & 0xFFFF);
  }

  // Opening a stream does not create missing folders.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(file.string() + ": cannot write the file");
}

}  // namespace whirlix::soundgen
