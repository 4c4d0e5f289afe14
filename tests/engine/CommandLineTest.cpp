/*
 * Checks how command lines become launch options, what is said about bad ones, where data is kept
 * by default, and what the help prints. Parsing is driven by tables: a good case states its
 * changes to default options and the whole result is compared, while a bad case states a fragment
 * of the error. The help is checked by splitting its text back into entries and by measuring its
 * lines. Those checks depend on two things shared by the process: the environment, which a scoped
 * object sets and restores, and the registered setting descriptions, which these tests add to and
 * never remove.
 */
#include "engine/core/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// Takes only what follows the program name; the overload with a count and argv has its own test.
ParsedCommandLine Parse(const std::vector<std::string_view>& arguments) {
  return ParseCommandLine(arguments);
}

// Labels a failing table row in the trace. An empty argument list gives an empty label.
std::string Joined(const std::vector<std::string_view>& arguments) {
  std::string out;
  for (std::string_view argument : arguments) out += std::string(argument) + " ";
  return out;
}

// Because the result is compared as a whole, a row also fails when parsing alters an option that
// its change leaves alone. The views point at string literals, so they outlive the table.
struct GoodArguments {
  std::vector<std::string_view> arguments;
  std::function<void(LaunchOptions&)> change;  // from the defaults of a plain launch
};

TEST(CommandLineTest, ParsesGoodArguments) {
  const GoodArguments cases[] = {
      {{}, [](LaunchOptions&) {}},
      {{"--headless"}, [](LaunchOptions& o) { o.headless = true; }},
      {{"--render-offscreen", "--headless"},
       [](LaunchOptions& o) { o.renderOffscreen = o.headless = true; }},
      {{"--data-dir", "/tmp/d"}, [](LaunchOptions& o) { o.dataDir = "/tmp/d"; }},
      {{"--data-dir=/tmp/d"}, [](LaunchOptions& o) { o.dataDir = "/tmp/d"; }},
      {{"--set", "a=1", "--set=b=2", "--set", "a=3"},
       [](LaunchOptions& o) {
         // Repeated settings are kept in the order given and not merged: "a" appears twice, and it
         // is left to whoever reads the list to let the later one win. A repeated --frames, in
         // contrast, simply overwrites the earlier number.
         o.settings = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
       }},
      {{"--set", "key=", "--set", "k=v=w"},
       [](LaunchOptions& o) {
         // Only the first '=' separates key from value, so "k=v=w" gives "k" and "v=w". An empty
         // value is accepted; an empty key is an error, as the bad cases show.
         o.settings = {{"key", ""}, {"k", "v=w"}};
       }},
      {{"--frames", "0"}, [](LaunchOptions& o) { o.frames = 0; }},
      {{"--frames=600"}, [](LaunchOptions& o) { o.frames = 600; }},
      {{"--frames", "10", "--frames", "20"}, [](LaunchOptions& o) { o.frames = 20; }},
      {{"--frames", "9223372036854775807"},
       [](LaunchOptions& o) { o.frames = 9223372036854775807LL; }},
      {{"--window", "640x480"},
       [](LaunchOptions& o) {
         o.windowWidth = 640;
         o.windowHeight = 480;
         // Set even if the size given equals the default, so the flag has to be expected
         // separately from width and height.
         o.windowSizeGiven = true;
       }},
      {{"--window=16384X1", "--fullscreen"},
       [](LaunchOptions& o) {
         // Both ends of the allowed range, 16384 and 1, in one size; a capital X separates them as
         // well as a small one.
         o.windowWidth = 16384;
         o.windowHeight = 1;
         o.windowSizeGiven = true;
         o.fullscreen = true;
       }},
      {{"--script", "s.txt", "--dump-state=d.json", "--screenshot", "p.png"},
       [](LaunchOptions& o) {
         o.script = "s.txt";
         o.dumpState = "d.json";
         o.screenshot = "p.png";
       }},
      // A value that starts with "--" can still be given after '='.
      {{"--script=--odd"}, [](LaunchOptions& o) { o.script = "--odd"; }},
      // A single dash is an ordinary value, as in a file named "-".
      {{"--frames", "5", "--dump-state", "-x"},
       [](LaunchOptions& o) {
         o.frames = 5;
         o.dumpState = "-x";
       }},
      {{"--render-offscreen", "--screenshot", "p.png"},
       [](LaunchOptions& o) {
         o.renderOffscreen = true;
         o.screenshot = "p.png";
       }},
      {{"--headless", "--render-offscreen", "--screenshot", "p.png"},
       [](LaunchOptions& o) {
         // Headless alone refuses a screenshot, as a bad case below shows; rendering offscreen as
         // well makes it valid.
         o.headless = o.renderOffscreen = true;
         o.screenshot = "p.png";
       }},
      {{"--help"}, [](LaunchOptions& o) { o.help = true; }},
      {{"--version"}, [](LaunchOptions& o) { o.version = true; }},
  };
  for (const GoodArguments& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    ParsedCommandLine parsed = Parse(c.arguments);
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    LaunchOptions expected;
    c.change(expected);
    EXPECT_TRUE(parsed.options == expected);
  }
}

TEST(CommandLineTest, MainArgumentsSkipTheProgramName) {
  // There is no null after the last argument, so the parser must go by the count. If the program
  // name were not skipped, it would be rejected as an unexpected argument, just as "frames" is.
  const char* argv[] = {"whirlix", "--frames", "3"};
  ParsedCommandLine parsed = ParseCommandLine(3, argv);
  ASSERT_TRUE(parsed.Ok()) << parsed.error;
  EXPECT_EQ(parsed.options.frames, 3);
}

// The arguments are parsed as a whole, and the fragment may come from anywhere in the message, so
// rows can check just the part that matters to them.
struct BadArguments {
  std::vector<std::string_view> arguments;
  std::string_view error;  // a fragment of it
};

TEST(CommandLineTest, RejectsBadArgumentsWithOneLine) {
  // Rows that look alike fail at different steps. "-1" is taken as the value of --frames and then
  // fails as a number, while "--headless" after --script is not taken as a value at all. "0x10"
  // has the form of a size but is out of range, while "-5x10" does not even have the form.
  const BadArguments cases[] = {
      {{"--fram", "10"}, "unknown option --fram (did you mean --frames?)"},
      {{"--windwo", "1x1"}, "(did you mean --window?)"},
      {{"--headles"}, "(did you mean --headless?)"},
      {{"--screen=a.png"}, "unknown option --screen (did you mean --screenshot?)"},
      {{"--xyzzy"}, "unknown option --xyzzy; see --help"},
      {{"-h"}, "unknown option -h"},
      {{"frames"}, "unexpected argument \"frames\""},
      {{"--frames"}, "--frames: missing value; expected --frames N"},
      {{"--script", "--headless"}, "the next argument is --headless"},
      {{"--frames", "-1"}, "--frames: expected a whole number of frames, 0 or more, got \"-1\""},
      {{"--frames", "abc"}, "got \"abc\""},
      {{"--frames=1.5"}, "got \"1.5\""},
      {{"--frames="}, "got \"\""},
      {{"--frames", "99999999999999999999"}, "more frames than can be counted"},
      {{"--window", "0x10"}, "--window: width and height must be 1 to 16384 pixels, got \"0x10\""},
      {{"--window", "16385x10"}, "must be 1 to 16384"},
      {{"--window", "axb"}, "--window: expected WIDTHxHEIGHT such as 1280x720, got \"axb\""},
      {{"--window", "1280"}, "expected WIDTHxHEIGHT"},
      {{"--window", "1280x720x2"}, "expected WIDTHxHEIGHT"},
      {{"--window", "-5x10"}, "expected WIDTHxHEIGHT"},
      {{"--set", "foo"}, "--set: expected KEY=VALUE, got \"foo\" (no '=')"},
      {{"--set", "=v"}, "(no KEY)"},
      {{"--headless=yes"}, "--headless: takes no value, got \"yes\""},
      {{"--dump-state="}, "--dump-state: expected FILE"},
      {{"--headless", "--screenshot", "a.png"}, "--screenshot: needs rendering"},
      // Parsing stops at the first bad argument.
      {{"--frames", "x", "--window", "y"}, "--frames:"},
      {{"--version=2"}, "--version: takes no value, got \"2\""},
      // What was typed is quoted with its control characters escaped, as the log writes them.
      {{"--set", "a\x1b[2Jb"}, "--set: expected KEY=VALUE, got \"a\\x1b[2Jb\" (no '=')"},
      {{"--fr\nx"}, "unknown option --fr\\nx"},
      {{"--script", "--x\ry"}, "the next argument is --x\\ry"},
  };
  for (const BadArguments& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    ParsedCommandLine parsed = Parse(c.arguments);
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    // The message has to stay on one line even if the argument held a line break, so raw control
    // characters must be gone and their escapes, such as a backslash followed by "n", stand in
    // their place.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find_first_of("\r\x1b"), std::string::npos) << parsed.error;
  }
}

TEST(CommandLineTest, DefaultDataDirFollowsXdgRules) {
  // Both variables are passed in as values, so this test does not touch the environment. An
  // absolute XDG folder wins, then the home folder; with neither, the result is a path relative to
  // the working directory.
  struct {
    std::string_view xdgDataHome, home;
    std::filesystem::path expected;
  } const cases[] = {
      {"/x/data", "/home/p", "/x/data/whirlix"},
      {"/x", "", "/x/whirlix"},
      {"relative/data", "/home/p", "/home/p/.local/share/whirlix"},  // relative is ignored
      {"", "/home/p", "/home/p/.local/share/whirlix"},
      {"", "", "whirlix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdgDataHome) + " | " + std::string(c.home));
    EXPECT_EQ(DefaultDataDirFor(c.xdgDataHome, c.home), c.expected);
  }
}

// Each "  --option VALUE  text" entry of the help, its wrapped lines joined by single spaces.
std::map<std::string, std::string> HelpEntries(const std::string& help) {
  std::map<std::string, std::string> entries;
  std::istringstream lines(help);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.starts_with("  --")) {
      // Searching from 2 skips the indent, and a single space does not end the name: in "
      // --frames N  text" the gap is at 12, which leaves the 10 characters "--frames N".
      std::size_t gap = line.find("  ", 2);
      current = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
      // Without a gap the description starts on the next line, so the entry begins empty and the
      // continuation lines fill it.
      entries[current] =
          gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
    } else if (!current.empty() && line.starts_with("      ")) {
      entries[current] += " " + line.substr(line.find_first_not_of(' '));
    } else {
      // Any other line ends the entry, so that indented lines of a later section are not added to
      // the last option.
      current.clear();
    }
  }
  return entries;
}

