/*
 * Finds the objects of the two flash cameras in Awake and gives both cameras the same render
 * texture in Start, so that their pictures land in one image.
 */
#include "game/driving/Radar.h"

#include <stdexcept>

#include "engine/render/Camera.h"
#include "game/share/ShareRenderTexture.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void Radar::Awake() {
  engine::Transform* photoObject = Transform().Find("Flash/Photo");
  engine::Transform* uiObject = Transform().Find("Flash/Ui");
  // Both children are checked here, so Start can use the references without a test.
  if (!photoObject || !uiObject) {
    throw std::logic_error("object \"" + GameObject().Path() + "\" needs \"Flash/Photo\" and \"Flash/Ui\"");
  }
  photo = &photoObject->GameObject();
  photoUi = &uiObject->GameObject();
}

void Radar::Start() {
  engine::RenderTexture* target =
      RequireAt<ShareRenderTexture>(World(), "/Share", "Radar").RenderTexture();
  photo->RequireComponent<engine::Camera>().targetTexture = target;
  photoUi->RequireComponent<engine::Camera>().targetTexture = target;
}

}  // namespace whirlix
