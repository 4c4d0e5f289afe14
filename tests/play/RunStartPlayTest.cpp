// How a run begins and ends on the real game scene, played in-process through the headless
// platform's scripts so that taps and keys take the path a player's take.
//
// Rules pinned here: every run (from PLAY, at any moment of the menu, or from RESTART) is the
// same course from the same start; nothing pressed or held while a screen leaves steers the
// car; a crash holds the screen for the wreck before the results' card, and keys held through
// the crash leave the results' focus on RESTART.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/math/Vector3.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/headless/Script.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/flow/MenuFocus.h"
#include "game/flow/Screens.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Vector3;
using testing::TestEngine;

// The frame of a tap and the one after it, when the tap's release acts.
constexpr int TapActs = 1;

struct Game {
  // The game scene on the main menu, `menuFrames` frames after it could first be played.
  explicit Game(int menuFrames) {
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(80 + menuFrames);
  }

  // From now on the script plays, its frames counted from now.
  void Script(const std::string& script) { game.ScriptFromNow(script); }

  Global& Root() { return game.Get("/Global").RequireComponent<Global>(); }
  Player& Car() { return *Root().Player(); }
  Ui& Hud() { return game.Get("/Ui").RequireComponent<Ui>(); }
  engine::Animator& Screens() { return game.Get("/Ui").RequireComponent<engine::Animator>(); }
  MenuFocus& Focus() { return game.Get("/Focus").RequireComponent<MenuFocus>(); }
  bool Active(const std::string& path) {
    engine::GameObject* object = game.World().Find(path);
    return object && object->ActiveInHierarchy();
  }

  TestEngine game;
};

// What a run came to: how many frames after the tap that began it the car crashed, with how
// many tickets, and where; and how many coins lay on the platform when it began.
struct Ending {
  int frames = -1;
  int tickets = 0;
  Vector3 position;
  int coinsAtStart = 0;
};

int CoinsOnThePlatform(Game& game) {
  int coins = 0;
  engine::GameObject* all = game.game.World().Find("/Base/Platform/Coins");
  if (!all) return 0;
  for (engine::Transform* coin : all->Transform().Children()) {
    coins += coin->GameObject().ActiveInHierarchy() ? 1 : 0;
  }
  return coins;
}

// Runs frames until the car crashes (at most `limit`).
Ending RunToTheCrash(Game& game, int limit) {
  Ending ending;
  bool begun = false;  // a restart begins with the last run's wreck
  for (int frame = 1; frame <= limit; ++frame) {
    game.game.RunFrames(1);
    if (frame == 1) ending.coinsAtStart = CoinsOnThePlatform(game);
    begun = begun || !game.Car().IsDead();
    if (begun && game.Car().IsDead()) {
      ending.frames = frame;
      ending.tickets = game.Hud().TicketsCount();
      ending.position = game.Car().Transform().Position();
      return ending;
    }
  }
  return ending;
}

// The same keys at the same frames after the tap: a few taps of either side, then Right held
// through the coin in the third wall's doorway until the car leaves the platform.
std::string Keys(int after) {
  std::string keys;
  auto at = [&](int frame, const char* command) {
    keys += std::to_string(after + frame) + " " + command + "\n";
  };
  at(40, "keydown Left");
  at(49, "keyup Left");
  at(80, "keydown Right");
  at(86, "keyup Right");
  at(193, "keydown Right");
  return keys;
}

