#pragma once
// The "screen" member of the state dump: the screen's size, its insets and safe area, and the
// screen rectangle of every HUD part shown (each object's own quads, boxes and collider), so
// that a test can tell whether the HUD keeps clear of a phone's notch and home bar.

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
}

namespace whirlix {

nlohmann::ordered_json ScreenDump(engine::Engine& engine);

}  // namespace whirlix
