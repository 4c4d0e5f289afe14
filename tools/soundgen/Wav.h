#pragma once
// Writing clips as WAV files: RIFF, PCM, 16-bit, mono, SampleRate Hz, little-endian whatever
// the host.

#include <filesystem>

#include "tools/soundgen/Synth.h"

namespace whirlix::soundgen {

// Rounds each sample to 16 bits (clamping to full scale) and writes the file, creating its
// folder. Throws std::runtime_error naming the file when it cannot be written.
void WriteWav(const std::filesystem::path& file, const Signal& signal);

}  // namespace whirlix::soundgen
