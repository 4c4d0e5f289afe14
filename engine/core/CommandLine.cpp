#include "engine/core/CommandLine.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <system_error>

#include "engine/core/EditDistance.h"
#include "engine/core/Log.h"

// Contents: the table of options (shared by the parser and the help text), value readers,
// the parser, the help text, the data folder.

namespace engine {
namespace {

enum class OptionId {
  DataDir,
  Headless,
  RenderOffscreen,
  Set,
  Frames,
  Script,
  DumpState,
  Screenshot,
  Window,
  Fullscreen,
  Help,
  Version
};

// An empty valueName does more than shape the help: it makes ParseCommandLine treat the option as
// a flag and refuse any '=' after it. The views refer to string literals, so they stay valid for
// the whole run.
struct OptionInfo {
  OptionId id;
  std::string_view name;       // with the leading "--"
  std::string_view valueName;  // empty for a flag
  std::string_view meaning;
  std::string_view defaultText;  // empty: worked out when the help is written
};

constexpr OptionInfo Options[] = {
    {OptionId::DataDir, "--data-dir", "DIR",
     "where preferences, the games-service database and shared photos go", ""},
    {OptionId::Headless, "--headless", "",
     "no window, no GL, null audio; fixed 1/60 s frames; the screen is the --window size", "off"},
    {OptionId::RenderOffscreen, "--render-offscreen", "",
     "like --headless (fixed frames, null audio) but drawing every frame into an offscreen GL "
     "context with no display",
     "off"},
    {OptionId::Set, "--set", "KEY=VALUE",
     "override one configuration value; repeatable, applied in order (keys below)", "none"},
    {OptionId::Frames, "--frames", "N",
     "quit after N frames; quitting runs the quit notifications, so the profile is saved",
     "unlimited"},
    {OptionId::Script, "--script", "FILE", "replay scripted input from FILE (language below)",
     "none"},
    {OptionId::DumpState, "--dump-state", "FILE", "at exit, write the state dump (JSON) to FILE",
     "none"},
    {OptionId::Screenshot, "--screenshot", "FILE",
     "at exit, save the last rendered frame to FILE as PNG (needs a window or "
     "--render-offscreen)",
     "none"},
    {OptionId::Window, "--window", "WxH",
     "window size in pixels; without a window, the size of the screen", "1280x720"},
    {OptionId::Fullscreen, "--fullscreen", "", "fill the display instead of opening a window",
     "off"},
    {OptionId::Help, "--help", "", "print this text and exit", ""},
    {OptionId::Version, "--version", "", "print the version (\"whirlix VERSION\") and exit", ""},
};

// Large enough for any display, small enough that width * height * 4 bytes fits an int.
constexpr int MaxWindowSide = 16384;

// Adds the quotes without escaping anything inside, which is enough for messages and makes an
// empty value visible as "".
std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Empty text is refused explicitly, because all_of answers true for an empty range. ApplyValue
// also uses this to tell a number that is too large from text that is no number.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only: no sign, no spaces, no fraction. False when not a number or out of range.
template <typename Integer>
bool ReadWhole(std::string_view text, Integer& value) {
  // from_chars alone would take a leading minus sign and would stop quietly at the first
  // non-digit, so the whole text is checked beforehand.
  if (!AllDigits(text)) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits that overflow the type give an error code here: 99999999999 fails for a 32-bit int but
  // fits a long long.
  return ec == std::errc() && end == text.data() + text.size();
}

// The option the player probably meant: the only one that starts with what was typed, or one
// a couple of typos away. Empty when nothing is close.
std::string_view ClosestOption(std::string_view typed) {
  const OptionInfo* prefixMatch = nullptr;
  int prefixMatches = 0;
  for (const OptionInfo& option : Options) {
    // Five characters means the two dashes and at least three letters, so very short input does
    // not count as a prefix. "--scri" fits --script alone; "--scr" fits --screenshot too, and two
    // matches leave the choice to the distance search below.
    if (typed.size() >= 5 && option.name.starts_with(typed)) {
      prefixMatch = &option;
      ++prefixMatches;
    }
  }
  if (prefixMatches == 1) return prefixMatch->name;
  // Two edits cover a swapped pair of letters or one missing and one wrong; more than that
  // suggests options the player never meant.
  std::string_view closest;
  // Starting at 3 with a strict comparison admits distances of 0 to 2 and keeps the earlier row on
  // a tie.
  std::size_t closestDistance = 3;
  for (const OptionInfo& option : Options) {
    std::size_t distance = EditDistance(typed, option.name);
    if (distance < closestDistance) {
      closest = option.name;
      closestDistance = distance;
    }
  }
  return closest;
}

// Takes the name without any "=value" part, so the value cannot disturb the search for a similar
// option.
std::string UnknownOption(std::string_view name) {
  std::string message = "unknown option " + std::string(name);
  if (std::string_view closest = ClosestOption(name); !closest.empty())
    message += " (did you mean " + std::string(closest) + "?)";
  return message + "; see --help";
}

// Stores the value of one option; answers what is wrong with it, or an empty string.
std::string ApplyValue(const OptionInfo& option, std::string_view value, LaunchOptions& options) {
  const std::string prefix = std::string(option.name) + ": ";
  switch (option.id) {
    case OptionId::DataDir:
    case OptionId::Script:
    case OptionId::DumpState:
    case OptionId::Screenshot: {
      if (value.empty()) return prefix + "expected " + std::string(option.valueName) + ", got \"\"";
      std::filesystem::path path(value);
      if (option.id == OptionId::DataDir) options.dataDir = path;
      if (option.id == OptionId::Script) options.script = path;
      if (option.id == OptionId::DumpState) options.dumpState = path;
      if (option.id == OptionId::Screenshot) options.screenshot = path;
      return {};
    }
    case OptionId::Set: {
      std::size_t equals = value.find('=');
      if (equals == std::string_view::npos)
        return prefix + "expected KEY=VALUE, got " + Quoted(value) + " (no '=')";
      if (equals == 0) return prefix + "expected KEY=VALUE, got " + Quoted(value) + " (no KEY)";
      options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
      return {};
    }
    case OptionId::Frames: {
      long long frames = 0;
      if (!ReadWhole(value, frames)) {
        if (AllDigits(value)) return prefix + Quoted(value) + " is more frames than can be counted";
        return prefix + "expected a whole number of frames, 0 or more, got " + Quoted(value);
      }
      options.frames = frames;
      return {};
    }
    case OptionId::Window: {
      std::size_t cross = value.find_first_of("xX");
      int width = 0, height = 0;
      if (cross == std::string_view::npos || !ReadWhole(value.substr(0, cross), width) ||
          !ReadWhole(value.substr(cross + 1), height))
        return prefix + "expected WIDTHxHEIGHT such as 1280x720, got " + Quoted(value);
      if (width < 1 || height < 1 || width > MaxWindowSide || height > MaxWindowSide)
        return prefix + "width and height must be 1 to " + std::to_string(MaxWindowSide) +
               " pixels, got " + Quoted(value);
      options.windowWidth = width;
      options.windowHeight = height;
      options.windowSizeGiven = true;
      return {};
    }
    case OptionId::Headless:
    case OptionId::RenderOffscreen:
    case OptionId::Fullscreen:
    case OptionId::Help:
    case OptionId::Version:
      break;
  }
  return prefix + "takes no value";
}

void ApplyFlag(OptionId id, LaunchOptions& options) {
  if (id == OptionId::Headless) options.headless = true;
  if (id == OptionId::RenderOffscreen) options.renderOffscreen = true;
  if (id == OptionId::Fullscreen) options.fullscreen = true;
  if (id == OptionId::Help) options.help = true;
  if (id == OptionId::Version) options.version = true;
}

// Exact match, case included; abbreviations are merely suggested, not accepted. The pointer refers
// to the constant table and never dangles; null means unknown.
const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : Options)
    if (option.name == name) return &option;
  return nullptr;
}

