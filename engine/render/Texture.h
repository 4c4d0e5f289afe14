#pragma once
// Textures a material can show: pictures held in memory (Texture2D) and off-screen render
// targets cameras draw into (RenderTexture). Both are plain data here; the renderer keeps the
// GPU copy of each, keyed by its Id, and uploads a Texture2D again when its Version changes.

#include <cstdint>

#include "engine/render/PixelImage.h"

namespace engine {

class Graphics;

class Texture {
 public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return width; }
  int Height() const { return height; }
  // Unique for the life of the process, never reused.
  std::uint64_t Id() const { return id; }

 protected:
  Texture(int width, int height);

 private:
  int width;
  int height;
  std::uint64_t id;
};

class Texture2D final : public Texture {
 public:
  // Transparent black.
  Texture2D(int width, int height);

  const PixelImage& Pixels() const { return pixels; }
  // Counts the changes, so the renderer knows when to upload again.
  std::uint64_t Version() const { return version; }

  // Copies the rectangle (x, y, width, height, pixels from the bottom left) of the active render
  // target of `graphics` (the screen when none is active) into this texture at (destX, destY).
  // The part of the rectangle outside either image is left as it was. Without a drawing device
  // (headless) nothing has been drawn: the copied pixels are transparent black.
  void ReadPixels(Graphics& graphics, int x, int y, int rectWidth, int rectHeight, int destX,
                  int destY);
  // The picture as PNG bytes.
  std::vector<std::uint8_t> EncodeToPng() const { return EncodePng(pixels); }

 private:
  PixelImage pixels;
  std::uint64_t version = 1;
};

class RenderTexture final : public Texture {
 public:
  // `depthBits`: 0 for no depth buffer, otherwise the depth buffer's bits (8, 16, 24).
  RenderTexture(int width, int height, int depthBits);

  int DepthBits() const { return depthBits; }

 private:
  int depthBits;
};

}  // namespace engine
