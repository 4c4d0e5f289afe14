/*
 * Brings a test engine to a running main menu and hands out what the benchmarks measure there.
 * DriveInMainMenu builds on SettleInMainMenu, while SettleUntilQuiet runs further frames on an
 * engine already settled. The GL helpers stand apart, sharing one process-wide count of context
 * requests.
 */
#include "BenchGame.h"

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Graphics.h"
#include "engine/services/SocialPlatform.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "support/OffscreenGl.h"

namespace whirlix::bench {
namespace {

// A forked child increments its own copy, so contexts requested in StartInChild's processes never
// show in the parent's count.
int contextsMade = 0;

}  // namespace

bool SettleInMainMenu(testing::TestEngine& game) {
  game.engine.SetPlatform(std::make_unique<engine::HeadlessPlatform>());
  game.engine.LoadSceneNow("Splash");
  game.RunFrames(SettleFrames);
  return game.engine.SceneName() == "MainMenu";
}

bool SettleUntilQuiet(testing::TestEngine& game) {
  int quiet = 0;
  for (int frame = 0; frame < MaxQuietingFrames && quiet < QuietFrames; ++frame) {
    game.engine.RunFrame();
    bool signedIn = engine::Social::Active(game.engine).Authenticated();
    // One frame with a queued event or without a sign-in restarts the run: after 59 quiet frames,
    // a single event puts the count back to 0.
    quiet = signedIn && game.engine.Events().Pending() == 0 ? quiet + 1 : 0;
  }
  // Tests the run and not the frame number, so a run completed on the last permitted frame still
  // succeeds.
  return quiet >= QuietFrames;
}

Player* DriveInMainMenu(testing::TestEngine& game) {
  if (!SettleInMainMenu(game)) return nullptr;
  engine::GameObject* root = game.engine.World().Find("/Global");
  return root ? root->RequireComponent<Global>().Player() : nullptr;
}

std::vector<engine::ParticleSystem*> CarParticles(Player& car) {
  std::vector<engine::ParticleSystem*> systems;
  for (const auto& exhaust : car.exhausts) systems.push_back(exhaust.Get());
  systems.push_back(car.smoke.Get());
  for (const auto& wheel : car.FrontWheelsSmoke()) systems.push_back(wheel.Get());
  for (const auto& wheel : car.BackWheelsSmoke()) systems.push_back(wheel.Get());
  return systems;
}

std::unique_ptr<engine::GlContext> DrawingContext(int width, int height, std::string& why) {
  // Read by llvmpipe when the context's screen is made.
  setenv("LP_NUM_THREADS", "2", 0);
  // Counted before the attempt, so a call that returns null counts too.
  ++contextsMade;
  return testing::OffscreenGl(width, height, why);
}

int DrawingContextsMade() { return contextsMade; }

void FinishFrame(engine::GraphicsDevice& device) { device.ReadPixels(nullptr, 0, 0, 1, 1); }

}  // namespace whirlix::bench