// Sets an environment variable for the length of a scope. The environment belongs to the whole
// process, so the old state must come back before other tests run, even when an ASSERT returns
// early.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name(name) {
    // The old value is copied before setenv runs, since the pointer from getenv may not survive
    // the change.
    if (const char* old = std::getenv(name)) previous = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    // A variable that was unset is removed again rather than left empty; the optional keeps the
    // two cases apart.
    if (previous) {
      setenv(name, previous->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  // Not copied, so the name must outlive the object; the callers pass literals.
  const char* name;
  std::optional<std::string> previous;
};

TEST(CommandLineTest, HelpListsEveryOptionWithItsDefault) {
  // Must be in place before HelpText runs, because the help shows the data folder that results
  // from it.
  ScopedEnvironment xdg("XDG_DATA_HOME", "/srv/test-data");
  const std::map<std::string, std::string> entries = HelpEntries(HelpText());
  struct {
    std::string entry;
    std::vector<std::string_view> mentions;
  } const cases[] = {
      {"--data-dir DIR",
       {"(default: $XDG_DATA_HOME/whirlix, else ~/.local/share/whirlix; here "
        "/srv/test-data/whirlix)"}},
      {"--headless", {"1/60 s", "(default: off)"}},
      {"--render-offscreen", {"offscreen GL", "(default: off)"}},
      {"--set KEY=VALUE", {"repeatable", "(default: none)"}},
      {"--frames N", {"(default: unlimited)"}},
      {"--script FILE", {"(default: none)"}},
      {"--dump-state FILE", {"(default: none)"}},
      {"--screenshot FILE", {"PNG", "(default: none)"}},
      {"--window WxH", {"(default: 1280x720)"}},
      {"--fullscreen", {"(default: off)"}},
      {"--help", {"print this text"}},
      {"--version", {"print the version"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto entry = entries.find(c.entry);
    ASSERT_NE(entry, entries.end());
    // A fragment may run over a line break in the help, since the entries have their wrapped lines
    // joined by single spaces.
    for (std::string_view mention : c.mentions)
      EXPECT_NE(entry->second.find(mention), std::string::npos) << entry->second;
  }
}

TEST(CommandLineTest, HelpLinesFitEightyColumns) {
  // Stays registered after this test, which is why the sorting test below picks out its own keys
  // by prefix.
  RegisterSettingHelp("test.help.long",
                      "a description long enough that it has to be wrapped over more than one "
                      "line of the help text, and then some more words to be sure of it");
  // A data folder deeper than a line is wide must still not overflow it.
  for (const std::string& xdgDataHome : {std::string("/d"), "/" + std::string(120, 'd')}) {
    // The longer path is 121 characters, more than a whole line, so it cannot fit by wrapping at
    // spaces alone.
    ScopedEnvironment xdg("XDG_DATA_HOME", xdgDataHome);
    const std::string help = HelpText();
    SCOPED_TRACE(help);
    ASSERT_TRUE(help.ends_with('\n'));
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(CommandLineTest, RegisteredSettingsAreSortedAndReplaced) {
  // Registered out of order and with "b" twice: the list must come back sorted by key, with
  // "second" in place of "first" and no duplicate.
  RegisterSettingHelp("test.sort.b", "first");
  RegisterSettingHelp("test.sort.a", "alpha");
  RegisterSettingHelp("test.sort.b", "second");
  std::vector<std::pair<std::string, std::string>> ours;
  for (const auto& setting : RegisteredSettingHelp())
    if (setting.first.starts_with("test.sort.")) ours.push_back(setting);
  const std::vector<std::pair<std::string, std::string>> expected = {{"test.sort.a", "alpha"},
                                                                     {"test.sort.b", "second"}};
  EXPECT_EQ(ours, expected);
  const std::string help = HelpText();
  // The line break, the indent and the space after the key pin the match to the start of an entry,
  // not to a mention of the key within some text.
  std::size_t entry = help.find("\n  test.sort.b ");
  ASSERT_NE(entry, std::string::npos) << help;
  // Cuts out the entry's own line, without its line breaks. The comparison with npos must be
  // false, which means that "second" was found on the same line as the key.
  EXPECT_EQ(help.substr(entry + 1, help.find('\n', entry + 1) - entry - 1).find("second") ==
                std::string::npos,
            false);
}

}  // namespace
}  // namespace engine
