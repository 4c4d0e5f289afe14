#pragma once
// ShareRenderTexture: on the top-level object "Share", the off-screen picture the speed radars
// photograph the car into. Its render target (512 x 512, with a depth buffer) is taken when the
// component is made; the radar cameras draw into it, the radar-photo material
// ("Materials/RadarPhoto") shows it on the results screen, and Share writes what it holds now
// to "<data folder>/Whirlix.png".

#include <filesystem>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class RenderTexture;
}

namespace whirlix {

class ShareRenderTexture final : public engine::Component {
 public:
  static constexpr int Size = 512;
  static constexpr int DepthBits = 8;

  void Awake() override;
  void Start() override;

  // Writes the picture as PNG to the data folder, replacing the last one, and answers the
  // file's absolute path. Throws std::runtime_error when the file cannot be written.
  std::string Share();

  engine::RenderTexture* RenderTexture() const { return renderTexture; }
  const std::string& FileName() const { return fileName; }

 private:
  // The pool of the engine's Graphics owns it for the life of the engine.
  engine::RenderTexture* renderTexture = nullptr;
  std::string fileName = "Whirlix.png";
};

}  // namespace whirlix
