/*
 * Works out lengths, distances, angles and projections, and reaches components by index.
 * Normalized and Distance rest on Magnitude, SignedAngle on Angle and ProjectOnPlane on Project,
 * so zero handling changed in one carries over to the other. Code that divides by a length tests
 * it first.
 */
#include "engine/math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

[[noreturn]] void ThrowBadIndex(int index) {
  throw std::out_of_range("Vector3 index " + std::to_string(index) +
                          " is out of range: use 0 (x), 1 (y) or 2 (z)");
}

}  // namespace

// The cast selects the non-const overload below; without it this would call itself without end.
// That overload writes nothing, and the component is returned by value.
float Vector3::operator[](int index) const { return const_cast<Vector3&>(*this)[index]; }

float& Vector3::operator[](int index) {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
    default:
      ThrowBadIndex(index);
  }
}

float Vector3::Magnitude() const {
  return std::sqrt(SqrMagnitude());
}

Vector3 Vector3::Normalized() const {
  float length = Magnitude();
  return length > Mathf::Epsilon ? *this / length : Zero();
}

float Vector3::Distance(Vector3 a, Vector3 b) {
  return (a - b).Magnitude();
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Vector3::Max(Vector3 a, Vector3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Vector3 Vector3::Lerp(Vector3 from, Vector3 to, float t) {
  return LerpUnclamped(from, to, Mathf::Clamp01(t));
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  Vector3 toTarget = target - current;
  float distance = toTarget.Magnitude();
  // The separate zero test matters for a negative maxDistance, which the first test lets through
  // to the division.
  if (distance <= maxDistance || distance == 0.0f) return target;
  return current + toTarget * (maxDistance / distance);
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float sqrLength = v.SqrMagnitude();
  if (sqrLength <= maxLength * maxLength) return v;
  return v * (maxLength / std::sqrt(sqrLength));
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  // atan2 of |sin| and cos stays precise near 0 and 180 degrees, where acos of a dot does not,
  // and needs no normalising: both terms carry the same |from||to| factor.
  return std::atan2(Cross(from, to).Magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  // Sign answers 1 for 0, so exactly opposite directions give 180 and not 0.
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sqrLength = onNormal.SqrMagnitude();
  // Epsilon is squared because it is compared with a squared length.
  if (sqrLength < Mathf::Epsilon * Mathf::Epsilon) return Zero();
  // Dividing by the squared length makes the normal's own length cancel: (3, 4, 0) on (2, 0, 0)
  // gives a factor of 6 / 4 = 1.5, hence (3, 0, 0).
  return onNormal * (Dot(v, onNormal) / sqrLength);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  return v - Project(v, planeNormal);
}

std::ostream& operator<<(std::ostream& out, Vector3 v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

}  // namespace engine
