// Configuration values that do not fit: what a key's rule accepts, the getters' logged
// fallbacks for the file's values, and the --set check with its "did you mean".

#include "engine/core/Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/services/LocalGamesService.h"
#include "support/TestEngine.h"

namespace engine {
namespace {

// Exercises the two points at which a configuration value meets its rule. Getters on a Config
// check a value when it is read: one that does not fit gives a log line and the caller's fallback.
// CheckSettings checks key and value pairs up front and answers with an error text, empty when all
// is well. Rules are registered by key rather than on a Config, so a test registers them before it
// reads or checks. Messages are read back by counting the retained log lines that contain a given
// text, so a test that counts clears the log first.
int LogLinesWith(const std::string& part) {
  auto lines = Log::Recent(Log::Capacity);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(part) != std::string::npos;
  }));
}

TEST(ConfigValues, RulesAcceptWhatTheySay) {
  struct Case {
    SettingRule rule;
    const char* text;  // as --set gives it
    bool accepted;
  } cases[] = {
      {SettingRule::Boolean(), "true", true},
      {SettingRule::Boolean(), "false", true},
      {SettingRule::Boolean(), "1", true},
      {SettingRule::Boolean(), "0", true},
      {SettingRule::Boolean(), "no", false},
      {SettingRule::Boolean(), "2", false},
      {SettingRule::Boolean(), "1.0", false},
      {SettingRule::Boolean(), "", false},
      {SettingRule::Whole(0, 3600000), "300", true},
      {SettingRule::Whole(0, 3600000), "300.0", true},
      {SettingRule::Whole(0, 3600000), "3600000", true},
      {SettingRule::Whole(0, 3600000), "3600001", false},
      {SettingRule::Whole(0, 3600000), "-1", false},
      {SettingRule::Whole(0, 3600000), "3000000000", false},
      {SettingRule::Whole(0, 3600000), "18446744073709551616", false},
      {SettingRule::Whole(0, 3600000), "1e10", false},
      {SettingRule::Whole(0, 3600000), "2.5", false},
      {SettingRule::Whole(0, 3600000), "abc", false},
      {SettingRule::Whole(0, 3600000), "true", false},
      {SettingRule::Number(0, 3600), "2.5", true},
      {SettingRule::Number(0, 3600), "0", true},
      {SettingRule::Number(0, 3600), "-0.5", false},
      {SettingRule::Number(0, 3600), "1e10", false},
      {SettingRule::Number(0, 3600), "five", false},
      {SettingRule::OneOf({"ok", "fail", "never"}), "never", true},
      {SettingRule::OneOf({"ok", "fail", "never"}), "OK", false},
      {SettingRule::OneOf({"ok", "fail", "never"}), "1", false},
      {SettingRule::Text(), "anything at all", true},
      {SettingRule::Text(), "12", true},
  };
  // Accepts sees the value OverrideValue makes of the text, not the text itself, so the outcome
  // depends on how that value fits the rule: "300.0" passes as whole, yet "1.0" is no Boolean. The
  // row 18446744073709551616 is 2^64; cut to 64 bits it would become 0, which lies inside 0 to
  // 3600000, so only a real range check refuses it.
  for (const Case& c : cases) {
    EXPECT_EQ(c.rule.Accepts(Config::OverrideValue(c.text)), c.accepted)
        << c.rule.Accepted() << " <- \"" << c.text << "\"";
  }
}

