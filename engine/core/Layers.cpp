/*
 * Turns a JSON document into a checked list of layer names, throwing at the first problem, and
 * finds a name in it by linear scan.
 */
#include "engine/core/Layers.h"

#include <stdexcept>

namespace engine {

Layers Layers::FromJson(const nlohmann::json& document) {
  if (!document.is_object() || !document.contains("layers") || !document["layers"].is_array()) {
    throw std::runtime_error("expected an object with a \"layers\" array of names");
  }
  Layers layers;
  // The constructor has already put "Default" in, so without this a file that lists "Default"
  // would be rejected as a duplicate.
  layers.names.clear();
  layers.document = document;
  for (const auto& name : document["layers"]) {
    if (!name.is_string() || name.get<std::string>().empty()) {
      throw std::runtime_error("every layer must be a non-empty name");
    }
    if (layers.IndexOf(name.get<std::string>())) {
      throw std::runtime_error("layer \"" + name.get<std::string>() + "\" is listed twice");
    }
    layers.names.push_back(name.get<std::string>());
  }
  // An empty array skips the loop and is caught here, as is a list of 33 names.
  if (layers.names.empty() || static_cast<int>(layers.names.size()) > MaxLayers) {
    throw std::runtime_error("between 1 and 32 layers are needed");
  }
  return layers;
}

std::optional<int> Layers::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string Layers::NameOf(int index) const {
  // With three layers, 2 gives the third name, while 3 and -1 give "3" and "-1".
  if (index >= 0 && index < static_cast<int>(names.size())) return names[static_cast<std::size_t>(index)];
  return std::to_string(index);
}

}  // namespace engine
