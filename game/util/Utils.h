#pragma once
// Utils: the root's module of small helpers, on the child "Utils" of "Global": lookup curves
// that stand in for sine and cosine, English ordinal suffixes, and (as class-level operations)
// object search and time text, and the share operations of the device.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"

namespace whirlix {

class Utils final : public engine::Component {
 public:
  void Awake() override;

  // The sine and cosine of `pi` whole turns (1 is 360 degrees), from five-key looping curves
  // eased between the quarter turns: exact at every quarter, 0.5 at an eighth.
  float Sin(float pi) const { return sin.Evaluate(pi); }
  float Cos(float pi) const { return cos.Evaluate(pi); }
  // "st", "nd", "rd" or "th" for `num` written in decimal (11, 12 and 13 take "th").
  std::string GetOrdinalSuffix(int num) const;

  static engine::Transform* FindTransform(engine::Transform& node, std::string_view transformName);
  static std::optional<std::vector<engine::Transform*>> FindTransforms(
      engine::Transform& node, std::string_view transformName);
  static std::string TimeToString(float seconds);

  // The device's share sheet: a plain-text share, and an image share of the file at
  // `absoluteName` ("image/" + fileType) through the chooser titled "Share via".
  void ShareText(std::string_view subject, std::string_view text);
  void ShareImage(std::string_view subject, std::string_view text, std::string_view absoluteName,
                  std::string_view fileType);

 private:
  void InitTrigonometricFunctions();

  engine::AnimationCurve sin;
  engine::AnimationCurve cos;
};

}  // namespace whirlix
