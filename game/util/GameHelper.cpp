#include "game/util/GameHelper.h"

#include "game/util/TreeSearch.h"

namespace whirlix {

engine::Transform* GameHelper::FindTransform(engine::Transform& node,
                                             std::string_view transformName) {
  return tree::FindTransform(node, transformName);
}

std::optional<std::vector<engine::Transform*>> GameHelper::FindTransforms(
    engine::Transform& node, std::string_view transformName) {
  return tree::FindTransforms(node, transformName);
}

std::string GameHelper::TimeToString(float seconds) { return tree::TimeToString(seconds); }

engine::Vector3 GameHelper::RotateAroundPivot(engine::Vector3 point, engine::Vector3 pivot,
                                              engine::Quaternion angle) {
  return pivot + angle * (point - pivot);
}

}  // namespace whirlix
