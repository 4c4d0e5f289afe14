#pragma once
// MenuFocus: a visible focus on the menus' controls, moved and pressed without a pointer.
// docs/menus.md has the rules; in short:
//
// - Each screen has an ordered list of the controls that keys reach (Controls): only those
//   active in hierarchy, and only while their screen is the one shown. A run has none.
// - Up, Left and Shift+Tab move the focus to the previous control, Down, Right and Tab to the
//   next, wrapping around (in the garage Left and Right pick the car instead, see Garage).
//   A gamepad's d-pad and left stick arrive as the arrows.
// - The focus is hidden while the player uses the pointer. The first navigation key shows it on
//   the screen's default control (MainControl: the one Return pressed before there was a
//   focus); a mouse press or a touch hides it again; when the screen changes it goes to the new
//   screen's default control (and stays shown or hidden as it was).
// - Return or Space (a gamepad's south button) presses the focused control with
//   Engine::QueueTap, exactly as a tap would; with no focus shown they press the default
//   control (DefaultControl leaves them to this component when one is in the world).
// - Keys are read through the game's held queries, so nothing moves while the input is held
//   (an interstitial, the games service's overlay). The privacy page, which holds the input for
//   itself, is the exception: its one control (Close) is reached through the unheld input.
// - While the on-screen keyboard is open, and in the frame it closes in, keys are the keyboard's.
//
// It sits on the root of the template "Ui/Focus" (the scene's object "/Focus"); the root's child
// "Ring" is the highlight: the quads "Ink/*" and "Gold/*" (Top, Bottom, Left, Right) form a dark
// and a yellow frame sized from the focused control's BoxCollider (its world scale applied) and
// placed on it every frame, so it follows the screens' animations.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace whirlix {

enum class Screen;

class MenuFocus final : public engine::Component {
 public:
  // HUD units: the gold frame's width, the dark frame's width around it, and the space
  // between the control's box and the gold frame.
  static constexpr float Thickness = 0.1f;
  static constexpr float InkThickness = 0.06f;
  static constexpr float Gap = 0.08f;

  void Start() override;
  void Update() override;

  // The controls the keys reach on that screen now, in focus order (all active in hierarchy).
  // The privacy page, when up, is a screen of its own over the one shown.
  static std::vector<engine::GameObject*> Controls(engine::World& world, Screen screen);
  // The same into `controls` (cleared first), which keeps its storage: Update runs every
  // frame, and a steady frame allocates nothing.
  static void Controls(engine::World& world, Screen screen,
                       std::vector<engine::GameObject*>& controls);
  // The control Return presses with no focus shown; null when the screen has none.
  static engine::GameObject* MainControl(engine::World& world, Screen screen);
  // The privacy page is up.
  static bool PrivacyPageUp(engine::World& world);

  // The focus is shown (on Focused()).
  bool Visible() const { return visible && Focused(); }
  // The control the focus is on, shown or not; null on a screen without controls.
  engine::GameObject* Focused() const;
  // The focused control's path while the focus is shown, empty otherwise (the state dump's
  // "ui.focus").
  std::string FocusedPath() const;

 private:
  void PlaceRing();

  engine::Ref<engine::GameObject> focused;
  engine::Ref<engine::GameObject> ring;
  int screen = -1;  // the Screen of the last frame, or the privacy page (-2)
  bool visible = false;
  bool keyboardWasOpen = false;
  std::vector<engine::GameObject*> shownControls;  // Update's list, kept from frame to frame
};

}  // namespace whirlix
