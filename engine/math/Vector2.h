#pragma once
// A 2D vector of floats, for screen positions, touch input and UI layout (x right, y up).
// An aggregate: Vector2{1, 2} and Vector2{.y = 2} both work.

#include <iosfwd>

namespace engine {

struct Vector2 {
  float x = 0;
  float y = 0;

  static constexpr Vector2 Zero() { return {0, 0}; }
  static constexpr Vector2 One() { return {1, 1}; }

  constexpr Vector2 operator+(Vector2 other) const { return {x + other.x, y + other.y}; }
  constexpr Vector2 operator-(Vector2 other) const { return {x - other.x, y - other.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float scale) const { return {x * scale, y * scale}; }
  constexpr Vector2 operator/(float divisor) const { return {x / divisor, y / divisor}; }
  constexpr Vector2& operator+=(Vector2 other) { return *this = *this + other; }
  constexpr Vector2& operator-=(Vector2 other) { return *this = *this - other; }
  constexpr Vector2& operator*=(float scale) { return *this = *this * scale; }
  // Exact comparison; use Distance() with a tolerance after arithmetic.
  constexpr bool operator==(const Vector2&) const = default;

  float Magnitude() const;
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  // The unit vector in the same direction, or zero when shorter than Mathf::Epsilon.
  Vector2 Normalized() const;

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b);
  // `t` is clamped to 0..1; LerpUnclamped extrapolates beyond the ends.
  static Vector2 Lerp(Vector2 from, Vector2 to, float t);
  static constexpr Vector2 LerpUnclamped(Vector2 from, Vector2 to, float t) {
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
  }
};

constexpr Vector2 operator*(float scale, Vector2 v) {
  return v * scale;
}

// Writes "(x, y)", for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, Vector2 v);

}  // namespace engine
