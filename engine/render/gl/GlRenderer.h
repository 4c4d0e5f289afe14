#pragma once
// GlRenderer: the engine module that draws each frame with OpenGL 3.3 core.
//
// At the Render step it draws every active camera in ascending depth into the current GL
// context's default framebuffer, sized as the engine's screen (Input::ScreenWidth/Height):
// each camera clears its viewport (colour and depth, or depth only) and draws every active
// MeshRenderer on a layer of its culling mask. Objects are lit by one directional light plus
// the world's ambient light. The primitives are built once, when the renderer is made; a frame
// allocates nothing once the lists have grown to the scene's size.
//
// A GL 3.3 core context must be current when the renderer is made and at every frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera;
class MeshRenderer;

// RGBA, 8 bits a channel, rows from the bottom of the screen up.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // The pixel at (x, y) from the bottom left, channels 0..1.
  Color Pixel(int x, int y) const;
};

class GlRenderer final : public EngineModule {
 public:
  // Throws std::runtime_error when the current context cannot run the renderer's shaders.
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Render(Engine& engine) override;

  // The pixels of the last frame drawn (read back from the framebuffer).
  PixelImage ReadPixels() const;

  // The light's direction of travel, in world space (unit length).
  static constexpr Vector3 LightDirection() { return {0.32f, -0.77f, 0.55f}; }
  static constexpr Color LightColor() { return {1, 1, 1, 1}; }

 private:
  struct Resources;
  struct Item;
  struct CameraEntry;

  void DrawCamera(Engine& engine, const Camera& camera);

  std::unique_ptr<Resources> gl;
  std::vector<CameraEntry> cameras;
  std::vector<Item> items;
  int lastWidth = 0;
  int lastHeight = 0;
};

}  // namespace engine
