#pragma once
// A small fixture for the social tests: an engine over the game's assets with the local games
// service (SQLite in the test's data folder), and an object "Social" carrying the facade with
// one leaderboard and listeners that write what they hear on the debug log, so that the log
// reads the game's own diagnostics and the listener calls in the order they happened.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/LocalGamesService.h"
#include "game/social/Soc.h"
#include "game/social/SocGPGS.h"
#include "game/social/SocialSteps.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

struct SocialScene {
  using Overrides = std::vector<std::pair<std::string, std::string>>;
  static constexpr const char* Board = "CgkIwhirlix0EAIQAQ";

  // Answers come in the frame after the request unless a test holds them.
  explicit SocialScene(Overrides overrides = {{"social.delay_ms", "0"}}, bool listeners = true)
      : game({}, std::move(overrides)), service(LocalService(game)) {
    game.RunFrames(1);
    engine::GameObject& object = game.World().CreateObject("Social");
    social = &object.AddComponent<Soc>();
    social->SetLeaderboardsIds({Board});
    if (!listeners) return;
    social->OnAuthenticated([](bool ok) { Heard("authenticated " + Bool(ok)); });
    social->OnInitialized([](bool ok) { Heard("initialized " + Bool(ok)); });
    social->OnLeaderboardUpdated([](const std::string& id) { Heard("updated " + id); });
  }

  static std::string Bool(bool value) { return value ? "true" : "false"; }
  static void Heard(const std::string& what) { engine::Log::Info("", "heard " + what); }

  // The game's diagnostics and the listener calls so far, in order (tagged lines left out).
  static std::vector<std::string> Journal() {
    std::vector<std::string> lines;
    for (const std::string& line : engine::Log::Recent(engine::Log::Capacity)) {
      if (!line.starts_with("[")) lines.push_back(line);
    }
    return lines;
  }
  static void ClearJournal() { engine::Log::Clear(); }

  SocGPGS& Cache() { return *dynamic_cast<SocGPGS*>(social->Implementation()); }
  void Frames(int count) { game.RunFrames(count); }
  // Releases the first held completion whose description starts with `what`.
  void Release(const std::string& what, bool succeed = true) {
    std::vector<std::string> held = service.HeldCompletions();
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (held[i].starts_with(what)) {
        service.ReleaseCompletion(i, succeed);
        return;
      }
    }
    ADD_FAILURE() << "nothing held starts with \"" << what << "\"";
  }
  bool Holds(const std::string& what) const {
    for (const std::string& held : service.HeldCompletions()) {
      if (held.starts_with(what)) return true;
    }
    return false;
  }

  TestEngine game;
  engine::LocalGamesService& service;
  Soc* social = nullptr;
};

}  // namespace whirlix::testing
