/*
 * Turns comma-separated key names into the key codes that steer left and right, and settles which
 * text applies when the command line, the environment and the saved file each offer one.
 * ParseKeyList does the reading for all of them, so the same names are accepted everywhere. A text
 * that cannot be used gives way to the side's default keys, and the checks refuse or replace lists
 * that would put one key on both sides. SavedSteeringKeys::Update stores the command line's keys
 * and then reads the file back through Load. SteeringHint words the resulting keys for the player.
 */
#include "game/driving/SteeringKeys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

namespace whirlix {
namespace {

using engine::KeyCode;

// Blank text comes back as an empty string, which the callers test for. The casts to unsigned char
// matter because std::isspace is undefined for negative char values.
std::string Trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// "left", "LEFT" -> "Left", as KeyFromName spells the names.
std::string Capitalised(std::string name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return name;
}

bool IsSteeringSetting(std::string_view key) {
  return key == LeftKeysSetting || key == RightKeysSetting;
}

// "input.left" becomes "WHIRLIX_INPUT_LEFT".
std::string EnvironmentName(std::string_view key) {
  std::string name = "WHIRLIX_";
  for (char c : key)
    name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Text that fails to parse and text that names no key both end in the fallback. The reason is
// dropped here, so a caller that wants to warn has to parse the text itself first. Should the
// fallback fail as well, the list is empty.
std::vector<KeyCode> KeysOr(std::string_view text, std::string_view fallback) {
  std::string why;
  std::optional<std::vector<KeyCode>> keys = ParseKeyList(text, why);
  if (!keys || keys->empty()) keys = ParseKeyList(fallback, why);
  return keys.value_or(std::vector<KeyCode>{});
}

// How the hint draws a key: the arrows as arrows, letters as they are, names in capitals.
std::string HintName(KeyCode key) {
  switch (key) {
    case KeyCode::LeftArrow:
      return "\u2190";
    case KeyCode::RightArrow:
      return "\u2192";
    case KeyCode::UpArrow:
      return "\u2191";
    case KeyCode::DownArrow:
      return "\u2193";
    default:
      break;
  }
  std::string name(engine::KeyName(key));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string Joined(const std::vector<KeyCode>& keys) {
  std::string text;
  for (KeyCode key : keys) text += (text.empty() ? "" : " ") + HintName(key);
  return text;
}

}  // namespace

SteeringKeys SteeringKeys::From(const engine::Config& config) {
  SteeringKeys keys;
  keys.left = KeysOr(config.GetString(LeftKeysSetting, DefaultLeftKeys), DefaultLeftKeys);
  keys.right = KeysOr(config.GetString(RightKeysSetting, DefaultRightKeys), DefaultRightKeys);
  return keys;
}

std::optional<std::vector<KeyCode>> ParseKeyList(std::string_view text, std::string& why) {
  std::vector<KeyCode> keys;
  // Blank text is a valid, empty list, while nullopt means an error described in `why`. Callers
  // keep the two apart: empty stands for the defaults, an error is reported.
  if (Trimmed(text).empty()) return keys;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string name =
        Trimmed(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    const std::string spelled = Capitalised(name);
    // This catches "A,,D" and also a trailing comma: after "A," the start equals the text's
    // length, the last name is empty and the whole list is refused.
    if (name.empty()) {
      why = "an empty key name";
      return std::nullopt;
    }
    static const std::pair<const char*, const char*> Reserved[] = {
        {"Escape", "the back key"},   {"Esc", "the back key"},       {"Return", "the confirm key"},
        {"Enter", "the confirm key"}, {"F11", "the fullscreen key"}, {"F12", "the screenshot key"},
        {"P", "the pause key"},       {"Pause", "the pause key"}};
    // The comparison uses the capitalised spelling, so "esc" and "ESC" are both caught. It comes
    // before the key lookup so that the message can say what the key is for instead of calling it
    // unknown.
    for (const auto& [reserved, role] : Reserved) {
      if (spelled == reserved) {
        why = name + " is the game's own key (" + role + "), not for steering";
        return std::nullopt;
      }
    }
    const KeyCode key = engine::KeyFromName(spelled);
    if (key == KeyCode::None) {
      why = "unknown key \"" + name + "\"";
      return std::nullopt;
    }
    // A repeated key is kept once, at its first place: "A,Left,a" gives two keys. SteeringHint
    // pairs the sides by position and size, so a duplicate would upset its text.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return keys;
}

// The check returns an empty string for acceptable text and the reason otherwise. Blank text
// passes, because ParseKeyList returns an engaged optional holding an empty list, and each of its
// failures fills in `why`.
engine::SettingRule KeyListRule() {
  return engine::SettingRule::Custom(
      "key names separated by commas: Left, Right, Up, Down, Space, Tab, Shift or a letter, in "
      "any case (Escape, Return, P, Pause, F11 and F12 are the game's own)",
      [](std::string_view text) {
        std::string why;
        return ParseKeyList(text, why) ? std::string() : why;
      });
}

// Returns an empty string when the sides share no key, otherwise a message for the command line.
// The settings are laid over the saved texts in order, so a later setting of the same side wins,
// and a side set now is also checked against the saved keys of the other.
std::string CheckSteeringSides(const std::vector<std::pair<std::string, std::string>>& settings,
                               const std::map<std::string, std::string, std::less<>>& saved) {
  std::map<std::string, std::string, std::less<>> texts = saved;
  std::string lastSet;  // the side the command line set last, named in the message
  for (const auto& [key, value] : settings) {
    if (!IsSteeringSetting(key)) continue;
    texts[key] = value;
    lastSet = key;
  }
  // A side that is missing or blank is compared by its default keys, since those are what will
  // steer. Setting one side to a default key of the other is therefore a clash even when the other
  // was never set.
  auto text = [&](std::string_view key, std::string_view fallback) {
    auto found = texts.find(key);
    return found == texts.end() || Trimmed(found->second).empty() ? std::string(fallback)
                                                                  : found->second;
  };
  const std::string leftText = text(LeftKeysSetting, DefaultLeftKeys);
  const std::string rightText = text(RightKeysSetting, DefaultRightKeys);
  const std::vector<KeyCode> left = KeysOr(leftText, DefaultLeftKeys);
  const std::vector<KeyCode> right = KeysOr(rightText, DefaultRightKeys);
  for (KeyCode key : left) {
    if (std::find(right.begin(), right.end(), key) == right.end()) continue;
    // The side set last is named as the one at fault and the other is offered as the one to
    // change. With no steering setting at all lastSet is empty and the left side is named.
    const bool rightLast = lastSet == RightKeysSetting;
    const std::string named =
        rightLast ? std::string(RightKeysSetting) : std::string(LeftKeysSetting);
    const std::string other =
        rightLast ? std::string(LeftKeysSetting) : std::string(RightKeysSetting);
    const std::string otherText = rightLast ? leftText : rightText;
    return "--set " + named + ": " + std::string(engine::KeyName(key)) +
           " would steer both ways: it is also a key of " + other + " (" + otherText +
           "); give each side its own keys, e.g. --set " + other + "=...";
  }
  return {};
}

// Returns the settings the caller has to put back to their defaults, as pairs of key and default
// text; an empty result means nothing was replaced. Each replacement is also logged as a warning.
// First each side is read by itself, then the two are compared for a shared key.
std::vector<std::pair<std::string, std::string>> CheckSteeringEnvironment(
    const std::vector<std::pair<std::string, std::string>>& settings,
    const std::map<std::string, std::string, std::less<>>& saved) {
  struct Side {
    std::string_view key, fallback;
    std::string text;
    bool fromEnvironment = false;
  };
  Side sides[] = {{LeftKeysSetting, DefaultLeftKeys, std::string(DefaultLeftKeys)},
                  {RightKeysSetting, DefaultRightKeys, std::string(DefaultRightKeys)}};
  std::vector<std::pair<std::string, std::string>> replaced;
  auto useDefault = [&](Side& side, const std::string& why) {
    const std::string variable = EnvironmentName(side.key);
    engine::Log::Warning("config", variable + " (" + std::string(side.key) + "): " + why +
                                       "; using \"" + std::string(side.fallback) + "\"");
    side.text = side.fallback;
    side.fromEnvironment = false;
    replaced.emplace_back(side.key, side.fallback);
  };
  for (Side& side : sides) {
    const bool set = std::any_of(settings.begin(), settings.end(),
                                 [&](const auto& setting) { return setting.first == side.key; });
    // Skipping here leaves the side's fromEnvironment false, so the clash check below does not
    // replace a side given on the command line.
    if (set) continue;  // --set wins, and was checked before the game began
    if (auto found = saved.find(side.key); found != saved.end()) side.text = found->second;
    const char* value = std::getenv(EnvironmentName(side.key).c_str());
    if (!value) continue;
    std::string why;
    std::optional<std::vector<KeyCode>> keys = ParseKeyList(value, why);
    if (!keys) {
      useDefault(side, why);
    } else if (keys->empty()) {
      side.text = side.fallback;  // an empty value is the default, as for --set
    } else {
      side.text = value;
      side.fromEnvironment = true;
    }
  }
  for (Side& side : sides) {
    // Set on the command line: that text, as it was checked.
    for (const auto& [key, value] : settings)
      if (key == side.key && !Trimmed(value).empty()) side.text = value;
  }
  const std::vector<KeyCode> left = KeysOr(sides[0].text, DefaultLeftKeys);
  const std::vector<KeyCode> right = KeysOr(sides[1].text, DefaultRightKeys);
  // Copied before the loop because useDefault overwrites a side's text. When both sides come from
  // the environment, the second message still has to quote what the first side held.
  const std::string texts[] = {sides[0].text, sides[1].text};
  for (KeyCode key : left) {
    if (std::find(right.begin(), right.end(), key) == right.end()) continue;
    // Every side the environment set gives way: the message names the other side as it was.
    for (int i = 0; i < 2; ++i) {
      // A side that came from the command line, the saved file or the defaults is left alone, so
      // only environment values are replaced here.
      if (!sides[i].fromEnvironment) continue;
      useDefault(sides[i], std::string(engine::KeyName(key)) +
                               " would steer both ways: it is also a key of " +
                               std::string(sides[1 - i].key) + " (" + texts[1 - i] + ")");
    }
    break;
  }
  return replaced;
}

std::map<std::string, std::string, std::less<>> SavedSteeringKeys::Load(
    const std::filesystem::path& dataDir) {
  std::map<std::string, std::string, std::less<>> good;
  const std::filesystem::path file = File(dataDir);
  std::error_code error;
  // The store is opened when either the file or its ".bak" neighbour exists; with neither, the
  // result is empty. The error_code overloads report a failed lookup as not existing instead of
  // throwing.
  if (!std::filesystem::exists(file, error) &&
      !std::filesystem::exists(file.string() + ".bak", error))
    return good;
  engine::SettingsStore store(file);
  store.Load();
  for (std::string_view key : {LeftKeysSetting, RightKeysSetting}) {
    std::optional<std::string> value = store.Get(key);
    if (!value) continue;
    std::string why;
    std::optional<std::vector<KeyCode>> keys = ParseKeyList(*value, why);
    // A side that is skipped stays out of the map, and the other side can still be kept.
    if (!keys || keys->empty()) {
      engine::Log::Warning("input", file.string() + ": " + std::string(key) + ": " +
                                        (keys ? "empty" : why) + "; using the default keys");
      continue;
    }
    good[std::string(key)] = *value;
  }
  // Two sides that share a key (a file edited by hand) are both dropped for the defaults.
  if (!CheckSteeringSides({}, good).empty()) {
    engine::Log::Warning("input",
                         file.string() + ": a key steers both ways; using the default keys");
    good.clear();
  }
  return good;
}

std::map<std::string, std::string, std::less<>> SavedSteeringKeys::Update(
    const std::filesystem::path& dataDir,
    const std::vector<std::pair<std::string, std::string>>& settings) {
  const bool setsKeys = std::any_of(settings.begin(), settings.end(), [](const auto& setting) {
    return IsSteeringSetting(setting.first);
  });
  if (setsKeys) {
    engine::SettingsStore store(File(dataDir));
    store.Load();
    for (const auto& [key, value] : settings) {
      if (!IsSteeringSetting(key)) continue;
      std::string why;
      std::optional<std::vector<KeyCode>> keys = ParseKeyList(value, why);
      if (!keys) continue;  // CheckSettings refused it before the game began
      // A blank value on the command line removes the saved keys, so later launches go back to the
      // defaults too.
      if (keys->empty()) {
        store.DeleteKey(key);
      } else {
        // The list is written back from the parsed keys, so the file holds the names as KeyName
        // spells them, without spaces or repeats.
        std::string names;
        for (KeyCode code : *keys)
          names += (names.empty() ? "" : ",") + std::string(engine::KeyName(code));
        store.SetString(key, names);
      }
    }
    // SettingsStore logs a failed step; the keys still hold for this launch.
    store.Save();
  }
  // Loading after the save picks up what was just stored and puts it through the same checks as
  // older contents. The filter below tests only that a variable exists, so one with an empty value
  // also removes its saved key.
  std::map<std::string, std::string, std::less<>> inForce = Load(dataDir);
  // An environment variable set for a key wins over the saved keys, as over config/game.json.
  std::erase_if(
      inForce, [](const auto& entry) { return std::getenv(EnvironmentName(entry.first).c_str()); });
  return inForce;
}

std::string SteeringHint(engine::InputDevice device, const SteeringKeys& keys) {
  switch (device) {
    case engine::InputDevice::Touch:
      return "TAP LEFT oR RIGHT To STEER";
    case engine::InputDevice::Gamepad:
      return "PUSH D-PAD oR STICK To STEER";
    case engine::InputDevice::Keyboard:
    case engine::InputDevice::Mouse:
      break;
  }
  // With no key to name on one side, the hint falls back to the touch wording.
  if (keys.left.empty() || keys.right.empty()) return "TAP LEFT oR RIGHT To STEER";
  std::string text = "PRESS ";
  // Lists of equal length are shown as pairs: A and Left against D and Right read "PRESS A D oR ←
  // → To STEER". Unequal lists cannot be paired, so each side is written out whole: A and Left
  // against D alone read "PRESS A ← / D To STEER".
  if (keys.left.size() == keys.right.size()) {
    for (std::size_t i = 0; i < keys.left.size(); ++i) {
      if (i > 0) text += " oR ";
      text += HintName(keys.left[i]) + " " + HintName(keys.right[i]);
    }
  } else {
    text += Joined(keys.left) + " / " + Joined(keys.right);
  }
  return text + " To STEER";
}

}  // namespace whirlix
