#pragma once
// A 3D vector of floats for positions, directions and scales. The world is Y up, +z forward and
// +x right; angles are in degrees. An aggregate: Vector3{1, 2, 3} and Vector3{.y = 1} both work.

#include <iosfwd>

namespace engine {

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float d) const { return {x / d, y / d, z / d}; }
  constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  constexpr Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr Vector3& operator/=(float d) { return *this = *this / d; }
  // Exact comparison; compare Distance() with a tolerance after arithmetic.
  constexpr bool operator==(const Vector3&) const = default;

  // Components by index: 0 is x, 1 is y, 2 is z. Any other index is a programming mistake and
  // throws std::out_of_range.
  float operator[](int index) const;
  float& operator[](int index);

  float Magnitude() const;
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  // The unit vector in the same direction, or zero when shorter than Mathf::Epsilon.
  Vector3 Normalized() const;

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The usual determinant formula. The world's axes (x right, y up, z forward) are left-handed,
  // so it follows the left-hand rule: Cross(Up, Forward) = Right, Cross(Forward, Right) = Up.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b);
  // Component-wise product, for applying a scale.
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Min(Vector3 a, Vector3 b);
  static Vector3 Max(Vector3 a, Vector3 b);

  // `t` is clamped to 0..1; LerpUnclamped extrapolates beyond the ends.
  static Vector3 Lerp(Vector3 from, Vector3 to, float t);
  static constexpr Vector3 LerpUnclamped(Vector3 from, Vector3 to, float t) {
    return from + (to - from) * t;
  }
  // Moves `current` in a straight line towards `target` by at most `maxDistance`.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
  // The same direction, shortened to `maxLength` when longer.
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);

  // Unsigned angle between two directions in degrees, 0..180; 0 when either is zero.
  static float Angle(Vector3 from, Vector3 to);
  // Angle from `from` to `to` in degrees, -180..180, positive for a turn that follows the
  // rotation convention about `axis` (SignedAngle(Forward, Right, Up) = 90).
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);

  // The part of `v` along `onNormal` (need not be unit length); zero for a zero normal.
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // `v` with its part along `planeNormal` removed; `v` itself for a zero normal.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  // Mirrors a direction off a surface with the unit `normal`, as a bounce does.
  static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
    return direction - normal * (2.0f * Dot(direction, normal));
  }
};

constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

// Writes "(x, y, z)", for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, Vector3 v);

}  // namespace engine
