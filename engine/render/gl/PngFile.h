#pragma once
// Writing a drawn frame as a PNG file.

#include <filesystem>

#include "engine/render/PixelImage.h"

namespace engine {

// Writes `image` (rows from the bottom, as GL reads them) top row first, as image viewers
// expect. Answers false (and logs why) when the file cannot be written.
bool WritePng(const std::filesystem::path& file, const PixelImage& image);

}  // namespace engine
