#include "game/share/ShareRenderTexture.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/storage/FileOps.h"

namespace whirlix {
void ShareRenderTexture::Awake() {
  renderTexture = engine::Graphics::Of(Engine()).GetTemporary(Size, Size, DepthBits);
}

void ShareRenderTexture::Start() {
  try {
    engine::Graphics::Of(Engine()).LoadMaterial("Materials/RadarPhoto").mainTexture = renderTexture;
  } catch (const engine::AssetError& failure) {
    engine::Log::Error("share", std::string("the radar photo is not shown: ") + failure.what());
  }
}

std::string ShareRenderTexture::Share() {
  std::filesystem::path folder = Engine().Application().PersistentDataPath();
  // The data folder is absolute already; normalising keeps "a/./b" out of the answered path.
  std::string path = std::filesystem::absolute(folder / fileName).lexically_normal().string();

  engine::Graphics& graphics = engine::Graphics::Of(Engine());
  graphics.SetActive(renderTexture);
  engine::Texture2D picture(Size, Size);
  picture.ReadPixels(graphics, 0, 0, Size, Size, 0, 0);
  graphics.SetActive(nullptr);
  // Over the last photo in one step: a failed write never leaves half a picture in its place.
  const std::vector<std::uint8_t> png = picture.EncodeToPng();
  engine::WriteFileAtomically(path, {reinterpret_cast<const char*>(png.data()), png.size()});
  return path;
}

}  // namespace whirlix
