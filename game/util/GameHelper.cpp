/*
 * Gives callers static entry points that pass searches and time text to tree and device questions
 * to the engine's bridge; only the pivot rotation is computed here.
 */
#include "game/util/GameHelper.h"

#include "engine/platform/DeviceBridge.h"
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
  // The offset from the pivot is turned, then added back: for (3,0,0) about (1,0,0), a half turn
  // around y takes the offset (2,0,0) to (-2,0,0), giving (-1,0,0).
  return pivot + angle * (point - pivot);
}

std::optional<std::string> GameHelper::GetUniqueDeviceId(engine::Engine& engine) {
  return engine::DeviceBridge::Of(engine).UniqueDeviceId();
}

int GameHelper::GetPlatformId(engine::Engine& engine) {
  return engine::DeviceBridge::Of(engine).PlatformId();
}

bool GameHelper::IsAndroidTV(engine::Engine& engine) {
  return engine::DeviceBridge::Of(engine).IsTelevision();
}

}  // namespace whirlix
