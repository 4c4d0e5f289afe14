#pragma once
// Garage: the row of cars away from the platform, seen through a camera of its own, and the car
// to drive. While the garage is open the player drags horizontally to slide the camera along the
// row; the car nearest the centre of the view is focused, comes slightly forward out of the row
// and decides which control the HUD offers under the garage screen (select it, or unlock it).
// When the finger lifts, the camera eases onto the focused car. Locked cars show darkened.
//
// The component sits on the top-level object "Garage" (tagged "Garage"), whose children are
// "Camera" (active only while the garage is open) and "Cars" (at world (-10, 0, 0), unrotated,
// unscaled), under which the display copies are built. docs/garage.md has the whole picture.
//
// Index: start-up; opening and closing; unlocking; the car to drive; picking with keys; per
// frame (drag, keys, focus, easing, slide); what the tests and the state dump read.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Camera;
}

namespace whirlix {

class Global;
class Player;
class UserData;

// One car of the garage: its template and the control shown while it is focused and locked.
// Its index in the collection is the car's number everywhere (the profile's SelectedCar and
// lock flags use the same numbering). The first entry's `action` is the control shown for
// every unlocked car.
struct CarAction {
  engine::Ref<engine::GameObject> car;
  engine::Ref<engine::GameObject> action;

  void Fields(engine::FieldVisitor& visitor) {
    visitor.Field("car", car);
    visitor.Field("action", action);
  }
};

class Garage final : public engine::Component {
 public:
  // The row: display copy i stands at local (CarSpacing * i, 0, 0) under "Cars", turned
  // CarTurn degrees about the vertical axis; its nominal place in the world is
  // (CarSpacing * i + RowX, 0, 0).
  static constexpr float CarSpacing = 0.12f;
  static constexpr float RowX = -10;
  static constexpr float CarTurn = 200;
  // A frame's drag counts at most this fraction of the screen width, and moves the camera by
  // that fraction times SwipeSpeed units per second (at most 1.5 units per second).
  static constexpr float SwipeCap = 0.03f;
  static constexpr float SwipeSpeed = 50;
  // After a drag the camera covers (frame duration x EasingRate) of the way to the focused car.
  static constexpr float EasingRate = 10;
  // The focused car's slide: ((cos of its angle off the camera's axis) - SlideFrom) x
  // SlideScale, clamped to [0, 1], times its own forward direction. At most 0.1 on the axis,
  // 0 beyond about 0.81 degrees off it.
  static constexpr float SlideFrom = 0.9999f;
  static constexpr float SlideScale = 1000;
  // The locked look: the engine's grey (0.5, 0.5, 0.5, 1) times 0.5.
  static constexpr engine::Color LockedColor{0.25f, 0.25f, 0.25f, 0.5f};

  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("collection", collection); }

  // ---- start-up ------------------------------------------------------------------------------
  // Builds the row of display copies (locked ones darkened) and takes the focus from the
  // profile's SelectedCar. Places neither the camera nor the HUD's control.
  void Init(Global& global);

  // ---- opening and closing -------------------------------------------------------------------
  // The garage camera comes on; from the next frame the drag, easing and slide run.
  void Show();
  // The garage camera goes off; with `selectFocused` the focused car becomes the selected one.
  void Hide(bool selectFocused);
  // Whether the garage camera's object is active (its own flag).
  bool IsActive() const;

  // ---- unlocking -----------------------------------------------------------------------------
  // Unlocks the focused car: its lock flag goes, its display copy is rebuilt in its own colours,
  // the control for unlocked cars takes the place of its unlock control, and unlocking the last
  // locked car reports the all-cars achievement. The price is taken by the caller.
  void UnlockCurrentlySelected();

  // ---- the car to drive ----------------------------------------------------------------------
  // The focused car becomes the selected one; answers a complete new car of that model, made at
  // its template's own placement with no parent.
  Player& GetNewCar();

  // ---- picking with keys ---------------------------------------------------------------------
  // Car `idx` (clamped to the row) becomes the focused one, as the drag would make it: its
  // control replaces the one under the garage screen and the camera eases onto it. While the
  // garage is open and no drag is on, the Left and Right keys (a pad's d-pad and left stick)
  // pick the previous and the next car this way; the row does not wrap.
  void FocusCar(int idx);

  // ---- per frame -----------------------------------------------------------------------------
  void Update() override;

  // ---- what the tests and the state dump read ------------------------------------------------
  int CarInFocusIdx() const { return carInFocusIdx; }
  // The display copy of each car, in collection order.
  const std::vector<engine::Ref<engine::GameObject>>& GarageCars() const { return garageCars; }
  // The garage camera (null before Init).
  engine::Camera* GarageCamera() const { return camera.Get(); }
  // The nominal world place of car `idx` in the row.
  static engine::Vector3 NominalPlace(int idx);

  std::vector<CarAction> collection;

 private:
  engine::GameObject& CreateCar(int idx);
  void LockCar(engine::GameObject& car);
  void PositionCameraToSelection();
  void RefreshLockButtons();
  // The car nearest the camera's axis among those in front of it (lower numbers win ties),
  // or car 0 when none is in front.
  int PickFocus() const;
  // The focused car's slide out of the row, for every car.
  void Slide();
  UserData& Profile() const;
  const CarAction& Entry(int idx) const;

  engine::Ref<Global> global;
  engine::Ref<engine::Camera> camera;
  int carInFocusIdx = 0;
  std::vector<engine::Ref<engine::GameObject>> garageCars;
  // Screen pixels: the pointer at the previous frame of a drag, and the movement since then.
  engine::Vector2 firstPressPos;
  engine::Vector2 currentSwipe;
};

// `name` up to its first "(": the template's name of an instance ("Roadster(Clone)").
std::string TemplateName(const std::string& name);

}  // namespace whirlix
