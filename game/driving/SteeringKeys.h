#pragma once
// The keys that steer the car: configuration keys input.left and input.right, each a list of
// key names ("Left,A"), remembered in <data dir>/controls.json so that a key set once with
// --set stays for the next launches. docs/command-line.md describes them for players.
//   SteeringKeys         the keys of each side
//   ParseKeyList         "Left,A" -> the keys, or why not
//   KeyListRule          the SettingRule of input.left and input.right
//   CheckSteeringSides   no key steers both ways, with the saved keys under the --set ones
//   SavedSteeringKeys    controls.json: load, apply the --set keys, save
//   SteeringHint         the run's hint naming the controls of the device in use

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Config.h"
#include "engine/input/Input.h"

namespace whirlix {

inline constexpr std::string_view LeftKeysSetting = "input.left";
inline constexpr std::string_view RightKeysSetting = "input.right";
inline constexpr std::string_view DefaultLeftKeys = "Left,A";
inline constexpr std::string_view DefaultRightKeys = "Right,D";

struct SteeringKeys {
  std::vector<engine::KeyCode> left{engine::KeyCode::LeftArrow, engine::KeyCode::A};
  std::vector<engine::KeyCode> right{engine::KeyCode::RightArrow, engine::KeyCode::D};

  // The configuration's input.left and input.right; a side with no usable value keeps its
  // default (a bad value is logged by the configuration, as any key's is).
  static SteeringKeys From(const engine::Config& config);
  bool operator==(const SteeringKeys&) const = default;
};

// Key names separated by commas, as engine::KeyFromName reads them but in any case ("left",
// "LEFT"), blanks around names ignored, each key once. An empty text is the side's default, so
// answers an empty list. Answers nullopt with `why` set for an unknown name, a key the game
// keeps for itself (Escape, Return, F11, F12) or an empty name ("Left,,A").
std::optional<std::vector<engine::KeyCode>> ParseKeyList(std::string_view text, std::string& why);
engine::SettingRule KeyListRule();

// The keys in force once `settings` (the --set pairs, in order) are applied over `saved`
// (controls.json's entries) and the defaults: empty when no key is on both sides, else the
// line for standard error, naming the setting, the key and what to do.
std::string CheckSteeringSides(const std::vector<std::pair<std::string, std::string>>& settings,
                               const std::map<std::string, std::string, std::less<>>& saved);

// The WHIRLIX_INPUT_LEFT and WHIRLIX_INPUT_RIGHT values in force (those no --set in `settings`
// replaces), checked at start-up as a --set is, over `saved` (the controls.json entries in
// force) and the defaults. They never stop the game: one that is not a good key list, or that
// makes a key steer both ways, is logged once, naming the variable, and its side steers with
// the default keys. Answers the overrides that put those defaults in its place.
std::vector<std::pair<std::string, std::string>> CheckSteeringEnvironment(
    const std::vector<std::pair<std::string, std::string>>& settings,
    const std::map<std::string, std::string, std::less<>>& saved);

// <data dir>/controls.json: the steering keys a player set. Reading never stops the game: a
// damaged file is kept aside and logged (engine::SettingsStore), and a value that is not a
// good key list is ignored.
class SavedSteeringKeys {
 public:
  static std::filesystem::path File(const std::filesystem::path& dataDir) {
    return dataDir / "controls.json";
  }
  // The good entries of the file (input.left, input.right); nothing is written.
  static std::map<std::string, std::string, std::less<>> Load(const std::filesystem::path& dataDir);
  // Remembers the --set values of input.left and input.right (an empty value forgets the
  // side's key, back to the default) and answers the entries in force, to go under the --set
  // ones. A failed write is logged and does not stop the game.
  static std::map<std::string, std::string, std::less<>> Update(
      const std::filesystem::path& dataDir,
      const std::vector<std::pair<std::string, std::string>>& settings);
};

// The hint text in the HUD's display face (lower case draws as small capitals): the touch
// halves on a touch screen, the pad's d-pad and stick, or the keys of `keys`.
std::string SteeringHint(engine::InputDevice device, const SteeringKeys& keys);

}  // namespace whirlix
