#pragma once
// CollisionMatrix: which layers' colliders meet. It is read from the "collisions" member of
// assets/config/layers.json:
//
//   "collisions": {"Checkpoint": ["Checkpoint"], "UI": []}
//
// Each entry names a layer and the only layers it meets; a layer without an entry meets every
// layer. Meeting is symmetric: two layers meet unless either one's entry leaves the other out.
// Raycasts do not use the matrix (they take a layer mask of their own).

#include <array>
#include <cstdint>

namespace engine {

class Layers;

class CollisionMatrix {
 public:
  // Every pair of layers meets.
  CollisionMatrix() { masks.fill(~std::uint32_t{0}); }
  // The matrix of the loaded layers file. A malformed entry (not a list of layer names, or a
  // name that is not a layer) is logged as "[physics] config/layers.json: ..." and skipped.
  static CollisionMatrix FromLayers(const Layers& layers);

  // Layers outside 0..31 meet everything.
  bool Meets(int a, int b) const;
  void Set(int a, int b, bool meet);

 private:
  static bool Valid(int layer) { return layer >= 0 && layer < 32; }
  std::array<std::uint32_t, 32> masks;
};

}  // namespace engine