// Being a local static, the map is built on first use, so registering from another file's static
// initialiser works whatever the initialisation order. Its sorted order becomes the order of keys
// in the help.
std::map<std::string, std::string>& SettingHelpRegistry() {
  static std::map<std::string, std::string> registry;
  return registry;
}

// The documented --set key the player probably meant: one that differs only in letter case,
// the only one that starts with what was typed, or one a couple of typos away. Empty when
// nothing is close.
std::string ClosestSettingKey(std::string_view typed) {
  const std::map<std::string, std::string>& documented = SettingHelpRegistry();
  std::string prefixMatch;
  int prefixMatches = 0;
  for (const auto& [key, description] : documented) {
    // Returning at once lets a key that differs in case alone win over any prefix matches counted
    // so far.
    if (EditDistance(typed, key, LetterCase::Ignored) == 0) return key;
    // Unlike the distance tests, the prefix test respects letter case. Keys have no leading dashes
    // to count, so five characters here are five characters of the key itself.
    if (typed.size() >= 5 && key.starts_with(typed)) {
      prefixMatch = key;
      ++prefixMatches;
    }
  }
  if (prefixMatches == 1) return prefixMatch;
  std::string closest;
  std::size_t closestDistance = 3;
  for (const auto& [key, description] : documented) {
    std::size_t distance = EditDistance(typed, key, LetterCase::Ignored);
    if (distance < closestDistance) {
      closest = key;
      closestDistance = distance;
    }
  }
  return closest;
}

