#include "engine/core/ComponentRegistry.h"
#include "engine/render/TextMesh.h"

namespace engine {

void RegisterEngineComponents() { ComponentRegistry::Register<TextMesh>("TextMesh"); }

}  // namespace engine
