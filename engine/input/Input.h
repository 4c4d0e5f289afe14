#pragma once
// Input: what the player is doing this frame, as the platform layer (a window, or a script in
// headless runs) reports it at the start of each frame.
//
// Index: keys; the pointer (mouse or first touch) and touches; the screen; on-screen keyboard.
// "Down" and "Up" flags are true only during the frame in which the change happened.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

enum class KeyCode { None, LeftArrow, RightArrow, UpArrow, DownArrow, Escape, Return, Space, F11,
                     F12, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z };

// "Left", "Right", "Escape", "Return" or a single letter (any case) as scripts write them;
// KeyCode::None for anything else.
KeyCode KeyFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;  // pixels, from the bottom left
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // ---- keys --------------------------------------------------------------------------------
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  // Some key is held.
  bool AnyKey() const;

  // ---- pointer -----------------------------------------------------------------------------
  // Pixels from the bottom left of the screen (y up, as the HUD's camera sees it).
  Vector2 MousePosition() const { return mousePosition; }
  bool GetMouseButton() const { return mouseHeld; }
  bool GetMouseButtonDown() const { return mouseDown; }
  bool GetMouseButtonUp() const { return mouseUp; }
  const std::vector<Touch>& Touches() const { return touches; }
  int TouchCount() const { return static_cast<int>(touches.size()); }

  // ---- screen ------------------------------------------------------------------------------
  int ScreenWidth() const { return screenWidth; }
  int ScreenHeight() const { return screenHeight; }

  // ---- on-screen keyboard ------------------------------------------------------------------
  // Opens the keyboard with `text` to edit; typed text replaces it, Return finishes it and
  // Escape cancels it. While it is open those two keys go to it alone: they are not reported
  // as keys (so cancelling the keyboard is not also the back key).
  void OpenKeyboard(std::string text);
  bool KeyboardOpen() const { return keyboardOpen; }
  const std::string& KeyboardText() const { return keyboardText; }
  bool KeyboardDone() const { return keyboardDone; }
  bool KeyboardCanceled() const { return keyboardCanceled; }

  // ---- fed by the platform layer -----------------------------------------------------------
  // Clears the per-frame flags; called first thing every frame.
  void BeginFrame();
  void SetKey(KeyCode key, bool held);
  // `position` in pixels from the top left, as windows and scripts give it.
  void SetPointer(Vector2 topLeftPixels, bool held);
  void SetScreenSize(int width, int height);
  // Text typed into the open keyboard (ignored when it is closed).
  void TypeText(std::string_view text);

 private:
  static constexpr int KeyCount = static_cast<int>(KeyCode::Z) + 1;
  bool held[KeyCount] = {};
  bool down[KeyCount] = {};
  bool up[KeyCount] = {};
  Vector2 mousePosition;
  bool mouseHeld = false, mouseDown = false, mouseUp = false;
  std::vector<Touch> touches;
  int screenWidth = 1280, screenHeight = 720;
  bool keyboardOpen = false, keyboardDone = false, keyboardCanceled = false;
  std::string keyboardText;
};

}  // namespace engine
