#include "engine/core/Config.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {
namespace {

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

nlohmann::json ReadOverride(std::string_view text) {
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_discarded() && (parsed.is_primitive())) return parsed;
  return std::string(text);
}

std::string EnvironmentName(std::string_view key) {
  std::string name = "WHIRLIX_";
  for (char c : key) {
    name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

Config Config::FromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot read the configuration file");
  std::stringstream text;
  text << in.rdbuf();
  try {
    nlohmann::json document = nlohmann::json::parse(text.str());
    if (!document.is_object()) throw std::runtime_error("the file is not a JSON object");
    return FromJson(document);
  } catch (const std::exception& error) {
    throw std::runtime_error(file.string() + ": " + error.what());
  }
}

Config Config::FromJson(const nlohmann::json& document) {
  Config config;
  Flatten(document, "", config.values);
  return config;
}

void Config::ApplyEnvironment() {
  for (auto& [key, value] : values) {
    if (const char* text = std::getenv(EnvironmentName(key).c_str())) value = ReadOverride(text);
  }
}

bool Config::Set(std::string_view key, std::string_view text) {
  auto found = values.find(key);
  bool known = found != values.end();
  values[std::string(key)] = ReadOverride(text);
  return known;
}

bool Config::Has(std::string_view key) const { return values.find(key) != values.end(); }

std::string Config::GetString(std::string_view key, std::string_view fallback) const {
  auto found = values.find(key);
  if (found == values.end()) return std::string(fallback);
  if (found->second.is_string()) return found->second.get<std::string>();
  return found->second.dump();
}

int Config::GetInt(std::string_view key, int fallback) const {
  auto found = values.find(key);
  if (found == values.end() || !found->second.is_number()) return fallback;
  return found->second.get<int>();
}

double Config::GetDouble(std::string_view key, double fallback) const {
  auto found = values.find(key);
  if (found == values.end() || !found->second.is_number()) return fallback;
  return found->second.get<double>();
}

bool Config::GetBool(std::string_view key, bool fallback) const {
  auto found = values.find(key);
  if (found == values.end()) return fallback;
  if (found->second.is_boolean()) return found->second.get<bool>();
  if (found->second.is_number()) return found->second.get<double>() != 0;
  return fallback;
}

}  // namespace engine
