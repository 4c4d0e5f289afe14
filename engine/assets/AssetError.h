#pragma once
// AssetError: a scene, template or other asset file that cannot be used. The message names the
// file, the place in it (line and column, or the object path, component and field) and the
// reason: `scenes/MainMenu.json: object "/Base/Platform": PlatformRotation: field "speed":
// expected a number, got "fast"`.

#include <stdexcept>
#include <string>

namespace engine {

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine
