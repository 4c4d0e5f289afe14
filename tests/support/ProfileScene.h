#pragma once
// Test support: a game root with the player's profile over a data folder and a garage whose
// collection holds cars of the given names (plain inactive objects: the profile only reads
// their names), the profile loaded as at start-up.

#include <filesystem>
#include <string>
#include <vector>

#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

struct ProfileScene {
  explicit ProfileScene(const std::vector<std::string>& carNames, std::filesystem::path dataDir = {});

  TestEngine game;
  UserData* profile = nullptr;
};

}  // namespace whirlix::testing
