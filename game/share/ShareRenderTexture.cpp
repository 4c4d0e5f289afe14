#include "game/share/ShareRenderTexture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

namespace whirlix {
namespace {

// Writes the bytes next to the file and renames them over it, so that a failed write never
// leaves half a picture where the last good one was.
void ReplaceFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path partial = file;
  partial += ".tmp";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      throw std::runtime_error("cannot write " + partial.string());
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, file, error);
  if (error) {
    std::filesystem::remove(partial, error);
    throw std::runtime_error("cannot replace " + file.string());
  }
}

}  // namespace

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
  ReplaceFile(path, picture.EncodeToPng());
  return path;
}

}  // namespace whirlix
