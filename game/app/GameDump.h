#pragma once
// The game's members of the state dump: profile, ui, platform, car, audio, garage, social, ads
// and screen (game/app/ScreenDump.h).
// A member whose module is not in the scene (the splash, a fixture) has its neutral values.

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
}

namespace whirlix {

void WriteGameDump(engine::Engine& engine, nlohmann::ordered_json& dump);

}  // namespace whirlix
