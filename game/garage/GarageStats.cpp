/*
 * Turns the focused car's template into three bar lengths on the garage screen. Start looks up the
 * garage and each bar's quad, then places and fills the bars. After that Update repeats the
 * placing every frame, but refills only when the garage's focus differs from the car last filled.
 * A refill goes from the template's components to raw figures, then to fractions of fixed ranges,
 * then to the quads' position and scale.
 */
#include "game/garage/GarageStats.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/driving/Player.h"
#include "game/garage/Garage.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

// In the order of the Bar enum, whose values also index Ranges, the figures in Fractions, and the
// quads. Start looks the children up by these names.
constexpr const char* BarNames[GarageStats::BarCount] = {"Grip", "Steering", "Size"};
// Each bar's range: {empty, full}.
constexpr float Ranges[GarageStats::BarCount][2] = {{40, 120}, {0.2f, 0.7f}, {0.002f, 0.007f}};
// A bar never shrinks to nothing: the shortest still shows its colour.
constexpr float LeastFill = 0.04f;

}  // namespace

GarageStats::Figures GarageStats::Of(const engine::GameObject& carTemplate) {
  const auto& driver = carTemplate.RequireComponent<Player>();
  const auto& body = carTemplate.RequireComponent<engine::Rigidbody>();
  const auto& box = carTemplate.RequireComponent<engine::BoxCollider>();
  engine::Vector3 scale = carTemplate.Transform().LocalScale();
  Figures figures;
  figures.grip = driver.grip;
  figures.steering = Player::SteadySlide(driver.turnImpulse, body.Mass(), driver.grip);
  figures.size = box.size.x * scale.x * box.size.z * scale.z;
  return figures;
}

std::array<float, GarageStats::BarCount> GarageStats::Fractions(const Figures& figures) {
  const float values[BarCount] = {figures.grip, figures.steering, figures.size};
  std::array<float, BarCount> fractions{};
  for (int bar = 0; bar < BarCount; ++bar) {
    // Grip 80 gives (80 - 40) / (120 - 40) = 0.5; grip 30 gives -0.125, which is clamped to 0.
    fractions[bar] =
        engine::Mathf::Clamp01((values[bar] - Ranges[bar][0]) / (Ranges[bar][1] - Ranges[bar][0]));
  }
  return fractions;
}

void GarageStats::Start() {
  garage = &RequireObject(World(), "/Garage", "GarageStats").RequireComponent<Garage>();
  for (int bar = 0; bar < BarCount; ++bar) {
    std::string path = std::string(BarNames[bar]) + "/Fill";
    engine::Transform* fill = Transform().Find(path);
    if (!fill) {
      throw std::logic_error("object \"" + GameObject().Path() + "\" has no child \"" + path +
                             "\"");
    }
    fills[static_cast<std::size_t>(bar)] = &fill->GameObject();
  }
  Place();
  Fill(garage->CarInFocusIdx());
}

void GarageStats::Update() {
  Place();
  // A Fill that gives up early leaves shownCar as it was, so the next frame tries again.
  if (garage && garage->CarInFocusIdx() != shownCar) Fill(garage->CarInFocusIdx());
}

void GarageStats::Place() {
  const engine::Input& input = Engine().Input();
  // Read every frame, so a turned screen moves the bars; a square one counts as landscape.
  const bool upright = input.ScreenHeight() > input.ScreenWidth();
  Transform().SetLocalPosition(upright ? portraitPosition : landscapePosition);
}

void GarageStats::Fill(int carIdx) {
  // With an empty collection even index 0 is out of range.
  if (carIdx < 0 || carIdx >= static_cast<int>(garage->collection.size())) return;
  const engine::GameObject* car = garage->collection[static_cast<std::size_t>(carIdx)].car.Get();
  if (!car) return;
  shown = Fractions(Of(*car));
  shownCar = carIdx;
  for (std::size_t bar = 0; bar < fills.size(); ++bar) {
    engine::GameObject* fill = fills[bar].Get();
    if (!fill) continue;
    // Shortened from its right end: its left end stays at the bar's.
    const float part = std::max(shown[bar], LeastFill);
    engine::Transform& transform = fill->Transform();
    engine::Vector3 at = transform.LocalPosition();
    // With barWidth 3 and part 0.5 the centre moves to -0.75 and the quad spans -1.5 to 0.
    transform.SetLocalPosition({-barWidth * 0.5f * (1 - part), at.y, at.z});
    engine::Vector3 scale = transform.LocalScale();
    transform.SetLocalScale({part, scale.y, scale.z});
  }
}

}  // namespace whirlix
