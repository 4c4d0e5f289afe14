#include "game/flow/MenuFocus.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/flow/Screens.h"

namespace whirlix {
namespace {

// The privacy page's own value of MenuFocus::screen.
constexpr int PrivacyPage = -2;

engine::GameObject* Below(engine::GameObject* ui, const char* path) {
  engine::Transform* found = ui ? ui->Transform().Find(path) : nullptr;
  return found ? &found->GameObject() : nullptr;
}

void Add(std::vector<engine::GameObject*>& controls, engine::GameObject* ui,
         std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    engine::GameObject* control = Below(ui, path);
    if (control && control->ActiveInHierarchy() && !control->DestroyRequested()) {
      controls.push_back(control);
    }
  }
}

// The control under the garage screen (SELECT, BUY or INVITE): the holder's child that is not
// on its way out (a new focused car replaces it at the end of the frame).
engine::GameObject* GarageAction(engine::GameObject* ui) {
  engine::GameObject* holder = Below(ui, "Garage/Back");
  if (!holder || !holder->ActiveInHierarchy()) return nullptr;
  for (engine::Transform* child : holder->Transform().Children()) {
    engine::GameObject& control = child->GameObject();
    if (!control.DestroyRequested() && control.ActiveInHierarchy()) return &control;
  }
  return nullptr;
}

}  // namespace

bool MenuFocus::PrivacyPageUp(engine::World& world) {
  engine::GameObject* page = Below(world.Find("/Ui"), "Canvas/PrivacyPolicy");
  return page && page->ActiveInHierarchy();
}

std::vector<engine::GameObject*> MenuFocus::Controls(engine::World& world, Screen screen) {
  std::vector<engine::GameObject*> controls;
  Controls(world, screen, controls);
  return controls;
}

void MenuFocus::Controls(engine::World& world, Screen screen,
                         std::vector<engine::GameObject*>& controls) {
  controls.clear();
  engine::GameObject* ui = world.Find("/Ui");
  if (!ui) return;
  if (PrivacyPageUp(world)) {
    Add(controls, ui, {"Canvas/PrivacyPolicy/Close"});
    return;
  }
  switch (screen) {
    case Screen::MainMenu:
      // The corner control and the name at the top, PLAY, then the row under it.
      Add(controls, ui,
          {"CameraButton", "Name", "Menu/Play", "Menu/GarageOpen", "Menu/LeaderboardOpen",
           "Menu/SettingsOpen"});
      break;
    case Screen::Results:
      Add(controls, ui,
          {"CameraButton", "Results/Share", "Results/Restart", "Results/Menu",
           "Results/BottomPopUp/PopUpRate"});
      break;
    case Screen::Garage:
      if (engine::GameObject* action = GarageAction(ui)) controls.push_back(action);
      break;
    case Screen::Leaderboard:
      Add(controls, ui, {"Leaderboard/Back"});
      break;
    case Screen::Settings:
      Add(controls, ui,
          {"Name", "Settings/Page1/Music", "Settings/Page1/Sfx", "Settings/Page1/Credits",
           "Settings/Page1/Privacy", "Settings/Back"});
      break;
    case Screen::Credits:
      Add(controls, ui, {"Settings/Credits/Link", "Settings/Back"});
      break;
    case Screen::None:
    case Screen::Run:
      break;
  }
}

engine::GameObject* MenuFocus::MainControl(engine::World& world, Screen screen) {
  engine::GameObject* ui = world.Find("/Ui");
  if (!ui) return nullptr;
  const char* path = nullptr;
  if (PrivacyPageUp(world)) {
    path = "Canvas/PrivacyPolicy/Close";
  } else {
    switch (screen) {
      case Screen::MainMenu:
        path = "Menu/Play";
        break;
      case Screen::Results:
        path = "Results/Restart";
        break;
      case Screen::Leaderboard:
        path = "Leaderboard/Back";
        break;
      case Screen::Settings:
      case Screen::Credits:
        path = "Settings/Back";
        break;
      case Screen::Garage:
        return GarageAction(ui);
      case Screen::None:
      case Screen::Run:
        return nullptr;
    }
  }
  engine::GameObject* control = Below(ui, path);
  return control && control->ActiveInHierarchy() ? control : nullptr;
}

void MenuFocus::Start() {
  engine::Transform* found = Transform().Find("Ring");
  ring = found ? &found->GameObject() : nullptr;
  PlaceRing();
}

engine::GameObject* MenuFocus::Focused() const {
  return focused.Get();
}

std::string MenuFocus::FocusedPath() const {
  return Visible() ? Focused()->Path() : std::string();
}

