#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

// Past this |dot| two unit quaternions are the same rotation to float precision.
constexpr float SameRotationDot = 1.0f - 1e-6f;

// Wraps degrees into [0, 360); Repeat() may answer 360 itself after rounding.
float WrapDegrees(float degrees) {
  float wrapped = Mathf::Repeat(degrees, 360.0f);
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

// The rotation whose matrix has the columns right, up and forward (orthonormal, with
// Cross(up, forward) = right, so a rotation and not a mirror), by the usual branch on the largest
// diagonal term for precision.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
  float m00 = right.x, m10 = right.y, m20 = right.z;
  float m01 = up.x, m11 = up.y, m21 = up.z;
  float m02 = forward.x, m12 = forward.y, m22 = forward.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;  // 4x
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;  // 4y
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;  // 4z
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 unit = axis.Normalized();
  if (unit == Vector3::Zero()) return Identity();
  float half = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  return AngleAxis(yDegrees, Vector3::Up()) * AngleAxis(xDegrees, Vector3::Right()) *
         AngleAxis(zDegrees, Vector3::Forward());
}

Vector3 Quaternion::EulerAngles() const {
  Quaternion q = Normalized();
  // Terms of the rotation matrix M = Ry * Rx * Rz; M12 = -sin(x) alone fixes the pitch.
  float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  float sinX = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float pitch = std::asin(sinX);
  float heading = 0.0f;
  float roll = 0.0f;
  // Past this |sin(pitch)| (within about 0.08 degrees of +-90) cos(pitch) is too small to divide
  // the heading and roll terms reliably. Below it the angles come back to within about 0.01
  // degrees; in the band, taking roll as 0 costs at most the band's width, 0.08 degrees.
  if (std::fabs(sinX) < 0.999999f) {
    // M02 = sin(y)cos(x), M22 = cos(y)cos(x); M10 = cos(x)sin(z), M11 = cos(x)cos(z).
    heading = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  } else {
    // Gimbal lock: only heading +- roll is defined; take roll 0, then M00 = cos(y) and
    // M20 = -sin(y).
    heading = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
  }
  return {WrapDegrees(pitch * Mathf::Rad2Deg), WrapDegrees(heading * Mathf::Rad2Deg),
          WrapDegrees(roll * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f == Vector3::Zero()) return Identity();
  Vector3 right = Vector3::Cross(up, f).Normalized();
  if (right == Vector3::Zero()) return FromToRotation(Vector3::Forward(), f);
  return FromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.Normalized();
  Vector3 b = to.Normalized();
  if (a == Vector3::Zero() || b == Vector3::Zero()) return Identity();
  float cosine = Vector3::Dot(a, b);
  if (cosine < -SameRotationDot) {
    // Opposite directions: any axis at right angles will do. Take the one nearest to Up, so that
    // reversing a level direction is a plain turn round rather than a flip onto the roof; a
    // (near) vertical direction turns over about (the part at right angles of) Right.
    Vector3 axis = Vector3::ProjectOnPlane(Vector3::Up(), a);
    if (axis.SqrMagnitude() < 0.01f) axis = Vector3::ProjectOnPlane(Vector3::Right(), a);
    return AngleAxis(180.0f, axis);
  }
  // (a x b, 1 + a.b) is the turn from a to b at twice its length's angle; normalising halves it.
  Vector3 axis = Vector3::Cross(a, b);
  return Quaternion{axis.x, axis.y, axis.z, 1.0f + cosine}.Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = v + 2w(u x v) + 2u x (u x v), the expansion of q v q^-1 for a unit q with u = (x,y,z).
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::Inverse(Quaternion q) {
  float sqrLength = Dot(q, q);
  if (sqrLength < Mathf::Epsilon * Mathf::Epsilon) return Identity();
  return {-q.x / sqrLength, -q.y / sqrLength, -q.z / sqrLength, q.w / sqrLength};
}

Quaternion Quaternion::Normalized() const {
  float length = std::sqrt(Dot(*this, *this));
  if (length < Mathf::Epsilon) return Identity();
  return {x / length, y / length, z / length, w / length};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The turn from a to b is d = a^-1 b; its half angle is atan2(|d.xyz|, |d.w|). Unlike acos of
  // a dot product this stays precise for small angles, where float dots all round to 1.
  Quaternion d = Inverse(a) * b;
  float sinHalf = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return 2.0f * std::atan2(sinHalf, std::fabs(d.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion from, Quaternion to, float t) {
  return SlerpUnclamped(from, to, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion from, Quaternion to, float t) {
  float cosine = Dot(from, to);
  // q and -q are the same rotation; take the one on the near side so the arc is the short one.
  if (cosine < 0.0f) {
    to = {-to.x, -to.y, -to.z, -to.w};
    cosine = -cosine;
  }
  // Nearly the same rotation: sin(theta) is too small to divide by and a straight line is exact
  // enough.
  if (cosine > 0.9995f) return LerpUnclamped(from, to, t);
  float theta = std::acos(cosine);
  float sinTheta = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / sinTheta;
  float wb = std::sin(t * theta) / sinTheta;
  return Quaternion{wa * from.x + wb * to.x, wa * from.y + wb * to.y, wa * from.z + wb * to.z,
                    wa * from.w + wb * to.w}
      .Normalized();
}

Quaternion Quaternion::Lerp(Quaternion from, Quaternion to, float t) {
  return LerpUnclamped(from, to, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion from, Quaternion to, float t) {
  float sign = Dot(from, to) < 0.0f ? -1.0f : 1.0f;
  auto mix = [&](float a, float b) { return a + (b * sign - a) * t; };
  return Quaternion{mix(from.x, to.x), mix(from.y, to.y), mix(from.z, to.z), mix(from.w, to.w)}
      .Normalized();
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
  Quaternion q = Normalized();
  float cosHalf = Mathf::Clamp(q.w, -1.0f, 1.0f);
  degrees = 2.0f * std::acos(cosHalf) * Mathf::Rad2Deg;
  float sinHalf = std::sqrt(1.0f - cosHalf * cosHalf);
  if (sinHalf < Mathf::Epsilon) {
    axis = Vector3::Right();
    return;
  }
  axis = Vector3{q.x, q.y, q.z} / sinHalf;
}

std::ostream& operator<<(std::ostream& out, Quaternion q) {
  return out << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace engine
