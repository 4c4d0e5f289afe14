// A player's pause of a run, by the keyboard, through the real program headless with a script:
// P pauses a run and shows the PAUSED screen; the focus going and coming back (the script's
// pause and resume) does not lift it; P again counts 3, 2, 1 (0.6 s, 36 frames each) with the
// run still standing, and only then does the run go on. A pause made by the focus loss alone is
// lifted by the focus coming back, through the same countdown. Escape pauses a run too, the
// Pause key (a pad's Start) goes on, and P on the main menu does nothing.
//
// Timings the script leans on: the main menu is up from frame 61, a run's screen about 15
// frames after PLAY (tapped at 100).

#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>
#include <vector>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using nlohmann::json;

struct Expect {
  const char* dump;
  const char* state;     // pause.state
  int countdown;         // pause.countdown
  bool screen, card;     // /Ui/Paused and its card (the countdown shows the number alone)
  bool timeStands;       // the game clock is where it was at the pause ("held")
};

void PlayScript(const testing::TempDir& scratch, const std::string& script, int frames) {
  testing::WriteFile(scratch.Path() / "script.txt", script);
  auto run = testing::RunWhirlix(scratch.Path(),
                                 {"--headless", "--data-dir", (scratch.Path() / "data").string(),
                                  "--script", (scratch.Path() / "script.txt").string(),
                                  "--frames", std::to_string(frames)});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
}

void Check(const testing::TempDir& scratch, const std::vector<Expect>& cases) {
  const json held = testing::ReadDump(scratch.Path() / "held.json");
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.dump);
    const json dump = testing::ReadDump(scratch.Path() / (std::string(c.dump) + ".json"));
    EXPECT_EQ(dump["pause"]["state"], c.state);
    EXPECT_EQ(dump["pause"]["countdown"], c.countdown);
    EXPECT_EQ(dump["objects"]["/Ui/Paused"]["active"], c.screen);
    EXPECT_EQ(dump["objects"]["/Ui/Paused/Card"]["active"], c.card);
    EXPECT_EQ(dump["time"] == held["time"], c.timeStands);
    if (c.timeStands) {
      EXPECT_EQ(dump["car"]["position"], held["car"]["position"]);
    }
  }
}

TEST(RunPausePlay, PKeepsARunPausedThroughFocusChangesAndGoesOnAfterTheCountdown) {
  testing::TempDir scratch;
  // P at 200, focus away 260-300, P again at 340: the countdown shows 3 from 340, 2 from 376,
  // 1 from 412, and the run goes on at 448.
  PlayScript(scratch,
      "70 keydown P\n71 keyup P\n80 dump menu.json\n"
      "100 tap /Ui/Menu/Play\n"
      "200 keydown P\n200 dump held.json\n201 keyup P\n"
      "260 pause\n280 dump away.json\n300 resume\n320 dump back.json\n"
      "340 keydown P\n341 keyup P\n345 dump three.json\n380 dump two.json\n"
      "447 dump one.json\n470 dump going.json\n",
      471);
  Check(scratch, {{"held", "held", 0, true, true, true},
                  {"away", "held", 0, true, true, true},
                  {"back", "held", 0, true, true, true},
                  {"three", "countdown", 3, true, false, true},
                  {"two", "countdown", 2, true, false, true},
                  {"one", "countdown", 1, true, false, true},
                  {"going", "running", 0, false, false, false}});
  const json menu = testing::ReadDump(scratch.Path() / "menu.json");
  EXPECT_EQ(menu["pause"]["state"], "running") << "P on the main menu pauses nothing";
  EXPECT_EQ(menu["ui"]["state"], "Show Main Menu");
  const json going = testing::ReadDump(scratch.Path() / "going.json");
  const json held = testing::ReadDump(scratch.Path() / "held.json");
  EXPECT_NEAR(going["time"].get<double>() - held["time"].get<double>(), 23 / 60.0, 1e-6)
      << "the run goes on from frame 448 (23 frames up to the dump's), not before";
}

