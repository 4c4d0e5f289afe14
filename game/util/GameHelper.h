#pragma once
// GameHelper: class-level helpers with no state — object search, time text, turning a point
// about a pivot, and what the device is (asked of the engine's device bridge).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {
class Engine;
class Transform;
}  // namespace engine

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

  // Android's secure per-device id; none when it cannot be read (logged). A desktop answers an
  // id of its own, kept in the data folder.
  static std::optional<std::string> GetUniqueDeviceId(engine::Engine& engine);
  // Always 1.
  static int GetPlatformId(engine::Engine& engine);
  // Whether the device's UI mode is television. A failed Java call is thrown.
  static bool IsAndroidTV(engine::Engine& engine);
};

}  // namespace whirlix
