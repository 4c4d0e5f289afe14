#pragma once
// Input: what the player is doing this frame, as the platform layer (a window, or a script in
// headless runs) reports it at the start of each frame.
//
// Index: keys; the pointer (mouse or first touch) and touches; the screen; on-screen keyboard;
// holding the input for a full-screen screen; views over the game that take their own touches.
// "Down" and "Up" flags are true only during the frame in which the change happened.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/ScreenInsets.h"
#include "engine/math/Vector2.h"

namespace engine {

// clang-format off
enum class KeyCode { None, LeftArrow, RightArrow, UpArrow, DownArrow, Escape, Return, Space, Tab,
                     Shift, F11, F12, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T,
                     U, V, W, X, Y, Z, Pause };
// clang-format on
// Pause is the keyboard's Pause key and a gamepad's Start button.

// "Left", "Right", "Up", "Down", "Escape", "Return", "Space", "Tab", "Shift", "Pause" or a
// single letter (any case) as scripts write them; KeyCode::None for anything else.
KeyCode KeyFromName(std::string_view name);
// The name KeyFromName reads for the key ("Left", "Space", "A"); "F11", "F12" and "None" for
// the keys it does not read.
std::string_view KeyName(KeyCode key);

// What the player last used, as the platform reports it: the HUD names the controls in use.
enum class InputDevice { Keyboard, Mouse, Touch, Gamepad };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;  // pixels, from the bottom left
  TouchPhase phase = TouchPhase::Began;
};

// Numbers a platform's fingers for Input::SetFinger: the small numbers 1, 2, ... in the order
// the fingers come down, each freed when its finger lifts.
class FingerNumbers {
 public:
  // The number of the finger the platform calls `platformId`; 0 for a lift of a finger never
  // numbered. With `held` false the number is freed after this call.
  int Of(long long platformId, bool held);

 private:
  std::vector<std::pair<long long, int>> numbers;
};

class Input;

// The player's input as the platform reports it, held or not (Input::Unheld): for the screen
// that holds the input, the tap router and the platform layer.
class UnheldInput {
 public:
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool AnyKey() const;
  bool GetMouseButton() const;
  bool GetMouseButtonDown() const;
  bool GetMouseButtonUp() const;
  const std::vector<Touch>& Touches() const;
  int TouchCount() const { return static_cast<int>(Touches().size()); }

 private:
  friend class Input;
  explicit UnheldInput(const Input& input) : input(input) {}
  const Input& input;
};

class Input {
 public:
  // ---- keys --------------------------------------------------------------------------------
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  // Some key is held.
  bool AnyKey() const;

  // ---- gamepad steering --------------------------------------------------------------------
  // A pad's d-pad or left stick held to one side, whatever keys the game binds to steering
  // (the platform also reports the d-pad as the arrow keys). Nothing while the input is held.
  bool PadLeft() const { return !hidden && padLeft; }
  bool PadRight() const { return !hidden && padRight; }

  // ---- device ------------------------------------------------------------------------------
  // The kind of device the player used last; before any use, Touch on a touch screen and
  // Keyboard elsewhere.
  InputDevice LastDevice() const {
    return lastDevice.value_or(touchScreen ? InputDevice::Touch : InputDevice::Keyboard);
  }
  // The device has a touch screen (a phone; a desktop with one attached).
  bool TouchScreen() const { return touchScreen; }

  // ---- pointer -----------------------------------------------------------------------------
  // Pixels from the bottom left of the screen (y up, as the HUD's camera sees it).
  Vector2 MousePosition() const { return mousePosition; }
  bool GetMouseButton() const { return PointerReaches() && mouseHeld; }
  bool GetMouseButtonDown() const { return PointerReaches() && mouseDown; }
  bool GetMouseButtonUp() const { return PointerReaches() && mouseUp; }
  const std::vector<Touch>& Touches() const;
  int TouchCount() const { return static_cast<int>(Touches().size()); }

  // ---- screen ------------------------------------------------------------------------------
  int ScreenWidth() const { return screenWidth; }
  int ScreenHeight() const { return screenHeight; }
  // The bands at the screen's edges that a notch, rounded corners or a status or home bar take
  // (see ScreenInsets.h), kept to what the screen's size allows; none on most desktops.
  ScreenInsets SafeInsets() const { return ClampInsets(safeInsets, screenWidth, screenHeight); }
  // The part of the screen clear of them, pixels from the bottom left.
  ScreenRect SafeArea() const { return SafeRect(screenWidth, screenHeight, safeInsets); }

  // ---- on-screen keyboard ------------------------------------------------------------------
  // Opens the keyboard with `text` to edit; typed text replaces it, Return finishes it and
  // Escape cancels it. While it is open those two keys go to it alone: they are not reported
  // as keys (so cancelling the keyboard is not also the back key).
  void OpenKeyboard(std::string text);
  bool KeyboardOpen() const { return keyboardOpen; }
  const std::string& KeyboardText() const { return keyboardText; }
  bool KeyboardDone() const { return keyboardDone; }
  bool KeyboardCanceled() const { return keyboardCanceled; }

  // ---- holding the input -------------------------------------------------------------------
  // A screen that covers the game as another app's would on a phone (the games service's own
  // screens, an interstitial) holds the input while it is up: the keys, mouse button and
  // touches above then answer as if nothing were pressed, as a phone's game hears nothing while
  // another activity is in front. The pointer's position, the screen and the keyboard stay as
  // they are; the holder reads the real input through Unheld().
  //
  // - Holding starts at once, mid-frame too: what is pressed goes quiet without an Up.
  // - It lasts to the end of the frame of the last Release, so the key that closed the screen
  //   does not also reach the game in that frame.
  // - What is still pressed when it ends (a key, the pointer) stays with the screen that held
  //   it until let go: the game sees neither it nor its Up, only presses that start afterwards.
  //   A press is the other screen's (a phone gives a touch to the window it began on), and a
  //   key that seemed to go down by itself would be a press the player never made.
  //
  // Any number of owners may hold it; it ends when the last lets go. `owner` is only compared,
  // never followed. Holding again with the same owner, or releasing one that does not hold,
  // changes nothing.
  void Hold(const void* owner);
  void Release(const void* owner);
  // Holds for as long as `up` answers true, asked first thing every frame: for a page over the
  // game that any path may close (the hold follows the page, not the path). Once it answers
  // false the owner has let go, as if Release had been called at the end of the frame before.
  void HoldWhile(const void* owner, std::function<bool()> up);
  // The game's queries answer nothing (from a Hold to the end of the last Release's frame).
  bool Held() const { return hidden; }
  UnheldInput Unheld() const { return UnheldInput(*this); }

  // ---- views over the game ----------------------------------------------------------------
  // A view drawn over part of the game (an advert banner) takes the touches that land on it, as
  // a phone's banner view does: the game's own surface never hears them. A press that begins at
  // a point that `covers` answers true for (pixels from the bottom left, asked at the press) is
  // the view's until it is let go: the game's pointer and touch queries answer nothing for it,
  // neither its Down, its moves nor its Up. The tap router, reading Unheld(), still picks there,
  // where the view's own collider is the frontmost. A press that began elsewhere stays the
  // game's when it slides over a view.
  //
  // One test per owner: Cover again replaces it; Uncover removes it. `owner` is only compared.
  void Cover(const void* owner, std::function<bool(Vector2)> covers);
  void Uncover(const void* owner);
  // Some view takes a press at that point.
  bool Covered(Vector2 bottomLeftPixels) const;

  // ---- fed by the platform layer -----------------------------------------------------------
  // Clears the per-frame flags; called first thing every frame.
  void BeginFrame();
  void SetKey(KeyCode key, bool held);
  // `position` in pixels from the top left, as windows and scripts give it.
  void SetPointer(Vector2 topLeftPixels, bool held);
  // A finger down beside the pointer's (the other thumb): a touch of its own, `fingerId` above 0,
  // the pointer's being 0. Held false ends it.
  void SetFinger(int fingerId, Vector2 topLeftPixels, bool held);
  void SetScreenSize(int width, int height);
  void SetSafeInsets(ScreenInsets insets) { safeInsets = insets; }
  // The open keyboard's whole text becomes `text` (ignored when it is closed): a platform that
  // appends a typed character passes the old text with it.
  void TypeText(std::string_view text);
  // The player finished or cancelled the open keyboard other than with Return or Escape (a
  // browser's text field losing the focus, its own keys); nothing when it is closed.
  void FinishKeyboard();
  void CancelKeyboard();
  void SetPadSteering(bool left, bool right);
  // The player used this device (a key, a click, a touch, a pad's button or stick).
  void ReportDevice(InputDevice device) { lastDevice = device; }
  void SetTouchScreen(bool has) { touchScreen = has; }

 private:
  friend class UnheldInput;
  static constexpr int KeyCount = static_cast<int>(KeyCode::Pause) + 1;
  // The game sees the key / the pointer: nothing holds the input and it is not kept.
  bool KeyReaches(KeyCode key) const { return !hidden && !kept[static_cast<int>(key)]; }
  bool PointerReaches() const { return !hidden && !pointerKept; }
  // The touch of `fingerId`: begun, moved or ended.
  void MoveTouch(int fingerId, Vector2 bottomLeftPixels, bool held);

  bool held[KeyCount] = {};
  bool down[KeyCount] = {};
  bool up[KeyCount] = {};
  // Pressed when a hold ended and not let go since: still the holder's (see Hold). The pointer
  // is also kept by a view that its press began on (see Cover).
  bool kept[KeyCount] = {};
  Vector2 mousePosition;
  bool mouseHeld = false, mouseDown = false, mouseUp = false;
  bool pointerKept = false;
  std::vector<Touch> touches;
  int screenWidth = 1280, screenHeight = 720;
  ScreenInsets safeInsets;
  bool keyboardOpen = false, keyboardDone = false, keyboardCanceled = false;
  std::string keyboardText;
  std::vector<const void*> holders;
  struct HeldWhile {
    const void* owner;
    std::function<bool()> up;
  };
  std::vector<HeldWhile> heldWhile;
  bool hidden = false;
  bool padLeft = false, padRight = false;
  std::optional<InputDevice> lastDevice;
  bool touchScreen = false;
  struct View {
    const void* owner;
    std::function<bool(Vector2)> covers;
  };
  std::vector<View> views;
};

}  // namespace engine
