#include "engine/render/gl/PngFile.h"

#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/storage/FileOps.h"

namespace engine {

bool WritePng(const std::filesystem::path& file, const PixelImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    Log::Error("render", "no drawn frame to write to " + file.string());
    return false;
  }
  const int stride = image.width * 4;
  // Starting at the last row with a negative stride turns the bottom-up rows over.
  const std::uint8_t* topRow = image.rgba.data() + static_cast<std::size_t>(image.height - 1) * stride;
  // Encoded in memory, then written the way every file a player names is (WriteOutputFile):
  // never over the profile, never into a FIFO.
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, topRow, -stride)) {
    Log::Error("render", "cannot encode the screenshot " + file.string());
    return false;
  }
  if (std::string error = WriteOutputFile(file, png); !error.empty()) {
    Log::Error("render", "screenshot: " + error);
    return false;
  }
  return true;
}

}  // namespace engine
