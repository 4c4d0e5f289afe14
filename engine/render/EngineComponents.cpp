#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"

namespace engine {

void RegisterEngineComponents() {
  ComponentRegistry::Register<TextMesh>("TextMesh");
  ComponentRegistry::Register<Camera>("Camera");
}

}  // namespace engine
