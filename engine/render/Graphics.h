#pragma once
// Graphics: the engine module that owns what drawing shares between the game and the renderer:
// the pool of temporary render targets, the material resources, the active render target for
// reading pixels back, and the drawing device (the GL renderer) when there is one.
//
// Headless runs have Graphics but no device: render targets and materials exist and keep their
// settings, nothing is drawn, and pixels read back are transparent black.

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/render/Material.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Texture.h"

namespace engine {


// What the renderer offers back to the game.
class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;
  // The rectangle (pixels from the bottom left) of `target`, or of the screen's last frame when
  // it is null, as an image of that rectangle's size; the parts outside the target read as
  // transparent black.
  virtual PixelImage ReadPixels(const RenderTexture* target, int x, int y, int width,
                                int height) = 0;
  // Saves the screen as a PNG file once the current frame is drawn.
  virtual void RequestScreenshot(std::filesystem::path file) = 0;
};

class Graphics final : public EngineModule {
 public:
  // The engine's Graphics module, added at the first call.
  static Graphics& Of(Engine& engine);
  explicit Graphics(Engine& engine) : engine(engine) {}

  // ---- render targets ------------------------------------------------------------------------
  // A render target of that size and depth setting from the pool: a released one that matches,
  // or a new one. It lives until it is released, or until the engine ends.
  RenderTexture* GetTemporary(int width, int height, int depthBits);
  // Hands a target back to the pool; it may be given out again by GetTemporary.
  void ReleaseTemporary(RenderTexture* texture);
  // Where pixels are read from (Texture2D::ReadPixels); null is the screen.
  RenderTexture* Active() const { return active; }
  void SetActive(RenderTexture* target) { active = target; }

  // ---- materials -----------------------------------------------------------------------------
  // The material resource at that path ("Materials/RadarPhoto": materials/RadarPhoto.json in the
  // asset folders), loaded once and shared. Throws AssetError for a missing or bad file.
  Material& LoadMaterial(std::string_view path);

  // ---- the device ----------------------------------------------------------------------------
  // The engine's module that draws (the renderer); null when nothing draws.
  GraphicsDevice* Device() const;

 private:
  struct PoolEntry {
    std::unique_ptr<RenderTexture> texture;
    bool inUse = false;
  };
  std::vector<PoolEntry> pool;
  RenderTexture* active = nullptr;
  // A deque keeps the materials in place as more are loaded.
  std::deque<Material> materials;
  std::map<std::string, Material*, std::less<>> materialsByPath;
  Engine& engine;
};

}  // namespace engine
