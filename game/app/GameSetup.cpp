/*
 * Takes the program from its command line to a ready engine and, after the run, to an exit status.
 * The calls have an order: ReadLaunch checks the options and script, OpenDataFolder claims the
 * folder and opens the log, MakeGameEngine builds the engine from both, and FinishGame writes the
 * requested files once the frames are over. Problems with the command line or script give status 2
 * before the data folder is claimed; failures after that give 1. Messages for the player go to
 * standard error, since the log may not be open yet.
 */
#include "game/app/GameSetup.h"

#include <sys/utsname.h>

#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Version.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/PngFile.h"
#include "engine/storage/FileOps.h"
#include "engine/storage/SettingsStore.h"
#include "game/app/GameComponents.h"
#include "game/app/GameDump.h"
#include "game/driving/SteeringKeys.h"

namespace whirlix {
namespace {

// The longest delay a setting takes: an hour, in milliseconds.
constexpr int MaxDelayMs = 3600000;

// Settings the --help text documents for --set, and what each accepts.
void DescribeSettings() {
  // An entry has a name, a help text and, where the value has a fixed form, a rule for what it
  // accepts. Identifiers, addresses and file names are registered without a rule.
  engine::RegisterSettingHelp("social.leaderboardInfamousDrivers",
                              "identifier of the tickets leaderboard");
  engine::RegisterSettingHelp("social.signin",
                              "how the local games service answers a sign-in: ok, fail or "
                              "never (default ok)",
                              engine::SettingRule::OneOf({"ok", "fail", "never"}));
  engine::RegisterSettingHelp("social.delay_ms",
                              "milliseconds before each answer of the local games service "
                              "(default 300)",
                              engine::SettingRule::Whole(0, MaxDelayMs));
  engine::RegisterSettingHelp("social.seed",
                              "a JSON file of other players and scores to add to the local "
                              "games service (empty: none)");
  engine::RegisterSettingHelp("audio.output",
                              "auto (a window plays on the sound device, fixed-frame runs on a "
                              "silent loopback), device, loopback or none",
                              engine::SettingRule::OneOf({"auto", "device", "loopback", "none"}));
  engine::RegisterSettingHelp("audio.device", "the sound device to open (empty: the default)");
  engine::RegisterSettingHelp("share.StoreUri", "the store page address sent with a shared photo");
  engine::RegisterSettingHelp("share.FileProviderAuthority",
                              "Android: the authority of the app's file provider that serves "
                              "the shared photo");
  engine::RegisterSettingHelp("ads.enabled",
                              "true shows adverts; on a desktop or a browser a stand-in "
                              "(default false)",
                              engine::SettingRule::Boolean());
  engine::RegisterSettingHelp("ads.load_ms",
                              "milliseconds before a desktop advert has loaded (default 500)",
                              engine::SettingRule::Whole(0, MaxDelayMs));
  // This setting counts in seconds, so the shared limit is divided: 3600000 / 1000 gives 3600, the
  // same hour as for the delays.
  engine::RegisterSettingHelp("ads.show_seconds",
                              "seconds a desktop interstitial stays up unless closed (default 5)",
                              engine::SettingRule::Number(0, MaxDelayMs / 1000));
  engine::RegisterSettingHelp("ads.fail", "1: every desktop advert fails to load (default 0)",
                              engine::SettingRule::Boolean());
  // The other identifiers and addresses of config/game.json; its profile passwords are not
  // for changing from outside.
  for (const char* key :
       {"social.achievement10Tickets", "social.achievement25Tickets", "social.achievement50Tickets",
        "social.achievement100Tickets", "social.achievementUnlockAllCars"})
    engine::RegisterSettingHelp(key, "identifier of an achievement");
  for (const char* key : {"ads.AppId", "ads.bannerUid", "ads.interstitialUid"})
    engine::RegisterSettingHelp(key, "an identifier of the advert network");
  engine::RegisterSettingHelp("popUpRate.StoreURL", "the store page the rate pop-up opens");
  // Both steering settings take their names from constants shared with the steering code, so the
  // help and the code that reads the keys cannot drift apart.
  engine::RegisterSettingHelp(std::string(LeftKeysSetting),
                              "the keys that steer left, e.g. Left,A or J; saved for the next "
                              "launches, empty goes back to the default (default Left,A)",
                              KeyListRule());
  engine::RegisterSettingHelp(std::string(RightKeysSetting),
                              "the keys that steer right, as input.left (default Right,D)",
                              KeyListRule());
}

}  // namespace

// Answers an exit status when the program should end now, and nullopt when it should go on. launch
// is written only after the last check has passed, so a caller that gets a status finds it
// unchanged. draws tells whether a run with the given options produces pictures, which decides how
// the script is loaded.
std::optional<int> ReadLaunch(int argc, const char* const* argv,
                              const std::function<bool(const engine::LaunchOptions&)>& draws,
                              Launch& launch) {
  // Must come before the help text is printed and the settings are checked, as both depend on the
  // descriptions and rules registered here.
  DescribeSettings();
  engine::ParsedCommandLine parsed = engine::ParseCommandLine(argc, argv);
  if (!parsed.Ok()) {
    std::cerr << "whirlix: " << parsed.error << "\nSee whirlix --help for the options.\n";
    return 2;
  }
  const engine::LaunchOptions& options = parsed.options;
  // Help and version are answered before the settings are checked, so --help given together with
  // an unacceptable --set value still prints the help and ends with 0.
  if (options.help) {
    std::cout << engine::HelpText();
    return 0;
  }
  if (options.version) {
    std::cout << "whirlix " << engine::GameVersion << "\n";
    return 0;
  }
  // An empty text means that nothing is wrong; the checks for steering keys and the folder lock
  // follow the same convention.
  if (std::string bad = engine::CheckSettings(options.settings); !bad.empty()) {
    std::cerr << "whirlix: " << bad << "\n";
    return 2;
  }
  // The saved keys are needed beside the launch's settings because a launch may set one side only,
  // and the other side then comes from the data folder. The keys are only loaded here;
  // MakeGameEngine updates the saved ones later, once the folder is locked.
  if (std::string bad =
          CheckSteeringSides(options.settings, SavedSteeringKeys::Load(options.DataDirOrDefault()));
      !bad.empty()) {
    std::cerr << "whirlix: " << engine::EscapeLogText(bad) << "\n";
    return 2;
  }
  // Loading the whole script now reports a mistake in it before the first frame, and not in the
  // middle of a run.
  if (options.script) {
    engine::ParsedScript loaded = engine::LoadScript(*options.script, draws(options));
    if (!loaded.Ok()) {
      std::cerr << "whirlix: " << loaded.error->Message(options.script->string()) << "\n";
      return 2;
    }
    launch.script = engine::ScriptCursor(std::move(loaded.commands));
  }
  // Copied, because options refers into parsed, which is gone when this function returns.
  launch.options = options;
  return std::nullopt;
}

// Answers false after printing the reason, and the caller then ends the program. The steps build
// on each other: the folder must exist before it can be locked, and the log is opened only under
// the lock.
bool OpenDataFolder(const std::filesystem::path& dataDir, std::string_view mode) {
  std::error_code error;
  // 0700: the profile is the player's alone.
  if (!engine::CreateFolders(dataDir, error)) {
    std::cerr << "whirlix: cannot create the data folder " << dataDir << ": " << error.message()
              << "\n";
    return false;
  }
  // One game per data folder, held until the process ends: two would write over each other's
  // profile (and share its temporary file).
  if (std::string locked = engine::LockDataFolder(dataDir); !locked.empty()) {
    std::cerr << "whirlix: " << locked << "\n";
    return false;
  }
  // A second game turned away by the lock never gets here, so it leaves the running game's log
  // alone.
  engine::Log::OpenFile(dataDir / "whirlix.log");
  // Each start is marked, so that a report's log shows which version ran where, and how.
  struct utsname system {};
  // uname answers 0 on success, and the text then reads like "Linux 6.1.0 x86_64": system, release
  // and machine.
  const std::string where = uname(&system) == 0 ? std::string(system.sysname) + " " +
                                                      system.release + " " + system.machine
                                                : std::string("an unknown system");
  engine::Log::Info("app", std::string("whirlix ") + engine::GameVersion + " starting " +
                               std::string(mode) + " on " + where);
  return true;
}

// Expects OpenDataFolder to have succeeded: it updates the saved steering keys in dataDir and
// writes to the log. The engine comes back without a platform or renderer, which the caller adds
// before running it.
std::unique_ptr<engine::Engine> MakeGameEngine(const engine::LaunchOptions& options,
                                               const std::filesystem::path& dataDir,
                                               std::vector<std::filesystem::path> assetRoots) {
  engine::EngineSettings settings;
  settings.dataDir = dataDir;
  settings.assetRoots = std::move(assetRoots);
  std::string folders;
  // Reads the list in settings, as assetRoots was moved from above. The separator goes before each
  // folder but the first, so a and b give "a, b".
  for (const auto& root : settings.assetRoots)
    folders += (folders.empty() ? "" : ", ") + root.string();
  engine::Log::Info("assets", "asset folders, first found wins: " + folders);
  settings.screenWidth = options.windowWidth;
  settings.screenHeight = options.windowHeight;
  // The steering keys a player set once hold until set again; this launch's --set wins.
  const auto saved = SavedSteeringKeys::Update(dataDir, options.settings);
  // The order of adding matters: saved keys first, then replacements for bad environment values,
  // and the launch's own settings last, which is how --set wins over the others.
  for (const auto& [key, value] : saved) settings.configOverrides.emplace_back(key, value);
  // A bad WHIRLIX_INPUT_* value is logged now and steers with the default keys.
  for (auto& replaced : CheckSteeringEnvironment(options.settings, saved))
    settings.configOverrides.push_back(std::move(replaced));
  settings.configOverrides.insert(settings.configOverrides.end(), options.settings.begin(),
                                  options.settings.end());

  // Done before the engine exists, so the component names are known by the time a scene can be
  // loaded.
  RegisterGameComponents();
  // settings is moved into the engine and must not be read after this line.
  auto engine = std::make_unique<engine::Engine>(std::move(settings));
  AddGameModules(*engine);
  // The dump writer is kept by the engine itself, so it captures a plain pointer: it does not own
  // the engine, and it stays valid when the unique_ptr is handed to the caller, since the engine
  // object does not move. Capturing the local unique_ptr by reference would leave the writer with
  // a dead variable.
  engine::Engine* game = engine.get();
  engine->AddDumpWriter([game](nlohmann::ordered_json& dump) { WriteGameDump(*game, dump); });
  return engine;
}

// Both files are optional, and without either the answer is 0. The state dump goes first; if
// writing it fails, the screenshot is not tried and the status is 1.
int FinishGame(engine::Engine& engine, const engine::LaunchOptions& options) {
  if (options.dumpState && !engine.WriteDump(*options.dumpState)) return 1;
  if (options.screenshot) {
    auto* renderer = engine.GetModule<engine::GlRenderer>();
    // A window can open without OpenGL, and then no renderer module was added, so there are no
    // pixels to read.
    if (!renderer) {
      std::cerr << "whirlix: --screenshot: nothing was drawn (no OpenGL)\n";
      return 1;
    }
    if (!engine::WritePng(*options.screenshot, renderer->ReadPixels())) return 1;
  }
  return 0;
}

}  // namespace whirlix
