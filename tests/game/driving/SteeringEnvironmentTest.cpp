// The steering keys from WHIRLIX_INPUT_LEFT and WHIRLIX_INPUT_RIGHT: checked at start-up as a
// --set is, but never stopping the game. A value that is not a key list, or that makes a key
// steer both ways, is logged once naming the variable, and its side goes back to the default
// keys; --set wins over the variable, and a good value changes nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "game/driving/SteeringKeys.h"

namespace whirlix {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Sets (or, for null, unsets) one variable for the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name(name) {
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedVariable() { unsetenv(name); }

 private:
  const char* name;
};

// The log's lines about the two variables.
std::vector<std::string> Warnings() {
  std::vector<std::string> found;
  for (const std::string& line : engine::Log::Recent())
    if (line.find("WHIRLIX_INPUT_") != std::string::npos) found.push_back(line);
  return found;
}

TEST(SteeringEnvironment, ABadValueIsLoggedAndItsSideSteersWithTheDefaultKeys) {
  struct Case {
    const char* left;   // WHIRLIX_INPUT_LEFT, null: unset
    const char* right;  // WHIRLIX_INPUT_RIGHT
    Pairs settings;     // --set
    std::map<std::string, std::string, std::less<>> saved;
    Pairs replaced;
    std::vector<std::string> warnings;  // fragments, one a line
  } const cases[] = {
      {"J", "L", {}, {}, {}, {}},
      {nullptr, nullptr, {}, {{"input.left", "J"}}, {}, {}},
      {"", nullptr, {}, {}, {}, {}},
      {"Bogus", nullptr, {}, {}, {{"input.left", "Left,A"}},
       {"[config] WHIRLIX_INPUT_LEFT (input.left): unknown key \"Bogus\"; using \"Left,A\""}},
      {nullptr, "Escape", {}, {}, {{"input.right", "Right,D"}},
       {"WHIRLIX_INPUT_RIGHT (input.right): Escape is the game's own key"}},
      // D is already a default key of the right side.
      {"D", nullptr, {}, {}, {{"input.left", "Left,A"}},
       {"WHIRLIX_INPUT_LEFT (input.left): D would steer both ways: it is also a key of "
        "input.right (Right,D); using \"Left,A\""}},
      // ... and of the saved right side here.
      {"K", nullptr, {}, {{"input.right", "K"}}, {{"input.left", "Left,A"}},
       {"WHIRLIX_INPUT_LEFT (input.left): K would steer both ways: it is also a key of "
        "input.right (K)"}},
      {"J", "J", {}, {}, {{"input.left", "Left,A"}, {"input.right", "Right,D"}},
       {"WHIRLIX_INPUT_LEFT (input.left): J would steer both ways",
        "WHIRLIX_INPUT_RIGHT (input.right): J would steer both ways"}},
      // A --set of the side wins, and was checked on its own before the game began.
      {"Bogus", nullptr, {{"input.left", "J"}}, {}, {}, {}},
      {"J", nullptr, {{"input.right", "J,Right"}}, {}, {{"input.left", "Left,A"}},
       {"WHIRLIX_INPUT_LEFT (input.left): J would steer both ways: it is also a key of "
        "input.right (J,Right)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left ? c.left : "(unset)") + " / " + (c.right ? c.right : "(unset)"));
    ScopedVariable left("WHIRLIX_INPUT_LEFT", c.left), right("WHIRLIX_INPUT_RIGHT", c.right);
    engine::Log::Clear();
    EXPECT_EQ(CheckSteeringEnvironment(c.settings, c.saved), c.replaced);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), c.warnings.size()) << ::testing::PrintToString(warnings);
    for (std::size_t i = 0; i < warnings.size(); ++i)
      EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
  }
}

}  // namespace
}  // namespace whirlix
