#pragma once
// GarageStats: three labelled bars on the garage screen that show how the focused car handles:
// GRIP (how fast its tyres take a slide out), STEERING (how fast a held key slides it) and SIZE
// (its footprint on the road: a smaller car has more room in a doorway). They are read from the
// focused car's own template (its Player, Rigidbody and BoxCollider at its scale) whenever the
// focus moves, so they cannot drift from how the car drives.
//
// On the object "/Ui/Garage/Stats" (template Garage/Stats), whose children "Grip", "Steering"
// and "Size" each hold a child "Fill": a quad of `barWidth` that this shortens from its right
// end. The bars stand beside the car on a wide screen and under the garage's control on a
// screen held upright (`landscapePosition`, `portraitPosition`, in HUD units).

#include <array>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"

namespace whirlix {

class Garage;

class GarageStats final : public engine::Component {
 public:
  enum Bar { Grip, Steering, Size, BarCount };

  // The figures behind the bars, for one car template.
  struct Figures {
    float grip = 0;      // per second: the Player's grip
    float steering = 0;  // world units per second: the steady slide of a held key, as pushed
    float size = 0;      // square world units: the box collider's width x length at its scale
  };
  static Figures Of(const engine::GameObject& carTemplate);
  // The part of each bar filled for those figures, 0..1. The ranges span the garage's cars
  // with room to spare (the baseline Roadster fills about half of each): grip 40-120 per
  // second, steering 0.2-0.7 units per second, size 0.002-0.007 square units.
  static std::array<float, BarCount> Fractions(const Figures& figures);

  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("barWidth", barWidth);
    visitor.Field("landscapePosition", landscapePosition);
    visitor.Field("portraitPosition", portraitPosition);
  }
  void Start() override;
  void Update() override;

  // What the bars show now: the car they were filled for (-1 before the first frame) and each
  // bar's filled part.
  int ShownCar() const { return shownCar; }
  float Shown(Bar bar) const { return shown[bar]; }

  // HUD units: the full length of a bar.
  float barWidth = 3;
  engine::Vector3 landscapePosition;
  engine::Vector3 portraitPosition;

 private:
  void Place();
  void Fill(int carIdx);

  engine::Ref<Garage> garage;
  std::array<engine::Ref<engine::GameObject>, BarCount> fills;
  std::array<float, BarCount> shown{};
  int shownCar = -1;
};

}  // namespace whirlix