TEST(ConfigValues, AFileValueThatDoesNotFitIsLoggedAndTheFallbackUsed) {
  Config config = Config::FromJson(nlohmann::json::parse(R"({
    "social": {"delay_ms": 3000000000, "huge": 1e10, "half": 2.5, "whole": 300.0, "ok": 300,
               "low": -2147483648, "word": "300"},
    "ads": {"enabled": "no", "fail": 1, "two": 2, "off": false}
  })"));
  // Cleared after the Config is built, so the counts below cover only what the getters write.
  Log::Clear();
  struct IntCase {
    const char* key;
    // What GetInt must return when asked with fallback 7; rows that do fit use another number, so
    // a fallback cannot pass for a value read.
    int value;
    const char* got;  // empty: read without a message
  } ints[] = {
      {"social.delay_ms", 7, "3000000000"}, {"social.huge", 7, "10000000000.0"},
      {"social.half", 7, "2.5"},            {"social.word", 7, "\"300\""},
      {"social.whole", 300, ""},            {"social.ok", 300, ""},
      {"social.low", -2147483647 - 1, ""},  {"social.missing", 7, ""},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(config.GetInt(c.key, 7), c.value) << c.key;
    // Rows with an empty text check the returned value only. For the others the message must
    // appear exactly once and show the value as JSON: 1e10 becomes 10000000000.0, and the string
    // "300" keeps its quotes, which tells it from the number 300.
    if (*c.got) {
      EXPECT_EQ(LogLinesWith(std::string("config/game.json: ") + c.key +
                             ": expected a whole number from -2147483648 to 2147483647, got " +
                             c.got + "; using 7"),
                1)
          << c.key;
    }
  }
  struct BoolCase {
    const char* key;
    bool value;
    bool logged;
  } bools[] = {{"ads.enabled", true, true}, {"ads.two", true, true}, {"ads.fail", true, false},
               {"ads.off", false, false}};
  // The fallback is true, so "no", 2 and 1 all come back as true. The log count tells them apart:
  // one line for the first two, none for the 1, which was really read.
  for (const BoolCase& c : bools) {
    EXPECT_EQ(config.GetBool(c.key, true), c.value) << c.key;
    EXPECT_EQ(LogLinesWith(std::string(c.key) + ": expected true, false, 1 or 0"), c.logged ? 1 : 0)
        << c.key;
  }
  // Fitting depends on the getter as well as the value: "no" is no number, so 0.5 comes back,
  // while the 1e10 that GetInt refused is read as a double.
  EXPECT_DOUBLE_EQ(config.GetDouble("ads.enabled", 0.5), 0.5);
  EXPECT_DOUBLE_EQ(config.GetDouble("social.huge", 0.5), 1e10);

  // Asked again: the same fallback, not a second message.
  EXPECT_EQ(config.GetInt("social.delay_ms", 7), 7);
  // Has to be counted before the Set below, since the message for the override contains this same
  // text and would make it 2.
  EXPECT_EQ(LogLinesWith("social.delay_ms: expected"), 1);
  // A --set of its own is reported as such.
  config.Set("social.delay_ms", "1e10");
  // The override replaces the file's value and does not fit either. It earns a message of its own
  // although this key was already reported once.
  EXPECT_EQ(config.GetInt("social.delay_ms", 7), 7);
  EXPECT_EQ(LogLinesWith("--set social.delay_ms: expected a whole number"), 1);
}

TEST(ConfigValues, AKeysOwnRuleNarrowsWhatItsGetterReads) {
  // GetInt alone would take 101, which an int holds; the registered range is what turns it away.
  // Both ends belong to the range, so the 100 set at the end is read.
  RegisterSettingRule("test.values.delay", SettingRule::Whole(0, 100));
  RegisterSettingRule("test.values.answer", SettingRule::OneOf({"ok", "fail"}));
  Config config = Config::FromJson(nlohmann::json::parse(
      R"({"test": {"values": {"delay": 101, "answer": "maybe"}}})"));
  Log::Clear();
  EXPECT_EQ(config.GetInt("test.values.delay", 5), 5);
  EXPECT_EQ(LogLinesWith("test.values.delay: expected a whole number from 0 to 100, got 101; "
                         "using 5"),
            1);
  EXPECT_EQ(config.GetString("test.values.answer", "ok"), "ok");
  EXPECT_EQ(LogLinesWith("test.values.answer: expected ok or fail, got \"maybe\""), 1);
  config.Set("test.values.delay", "100");
  EXPECT_EQ(config.GetInt("test.values.delay", 5), 100);
}

