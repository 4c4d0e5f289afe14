/*
 * Keeps a symmetric table of layer pairs, one 32-bit row per layer. FromLayers starts with every
 * pair meeting and its entries only clear pairs through Set, so their order does not matter and no
 * entry restores a pair another cleared. Meets reads one row only, relying on Set to write both.
 */
#include "engine/physics/CollisionMatrix.h"

#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr const char* File = "config/layers.json";

void Complain(const std::string& message) {
  Log::Warning("physics", std::string(File) + ": collisions: " + message);
}

}  // namespace

CollisionMatrix CollisionMatrix::FromLayers(const Layers& layers) {
  CollisionMatrix matrix;
  const nlohmann::json& document = layers.Document();
  if (!document.is_object() || !document.contains("collisions")) return matrix;
  const nlohmann::json& entries = document["collisions"];
  if (!entries.is_object()) {
    Complain("expected an object of layer names; every layer meets every layer");
    return matrix;
  }
  const int count = static_cast<int>(layers.Names().size());
  for (const auto& [name, list] : entries.items()) {
    std::optional<int> layer = layers.IndexOf(name);
    if (!layer) {
      Complain("\"" + name + "\" is not a layer; entry skipped");
      continue;
    }
    if (!list.is_array()) {
      Complain("\"" + name + "\": expected a list of layer names; entry skipped");
      continue;
    }
    std::uint32_t meets = 0;
    bool valid = true;
    for (const auto& other : list) {
      std::optional<int> index =
          other.is_string() ? layers.IndexOf(other.get<std::string>()) : std::nullopt;
      if (!index) {
        Complain("\"" + name + "\": " + other.dump() + " is not a layer; entry skipped");
        valid = false;
        break;
      }
      meets |= std::uint32_t{1} << *index;
    }
    // Nothing is applied until the whole list has resolved, so one bad name cannot leave the entry
    // half applied.
    if (!valid) continue;
    // With 4 layers and a list naming only layer 3, meets is 8: layers 0 to 2 are cleared. An
    // empty list clears all four.
    for (int b = 0; b < count; ++b) {
      if (!(meets & (std::uint32_t{1} << b))) matrix.Set(*layer, b, false);
    }
  }
  return matrix;
}

bool CollisionMatrix::Meets(int a, int b) const {
  // Checked before indexing and shifting, since both are undefined outside 0..31.
  if (!Valid(a) || !Valid(b)) return true;
  return (masks[static_cast<std::size_t>(a)] >> b) & 1u;
}

void CollisionMatrix::Set(int a, int b, bool meet) {
  if (!Valid(a) || !Valid(b)) return;
  auto bitA = std::uint32_t{1} << a, bitB = std::uint32_t{1} << b;
  auto& rowA = masks[static_cast<std::size_t>(a)];
  auto& rowB = masks[static_cast<std::size_t>(b)];
  // When a equals b, both lines update the same bit alike.
  rowA = meet ? (rowA | bitB) : (rowA & ~bitB);
  rowB = meet ? (rowB | bitA) : (rowB & ~bitA);
}

}  // namespace engine
