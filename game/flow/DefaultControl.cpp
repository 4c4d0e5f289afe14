#include "game/flow/DefaultControl.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/flow/Screens.h"
#include "game/garage/ButtonGarageBuyVirtual.h"
#include "game/garage/ButtonGarageSelect.h"

namespace whirlix {

void DefaultControl::Update() {
  const engine::Input& input = Engine().Input();
  const bool keyboardOpen = input.KeyboardOpen();
  const bool pressed = input.GetKeyDown(engine::KeyCode::Return) || input.GetKeyDown(engine::KeyCode::Space);
  const bool typing = keyboardOpen || keyboardWasOpen;
  keyboardWasOpen = keyboardOpen;
  if (!pressed || typing) return;
  if (engine::GameObject* control = ControlOf(static_cast<int>(ShownScreen(*this)))) {
    Engine().QueueTap(*control);
  }
}

engine::GameObject* DefaultControl::ControlOf(int screen) const {
  engine::World& world = World();
  switch (static_cast<Screen>(screen)) {
    case Screen::MainMenu: return world.Find("/Ui/Menu/Play");
    case Screen::Results: return world.Find("/Ui/Results/Restart");
    case Screen::Leaderboard: return world.Find("/Ui/Leaderboard/Back");
    case Screen::Settings: return world.Find("/Ui/Settings/Back");
    case Screen::Garage: {
      // The garage shows one action at a time: select an unlocked car, or buy a locked one.
      engine::GameObject* shown = nullptr;
      world.ForEachObject([&](engine::GameObject& object) {
        if (shown || !object.ActiveInHierarchy()) return;
        if (object.GetComponent<ButtonGarageSelect>() || object.GetComponent<ButtonGarageBuyVirtual>()) {
          shown = &object;
        }
      });
      return shown;
    }
    default: return nullptr;
  }
}

}  // namespace whirlix
