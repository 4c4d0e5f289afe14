#pragma once
// Layers: the named layers objects are put on (assets/config/layers.json). A layer's index is
// its place in the list; at most 32, so that a camera's or the physics' mask fits an int.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Layers {
 public:
  static constexpr int MaxLayers = 32;

  // The built-in list when no file is loaded: just "Default".
  Layers() : names{"Default"} {}
  // `document` is {"layers": ["Default", ...]}; anything else throws std::runtime_error.
  static Layers FromJson(const nlohmann::json& document);

  std::optional<int> IndexOf(std::string_view name) const;
  // The name of a layer, or its number as text when the list has no such layer.
  std::string NameOf(int index) const;
  const std::vector<std::string>& Names() const { return names; }
  const nlohmann::json& Document() const { return document; }

 private:
  std::vector<std::string> names;
  nlohmann::json document;
};

}  // namespace engine