TEST(RunPausePlay, AFocusLossPausesARunUntilTheFocusComesBackAndEscapeAndPauseToo) {
  testing::TempDir scratch;
  // Focus away at 200 and back at 260: 3, 2, 1 from 260, the run on at 368. Escape at 420
  // pauses the run again; the Pause key (a pad's Start) at 480 counts down once more.
  PlayScript(scratch,
      "100 tap /Ui/Menu/Play\n"
      "200 pause\n200 dump held.json\n230 dump away.json\n260 resume\n262 dump three.json\n"
      "367 dump one.json\n380 dump going.json\n"
      "420 keydown Escape\n421 keyup Escape\n430 dump escaped.json\n"
      "480 keydown Pause\n481 keyup Pause\n490 dump again.json\n",
      491);
  Check(scratch, {{"held", "away", 0, true, true, true},
                  {"away", "away", 0, true, true, true},
                  {"three", "countdown", 3, true, false, true},
                  {"one", "countdown", 1, true, false, true},
                  {"going", "running", 0, false, false, false}});
  const json escaped = testing::ReadDump(scratch.Path() / "escaped.json");
  EXPECT_EQ(escaped["pause"]["state"], "held");
  EXPECT_EQ(escaped["ui"]["state"], "Show Tutorial") << "Escape in a run leaves nothing";
  EXPECT_EQ(testing::ReadDump(scratch.Path() / "again.json")["pause"]["state"], "countdown");
}

// The PAUSED screen drawn: its red band over the middle of the picture, at a landscape window's
// size and a portrait phone's. Counted: the band's red pixels in the middle of the screen, paused
// and not, at the same moment of the same run (the track's kerbs have a few of that red: about
// 2000 pixels running against 31000 and 43000 paused, as measured).
TEST(RunPausePlay, ThePausedScreenShowsInTheMiddleOfLandscapeAndPortraitScreens) {
  struct Size {
    int width, height;
  };
  for (Size size : {Size{1280, 720}, Size{1080, 2340}}) {
    const std::string window = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(window);
    int red[2] = {0, 0};  // running, paused
    for (int paused = 0; paused < 2; ++paused) {
      testing::TempDir scratch;
      const auto shot = scratch.Path() / "shot.png";
      testing::WriteFile(scratch.Path() / "script.txt",
                         std::string("100 tap /Ui/Menu/Play\n") +
                             (paused ? "200 keydown P\n201 keyup P\n" : ""));
      auto run = testing::RunWhirlix(
          scratch.Path(), {"--render-offscreen", "--window", window, "--data-dir",
                           (scratch.Path() / "data").string(), "--script",
                           (scratch.Path() / "script.txt").string(), "--frames", "210",
                           "--screenshot", shot.string()});
      if (run.exitCode == 1 && run.errors.find("--render-offscreen") != std::string::npos)
        GTEST_SKIP() << "no OpenGL here: " << run.errors;
      ASSERT_EQ(run.exitCode, 0) << run.Describe();
      int w = 0, h = 0, channels = 0;
      unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
      ASSERT_NE(pixels, nullptr);
      // The band's red, #E23A45, in the middle three fifths across and two fifths down.
      for (int y = h * 3 / 10; y < h * 7 / 10; ++y) {
        for (int x = w / 5; x < w * 4 / 5; ++x) {
          const unsigned char* p = pixels + (std::size_t(y) * w + x) * 4;
          red[paused] += std::abs(p[0] - 0xE2) < 14 && std::abs(p[1] - 0x3A) < 14 &&
                         std::abs(p[2] - 0x45) < 14;
        }
      }
      stbi_image_free(pixels);
    }
    EXPECT_GT(red[1], 15000) << "the band of the PAUSED screen";
    EXPECT_LT(red[0] * 5, red[1]) << "running: " << red[0] << ", paused: " << red[1];
  }
}

}  // namespace
}  // namespace whirlix
