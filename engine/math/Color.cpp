/*
 * Turns colours into hex text and back, blends them and prints them. FromHex and ToHex share one
 * scale, a byte of 0..255 for a channel of 0..1, so a change to either must be matched in the
 * other.
 */
#include "engine/math/Color.h"

#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

// 0..15 for a hex digit of either case, -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Color Color::Lerp(Color from, Color to, float t) {
  return LerpUnclamped(from, to, Mathf::Clamp01(t));
}

std::optional<Color> Color::FromHex(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  float channels[4] = {0, 0, 0, 1};
  // The size check leaves three or four digit pairs; with three, alpha keeps its initial 1. In
  // "#FF8000" the second pair gives 8 * 16 + 0 = 128, so green is 128 / 255, about 0.502.
  for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    int high = HexDigit(text[i * 2 + 1]);
    int low = HexDigit(text[i * 2 + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::ToHex() const {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (float channel : {r, g, b, a}) {
    // NaN would survive the clamp and index past the digits, so it writes as 0.
    float unit = std::isnan(channel) ? 0.0f : Mathf::Clamp01(channel);
    // Truncating could drop a step when n / 255 * 255 lands just under n.
    int byte = static_cast<int>(std::lround(unit * 255.0f));
    text += Digits[byte / 16];
    text += Digits[byte % 16];
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, Color c) {
  return out << '(' << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

}  // namespace engine