// Appends `text` word by word, breaking lines before column `width` and starting each new line
// with `indent` spaces. The first line continues from `column`.
void AppendWrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
                   std::size_t width = 80) {
  // Tells whether the next word needs a space before it; false at the start of each line, where
  // the indent already separates.
  bool lineHasWord = false;
  while (!text.empty()) {
    std::size_t end = text.find(' ');
    std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Runs of spaces yield empty words, which are dropped, so they collapse into a single space.
    if (word.empty()) continue;
    // A word wider than a whole line (a deep data folder) is cut into pieces that fit.
    while (indent + word.size() > width) {
      // A line that already holds a word gets no piece: room 0 forces a break first. With indent
      // 22 and width 80, a 100-character word gives 58 characters to the first line and leaves 42,
      // which fit the next. The indent must be smaller than the width, or room would stay 0 and
      // the loop would not end; column must not exceed the width, as the subtraction is unsigned.
      std::size_t room = lineHasWord ? 0 : width - column;
      if (room == 0) {
        out += '\n';
        out.append(indent, ' ');
        column = indent;
        lineHasWord = false;
        continue;
      }
      out += word.substr(0, room);
      word.remove_prefix(room);
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    }
    // The 1 is the joining space. At column 70 a 9-letter word ends exactly at 80 and stays; a
    // 10-letter word moves down.
    if (lineHasWord && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineHasWord = true;
  }
  // Written even for empty text, so callers can rely on the output ending its line.
  out += '\n';
}

// "  NAME  text", the text wrapped under itself; a long name pushes the text to the next line.
void AppendEntry(std::string& out, std::string_view name, std::string_view text) {
  constexpr std::size_t Indent = 22;
  out += "  ";
  out += name;
  std::size_t column = 2 + name.size();
  // At least two spaces must separate name and text. "--render-offscreen" has 18 characters and
  // reaches column 20, so it just fits; a 19-character name sends the text to the next line. This
  // test also keeps the unsigned padding below from wrapping round.
  if (column + 2 > Indent) {
    out += '\n';
    column = 0;
  }
  out.append(Indent - column, ' ');
  AppendWrapped(out, text, Indent, Indent);
}

}  // namespace

// The default is worked out on each call, from the environment as it is then.
std::filesystem::path LaunchOptions::DataDirOrDefault() const {
  return dataDir ? *dataDir : DefaultDataDir();
}

namespace {

ParsedCommandLine ParseArguments(std::span<const std::string_view> arguments) {
  ParsedCommandLine parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("-") || argument == "-" || argument == "--") {
      parsed.error =
          "unexpected argument " + Quoted(argument) + "; options start with -- (see --help)";
      return parsed;
    }
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    const OptionInfo* option = FindOption(name);
    if (!option) {
      parsed.error = UnknownOption(name);
      return parsed;
    }
    if (option->valueName.empty()) {
      if (equals != std::string_view::npos) {
        parsed.error =
            std::string(name) + ": takes no value, got " + Quoted(argument.substr(equals + 1));
        return parsed;
      }
      ApplyFlag(option->id, parsed.options);
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else {
      const std::string usage =
          "expected " + std::string(name) + " " + std::string(option->valueName);
      if (i + 1 == arguments.size()) {
        parsed.error = std::string(name) + ": missing value; " + usage;
        return parsed;
      }
      // "--script --headless" forgot the file; a value that does start with "--" can still be
      // given as --script=--odd-name.
      if (arguments[i + 1].starts_with("--")) {
        parsed.error = std::string(name) + ": missing value; " + usage +
                       ", but the next argument is " + std::string(arguments[i + 1]);
        return parsed;
      }
      value = arguments[++i];
    }
    parsed.error = ApplyValue(*option, value, parsed.options);
    if (!parsed.Ok()) return parsed;
  }
  // Without rendering there is no frame to save; saying so now beats a missing file at exit.
  if (parsed.options.screenshot && parsed.options.headless && !parsed.options.renderOffscreen)
    parsed.error =
        "--screenshot: needs rendering, which --headless skips; use --render-offscreen instead";
  return parsed;
}

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  ParsedCommandLine parsed = ParseArguments(arguments);
  // The message quotes what was typed; on the terminal, as in the log, its control characters
  // are escapes that can neither break the line nor steer the terminal.
  parsed.error = EscapeLogText(parsed.error);
  return parsed;
}

// The views point into argv and the vector is local; that is enough because the result keeps its
// own strings and paths. An argc of 0 or 1 gives a plain launch.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return ParseCommandLine(arguments);
}

