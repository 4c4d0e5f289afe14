#pragma once
// GarageCameraFit: keeps the garage camera's view wide enough on narrow screens. A perspective
// camera keeps its vertical field of view at every screen shape, so a phone held upright would
// see only a sliver of the row; this widens the vertical field of view there, so that the view
// is always at least as wide as it is at `minAspect` (width / height) with `fieldOfView`.
// On the camera's own object; it runs while the garage is open (the camera's object active).

#include "engine/core/Component.h"

namespace whirlix {

class GarageCameraFit final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("fieldOfView", fieldOfView);
    visitor.Field("minAspect", minAspect);
  }

  void Start() override { Fit(); }
  void Update() override { Fit(); }

  // The vertical field of view, in degrees, for a screen of that aspect (width / height).
  float FieldOfViewFor(float aspect) const;

  // Degrees, vertical, on screens at least `minAspect` wide.
  float fieldOfView = 28;
  float minAspect = 1.25f;

 private:
  void Fit();
};

}  // namespace whirlix
