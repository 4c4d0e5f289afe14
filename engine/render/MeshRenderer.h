#pragma once
// MeshRenderer: draws one of the built-in primitives at its object's placement, lit by the
// scene's light. Each primitive fits the unit cube around its local origin before `size`
// scales it and `center` moves it (both in the object's local units):
//   "Box"       a cube of side 1;
//   "Cylinder"  upright (along y), diameter 1, height 1; with a `bore` (a hole down its axis,
//               as a share of its diameter) it is a tube, whose top and bottom are rings;
//   "Sphere"    diameter 1;
//   "Dome"      the sphere's upper half (y >= 0), open below: a shape rising from a surface,
//               whose lower half the surface would hide;
//   "Quad"      a 1 x 1 square in the xy plane, seen from -z (facing a camera that looks +z).
//
// Its look is a material: the material resource named by `material` (shared with every
// renderer naming it), or, with none named, its own material of colour `color`. OwnMaterial()
// gives the renderer a copy of its own to change without touching anyone else.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"

namespace engine {

class MeshRenderer final : public Component {
 public:
  void Fields(FieldVisitor& visitor) override {
    visitor.Field("mesh", mesh);
    visitor.Field("color", color);
    visitor.Field("material", material);
    visitor.Field("size", size);
    visitor.Field("center", center);
    visitor.Field("bore", bore);
  }

  // The shared material resource named by `material`; null when none is named or it cannot be
  // loaded (logged once).
  Material* SharedMaterial();
  // This renderer's own copy of its material, made at the first call from the shared material
  // (or, with none, from `color`); from then on the renderer draws with the copy.
  Material& OwnMaterial();
  bool HasOwnMaterial() const { return own.has_value(); }
  // Drops the own copy: the renderer draws with its shared material or colour again.
  void ResetOwnMaterial() { own.reset(); }
  // What the renderer draws with now: the own copy, the shared material, or `color`.
  struct Look {
    Color color;
    const Texture* texture = nullptr;
    bool unlit = false;
  };
  Look DrawnLook();

  std::string mesh = "Box";
  Color color = Color::White();
  // A material resource ("Materials/RadarPhoto"); empty: the renderer's colour alone.
  std::string material;
  Vector3 size = Vector3::One();
  Vector3 center = Vector3::Zero();
  // A cylinder's hole, as a share of its diameter: 0 is solid, 1 leaves nothing. Discs stacked
  // to paint rings (a road around an infield) are tubes whose holes the disc above covers, so
  // that each pixel is drawn once and not once for every disc under it.
  float bore = 0;

 private:
  std::optional<Material> own;
  Material* shared = nullptr;
  std::string resolvedName;  // the `material` that `shared` was looked up for
  bool resolved = false;
};

}  // namespace engine
