/*
 * Gives each texture its size and id, and copies drawn pixels back into a picture's memory. The
 * base constructor runs first, so Texture2D sizes its pixels from the clamped Width() and
 * Height(), not from the raw arguments. ReadPixels then writes only inside that storage.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "engine/render/Graphics.h"

namespace engine {
namespace {

// Atomic, so textures made on different threads still get different ids; counting starts at 1, so
// 0 is not handed out.
std::atomic<std::uint64_t> nextTextureId{1};

}  // namespace

Texture::Texture(int width, int height)
    : width(std::max(width, 0)), height(std::max(height, 0)), id(nextTextureId++) {}

Texture2D::Texture2D(int width, int height)
    : Texture(width, height), pixels(PixelImage::Blank(Width(), Height())) {}

void Texture2D::ReadPixels(Graphics& graphics, int x, int y, int rectWidth, int rectHeight,
                           int destX, int destY) {
  PixelImage source = graphics.Device()
                          ? graphics.Device()->ReadPixels(graphics.Active(), x, y, rectWidth, rectHeight)
                          : PixelImage::Blank(rectWidth, rectHeight);
  for (int row = 0; row < source.height; ++row) {
    int toRow = destY + row;
    if (toRow < 0 || toRow >= pixels.height) continue;
    for (int column = 0; column < source.width; ++column) {
      // With destX = -2, source columns 0 and 1 are skipped and column 2 lands in column 0.
      int toColumn = destX + column;
      if (toColumn < 0 || toColumn >= pixels.width) continue;
      std::size_t from = (static_cast<std::size_t>(row) * source.width + column) * 4;
      std::size_t to = (static_cast<std::size_t>(toRow) * pixels.width + toColumn) * 4;
      std::copy_n(source.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  pixels.rgba.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  ++version;
}

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : Texture(width, height), depthBits(depthBits) {}

}  // namespace engine
