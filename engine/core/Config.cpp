/*
 * Turns a JSON document into a flat map of dotted keys, lets environment variables and --set texts
 * replace entries, and hands values out by type with a fallback. The rules and file-only prefixes
 * live in process-wide tables shared by every Config, so they have to be filled before overrides
 * are applied or values read. Each getter passes a rule for its own type to Usable, which also
 * consults the key's registered rule and logs a refusal. Overrides are stored unchecked; a bad one
 * shows up only when its key is read. Later writes replace earlier ones, so ApplyEnvironment has
 * to run before Set for --set to win.
 */
#include "engine/core/Config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Recurses through non-empty objects only: {"a":{"b":1,"c":[2,3]}} gives a.b = 1 and a.c = [2,3],
// arrays staying whole. An empty object is kept as a value under its key, so Has still finds it;
// at the root there is no key and nothing is stored.
void Flatten(const nlohmann::json& node, const std::string& prefix,
             std::map<std::string, nlohmann::json, std::less<>>& out) {
  if (node.is_object() && !node.empty()) {
    for (const auto& [key, child] : node.items()) {
      Flatten(child, prefix.empty() ? key : prefix + "." + key, out);
    }
  } else if (!prefix.empty()) {
    out[prefix] = node;
  }
}

std::string EnvironmentName(std::string_view key) {
  std::string name = "WHIRLIX_";
  for (char c : key) {
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first. Only dots are replaced, so a.b and a_b share the variable WHIRLIX_A_B.
    name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

std::map<std::string, SettingRule, std::less<>>& SettingRules() {
  // Built on first use, so a registration made during static initialisation in another source file
  // finds a constructed map.
  static std::map<std::string, SettingRule, std::less<>> rules;
  return rules;
}

// What a value reads as where a text is wanted.
std::string TextOf(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string NumberText(double value) {
  char text[32];
  // Fifteen digits print 0.1 as "0.1", where seventeen would give 0.10000000000000001. The longest
  // result, such as -1.79769313486232e+308, is 22 characters and fits the buffer.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// The value as a whole number when it is one that fits 64 bits (300 and 300.0 alike).
std::optional<long long> WholeOf(const nlohmann::json& value) {
  // Has to come before the is_number_integer test, which is also true for unsigned numbers and
  // would let values above 2^63 - 1 wrap to negative ones.
  if (value.is_number_unsigned()) {
    std::uint64_t whole = value.get<std::uint64_t>();
    if (whole > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return {};
    return static_cast<long long>(whole);
  }
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    double number = value.get<double>();
    // 2^63 as a double: the first that no long long holds.
    constexpr double Limit = 9223372036854775808.0;
    // The range is checked before the cast because converting a double that does not fit is
    // undefined. -2^63 is itself a valid long long, so the lower bound is included and the upper
    // one is not.
    if (std::isfinite(number) && number == std::floor(number) && number >= -Limit && number < Limit)
      return static_cast<long long>(number);
  }
  return {};
}

// The rules the getters bring for their own result type, applied on top of whatever rule the key
// has.
const SettingRule IntRule =
    SettingRule::Whole(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
const SettingRule DoubleRule =
    SettingRule::Number(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
const SettingRule BoolRule = SettingRule::Boolean();
const SettingRule TextRule = SettingRule::Text();

}  // namespace

// ---- rules -----------------------------------------------------------------------------------

SettingRule SettingRule::Text() { return {}; }

// Like the other factories, fills only the fields its kind uses; Accepts and Accepted switch on
// the kind and leave the rest unread.
SettingRule SettingRule::Boolean() {
  SettingRule rule;
  rule.kind = Kind::Boolean;
  return rule;
}

SettingRule SettingRule::Whole(long long min, long long max) {
  SettingRule rule;
  rule.kind = Kind::Whole;
  rule.wholeMin = min;
  rule.wholeMax = max;
  return rule;
}

SettingRule SettingRule::Number(double min, double max) {
  SettingRule rule;
  rule.kind = Kind::Number;
  rule.numberMin = min;
  rule.numberMax = max;
  return rule;
}

SettingRule SettingRule::OneOf(std::vector<std::string> choices) {
  SettingRule rule;
  rule.kind = Kind::OneOf;
  rule.choices = std::move(choices);
  return rule;
}

SettingRule SettingRule::Custom(std::string accepted,
                                std::function<std::string(std::string_view)> refusal) {
  SettingRule rule;
  rule.kind = Kind::Custom;
  rule.accepted = std::move(accepted);
  rule.refusal = std::move(refusal);
  return rule;
}

std::string SettingRule::Refusal(const nlohmann::json& value) const {
  if (kind != Kind::Custom || !refusal) return {};
  // Runs the callback a second time for a value Accepts has already refused, so it should give the
  // same answer for the same text.
  return refusal(TextOf(value));
}

bool SettingRule::Accepts(const nlohmann::json& value) const {
  switch (kind) {
    case Kind::Custom:
      return !refusal || refusal(TextOf(value)).empty();
    case Kind::Text:
      return true;
    case Kind::Boolean: {
      if (value.is_boolean()) return true;
      // Floats are shut out before WholeOf, which would take 1.0 as 1: a Boolean rule accepts 1
      // but not 1.0, unlike a Whole rule.
      std::optional<long long> whole = value.is_number_float() ? std::nullopt : WholeOf(value);
      return whole && (*whole == 0 || *whole == 1);
    }
    case Kind::Whole: {
      std::optional<long long> whole = WholeOf(value);
      return whole && *whole >= wholeMin && *whole <= wholeMax;
    }
    case Kind::Number: {
      if (!value.is_number()) return false;
      double number = value.get<double>();
      return std::isfinite(number) && number >= numberMin && number <= numberMax;
    }
    case Kind::OneOf:
      // Compares as text because an override such as 1 or true has been read as a JSON number or
      // boolean, and still has to match the choice "1" or "true".
      return std::find(choices.begin(), choices.end(), TextOf(value)) != choices.end();
  }
  return false;
}

std::string SettingRule::Accepted() const {
  switch (kind) {
    case Kind::Custom:
      return accepted;
    case Kind::Text:
      return "any value";
    case Kind::Boolean:
      return "true, false, 1 or 0";
    case Kind::Whole:
      return "a whole number from " + std::to_string(wholeMin) + " to " + std::to_string(wholeMax);
    case Kind::Number:
      return "a number from " + NumberText(numberMin) + " to " + NumberText(numberMax);
    case Kind::OneOf: {
      std::string text;
      for (std::size_t i = 0; i < choices.size(); ++i) {
        // Three choices read "ok, fail or never"; a single one gets no separator.
        if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
        text += choices[i].empty() ? "\"\"" : choices[i];
      }
      return text;
    }
  }
  return {};
}

void RegisterSettingRule(std::string key, SettingRule rule) {
  SettingRules().insert_or_assign(std::move(key), std::move(rule));
}

namespace {

std::vector<std::string>& FileOnlyPrefixes() {
  static std::vector<std::string> prefixes;
  return prefixes;
}

bool KeepsFileValue(std::string_view key) {
  for (const std::string& prefix : FileOnlyPrefixes()) {
    // A plain text match that knows nothing of dots: the prefix "a.b" also covers a.bc, while
    // "a.b." covers only what lies below a.b.
    if (key.starts_with(prefix)) return true;
  }
  return false;
}

void LogKept(const std::string& source, std::string_view key) {
  Log::Warning("config", source + ": " + std::string(key) +
                             " takes only the configuration file's value; ignored");
}

}  // namespace

void KeepFileValues(std::string prefix) {
  auto& prefixes = FileOnlyPrefixes();
  if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
    prefixes.push_back(std::move(prefix));
}

const SettingRule* FindSettingRule(std::string_view key) {
  const auto& rules = SettingRules();
  auto found = rules.find(key);
  // Points into the map, whose nodes do not move when other keys are added; registering the same
  // key again changes the rule seen through the pointer.
  return found == rules.end() ? nullptr : &found->second;
}

// ---- reading and overriding ------------------------------------------------------------------

nlohmann::json Config::OverrideValue(std::string_view text) {
  JsonParse<nlohmann::json> parsed = ParseJsonText(text);
  // Only single values are taken as JSON. Text like [1,2] parses but stays plain text, as does ok,
  // which does not parse; "5" in quotes is a string where 5 is a number.
  if (parsed.Ok() && parsed.document->is_primitive()) return *parsed.document;
  return std::string(text);
}

Config Config::FromFile(const std::filesystem::path& file) {
  // Through the safe reader: a FIFO or device is refused, not waited on; a runaway file or a
  // document nested thousands deep is refused with the reason.
  JsonParse<nlohmann::json> read = ReadJsonFile(file);
  if (!read.Ok())
    throw std::runtime_error(file.string() + ": cannot read the configuration file: " + read.error);
  if (!read.document->is_object())
    throw std::runtime_error(file.string() + ": the file is not a JSON object");
  try {
    return FromJson(*read.document);
  } catch (const std::exception& error) {
    throw std::runtime_error(file.string() + ": " + error.what());
  }
}

Config Config::FromJson(const nlohmann::json& document, std::string source) {
  Config config;
  Flatten(document, "", config.values);
  for (const auto& [key, value] : config.values) config.origins[key] = source + ": " + key;
  return config;
}

void Config::ApplyEnvironment() {
  // Walks the keys already present, so a variable for a key the configuration lacks has no effect.
  for (auto& [key, value] : values) {
    std::string name = EnvironmentName(key);
    if (const char* text = std::getenv(name.c_str())) {
      if (KeepsFileValue(key)) {
        LogKept(name, key);
        continue;
      }
      value = OverrideValue(text);
      origins[key] = name + " (" + key + ")";
      // Forgets an earlier warning, so that the new value gets its own if it is refused too.
      reported.erase(key);
    }
  }
}

bool Config::Set(std::string_view key, std::string_view text) {
  auto found = values.find(key);
  // Taken before the write below, which creates the key when it is missing.
  bool known = found != values.end();
  if (KeepsFileValue(key)) {
    LogKept("--set " + std::string(key), key);
    return known;
  }
  std::string name(key);
  values[name] = OverrideValue(text);
  origins[name] = "--set " + name;
  reported.erase(name);
  return known;
}

const nlohmann::json* Config::Usable(std::string_view key, const SettingRule& rule,
                                     const std::string& fallbackText) const {
  auto found = values.find(key);
  if (found == values.end()) return nullptr;
  const nlohmann::json& value = found->second;
  const SettingRule* own = FindSettingRule(key);
  // The key's own rule is judged first and is the one named when both refuse. A false result
  // implies `own` is not null, which the dereference below relies on.
  bool ownAccepts = !own || own->Accepts(value);
  if (ownAccepts && rule.Accepts(value)) return &value;
  // insert reports true only the first time, so a key read every frame logs one warning until an
  // override replaces its value. An absent key has already returned null without logging.
  if (reported.insert(std::string(key)).second) {
    auto origin = origins.find(key);
    std::string where = origin != origins.end() ? origin->second : std::string(key);
    const SettingRule& broken = ownAccepts ? rule : *own;
    std::string why = broken.Refusal(value);
    Log::Warning("config", where + ": " + (why.empty() ? "" : why + "; ") + "expected " +
                               broken.Accepted() + ", got " + value.dump() +
                               "; using " + fallbackText);
  }
  return nullptr;
}

bool Config::Has(std::string_view key) const { return values.find(key) != values.end(); }

std::string Config::GetString(std::string_view key, std::string_view fallback) const {
  // dump() puts the fallback in quotes for the warning. TextRule accepts everything, so only the
  // key's own rule can refuse here.
  const nlohmann::json* value = Usable(key, TextRule, nlohmann::json(fallback).dump());
  return value ? TextOf(*value) : std::string(fallback);
}

int Config::GetInt(std::string_view key, int fallback) const {
  const nlohmann::json* value = Usable(key, IntRule, std::to_string(fallback));
  // Usable has applied IntRule, so WholeOf has a value and the cast loses nothing; 3000000000 is
  // above 2147483647 and ends as the fallback.
  return value ? static_cast<int>(*WholeOf(*value)) : fallback;
}

double Config::GetDouble(std::string_view key, double fallback) const {
  const nlohmann::json* value = Usable(key, DoubleRule, NumberText(fallback));
  return value ? value->get<double>() : fallback;
}

bool Config::GetBool(std::string_view key, bool fallback) const {
  const nlohmann::json* value = Usable(key, BoolRule, fallback ? "true" : "false");
  if (!value) return fallback;
  // Whatever BoolRule accepted that is not a boolean is the whole number 0 or 1, so WholeOf cannot
  // be empty.
  return value->is_boolean() ? value->get<bool>() : *WholeOf(*value) != 0;
}

}  // namespace engine
