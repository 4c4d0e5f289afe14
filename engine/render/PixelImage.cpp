/*
 * Makes blank images, reads single pixels as floats and encodes PNG bytes in memory, all over one
 * tightly packed RGBA array whose first row is the bottom one.
 */
#include "engine/render/PixelImage.h"

#include <stb_image_write.h>

#include <cstddef>

namespace engine {

PixelImage PixelImage::Blank(int width, int height) {
  PixelImage image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  return image;
}

Color PixelImage::Pixel(int x, int y) const {
  // x and y must lie inside the image. With a width of 4, pixel (1, 2) starts at byte (2 * 4 + 1)
  // * 4 = 36.
  std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

std::vector<std::uint8_t> EncodePng(const PixelImage& image) {
  std::vector<std::uint8_t> bytes;
  // The fields are public and can disagree; the size test keeps the encoder from reading past the
  // end of rgba.
  if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return bytes;
  }
  const int stride = image.width * 4;
  // Starting at the last row with a negative stride turns the bottom-up rows over.
  const std::uint8_t* topRow =
      image.rgba.data() + static_cast<std::size_t>(image.height - 1) * stride;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* begin = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), begin, begin + size);
      },
      &bytes, image.width, image.height, 4, topRow, -stride);
  return bytes;
}

}  // namespace engine
