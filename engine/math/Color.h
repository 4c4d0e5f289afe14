#pragma once
// A linear RGBA colour with float channels, nominally 0..1 (arithmetic may leave that range, for
// example to brighten a light). An aggregate: Color{1, 0, 0} is opaque red, as alpha defaults to 1.
//
// Index: constants; arithmetic; interpolation; hex text.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  // ---- constants -------------------------------------------------------------------------------
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  // Fully transparent black.
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color Yellow() { return {1, 1, 0, 1}; }

  // ---- arithmetic ------------------------------------------------------------------------------
  // Scales all four channels, alpha included: White() * 0.3 is (0.3, 0.3, 0.3, 0.3). To dim a
  // colour and keep it opaque, multiply by Color{s, s, s} instead.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  // Channel by channel, as a tint.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  // Exact comparison.
  constexpr bool operator==(const Color&) const = default;

  // ---- interpolation ---------------------------------------------------------------------------
  // Channel by channel; `t` is clamped to 0..1, LerpUnclamped extrapolates beyond the ends.
  static Color Lerp(Color from, Color to, float t);
  static constexpr Color LerpUnclamped(Color from, Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
  }

  // ---- hex text --------------------------------------------------------------------------------
  // Reads "#RRGGBB" (opaque) or "#RRGGBBAA", two hex digits of either case per channel, 00..FF
  // mapping to 0..1. Anything else (no '#', other lengths, signs, spaces) answers nullopt.
  static std::optional<Color> FromHex(std::string_view text);
  // Writes "#RRGGBBAA" in upper case, each channel clamped to 0..1 and rounded to the nearest of
  // 256 steps, so FromHex(c.ToHex()) gives back c for any colour FromHex can produce.
  std::string ToHex() const;
};

constexpr Color operator*(float s, Color c) {
  return c * s;
}

// Writes "(r, g, b, a)", for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, Color c);

}  // namespace engine
