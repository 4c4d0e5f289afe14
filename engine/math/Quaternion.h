#pragma once
// Rotations as unit quaternions. Angles are in degrees. A positive turn about +y takes +z
// (forward) towards +x (right), which is clockwise seen from above: the left-hand rule, as the
// world's axes are left-handed. So rotating Right by +90 degrees about Up gives Back, and about
// +x a positive turn takes Forward towards Down. Products compose like the rotations they hold:
// `a * b` applies `b` first, then `a`; `q * v` rotates the vector v (q v q^-1).

#include <iosfwd>

#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

  // A turn of `degrees` about `axis` (need not be unit length); identity for a zero axis.
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Turns in degrees about the world axes, applied z first, then x, then y: Ry * Rx * Rz.
  // So for a car, y is the heading, x the pitch (positive noses down) and z the roll.
  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // The Euler angles that Euler() turns back into this rotation, each in [0, 360), with the
  // pitch from the -90..90 half (so 0..90 or 270..360). Within about 0.08 degrees of a pitch of
  // +-90 (gimbal lock) the roll is folded into the heading and answered as 0.
  Vector3 EulerAngles() const;

  // Aims the forward axis (+z) along `forward` with the up axis as close to `up` as it can be;
  // the right axis is Cross(up, forward). Identity for a zero `forward`; when `forward` is
  // parallel to `up` (or `up` is zero) the rotation is the smallest turn from +z to `forward`.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  // The smallest rotation that turns direction `from` onto direction `to`.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // Turns `from` towards `to` by at most `maxDegrees`, without overshooting.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);

  constexpr Quaternion operator*(Quaternion b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  // Rotates `v` (assumes a unit quaternion).
  Vector3 operator*(Vector3 v) const;
  constexpr Quaternion& operator*=(Quaternion b) { return *this = *this * b; }
  // Exact comparison; q and -q are the same rotation but compare unequal. Use Angle() instead
  // after arithmetic.
  constexpr bool operator==(const Quaternion&) const = default;

  // The reverse rotation: Inverse(q) * q is identity.
  static Quaternion Inverse(Quaternion q);
  // Scaled to unit length; identity when the length is (near) zero.
  Quaternion Normalized() const;
  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // The angle in degrees of the smallest turn from rotation a to rotation b, 0..180.
  static float Angle(Quaternion a, Quaternion b);

  // Constant-speed interpolation along the shortest arc; `t` is clamped to 0..1.
  static Quaternion Slerp(Quaternion from, Quaternion to, float t);
  static Quaternion SlerpUnclamped(Quaternion from, Quaternion to, float t);
  // Cheaper, normalised straight-line interpolation along the shortest arc; speed is not
  // constant but the path is the same. `t` is clamped to 0..1.
  static Quaternion Lerp(Quaternion from, Quaternion to, float t);
  static Quaternion LerpUnclamped(Quaternion from, Quaternion to, float t);

  // The turn as an angle in degrees (0..360) and a unit axis; the axis is Right for identity.
  void ToAngleAxis(float& degrees, Vector3& axis) const;
};

// Writes "(x, y, z, w)", for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, Quaternion q);

}  // namespace engine
