/*
 * Fits edge insets to a screen's size, derives the safe rectangle from them and reads them from
 * text. SafeRect clamps for itself, so callers may pass raw insets. The parser checks only format
 * and range, as the fit depends on a screen size it does not have.
 */
#include "engine/input/ScreenInsets.h"

#include <algorithm>
#include <charconv>

namespace engine {
namespace {

// Shrinks a pair of opposite insets so that one pixel of the screen stays between them.
void FitPair(int& a, int& b, int size) {
  a = std::max(0, a);
  b = std::max(0, b);
  const int room = std::max(0, size - 1);
  if (a + b <= room) return;
  // Keep their proportion; what rounding leaves over goes off the larger one.
  const long long total = static_cast<long long>(a) + b;
  // For 30 and 90 on 101 pixels, room is 100: a becomes 30 * 100 / 120 = 25 and b becomes 75.
  a = static_cast<int>(static_cast<long long>(a) * room / total);
  b = std::min(b, room - a);
}

}  // namespace

ScreenInsets ClampInsets(ScreenInsets insets, int screenWidth, int screenHeight) {
  FitPair(insets.left, insets.right, screenWidth);
  FitPair(insets.top, insets.bottom, screenHeight);
  return insets;
}

ScreenRect SafeRect(int screenWidth, int screenHeight, ScreenInsets insets) {
  insets = ClampInsets(insets, screenWidth, screenHeight);
  return {float(insets.left), float(insets.bottom),
          float(std::max(0, screenWidth - insets.left - insets.right)),
          float(std::max(0, screenHeight - insets.top - insets.bottom))};
}

std::optional<ScreenInsets> ParseInsets(std::string_view text) {
  int values[4] = {};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The last part runs to the end of the text, so a fifth number leaves a comma in it and is
    // refused below.
    const std::size_t end = i < 3 ? text.find(',', start) : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), values[i]);
    // from_chars stops at the first character it cannot use, so comparing stop with the end
    // refuses text such as 12px.
    if (part.empty() || error != std::errc() || stop != part.data() + part.size() ||
        values[i] < 0 || values[i] > 10000)
      return std::nullopt;
    start = end + 1;
  }
  return ScreenInsets{values[0], values[1], values[2], values[3]};
}

}  // namespace engine
