/*
 * Holds the Vector2 operations that need a square root, the Mathf clamp or a full stream type.
 */
#include "engine/math/Vector2.h"

#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace engine {

float Vector2::Magnitude() const {
  return std::sqrt(SqrMagnitude());
}

Vector2 Vector2::Normalized() const {
  float length = Magnitude();
  // Testing the length before dividing makes a zero vector give zero instead of NaN.
  return length > Mathf::Epsilon ? *this / length : Zero();
}

float Vector2::Distance(Vector2 a, Vector2 b) {
  return (a - b).Magnitude();
}

Vector2 Vector2::Lerp(Vector2 from, Vector2 to, float t) {
  return LerpUnclamped(from, to, Mathf::Clamp01(t));
}

std::ostream& operator<<(std::ostream& out, Vector2 v) {
  return out << '(' << v.x << ", " << v.y << ')';
}

}  // namespace engine
