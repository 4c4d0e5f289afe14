#include "game/garage/Garage.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/profile/UserData.h"
#include "game/social/Soc.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

constexpr std::string_view GarageLayer = "Garage";
// The holder of the HUD's control under the garage screen, below "/Ui".
constexpr std::string_view ControlHolder = "Garage/Back";

}  // namespace

// Without a "(" find gives npos and substr takes the whole string, so a plain name comes back
// unchanged.
std::string TemplateName(const std::string& name) {
  return name.substr(0, name.find('('));
}

// Car 3 stands at x = 0.12 * 3 - 10 = -9.64.
engine::Vector3 Garage::NominalPlace(int idx) {
  return {CarSpacing * static_cast<float>(idx) + RowX, 0, 0};
}

// ---- start-up --------------------------------------------------------------------------------

void Garage::Init(Global& root) {
  global = &root;
  camera = &RequireChild(GameObject(), "Camera").RequireComponent<engine::Camera>();
  if (collection.empty()) {
    throw std::logic_error("object \"" + GameObject().Path() + "\": Garage has no cars");
  }
  // The flags may be fewer than the cars: a car past their end keeps its own colours here.
  const std::vector<bool>& locks = Profile().CarLock();
  garageCars.assign(collection.size(), {});
  for (std::size_t idx = 0; idx < collection.size(); ++idx) {
    engine::GameObject& copy = CreateCar(static_cast<int>(idx));
    garageCars[idx] = &copy;
    if (idx < locks.size() && locks[idx]) LockCar(copy);
  }
  // A stored number outside the row (a damaged profile) falls back to the first car.
  int selected = Profile().SelectedCar();
  carInFocusIdx = selected >= 0 && selected < static_cast<int>(collection.size()) ? selected : 0;
}

// Used by Init and again after an unlock, so a rebuilt copy gets the same layer, name and place as
// the first. Darkening is left to the caller.
engine::GameObject& Garage::CreateCar(int idx) {
  engine::World& world = World();
  engine::GameObject& copy = world.Instantiate(*Entry(idx).car);
  // None of the car's own logic ever runs on a display copy; its colliders stay. The removals
  // take effect at the end of the frame, before the copy's first frame.
  if (Player* driver = copy.GetComponent<Player>()) world.Destroy(*driver);
  if (engine::Rigidbody* body = copy.GetComponent<engine::Rigidbody>()) world.Destroy(*body);
  if (engine::Transform* exhaust = copy.Transform().Find("Exhaust"))
    world.Destroy(exhaust->GameObject());

  auto layer = Engine().Layers().IndexOf(GarageLayer);
  if (!layer) throw std::logic_error("config/layers.json has no layer \"Garage\"");
  copy.SetLayer(*layer);
  for (engine::Transform* child : copy.Transform().Children()) child->GameObject().SetLayer(*layer);

  copy.SetName(TemplateName(copy.Name()));
  // Clears whatever tag the template carries, so that a lookup by tag does not find a display
  // copy.
  copy.SetTag("Untagged");
  // The parent comes first: the rotation and position set next are relative to "Cars".
  copy.Transform().SetParent(&RequireChild(GameObject(), "Cars").Transform(), false);
  copy.Transform().SetLocalRotation(engine::Quaternion::Euler(0, CarTurn, 0));
  copy.Transform().SetLocalPosition({CarSpacing * static_cast<float>(idx), 0, 0});
  return copy;
}

void Garage::LockCar(engine::GameObject& car) {
  // The renderers' own copies of their materials: the templates and the car on the platform
  // keep their colours.
  for (engine::MeshRenderer* renderer : car.GetComponentsInChildren<engine::MeshRenderer>()) {
    if (!renderer->GameObject().ActiveInHierarchy()) continue;
    renderer->OwnMaterial().mainColor = LockedColor;
  }
}

// ---- opening and closing ---------------------------------------------------------------------

void Garage::Show() {
  camera->GameObject().SetActive(true);
}

void Garage::Hide(bool selectFocused) {
  if (selectFocused) {
    // Stored at once: a game closed or killed on the menu drives this car when it starts again.
    Profile().SetSelectedCar(carInFocusIdx);
    Profile().SaveAll();
  }
  camera->GameObject().SetActive(false);
}

bool Garage::IsActive() const {
  // Null until Init has found the camera, so an Update before that returns without touching
  // anything.
  const engine::Camera* view = camera.Get();
  return view && view->GameObject().ActiveSelf();
}