TEST(RunStartPlay, EveryRunIsTheSameCourseFromTheSameStart) {
  // Runs begun at different moments of the menu (the autopilot elsewhere on the platform, the
  // platform turned elsewhere, a different step of the physics clock) and one from RESTART.
  std::vector<Ending> endings;
  std::size_t restarted = 0;  // the run begun from RESTART
  for (int menuFrames : {0, 47, 133, 250}) {
    SCOPED_TRACE(std::to_string(menuFrames) + " frames on the menu");
    Game game(menuFrames);
    game.Script("0 tap /Ui/Menu/Play\n" + Keys(TapActs));
    endings.push_back(RunToTheCrash(game, 1200));
    ASSERT_GT(endings.back().frames, 0) << "the run never ended";
    if (menuFrames != 133) continue;
    // The results settle, then RESTART and the same keys again. Right, held from the last
    // run, is let go first: a key held through a run's start steers only once pressed again
    // (InputWhileTheMenuLeavesNeverSteers), so a held Right would make these other keys.
    game.Script("0 keyup Right\n");
    game.game.RunFrames(120);
    game.Script("0 tap /Ui/Results/Restart\n" + Keys(TapActs));
    restarted = endings.size();
    endings.push_back(RunToTheCrash(game, 1200));
    ASSERT_GT(endings.back().frames, 0) << "the restarted run never ended";
  }
  const Ending& first = endings.front();
  EXPECT_GT(first.tickets, 0) << "the keys were meant to score before the crash";
  // The restart meets the coins the last run took still taken (they come back every tenth try
  // only): coins are triggers and must not change how the car moves.
  EXPECT_LT(endings[restarted].coinsAtStart, first.coinsAtStart) << "the keys were meant to take a coin";
  for (std::size_t i = 1; i < endings.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    EXPECT_EQ(endings[i].frames, first.frames);
    EXPECT_EQ(endings[i].tickets, first.tickets);
    EXPECT_NEAR(Vector3::Distance(endings[i].position, first.position), 0, 1e-3f);
  }
}

TEST(RunStartPlay, InputWhileTheMenuLeavesNeverSteers) {
  // Taps of the arrows and keys held through the menu's exit (a quarter of a second), and a
  // finger pressed on the road half of the screen: none moves the car off the start line. A
  // key held through the start steers only once pressed again.
  const std::string cases[] = {
      "2 keydown Left\n9 keyup Left\n",
      "7 keydown Right\n16 keyup Right\n",
      "3 keydown Right\n",
      "0 keydown Left\n",
      "4 press 100 600\n",
      "5 press 1200 600\n12 release 1200 600\n",
  };
  Game reference(0);
  reference.Script("0 tap /Ui/Menu/Play\n");
  reference.game.RunFrames(60);
  const Vector3 undisturbed = reference.Car().Transform().Position();
  for (const std::string& input : cases) {
    SCOPED_TRACE(input);
    Game game(0);
    game.Script("0 tap /Ui/Menu/Play\n" + input);
    game.game.RunFrames(60);
    EXPECT_FALSE(game.Car().IsDead());
    EXPECT_NEAR(Vector3::Distance(game.Car().Transform().Position(), undisturbed), 0, 1e-4f);
  }
  // Held from the menu, let go and pressed again on the run's screen: now it steers.
  Game game(0);
  game.Script("0 keydown Right\n1 tap /Ui/Menu/Play\n30 keyup Right\n32 keydown Right\n");
  game.game.RunFrames(60);
  EXPECT_GT(Vector3::Distance(game.Car().Transform().Position(), undisturbed), 0.01f);
}

TEST(RunStartPlay, TheWreckShowsBeforeTheCardAndHeldKeysLeaveTheFocusOnRestart) {
  struct Case {
    const char* name;
    const char* keys;  // frames after the crash
  } cases[] = {
      {"Right held through the crash", ""},
      {"Right tapped in the beat", "5 keyup Right\n10 keydown Right\n15 keyup Right\n"
                                   "20 keydown Right\n"},
      {"both sides tapped in the beat", "3 keyup Right\n6 keydown Left\n12 keyup Left\n"
                                        "30 keydown Right\n38 keyup Right\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game(0);
    // The focus shown on the main menu first, as a keyboard player has it.
    game.Script("0 keydown Down\n1 keyup Down\n10 tap /Ui/Menu/Play\n40 keydown Right\n");
    Ending crash = RunToTheCrash(game, 400);
    ASSERT_GT(crash.frames, 0);
    game.Script(c.keys);
    int beat = 0;
    for (; beat < 120 && !game.Active("/Ui/Results/Restart"); ++beat) {
      ASSERT_EQ(game.Screens().CurrentStateTag(), "Results");
      ASSERT_FALSE(game.Active("/Ui/Results")) << "frame " << beat << " after the crash";
      game.game.RunFrames(1);
    }
    EXPECT_GE(beat, 36) << "the wreck holds the screen for at least 0.6 s";
    EXPECT_LE(beat, 60);
    game.game.RunFrames(60);
    EXPECT_EQ(ShownScreen(game.Screens()), Screen::Results);
    ASSERT_NE(game.Focus().Focused(), nullptr);
    EXPECT_EQ(game.Focus().Focused()->Path(), "/Ui/Results/Restart");
  }
}

}  // namespace
}  // namespace whirlix
