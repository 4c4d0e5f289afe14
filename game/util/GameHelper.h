#pragma once
// GameHelper: class-level helpers with no state — object search, time text and turning a
// point about a pivot.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {
class Transform;
}

namespace whirlix {

class GameHelper {
 public:
  GameHelper() = delete;

  static engine::Transform* FindTransform(engine::Transform& node, std::string_view transformName);
  static std::optional<std::vector<engine::Transform*>> FindTransforms(
      engine::Transform& node, std::string_view transformName);
  static std::string TimeToString(float seconds);
  // `point` turned by the unit quaternion `angle` about `pivot`.
  static engine::Vector3 RotateAroundPivot(engine::Vector3 point, engine::Vector3 pivot,
                                           engine::Quaternion angle);
};

}  // namespace whirlix
