#pragma once
// Radar: the speed radar beside a checkpoint. Its two cameras ("Flash/Photo", which sees the
// car, and "Flash/Ui", which sees the ticket count and speed texts) make the photo when the
// radar's "Flash" state plays at a scored checkpoint.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace whirlix {

class Radar final : public engine::Component {
 public:
  void Awake() override;
  // Points both cameras at the photo texture of the ShareRenderTexture on "/Share".
  void Start() override;

  engine::GameObject* Photo() const { return photo.Get(); }
  engine::GameObject* PhotoUi() const { return photoUi.Get(); }

 private:
  engine::Ref<engine::GameObject> photo;
  engine::Ref<engine::GameObject> photoUi;
};

}  // namespace whirlix
