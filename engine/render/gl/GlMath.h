#pragma once
// The matrices the GL renderer's passes share: column-major 4 x 4, as GL takes them.

#include <array>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"

namespace engine {

namespace gl {

// Column-major, as GL takes it: element (row, column) is m[column * 4 + row].
using Matrix = std::array<float, 16>;

inline Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

// The object's placement, then the primitive's own offset and size, in one matrix (world
// space, the world's own left-handed axes).
inline Matrix ModelMatrix(const Transform& transform, Vector3 center, Vector3 size) {
  Quaternion rotation = transform.Rotation();
  Vector3 scale = Vector3::Scale(transform.LossyScale(), size);
  Vector3 axes[3] = {rotation * Vector3::Right() * scale.x, rotation * Vector3::Up() * scale.y,
                     rotation * Vector3::Forward() * scale.z};
  Vector3 origin = transform.Position() + rotation * Vector3::Scale(transform.LossyScale(), center);
  Matrix m{};
  for (int column = 0; column < 3; ++column) {
    m[column * 4 + 0] = axes[column].x;
    m[column * 4 + 1] = axes[column].y;
    m[column * 4 + 2] = axes[column].z;
  }
  m[12] = origin.x;
  m[13] = origin.y;
  m[14] = origin.z;
  m[15] = 1;
  return m;
}

// The one place where the world's conventions (left-handed, looking along +z) meet GL's
// (right-handed eye space looking along -z): the view matrix takes a world point to the
// camera's axes and flips z. Everything before it (models, normals, the light) stays in world
// space; everything after it is GL's clip space.
inline Matrix ViewMatrix(const Transform& camera) {
  Vector3 right = camera.Right(), up = camera.Up(), forward = camera.Forward();
  Vector3 eye = camera.Position();
  Matrix m{};
  m[0] = right.x;
  m[4] = right.y;
  m[8] = right.z;
  m[12] = -Vector3::Dot(right, eye);
  m[1] = up.x;
  m[5] = up.y;
  m[9] = up.z;
  m[13] = -Vector3::Dot(up, eye);
  m[2] = -forward.x;
  m[6] = -forward.y;
  m[10] = -forward.z;
  m[14] = Vector3::Dot(forward, eye);
  m[15] = 1;
  return m;
}

inline Matrix ProjectionMatrix(const Camera& camera, float aspect) {
  float nearPlane = camera.nearClipPlane, farPlane = camera.farClipPlane;
  Matrix m{};
  if (camera.orthographic) {
    float halfHeight = camera.OrthographicHalfHeight(aspect);
    m[0] = 1 / (halfHeight * aspect);
    m[5] = 1 / halfHeight;
    m[10] = -2 / (farPlane - nearPlane);
    m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m[15] = 1;
  } else {
    float f = 1 / std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m[11] = -1;
    m[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
  }
  return m;
}

// An orthographic projection of a camera whose view lies off its axis (Camera::OffCentre).
inline Matrix OffCentreProjectionMatrix(const Camera& camera, float width, float height,
                                        ScreenInsets insets) {
  const Camera::OrthographicBounds b = camera.OrthographicView(width, height, insets);
  float nearPlane = camera.nearClipPlane, farPlane = camera.farClipPlane;
  Matrix m{};
  m[0] = 2 / (b.right - b.left);
  m[5] = 2 / (b.top - b.bottom);
  m[10] = -2 / (farPlane - nearPlane);
  m[12] = -(b.right + b.left) / (b.right - b.left);
  m[13] = -(b.top + b.bottom) / (b.top - b.bottom);
  m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  m[15] = 1;
  return m;
}

}  // namespace gl
}  // namespace engine
