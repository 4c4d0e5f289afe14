#pragma once
// Reading the whirlix command line; docs/command-line.md is the player-facing description.
//   LaunchOptions        what the arguments asked for, with the defaults of a plain launch
//   ParseCommandLine     arguments -> LaunchOptions, or one message naming the bad argument
//   HelpText             what --help prints: every option, its meaning and its default
//   RegisterSettingHelp  documents a configuration key that --set may override, with its rule
//   CheckSettings        the --set keys and values against the documented keys
//   DefaultDataDir       the data folder used when --data-dir is not given

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Config.h"

namespace engine {

struct LaunchOptions {
  std::optional<std::filesystem::path> dataDir;  // unset: DefaultDataDir()
  // No window, no GL, null audio, fixed 1/60 s frames.
  bool headless = false;
  // Fixed frames and null audio like headless, but drawing into an offscreen GL context.
  // Giving both flags means the same as this one alone.
  bool renderOffscreen = false;
  // Each --set KEY=VALUE in the order given; apply them in order so a later one wins.
  std::vector<std::pair<std::string, std::string>> settings;
  std::optional<long long> frames;  // quit after this many frames; unset: run until the game quits
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> dumpState;  // written at exit
  // PNG of the last rendered frame, at exit. Needs rendering, so --headless without
  // --render-offscreen is a bad command line.
  std::optional<std::filesystem::path> screenshot;
  // Pixels. Also the size of the screen the game sees when there is no window.
  int windowWidth = 1280, windowHeight = 720;
  bool windowSizeGiven = false;  // --window was given (it then wins over a remembered size)
  bool fullscreen = false;
  bool help = false;  // print HelpText() and exit with status 0
  bool version = false;  // print "whirlix VERSION" and exit with status 0

  // A real window is opened only when neither headless mode was asked for.
  bool Windowed() const { return !headless && !renderOffscreen; }
  std::filesystem::path DataDirOrDefault() const;

  bool operator==(const LaunchOptions&) const = default;
};

struct ParsedCommandLine {
  LaunchOptions options;
  // Empty when the arguments are good; otherwise one line for standard error that names the
  // argument and what was expected, e.g. `--window: expected WIDTHxHEIGHT such as 1280x720,
  // got "big"`, with control characters written as the log writes them (EscapeLogText). The
  // program then exits with status 2 before the first frame.
  std::string error;

  bool Ok() const { return error.empty(); }
};

// The arguments after the program name. Every option that takes a value accepts it as the next
// argument or after '=' (`--frames 10`, `--frames=10`). A single value given twice keeps the
// last; parsing stops at the first bad argument.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> arguments);
// As main() receives them: argv[0] is the program and is skipped.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// Documents a key for --set in the help text and gives it `rule` (RegisterSettingRule), which
// CheckSettings and the configuration's getters go by. Registering a key again replaces its
// description and rule. Call during start-up, before HelpText() and CheckSettings().
void RegisterSettingHelp(std::string key, std::string description,
                         SettingRule rule = SettingRule::Text());
// The registered keys and descriptions, sorted by key.
std::vector<std::pair<std::string, std::string>> RegisteredSettingHelp();

// Empty when every KEY=VALUE names a documented key and a value its rule accepts (the value
// read as Config::Set reads it); otherwise one line for standard error about the first that
// does not, e.g. `--set ads.enabled: expected true, false, 1 or 0, got "no"`, or
// `--set social.dely_ms: unknown key (did you mean social.delay_ms?); see --help`, escaped as
// ParseCommandLine's errors are. The program then exits with status 2 before the first frame.
// With no documented keys, any key passes.
std::string CheckSettings(const std::vector<std::pair<std::string, std::string>>& settings);

// Lines of at most 80 columns, ending in a newline; the data folder default is shown both as
// the rule and as the folder it names in this environment.
std::string HelpText();

// $XDG_DATA_HOME/whirlix when that variable holds an absolute path, else ~/.local/share/whirlix
// (home from $HOME, else the password database), else a "whirlix" folder in the current one.
std::filesystem::path DefaultDataDir();
// The same rule on given values; an empty string stands for an unset variable.
std::filesystem::path DefaultDataDirFor(std::string_view xdgDataHome, std::string_view home);

}  // namespace engine