// ---- unlocking -------------------------------------------------------------------------------

void Garage::UnlockCurrentlySelected() {
  UserData& profile = Profile();
  auto idx = static_cast<std::size_t>(carInFocusIdx);
  // Cleared before the rest, because RefreshLockButtons and AllCarsUnlocked both read the flags.
  profile.CarLock()[idx] = false;
  // The dark colour sits in the old copy's own materials; a new copy from the template brings the
  // colours back.
  if (engine::GameObject* old = garageCars[idx].Get()) World().Destroy(*old);
  garageCars[idx] = &CreateCar(carInFocusIdx);
  RefreshLockButtons();
  if (profile.AllCarsUnlocked()) {
    Soc* social = global->Social();
    if (!social) throw std::logic_error("Garage: the root has no module \"Social\"");
    social->ReportAchievement(social->AchievementUnlockAllCars());
  }
}

void Garage::RefreshLockButtons() {
  engine::GameObject& holder = RequireChild(RequireObject(World(), "/Ui", "Garage"), ControlHolder);
  // The control in place goes at the end of the frame; one already on its way out is left be.
  for (engine::Transform* child : holder.Transform().Children()) {
    // With two focus changes in one frame, the first marks control A and adds B; the second has to
    // pass over A and remove B, or B would stay beside the newest control.
    if (child->GameObject().DestroyRequested()) continue;
    World().Destroy(child->GameObject());
    break;
  }
  auto idx = static_cast<std::size_t>(carInFocusIdx);
  // With car 2 focused, the control is that of entry 2 while it is locked and that of entry 0 once
  // it is unlocked.
  const CarAction& entry = Profile().CarLock()[idx] ? Entry(carInFocusIdx) : Entry(0);
  engine::GameObject* control = entry.action.Get();
  if (!control) {
    // The number is that of the entry used, so for an unlocked car the message names car 0.
    throw std::logic_error("object \"" + GameObject().Path() + "\": Garage: car " +
                           std::to_string(&entry - collection.data()) + " has no action");
  }
  engine::GameObject& made = World().Instantiate(*control, &holder.Transform());
  made.SetName(TemplateName(made.Name()));
  made.Transform().SetLocalPosition(engine::Vector3::Zero());
  made.Transform().SetLocalScale(engine::Vector3::One());
}

// ---- the car to drive ------------------------------------------------------------------------

Player& Garage::GetNewCar() {
  if (collection.empty()) {
    throw std::logic_error("object \"" + GameObject().Path() + "\": Garage has no cars");
  }
  // Before Init there is no profile to write to; the car is still made, from the default focus 0.
  if (global) Profile().SetSelectedCar(carInFocusIdx);
  // Made straight from the template: CreateCar would strip the Player that is returned here.
  engine::GameObject& car = World().Instantiate(*Entry(carInFocusIdx).car);
  return car.RequireComponent<Player>();
}

// ---- picking with keys ----------------------------------------------------------------------

void Garage::FocusCar(int idx) {
  // An empty row would give clamp an upper bound of -1, below its lower bound.
  if (garageCars.empty()) return;
  // In a row of 5, -1 becomes 0 and 5 becomes 4, so a key pressed at either end changes nothing.
  int focus = std::clamp(idx, 0, static_cast<int>(garageCars.size()) - 1);
  if (focus == carInFocusIdx) return;
  carInFocusIdx = focus;
  RefreshLockButtons();
}

// ---- per frame -------------------------------------------------------------------------------

