#pragma once
// ScreenInsets: how far in from each edge of the screen the safe area starts, in pixels: the
// bands a phone's notch, rounded corners, status bar or home bar take. The 3D view may fill
// the whole screen; controls and texts belong inside the safe area. The platform reports them
// (a browser from the page's safe-area insets); "screen.safe_insets" in the configuration
// gives them to a desktop or headless run.

#include <optional>
#include <string_view>

namespace engine {

struct ScreenInsets {
  int top = 0, right = 0, bottom = 0, left = 0;
  bool None() const { return top == 0 && right == 0 && bottom == 0 && left == 0; }
  friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

// A rectangle of the screen in pixels from the bottom left.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The insets as a screen of that size can keep them: none negative, and at least one pixel
// left between opposite ones.
ScreenInsets ClampInsets(ScreenInsets insets, int screenWidth, int screenHeight);
// The safe part of a screen of that size.
ScreenRect SafeRect(int screenWidth, int screenHeight, ScreenInsets insets);
// "TOP,RIGHT,BOTTOM,LEFT" in whole pixels, each 0 to 10000; nothing for any other text.
std::optional<ScreenInsets> ParseInsets(std::string_view text);

}  // namespace engine
