/*
 * Chooses what a mesh is drawn with: the renderer's own copy comes before the shared material,
 * which is looked up by name on first use, and the plain colour comes last.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"

namespace engine {

Material* MeshRenderer::SharedMaterial() {
  if (material.empty()) return nullptr;
  if (!resolved || resolvedName != material) {
    // Set before loading, so a failed load leaves null cached and is neither retried nor logged
    // again until the name changes.
    resolved = true;
    resolvedName = material;
    shared = nullptr;
    try {
      shared = &Graphics::Of(Engine()).LoadMaterial(material);
    } catch (const AssetError& failure) {
      Log::Error("render", GameObject().Path() + ": material " + material + ": " + failure.what());
    }
  }
  return shared;
}

Material& MeshRenderer::OwnMaterial() {
  if (!own) {
    if (Material* from = SharedMaterial()) {
      own = *from;
    } else {
      own.emplace();
      own->mainColor = color;
    }
  }
  return *own;
}

MeshRenderer::Look MeshRenderer::DrawnLook() {
  const Material* from = own ? &*own : SharedMaterial();
  if (!from) return {color, nullptr, false};
  return {from->mainColor, from->mainTexture, from->unlit};
}

}  // namespace engine
