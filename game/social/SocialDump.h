#pragma once
// The "social" member of the state dump: whether the player is signed in, their name and rank,
// the cached rows of the game's leaderboard, the known achievements, and the rows the HUD's
// leaderboard panel shows (texts and whether they are highlighted as the player's own).

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace whirlix {

class Soc;

nlohmann::ordered_json SocialDump(engine::World& world, const Soc* social);

}  // namespace whirlix
