#pragma once
// Config: the game's configuration (assets/config/game.json), flattened to dotted keys
// ("social.delay_ms"), with overrides on top. Later sources win: the file, then environment
// variables named WHIRLIX_ plus the key in capitals with dots as underscores
// (WHIRLIX_SOCIAL_DELAY_MS), then each --set KEY=VALUE in the order given.
//
// Values keep their JSON kind; an override's text is read as JSON when it parses as a number,
// true/false or a quoted string, and as plain text otherwise, so `--set ads.fail=1` and
// `--set social.signin=ok` both mean what they say.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Config {
 public:
  Config() = default;
  // Reads and flattens a JSON file; a missing or malformed file throws std::runtime_error
  // naming the file and the place.
  static Config FromFile(const std::filesystem::path& file);
  static Config FromJson(const nlohmann::json& document);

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
  std::map<std::string, nlohmann::json, std::less<>> values;
};

}  // namespace engine