void MenuFocus::Update() {
  const engine::Input& input = Engine().Input();
  engine::World& world = World();
  const bool keyboardOpen = input.KeyboardOpen();
  const bool typing = keyboardOpen || keyboardWasOpen;
  keyboardWasOpen = keyboardOpen;

  const bool privacy = PrivacyPageUp(world);
  const Screen shown = world.Find("/Ui") ? ShownScreen(*this) : Screen::None;
  const int now = privacy ? PrivacyPage : static_cast<int>(shown);
  Controls(world, shown, shownControls);
  const std::vector<engine::GameObject*>& controls = shownControls;
  auto home = [&]() -> engine::GameObject* {
    engine::GameObject* main = MainControl(world, shown);
    if (main && std::find(controls.begin(), controls.end(), main) != controls.end()) return main;
    return controls.empty() ? nullptr : controls.front();
  };
  // A new screen: the focus goes to its default control. A control that went away (the
  // garage's, replaced for another car) hands it there too.
  if (now != screen ||
      std::find(controls.begin(), controls.end(), focused.Get()) == controls.end()) {
    screen = now;
    focused = home();
  }

  // The privacy page holds the input for itself: it is read as it is there. Everywhere else
  // the held queries, so that nothing moves under an interstitial or the games overlay.
  auto down = [&](engine::KeyCode key) {
    return privacy ? input.Unheld().GetKeyDown(key) : input.GetKeyDown(key);
  };
  auto held = [&](engine::KeyCode key) {
    return privacy ? input.Unheld().GetKey(key) : input.GetKey(key);
  };
  if (privacy ? input.Unheld().GetMouseButtonDown() : input.GetMouseButtonDown()) visible = false;

  if (!typing && !controls.empty()) {
    using engine::KeyCode;
    // In the garage the sideways keys pick the car (Garage::Update).
    const bool sideways = privacy || shown != Screen::Garage;
    int step = 0;
    if (down(KeyCode::UpArrow) || (sideways && down(KeyCode::LeftArrow))) {
      step = -1;
    } else if (down(KeyCode::DownArrow) || (sideways && down(KeyCode::RightArrow))) {
      step = 1;
    } else if (down(KeyCode::Tab)) {
      step = held(KeyCode::Shift) ? -1 : 1;
    }
    if (step != 0) {
      if (!visible) {
        // The first key shows the focus where Return would have pressed.
        visible = true;
        focused = home();
      } else {
        auto at = std::find(controls.begin(), controls.end(), focused.Get());
        auto n = static_cast<int>(controls.size());
        int i = at == controls.end() ? 0 : static_cast<int>(at - controls.begin());
        focused = controls[static_cast<std::size_t>(((i + step) % n + n) % n)];
      }
    } else if (down(KeyCode::Return) || down(KeyCode::Space)) {
      engine::GameObject* target = visible ? focused.Get() : MainControl(world, shown);
      if (target) Engine().QueueTap(*target);
    }
  }
  PlaceRing();
}

void MenuFocus::PlaceRing() {
  engine::GameObject* frame = ring.Get();
  if (!frame) return;
  engine::GameObject* control = Visible() ? Focused() : nullptr;
  frame->SetActive(control != nullptr);
  if (!control) return;

  // The control's box, or a unit square without one, at its world place and scale.
  engine::Vector3 size{1, 1, 0};
  engine::Vector3 center;
  if (auto* box = control->GetComponent<engine::BoxCollider>()) {
    size = box->size;
    center = box->center;
  }
  const engine::Transform& place = control->Transform();
  const engine::Vector3 scale = place.LossyScale();
  const float halfWidth = std::abs(size.x * scale.x) / 2 + Gap;
  const float halfHeight = std::abs(size.y * scale.y) / 2 + Gap;
  engine::Vector3 at = place.TransformPoint(center);
  // In front of the control's text (its faces lie behind it, further from the HUD's camera).
  at.z -= 0.1f;
  engine::Transform& ringPlace = frame->Transform();
  ringPlace.SetPosition(at);
  ringPlace.SetRotation(engine::Quaternion::Identity());
  ringPlace.SetLocalScale(engine::Vector3::One());

  auto side = [&](const char* path, engine::Vector3 local, engine::Vector3 extent) {
    engine::Transform* quad = ringPlace.Find(path);
    if (!quad) return;
    quad->SetLocalPosition(local);
    if (auto* renderer = quad->GameObject().GetComponent<engine::MeshRenderer>()) {
      renderer->size = extent;
    }
  };
  // The gold frame lies just outside the box; the ink frame is as long and a little wider on
  // both sides of it, slightly further back, an outline that shows on light and dark faces.
  const float t = Thickness;
  const float x = halfWidth + t / 2;
  const float y = halfHeight + t / 2;
  const float across = 2 * halfWidth + 2 * t;
  const float along = 2 * halfHeight;
  side("Gold/Top", {0, y, 0}, {across, t, 1});
  side("Gold/Bottom", {0, -y, 0}, {across, t, 1});
  side("Gold/Left", {-x, 0, 0}, {t, along, 1});
  side("Gold/Right", {x, 0, 0}, {t, along, 1});
  const float i = InkThickness;
  side("Ink/Top", {0, y, 0.02f}, {across + 2 * i, t + 2 * i, 1});
  side("Ink/Bottom", {0, -y, 0.02f}, {across + 2 * i, t + 2 * i, 1});
  side("Ink/Left", {-x, 0, 0.02f}, {t + 2 * i, along + 2 * i, 1});
  side("Ink/Right", {x, 0, 0.02f}, {t + 2 * i, along + 2 * i, 1});
}

}  // namespace whirlix