void RegisterSettingHelp(std::string key, std::string description, SettingRule rule) {
  // Must come before the next line, which moves the key away.
  RegisterSettingRule(key, std::move(rule));
  SettingHelpRegistry()[std::move(key)] = std::move(description);
}

namespace {

std::string FirstBadSetting(const std::vector<std::pair<std::string, std::string>>& settings) {
  const auto& documented = SettingHelpRegistry();
  if (documented.empty()) return {};
  for (const auto& [key, text] : settings) {
    const std::string prefix = "--set " + key + ": ";
    if (!documented.contains(key)) {
      std::string message = prefix + "unknown key";
      if (std::string closest = ClosestSettingKey(key); !closest.empty())
        message += " (did you mean " + closest + "?)";
      return message + "; see --help for the keys";
    }
    const SettingRule* rule = FindSettingRule(key);
    const nlohmann::json value = Config::OverrideValue(text);
    if (rule && !rule->Accepts(value)) {
      std::string why = rule->Refusal(value);
      return prefix + (why.empty() ? "" : why + "; ") + "expected " + rule->Accepted() +
             ", got " + Quoted(text);
    }
  }
  return {};
}

}  // namespace

std::string CheckSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
  // Escaped as ParseCommandLine's messages are: a key or value may hold anything.
  return EscapeLogText(FirstBadSetting(settings));
}

// Returns copies, so later registrations do not alter a list already taken.
std::vector<std::pair<std::string, std::string>> RegisteredSettingHelp() {
  const auto& registry = SettingHelpRegistry();
  return {registry.begin(), registry.end()};
}

std::string HelpText() {
  std::string out;
  out += "Usage: whirlix [OPTION]...\n";
  AppendWrapped(out,
                "Plays Whirlix in a window. The same program serves tests, benchmarks and bug "
                "reports through --headless, --script and --dump-state.",
                0, 0);
  out += "\nOptions (a value may also follow '=', as in --frames=600):\n";
  for (const OptionInfo& option : Options) {
    std::string name(option.name);
    if (!option.valueName.empty()) name += " " + std::string(option.valueName);
    std::string text(option.meaning);
    if (option.id == OptionId::DataDir) {
      text += " (default: $XDG_DATA_HOME/whirlix, else ~/.local/share/whirlix; here " +
              DefaultDataDir().string() + ")";
    } else if (!option.defaultText.empty()) {
      text += " (default: " + std::string(option.defaultText) + ")";
    }
    AppendEntry(out, name, text);
  }

  out += "\nConfiguration keys for --set KEY=VALUE:\n";
  const auto settings = RegisteredSettingHelp();
  if (settings.empty()) out += "  (none documented in this build)\n";
  for (const auto& [key, description] : settings) AppendEntry(out, key, description);

  out += "\nScript lines (--script FILE):\n  ";
  AppendWrapped(out,
                "FRAME COMMAND ARGS, frames counting from 0, '#' starting a comment. Commands: "
                "tap PATH, press X Y, move X Y, release X Y (pixels), keydown KEY, keyup KEY "
                "(Left, Right, Up, Down, Escape, Return, Space, Tab, Shift, Pause or a letter), text STRING (quote it as \"...\" to "
                "keep '#' or spaces at either end), pause, resume, dump FILE, screenshot FILE, "
                "quit.",
                2, 2);
  out += '\n';
  AppendWrapped(out,
                "Exit status: 0 normally; 2 for a bad command line or script, reported on "
                "standard error before the first frame.",
                0, 0);
  return out;
}

// Reads no environment, so the result depends on the arguments alone: "/data" gives /data/whirlix,
// while "data" with home "/home/me" gives /home/me/.local/share/whirlix. With neither usable, the
// path is relative to the current folder.
std::filesystem::path DefaultDataDirFor(std::string_view xdgDataHome, std::string_view home) {
  // Relative values of XDG variables are to be ignored, as the XDG base directory rules say.
  if (!xdgDataHome.empty() && xdgDataHome.front() == '/')
    return std::filesystem::path(xdgDataHome) / "whirlix";
  if (!home.empty()) return std::filesystem::path(home) / ".local" / "share" / "whirlix";
  return "whirlix";
}

std::filesystem::path DefaultDataDir() {
  const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset. getpwuid answers null when it finds no entry, and its result
  // may sit in storage that a later call overwrites, so it is turned into a path before returning.
  if (!home || !*home) {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  // Null pointers become empty strings here, because a string_view must not be built from null.
  return DefaultDataDirFor(xdgDataHome ? xdgDataHome : "", home ? home : "");
}

}  // namespace engine
