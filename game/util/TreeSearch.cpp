#include "game/util/TreeSearch.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace whirlix::tree {
namespace {

void Collect(engine::Transform& node, std::string_view name, std::vector<engine::Transform*>& out) {
  if (node.GameObject().Name() == name) out.push_back(&node);
  for (engine::Transform* child : node.Children()) Collect(*child, name, out);
}

}  // namespace

engine::Transform* FindTransform(engine::Transform& node, std::string_view name) {
  for (engine::Transform* child : node.Children()) {
    if (child->GameObject().Name() == name) return child;
    if (engine::Transform* found = FindTransform(*child, name)) return found;
  }
  return node.GameObject().Name() == name ? &node : nullptr;
}

std::optional<std::vector<engine::Transform*>> FindTransforms(engine::Transform& node,
                                                              std::string_view name) {
  std::vector<engine::Transform*> found;
  Collect(node, name, found);
  if (found.empty()) return std::nullopt;
  return found;
}

std::string TimeToString(float seconds) {
  // std::llround rounds halves away from zero, as the text rule asks.
  long long milliseconds = std::llround(static_cast<double>(seconds) * 1000.0);
  long long total = milliseconds < 0 ? -milliseconds : milliseconds;
  long long minutes = (total / 60000) % 60;
  long long wholeSeconds = (total / 1000) % 60;
  long long hundredths = (total % 1000) / 10;
  char text[32];
  std::snprintf(text, sizeof text, "%s%02lld:%02lld.%02lld", milliseconds < 0 ? "-" : "", minutes,
                wholeSeconds, hundredths);
  return text;
}

}  // namespace whirlix::tree
