#pragma once
// SteeringIndicator: keeps the steering wheel (the object tagged "Steering", drawn by the
// HUD's camera on the layer "UI") in the bottom right corner of the HUD's view on every screen
// shape, above the space a bottom banner takes while one shows. It sets only the object's
// position; the Steering component on the same object turns it by the steering angle.
//
// The wheel lies in its object's x-z plane (a flat cylinder's faces look along its up axis)
// and the object is turned so that its up axis points at the HUD camera: the angle turns the
// wheel in the screen's plane, clockwise to the right, with its marked top (its +z) upright at
// an angle of 0.
//
// The wheel belongs to the view of the road: while any object of `hiddenWhile` is active (the
// garage's camera, which shows the showroom instead) its meshes are not drawn.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace whirlix {

class SteeringIndicator final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("radius", radius);
    visitor.Field("margin", margin);
    visitor.Field("hiddenWhile", hiddenWhile);
  }

  void Start() override;
  void Update() override;

  // HUD units: the wheel's outer radius, and the space kept from the screen's right edge and
  // from the banner's top (or the bottom edge).
  float radius = 0.8f;
  float margin = 0.3f;
  // Paths of objects ("/Garage/Camera": an object at the top of the scene, then child names,
  // active or not) that hide the wheel while active.
  std::vector<std::string> hiddenWhile;

 private:
  void Place();
  void Show();

  std::vector<engine::Ref<engine::GameObject>> hiders;
  // The HUD ("/Ui") and its camera, found once: the wheel keeps to a corner of their view.
  engine::Ref<engine::GameObject> hud;
  engine::Ref<engine::Camera> hudCamera;
  bool shown = true;
};

}  // namespace whirlix
