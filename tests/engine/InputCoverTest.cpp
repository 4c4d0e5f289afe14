// Views over the game (Input::Cover): a press that begins on one is the view's until it is let
// go, as a phone gives a touch to the view it lands on; the game hears none of it, while the
// unheld input (the tap router's) does. And a page that holds the input for as long as it is up
// (Input::HoldWhile), whatever closes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace whirlix {
namespace {

using engine::Input;
using engine::Vector2;

// A view over the bottom 100 pixels of a 1280x720 screen (points from the bottom left).
bool BottomStrip(Vector2 point) { return point.y < 100; }
char banner, page;

// What the game hears of the pointer in the current frame: "held", "down", "up", "touch".
std::string Heard(const Input& input) {
  std::string heard;
  auto add = [&](bool on, const char* word) {
    if (on) heard += heard.empty() ? word : std::string(" ") + word;
  };
  add(input.GetMouseButton(), "held");
  add(input.GetMouseButtonDown(), "down");
  add(input.GetMouseButtonUp(), "up");
  add(input.TouchCount() > 0, "touch");
  return heard;
}

TEST(InputCover, APressThatBeginsOnAViewIsTheViewsUntilLetGo) {
  struct Step {
    float x, y;  // pixels from the top left, as platforms give them
    bool held;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;  // one a frame
    std::vector<std::string> heard;
  } cases[] = {
      {"pressed on the view, moved off, let go",
       {{100, 680, true}, {100, 300, true}, {100, 300, false}, {100, 300, false}},
       {"", "", "", ""}},
      {"pressed off the view, slid onto it: still the game's",
       {{100, 300, true}, {100, 680, true}, {100, 680, false}},
       {"held down touch", "held touch", "up touch"}},
      {"the next press off the view is the game's again",
       {{100, 680, true}, {100, 680, false}, {100, 300, true}},
       {"", "", "held down touch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input input;
    input.SetScreenSize(1280, 720);
    input.Cover(&banner, BottomStrip);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      input.BeginFrame();
      input.SetPointer({c.steps[i].x, c.steps[i].y}, c.steps[i].held);
      EXPECT_EQ(Heard(input), c.heard[i]) << "frame " << i;
      EXPECT_EQ(input.Unheld().GetMouseButton(), c.steps[i].held)
          << "the tap router still sees the pointer, frame " << i;
    }
  }
}

TEST(InputCover, AnUncoveredViewTakesNothing) {
  Input input;
  input.SetScreenSize(1280, 720);
  input.Cover(&banner, BottomStrip);
  EXPECT_TRUE(input.Covered({100, 50}));
  EXPECT_FALSE(input.Covered({100, 150}));
  input.Uncover(&banner);
  EXPECT_FALSE(input.Covered({100, 50}));
  input.BeginFrame();
  input.SetPointer({100, 680}, true);
  EXPECT_EQ(Heard(input), "held down touch");
}

TEST(InputHoldWhile, TheHoldFollowsThePageToTheEndOfTheFrameItClosesIn) {
  Input input;
  bool pageUp = true;
  input.HoldWhile(&page, [&pageUp] { return pageUp; });
  struct Frame {
    bool escape;     // pressed this frame
    bool closes;     // the page closes during this frame, after the key was read
    bool gameHears;  // the game sees the key go down
  } frames[] = {
      {true, false, false},
      {true, true, false},  // the key that closed the page is the page's alone
      {true, false, true},
  };
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    input.BeginFrame();
    input.SetKey(engine::KeyCode::Escape, frames[i].escape);
    EXPECT_TRUE(input.Unheld().GetKeyDown(engine::KeyCode::Escape)) << "frame " << i;
    if (frames[i].closes) pageUp = false;
    EXPECT_EQ(input.GetKeyDown(engine::KeyCode::Escape), frames[i].gameHears) << "frame " << i;
    input.SetKey(engine::KeyCode::Escape, false);
  }
}

}  // namespace
}  // namespace whirlix
