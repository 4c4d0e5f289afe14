/*
 * Lends out off-screen render textures from a pool and loads materials from JSON, as an engine
 * module that Of creates on first use. GetTemporary marks a pool entry as in use, and
 * ReleaseTemporary makes it available to a later request of the same size and depth. LoadMaterial
 * parses a path on its first request and afterwards returns the same Material object, so a change
 * made through one reference is seen by all its users.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"

namespace engine {
namespace {

// A string that FromHex rejects falls through to the same error as a wrong type or length. Three
// numbers give an alpha of 1.
Color ReadColor(const nlohmann::json& value, const std::string& file) {
  if (value.is_string()) {
    if (std::optional<Color> color = Color::FromHex(value.get<std::string>())) return *color;
  } else if (value.is_array() && (value.size() == 3 || value.size() == 4) &&
             std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); })) {
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
            value.size() == 4 ? value[3].get<float>() : 1.0f};
  }
  throw AssetError(file + ": \"color\" must be \"#rrggbb[aa]\" or [r, g, b(, a)] from 0 to 1");
}

Material ParseMaterial(std::string_view path, std::string_view text, const std::string& file) {
  nlohmann::json document = ParseAssetJson(text, file);
  if (!document.is_object()) throw AssetError(file + ": a material is a JSON object");
  Material material;
  material.name = std::string(path);
  for (const auto& [key, value] : document.items()) {
    if (key == "color") {
      material.mainColor = ReadColor(value, file);
    } else if (key == "unlit") {
      if (!value.is_boolean()) throw AssetError(file + ": \"unlit\" must be true or false");
      material.unlit = value.get<bool>();
    } else {
      // Members left out keep the Material's defaults, so a misspelt one has to fail here or it
      // would go unnoticed.
      throw AssetError(file + ": unknown member \"" + key + "\" (a material has \"color\" and \"unlit\")");
    }
  }
  return material;
}

}  // namespace

Graphics& Graphics::Of(Engine& engine) {
  if (Graphics* graphics = engine.GetModule<Graphics>()) return *graphics;
  return static_cast<Graphics&>(engine.AddModule(std::make_unique<Graphics>(engine)));
}

GraphicsDevice* Graphics::Device() const { return engine.GetModule<GraphicsDevice>(); }

RenderTexture* Graphics::GetTemporary(int width, int height, int depthBits) {
  for (PoolEntry& entry : pool) {
    const RenderTexture& texture = *entry.texture;
    if (!entry.inUse && texture.Width() == width && texture.Height() == height &&
        texture.DepthBits() == depthBits) {
      entry.inUse = true;
      return entry.texture.get();
    }
  }
  // The entry owns the texture through a unique_ptr, so the returned pointer stays valid when the
  // pool grows.
  pool.push_back({std::make_unique<RenderTexture>(width, height, depthBits), true});
  return pool.back().texture.get();
}

void Graphics::ReleaseTemporary(RenderTexture* texture) {
  for (PoolEntry& entry : pool) {
    if (entry.texture.get() == texture) entry.inUse = false;
  }
  // The texture may go to another caller next, so it must not remain the active one.
  if (active == texture) active = nullptr;
}

Material& Graphics::LoadMaterial(std::string_view path) {
  if (auto found = materialsByPath.find(path); found != materialsByPath.end()) return *found->second;
  std::string asset(path);
  // Drops the 10 characters of "Materials/": "Materials/Wood" reads "materials/Wood.json".
  if (asset.rfind("Materials/", 0) == 0) asset = "materials/" + asset.substr(10);
  asset += ".json";
  // A failed read or parse throws before anything is stored, so a later call tries again. The map
  // keeps this address, so elements of materials must not move as it grows.
  Material& material =
      materials.emplace_back(ParseMaterial(path, engine.Resources().ReadText(asset), asset));
  materialsByPath.emplace(std::string(path), &material);
  return material;
}

}  // namespace engine
