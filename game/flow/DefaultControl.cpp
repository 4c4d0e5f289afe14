/*
 * Polls the keys each frame and turns a confirm press into a queued tap on the shown screen's main
 * control, unless Start found a MenuFocus.
 */
#include "game/flow/DefaultControl.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/flow/MenuFocus.h"
#include "game/flow/Screens.h"

namespace whirlix {

void DefaultControl::Start() {
  focus = World().FindObjectOfType<MenuFocus>();
}

void DefaultControl::Update() {
  const engine::Input& input = Engine().Input();
  const bool keyboardOpen = input.KeyboardOpen();
  const bool pressed =
      input.GetKeyDown(engine::KeyCode::Return) || input.GetKeyDown(engine::KeyCode::Space);
  const bool typing = keyboardOpen || keyboardWasOpen;
  // Recorded before the early returns, or a frame without a press would leave a stale value for
  // the next.
  keyboardWasOpen = keyboardOpen;
  if (focus) return;
  if (!pressed || typing) return;
  if (engine::GameObject* control = MenuFocus::MainControl(World(), ShownScreen(*this))) {
    Engine().QueueTap(*control);
  }
}

}  // namespace whirlix
