#pragma once
// What the desktop's program (GameMain) and the browser's (game/web/WebMain) share: reading
// the command line, the data folder and its log, the game's engine, and the end of a run.
//
// Exit statuses are GameMain.h's: 1 the game could not start or stopped on an error, 2 a bad
// command line or script.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/platform/headless/Script.h"

namespace whirlix {

// The command line, checked, and the script it names, loaded.
struct Launch {
  engine::LaunchOptions options;
  engine::ScriptCursor script;
};

// Reads and checks the command line and loads its script. `draws` says whether a run with these
// options draws its frames (a script's screenshot is refused where nothing is drawn). Answers
// an exit status when the program ends here: 0 after --help (printed), 2 for a bad command line,
// setting or script (the message on standard error).
std::optional<int> ReadLaunch(int argc, const char* const* argv,
                              const std::function<bool(const engine::LaunchOptions&)>& draws,
                              Launch& launch);

// Makes the data folder, opens the log in it and marks the start there (`mode`: "in a window",
// "headless", ...). False, with the reason on standard error, when the folder cannot be made.
bool OpenDataFolder(const std::filesystem::path& dataDir, std::string_view mode);

// The game's engine on that data folder and those asset folders: the configuration with the
// saved steering keys and the command line's settings, the game's components and modules, and
// the game's part of the state dump. The platform and renderer are the caller's to add.
std::unique_ptr<engine::Engine> MakeGameEngine(const engine::LaunchOptions& options,
                                               const std::filesystem::path& dataDir,
                                               std::vector<std::filesystem::path> assetRoots);

// After the last frame and the quit notifications: the state dump (--dump-state) and the
// screenshot (--screenshot) the command line asked for. Answers the exit status.
int FinishGame(engine::Engine& engine, const engine::LaunchOptions& options);

}  // namespace whirlix
