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
  // Not a time at all: no digits that could be taken for one.
  if (!std::isfinite(seconds)) return "--:--.--";
  // Rounded in double, where every float times 1000 is exact enough and a huge one stays an
  // exact whole number; std::round rounds halves away from zero, as the text rule asks. Only
  // the time within the hour is shown, so the hours are dropped before the whole milliseconds
  // become an integer, which keeps any float in range.
  double milliseconds = std::round(static_cast<double>(seconds) * 1000.0);
  constexpr double MillisecondsPerHour = 3600000.0;
  long long total = static_cast<long long>(std::fmod(std::fabs(milliseconds), MillisecondsPerHour));
  long long minutes = total / 60000;
  long long wholeSeconds = (total / 1000) % 60;
  long long hundredths = (total % 1000) / 10;
  char text[32];
  std::snprintf(text, sizeof text, "%s%02lld:%02lld.%02lld", milliseconds < 0 ? "-" : "", minutes,
                wholeSeconds, hundredths);
  return text;
}

}  // namespace whirlix::tree
