/*
 * Builds looping sine and cosine curves in Awake, and passes searches, time text and sharing on to
 * tree and the device bridge. The curves get their keys only when Awake runs, so nothing should
 * read them earlier.
 */
#include "game/util/Utils.h"

#include "engine/platform/DeviceBridge.h"
#include "game/util/TreeSearch.h"

namespace whirlix {
namespace {

engine::AnimationCurve LoopingCurve(const float (&values)[5]) {
  std::vector<engine::Keyframe> keys;
  // Keys fall at 0, 0.25, 0.5, 0.75 and 1, so one unit along the curve is a full turn.
  for (int i = 0; i < 5; ++i) keys.push_back({i * 0.25f, values[i], 0, 0});
  engine::AnimationCurve curve(std::move(keys));
  curve.SetPreWrapMode(engine::WrapMode::Loop);
  curve.SetPostWrapMode(engine::WrapMode::Loop);
  return curve;
}

}  // namespace

void Utils::Awake() { InitTrigonometricFunctions(); }

void Utils::InitTrigonometricFunctions() {
  // First and last values match, so the loop joins without a jump; 1.25 reads as 0.25, where sin
  // is 1 and cos is 0.
  sin = LoopingCurve({0, 1, 0, -1, 0});
  cos = LoopingCurve({1, 0, -1, 0, 1});
}

std::string Utils::GetOrdinalSuffix(int num) const {
  std::string text = std::to_string(num);
  auto endsWith = [&](std::string_view ending) { return text.ends_with(ending); };
  // These are tested first because 11 also ends in 1: 111 gives th, while 121 gives st. Only the
  // ending of the text counts, so a minus sign changes nothing.
  if (endsWith("11") || endsWith("12") || endsWith("13")) return "th";
  if (endsWith("1")) return "st";
  if (endsWith("2")) return "nd";
  if (endsWith("3")) return "rd";
  return "th";
}

engine::Transform* Utils::FindTransform(engine::Transform& node, std::string_view transformName) {
  return tree::FindTransform(node, transformName);
}

std::optional<std::vector<engine::Transform*>> Utils::FindTransforms(
    engine::Transform& node, std::string_view transformName) {
  return tree::FindTransforms(node, transformName);
}

std::string Utils::TimeToString(float seconds) { return tree::TimeToString(seconds); }

void Utils::ShareText(std::string_view subject, std::string_view text) {
  engine::DeviceBridge::Of(Engine()).ShareText(subject, text);
}

void Utils::ShareImage(std::string_view subject, std::string_view text,
                       std::string_view absoluteName, std::string_view fileType) {
  engine::DeviceBridge::Of(Engine()).ShareImage(subject, text, absoluteName, fileType);
}

}  // namespace whirlix
