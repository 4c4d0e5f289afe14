#pragma once
// GlRenderer: the engine module that draws each frame with OpenGL 3.3 core (and the GL ES 3.0
// subset of it).
//
// At the Render step it draws every active camera in ascending depth, into its render target
// or the current GL context's default framebuffer sized as the engine's screen
// (Input::ScreenWidth/Height): each camera clears its viewport (colour and depth, or depth
// only), draws every active MeshRenderer on a layer of its culling mask in its material (lit by
// one directional light plus the world's ambient light, or unlit), then the particles as
// billboards and the texts from the glyph atlas. The primitives are built once, when the
// renderer is made; a frame allocates nothing once its lists have grown to the scene's size.
//
// It is also the engine's GraphicsDevice: the game reads pixels back through Graphics. F12
// saves the screen into the data folder as screenshot-<date>-<time>.png.
//
// A GL 3.3 core context must be current when the renderer is made, at every frame, and when
// it is destroyed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Graphics.h"
#include "engine/render/PixelImage.h"

namespace engine {

class Camera;
class MeshRenderer;

class GlRenderer final : public EngineModule, public GraphicsDevice {
 public:
  // Throws std::runtime_error when the current context cannot run the renderer's shaders.
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Render(Engine& engine) override;

  // The pixels of the last frame drawn to the screen (read back from the framebuffer).
  PixelImage ReadPixels() const;
  PixelImage ReadPixels(const RenderTexture* target, int x, int y, int width, int height) override;
  void RequestScreenshot(std::filesystem::path file) override { screenshot = std::move(file); }

  // For a platform that fetches its large fallback fonts only when a text needs them:
  // `lacking` is called once, at the end of the first frame with a character that no font has;
  // AddFallbackFont then adds each font that arrives (logged; one that cannot be used is left
  // out), and the texts show those characters from the next frame.
  void OnLackingCharacters(std::function<void()> lacking) {
    lackingCharacters = std::move(lacking);
  }
  void AddFallbackFont(const std::filesystem::path& file);

  // A diagnostic for how often each pixel is drawn: while on, the frames show, in each pixel's
  // red channel, how many fragments of meshes it was given (1 in 255 each, depth test or not),
  // on black, without particles or texts. A scene's art is cheapest drawn once a pixel.
  void CountFragments(bool on) { countingFragments = on; }

  // The light's direction of travel, in world space (unit length).
  static constexpr Vector3 LightDirection() { return {0.32f, -0.77f, 0.55f}; }
  static constexpr Color LightColor() { return {1, 1, 1, 1}; }

 private:
  struct Resources;
  struct Instance;
  struct Item;
  struct Batch;
  struct Pass;
  struct CameraEntry;

  void Gather(Engine& engine);
  void PaceFrames();
  // Culls and sorts what the camera draws into a pass, its batches and its instances.
  void PreparePass(Engine& engine, const Camera& camera);
  // A camera that clears only depth, drawing after another that cleared its target this frame
  // over the whole of its rectangle, keeps that depth and draws in a nearer share of the depth
  // range instead, as if the depth had been cleared: an immediate-mode software rasteriser
  // spends as long on a depth clear as on a picture-filling mesh.
  void ShareDepth();
  // Sends the frame's instances, every pass's, to the instance texture.
  void UploadInstances();
  // Sends the frame's batches' triangles, every pass's, to an index buffer.
  void UploadIndices();
  void DrawPass(Engine& engine, const Pass& pass);
  std::uint32_t LayerMaskOf(Engine& engine, const Camera& camera) const;

  std::unique_ptr<Resources> gl;
  std::vector<CameraEntry> cameras;
  std::vector<Item> items;
  std::vector<int> order;              // the items one camera draws, nearest first
  std::vector<Pass> passes;            // the frame's cameras that draw, in drawing order
  std::vector<Batch> batches;          // the passes', each pass's in a run
  std::vector<Instance> instances;     // the batches', in that order
  std::vector<std::uint16_t> indices;  // the batches' triangles, in that order
  int lastWidth = 0;
  int lastHeight = 0;
  std::optional<std::filesystem::path> screenshot;
  std::function<void()> lackingCharacters;
  bool lackingReported = false;
  bool countingFragments = false;
};

}  // namespace engine
