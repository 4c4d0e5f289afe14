#pragma once
// PixelImage: RGBA pixels, 8 bits a channel, rows from the bottom up (as GL reads them).

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // A transparent black image of that size.
  static PixelImage Blank(int width, int height);
  // The pixel at (x, y) from the bottom left, channels 0..1.
  Color Pixel(int x, int y) const;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// The image as PNG bytes, top row first as viewers expect; empty for an empty image.
std::vector<std::uint8_t> EncodePng(const PixelImage& image);

}  // namespace engine
