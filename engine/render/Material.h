#pragma once
// Material: how a mesh's surface looks — a main colour and an optional main texture that the
// colour tints. Material resources ("Materials/RadarPhoto", the file
// materials/RadarPhoto.json of the asset folders) are shared by every renderer that names them;
// a renderer's own copy (MeshRenderer::OwnMaterial) changes that renderer alone.

#include <string>

#include "engine/math/Color.h"

namespace engine {

class Texture;

struct Material {
  std::string name;
  Color mainColor = Color::White();
  // Not owned; whoever sets it keeps the texture alive as long as the material shows it.
  const Texture* mainTexture = nullptr;
  // Drawn at its own colours, without the scene's light (screens, photos, signs).
  bool unlit = false;
};

}  // namespace engine