void Garage::Update() {
  if (!IsActive()) return;
  const engine::Input& input = Engine().Input();
  engine::Transform& eye = camera->Transform();
  // The keys pick a car only while no drag is on (a drag picks by the camera's place).
  if (!input.GetMouseButton() && !input.GetMouseButtonUp()) {
    if (input.GetKeyDown(engine::KeyCode::LeftArrow)) FocusCar(carInFocusIdx - 1);
    if (input.GetKeyDown(engine::KeyCode::RightArrow)) FocusCar(carInFocusIdx + 1);
  }
  if (input.GetMouseButtonDown()) {
    // The first frame of a press only records the pointer, giving the next frame's drag its
    // starting point.
    firstPressPos = input.MousePosition();
  } else if (input.GetMouseButton()) {
    currentSwipe = input.MousePosition() - firstPressPos;
    // On a screen 1000 pixels wide, 20 pixels give 0.02 and 50 are capped to 0.03. At 0.02, a
    // frame of 1/60 s moves the camera 0.02 * 50 / 60, about 0.017 units.
    float c = engine::Mathf::Clamp(currentSwipe.x / static_cast<float>(input.ScreenWidth()),
                                   -SwipeCap, SwipeCap);
    // Dragging to the right moves the camera towards the cars with lower numbers.
    if (c != 0)
      eye.Translate(engine::Vector3::Left() * (Engine().Time().DeltaTime() * c * SwipeSpeed));
    firstPressPos = input.MousePosition();
    // Picked after the camera has moved, so the focus matches the view of this frame.
    int focus = PickFocus();
    if (focus != carInFocusIdx) {
      carInFocusIdx = focus;
      RefreshLockButtons();
    }
  } else if (input.GetMouseButtonUp()) {
    // The camera stays where the drag left it until the next frame.
  } else {
    // Runs only with the button up, so the easing never pulls against a drag.
    PositionCameraToSelection();
  }
  Slide();
}

int Garage::PickFocus() const {
  const engine::Transform& eye = camera->Transform();
  engine::Vector3 from = eye.Position();
  engine::Vector3 forward = eye.Forward();
  int focus = 0;
  float best = 0;
  for (std::size_t i = 0; i < garageCars.size(); ++i) {
    const engine::GameObject* copy = garageCars[i].Get();
    if (!copy) continue;
    // Both vectors have length 1, so this is the cosine of the angle between them and a car's
    // distance does not count.
    float d = engine::Vector3::Dot(forward, (copy->Transform().Position() - from).Normalized());
    // Strictly larger: on equal values the lower number keeps the focus.
    if (d > best) {
      best = d;
      focus = static_cast<int>(i);
    }
  }
  return focus;
}

void Garage::PositionCameraToSelection() {
  engine::Transform& eye = camera->Transform();
  engine::Vector3 at = eye.Position();
  engine::Vector3 target{NominalPlace(carInFocusIdx).x, at.y, at.z};
  // Only x changes. At 1/60 s the step is 10 / 60 of the gap, so a gap of 0.12 shrinks to 0.10 in
  // one frame.
  eye.SetPosition(engine::Vector3::Lerp(at, target, Engine().Time().DeltaTime() * EasingRate));
}

void Garage::Slide() {
  const engine::Transform& eye = camera->Transform();
  engine::Vector3 from = eye.Position();
  engine::Vector3 forward = eye.Forward();
  for (std::size_t i = 0; i < garageCars.size(); ++i) {
    engine::GameObject* copy = garageCars[i].Get();
    if (!copy) continue;
    int idx = static_cast<int>(i);
    // Measured to the nominal place, not to the copy: the slide moves the copy, and its offset
    // would otherwise feed back into the next frame's value.
    float d = engine::Vector3::Dot(forward, (NominalPlace(idx) - from).Normalized());
    // About 0.57 degrees off the axis d is 0.99995 and the slide 0.05, half of the full 0.1.
    float f = engine::Mathf::Clamp01((d - SlideFrom) * SlideScale);
    engine::Transform& place = copy->Transform();
    // Set from the row place each frame, so slides do not add up. The world direction can be added
    // to a local position because "Cars" is neither turned nor scaled.
    place.SetLocalPosition(engine::Vector3{CarSpacing * static_cast<float>(idx), 0, 0} +
                           place.Forward() * f);
  }
}

// ---- lookups ---------------------------------------------------------------------------------

UserData& Garage::Profile() const {
  // A missing root and a missing module end in the same exception, so callers use the result
  // without a check.
  UserData* profile = global ? global->UserData() : nullptr;
  if (!profile) {
    throw std::logic_error("Garage on \"" + GameObject().Path() +
                           "\": used before Init, or the root has no module \"UserData\"");
  }
  return *profile;
}

const CarAction& Garage::Entry(int idx) const {
  // A negative number turns into a huge index in the cast, and at() throws for it.
  const CarAction& entry = collection.at(static_cast<std::size_t>(idx));
  // Only the template is required here; a missing control is reported when it is needed, in
  // RefreshLockButtons.
  if (!entry.car) {
    throw std::logic_error("object \"" + GameObject().Path() + "\": Garage: car " +
                           std::to_string(idx) + " has no template");
  }
  return entry;
}

}  // namespace whirlix