// The games service reads its delay through the getter: a value no int holds leaves the
// default 300 ms (18 frames of 1/60 s) instead of a wrapped or undefined one.
TEST(ConfigValues, TheGamesServiceKeepsItsDefaultDelayForAValueThatDoesNotFit) {
  // 3000000000 cut to 32 bits would be -1294967296, a negative delay; "soon" is not a number at
  // all.
  for (const char* delay : {"3000000000", "1e10", "soon"}) {
    SCOPED_TRACE(delay);
    whirlix::testing::TestEngine game({}, {{"social.delay_ms", delay}});
    LocalGamesService& local = LocalGamesService::Of(game.engine);
    local.InitializeInstance(GamesClientConfiguration::Builder().Build());
    local.Activate();
    // Empty until the callback runs, so "no answer yet" stays distinct from an answer of false,
    // which would also fail the first check.
    std::optional<bool> answer;
    local.Authenticate([&](bool ok) { answer = ok; });
    // 17 frames are about 283 ms, short of 300; the two more below make 19, about 317 ms. Frame 18
    // falls right on the delay, so the checks stay one frame to either side of it.
    game.RunFrames(17);
    EXPECT_FALSE(answer) << "not before the default delay";
    game.RunFrames(2);
    EXPECT_EQ(answer, true);
  }
}

TEST(ConfigValues, SetNamesTheKeyAndWhatItAccepts) {
  RegisterSettingHelp("test.check.delay_ms", "milliseconds", SettingRule::Whole(0, 3600000));
  RegisterSettingHelp("test.check.enabled", "on or off", SettingRule::Boolean());
  RegisterSettingHelp("test.check.signin", "answer", SettingRule::OneOf({"ok", "fail", "never"}));
  // Registered without a rule, so a plain file name passes the check.
  RegisterSettingHelp("test.check.seed", "a file");
  struct Case {
    const char* key;
    const char* value;
    // The whole text is compared, not a part of it. Values are quoted as typed, so 1e10 stays
    // "1e10" here, unlike in the getter's message. A suggestion appears for a dropped letter,
    // different case or a cut-off key, and is left out when no key comes close.
    const char* error;  // empty: accepted
  } cases[] = {
      {"test.check.delay_ms", "0", ""},
      {"test.check.enabled", "false", ""},
      {"test.check.signin", "never", ""},
      {"test.check.seed", "players.json", ""},
      {"test.check.delay_ms", "3000000000",
       "--set test.check.delay_ms: expected a whole number from 0 to 3600000, got \"3000000000\""},
      {"test.check.delay_ms", "1e10",
       "--set test.check.delay_ms: expected a whole number from 0 to 3600000, got \"1e10\""},
      {"test.check.delay_ms", "soon",
       "--set test.check.delay_ms: expected a whole number from 0 to 3600000, got \"soon\""},
      {"test.check.enabled", "no",
       "--set test.check.enabled: expected true, false, 1 or 0, got \"no\""},
      {"test.check.signin", "maybe",
       "--set test.check.signin: expected ok, fail or never, got \"maybe\""},
      {"test.check.enabld", "true",
       "--set test.check.enabld: unknown key (did you mean test.check.enabled?); see --help for "
       "the keys"},
      {"Test.Check.Enabled", "true",
       "--set Test.Check.Enabled: unknown key (did you mean test.check.enabled?); see --help for "
       "the keys"},
      {"test.check.sig", "ok",
       "--set test.check.sig: unknown key (did you mean test.check.signin?); see --help for the "
       "keys"},
      {"nothing.like.it", "1", "--set nothing.like.it: unknown key; see --help for the keys"},
      // Control characters in what was typed are escapes, as in the log.
      {"test.check.signin", "o\x1b[2Jk\n",
       "--set test.check.signin: expected ok, fail or never, got \"o\\x1b[2Jk\\n\""},
      {"nothing\rlike\x07it", "1", "--set nothing\\rlike\\x07it: unknown key; see --help for the keys"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckSettings({{c.key, c.value}}), c.error) << c.key << "=" << c.value;
  }
  // The first bad one of several is the one named.
  EXPECT_EQ(CheckSettings({{"test.check.signin", "ok"},
                           {"test.check.enabled", "yes"},
                           {"test.check.delay_ms", "-1"}}),
            "--set test.check.enabled: expected true, false, 1 or 0, got \"yes\"");
}

}  // namespace
}  // namespace engine
