#include "game/driving/Radar.h"

#include <stdexcept>

namespace whirlix {

void Radar::Awake() {
  engine::Transform* photoObject = Transform().Find("Flash/Photo");
  engine::Transform* uiObject = Transform().Find("Flash/Ui");
  if (!photoObject || !uiObject) {
    throw std::logic_error("object \"" + GameObject().Path() + "\" needs \"Flash/Photo\" and \"Flash/Ui\"");
  }
  photo = &photoObject->GameObject();
  photoUi = &uiObject->GameObject();
}

}  // namespace whirlix
