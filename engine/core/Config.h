#pragma once
// Config: the game's configuration (assets/config/game.json), flattened to dotted keys
// ("social.delay_ms"), with overrides on top. Later sources win: the file, then environment
// variables named WHIRLIX_ plus the key in capitals with dots as underscores
// (WHIRLIX_SOCIAL_DELAY_MS), then each --set KEY=VALUE in the order given.
//
// Values keep their JSON kind; an override's text is read as JSON when it parses as a number,
// true/false or a quoted string, and as plain text otherwise, so `--set ads.fail=1` and
// `--set social.signin=ok` both mean what they say.
//
// A key may have a SettingRule saying what it accepts (registered at start-up, with the --set
// help). The getters read a value only when it fits both the key's rule and the type asked for
// (an int never comes from 3000000000 or 1e10); any other value is logged once, naming where it
// came from, the key and what is accepted, and the getter answers its fallback.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// What one configuration key accepts.
class SettingRule {
 public:
  // Any value.
  static SettingRule Text();
  // true or false; 1 and 0 mean the same.
  static SettingRule Boolean();
  // A whole number from `min` to `max`, both included (300 and 300.0 alike).
  static SettingRule Whole(long long min, long long max);
  // Any finite number from `min` to `max`, both included.
  static SettingRule Number(double min, double max);
  // One of these texts, compared exactly.
  static SettingRule OneOf(std::vector<std::string> choices);
  // A text that `refusal` finds nothing wrong with: it answers why a text is refused (for the
  // message, before "expected"), or "" for a good one. `accepted` is what Accepted() answers.
  static SettingRule Custom(std::string accepted,
                            std::function<std::string(std::string_view text)> refusal);

  bool Accepts(const nlohmann::json& value) const;
  // Why the value is refused when the rule has more to say than Accepted(): "Escape is the
  // game's own key". Empty for an accepted value and for rules with nothing more to say.
  std::string Refusal(const nlohmann::json& value) const;
  // The accepted values as an error message gives them after "expected": "true, false, 1 or 0",
  // "a whole number from 0 to 3600000", "ok, fail or never".
  std::string Accepted() const;

 private:
  enum class Kind { Text, Boolean, Whole, Number, OneOf, Custom };
  Kind kind = Kind::Text;
  long long wholeMin = 0, wholeMax = 0;
  double numberMin = 0, numberMax = 0;
  std::vector<std::string> choices;
  std::string accepted;
  std::function<std::string(std::string_view)> refusal;
};

// Gives `key` a rule (replacing an earlier one). Call during start-up, before the configuration
// is read.
void RegisterSettingRule(std::string key, SettingRule rule);
// The rule of `key`, or null when it has none.
const SettingRule* FindSettingRule(std::string_view key);

// Keys starting with `prefix` keep the value of the configuration file: the environment and
// --set leave them as they are (each attempt is logged, without its value). For values that must
// not come from outside, such as the profile's passwords, which a stray variable would make
// every saved entry unreadable. Call during start-up, before the configuration is read.
void KeepFileValues(std::string prefix);

class Config {
 public:
  Config() = default;
  // Reads and flattens a JSON file; a missing or malformed file throws std::runtime_error
  // naming the file and the place.
  static Config FromFile(const std::filesystem::path& file);
  // `source` names the document in messages about its values.
  static Config FromJson(const nlohmann::json& document, std::string source = "config/game.json");
  // The value an override's text stands for, as Set and the environment read it.
  static nlohmann::json OverrideValue(std::string_view text);

  // Applies the environment overrides for every key the configuration has.
  void ApplyEnvironment();
  // One --set override. Answers false (and still applies it) when the key is not one the
  // configuration file knows, so that the caller can warn about a likely typo.
  bool Set(std::string_view key, std::string_view text);

  bool Has(std::string_view key) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  int GetInt(std::string_view key, int fallback = 0) const;
  double GetDouble(std::string_view key, double fallback = 0) const;
  bool GetBool(std::string_view key, bool fallback = false) const;
  const std::map<std::string, nlohmann::json, std::less<>>& Values() const { return values; }

 private:
  // The value of `key` when it fits `rule` (and the key's own rule); else null, the refusal
  // logged once with `fallbackText`.
  const nlohmann::json* Usable(std::string_view key, const SettingRule& rule,
                               const std::string& fallbackText) const;

  std::map<std::string, nlohmann::json, std::less<>> values;
  // Where each value came from: the file's name, an environment variable or "--set KEY".
  std::map<std::string, std::string, std::less<>> origins;
  mutable std::set<std::string, std::less<>> reported;
};

}  // namespace engine
