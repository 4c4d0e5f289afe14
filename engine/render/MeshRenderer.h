#pragma once
// MeshRenderer: draws one of the built-in primitives at its object's placement, in one colour,
// lit by the scene's light. Each primitive fits the unit cube around its local origin before
// `size` scales it and `center` moves it (both in the object's local units):
//   "Box"       a cube of side 1;
//   "Cylinder"  upright (along y), diameter 1, height 1;
//   "Sphere"    diameter 1;
//   "Quad"      a 1 x 1 square in the xy plane, seen from -z (facing a camera that looks +z).

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {

class MeshRenderer final : public Component {
 public:
  void Fields(FieldVisitor& visitor) override {
    visitor.Field("mesh", mesh);
    visitor.Field("color", color);
    visitor.Field("size", size);
    visitor.Field("center", center);
  }

  std::string mesh = "Box";
  Color color = Color::White();
  Vector3 size = Vector3::One();
  Vector3 center = Vector3::Zero();
};

}  // namespace engine
