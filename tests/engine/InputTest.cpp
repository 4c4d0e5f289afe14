// Input held by a full-screen screen: the game's queries hear nothing while it is held, the
// holder reads the real input, and no Down or Up reaches the game for a press it did not see
// begin. Each case runs on a key and on the pointer (whose press is also the first touch).

#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace whirlix {
namespace {

using engine::Input;
using engine::KeyCode;

// Two screens that may hold the input (only their addresses count).
char screenA, screenB;

// What one reader sees of the key or the pointer: "held", "down", "up" as they are true, in
// that order ("" for nothing). A touch must show exactly while the pointer is held or lifting.
template <class Reader>
std::string Read(const Reader& reader, bool pointer) {
  bool held = pointer ? reader.GetMouseButton() : reader.GetKey(KeyCode::LeftArrow);
  bool down = pointer ? reader.GetMouseButtonDown() : reader.GetKeyDown(KeyCode::LeftArrow);
  bool up = pointer ? reader.GetMouseButtonUp() : reader.GetKeyUp(KeyCode::LeftArrow);
  if (pointer) {
    EXPECT_EQ(reader.TouchCount(), held || up ? 1 : 0) << "touches follow the pointer";
  } else {
    EXPECT_EQ(reader.AnyKey(), held) << "AnyKey follows the key";
  }
  std::string seen;
  for (auto [on, word] : {std::pair{held, "held"}, {down, "down"}, {up, "up"}}) {
    if (on) seen += seen.empty() ? word : std::string(" ") + word;
  }
  return seen;
}

// One frame: what happens in it, in order ("press", "lift", "hold A", "free B"), then what the
// game and the holder read at its end.
struct Frame {
  std::string events;
  std::string game;
  std::string holder;
};

void Apply(Input& input, const std::string& events, bool pointer) {
  std::istringstream words(events);
  for (std::string word; words >> word;) {
    if (word == "press" || word == "lift") {
      bool pressed = word == "press";
      pointer ? input.SetPointer({10, 20}, pressed) : input.SetKey(KeyCode::LeftArrow, pressed);
    } else {
      std::string owner;
      words >> owner;
      const void* screen = owner == "A" ? &screenA : &screenB;
      word == "hold" ? input.Hold(screen) : input.Release(screen);
    }
  }
}

TEST(Input, AHoldHidesKeysAndTouchesFromTheGameAndNoDownOrUpCrossesIt) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"hidden while held, the holder sees it",
       {{"hold A press", "", "held down"},
        {"", "", "held"},
        {"lift", "", "up"},
        {"free A", "", ""},
        {"press", "held down", "held down"}}},
      {"pressed before the hold and let go during it: no Up afterwards",
       {{"press", "held down", "held down"},
        {"hold A", "", "held"},
        {"lift", "", "up"},
        {"free A", "", ""},
        {"", "", ""},
        {"press", "held down", "held down"}}},
      {"the press that ends the hold, and the hold's own frame, stay the holder's until let go",
       {{"hold A", "", ""},
        {"press free A", "", "held down"},
        {"", "", "held"},
        {"lift", "", "up"},
        {"", "", ""},
        {"press", "held down", "held down"}}},
      {"pressed before the hold and still pressed after it: hidden until let go",
       {{"press", "held down", "held down"},
        {"hold A", "", "held"},
        {"free A", "", "held"},
        {"lift", "", "up"},
        {"press", "held down", "held down"}}},
      {"two holders: it ends when both have let go",
       {{"hold A hold B", "", ""},
        {"free A", "", ""},
        {"press", "", "held down"},
        {"lift free B", "", "up"},
        {"press", "held down", "held down"}}},
      {"letting go a screen that does not hold, or holding twice, changes nothing",
       {{"free B", "", ""},
        {"press", "held down", "held down"},
        {"lift hold A hold A free B", "", "up"},
        {"press", "", "held down"},
        {"lift free A", "", "up"},
        {"press", "held down", "held down"}}},
  };
  for (const Case& c : cases) {
    for (bool pointer : {false, true}) {
      Input input;
      for (std::size_t i = 0; i < c.frames.size(); ++i) {
        const Frame& frame = c.frames[i];
        input.BeginFrame();
        Apply(input, frame.events, pointer);
        std::string where = std::string(c.name) + (pointer ? ", pointer" : ", key") + ", frame " +
                            std::to_string(i + 1) + " (" + frame.events + ")";
        EXPECT_EQ(Read(input, pointer), frame.game) << where;
        EXPECT_EQ(Read(input.Unheld(), pointer), frame.holder) << where;
      }
    }
  }
}

TEST(Input, WhileHeldThePointerStillMovesAndTheKeyboardStillTakesItsKeys) {
  Input input;
  input.SetScreenSize(400, 300);
  input.Hold(&screenA);
  EXPECT_TRUE(input.Held());
  input.BeginFrame();
  input.SetPointer({10, 20}, false);
  EXPECT_EQ(input.MousePosition(), engine::Vector2(10, 280)) << "from the bottom left";
  EXPECT_EQ(input.ScreenWidth(), 400);

  input.OpenKeyboard("Ab");
  input.SetKey(KeyCode::Escape, true);
  EXPECT_TRUE(input.KeyboardCanceled()) << "Escape goes to the keyboard alone, held or not";
  EXPECT_FALSE(input.Unheld().GetKeyDown(KeyCode::Escape)) << "not to the holder either";

  input.Release(&screenA);
  EXPECT_TRUE(input.Held()) << "to the end of the frame";
  input.BeginFrame();
  EXPECT_FALSE(input.Held());
}

}  // namespace
}  // namespace whirlix
