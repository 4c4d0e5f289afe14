#pragma once
// What the benchmarks share: the game brought into its main menu as `whirlix --headless` runs
// it (the splash, then the menu with the autopilot driving the car on the turning platform),
// and, for the benchmarks of the drawn game, a hidden OpenGL context on SDL's offscreen driver
// and a way to wait until the GPU has finished a frame.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/gl/GlContext.h"
#include "support/TestEngine.h"

namespace engine {
class GraphicsDevice;
class ParticleSystem;
}  // namespace engine

namespace whirlix {
class Player;
}

namespace whirlix::bench {

// Frames run before measuring: the splash (one second) and the menu's first second, so that
// every start-up allocation and scene load is behind us.
constexpr int SettleFrames = 120;

// Puts `game` on the headless platform (fixed 1/60 s frames, an empty script), loads the splash
// and runs SettleFrames. Answers whether the main menu is the scene now. A renderer added before
// the call draws every one of those frames, as the game draws them.
bool SettleInMainMenu(testing::TestEngine& game);

// Frames run after SettleInMainMenu until the services are quiet: the games service signed in
// (or failed to), and no event waiting in the engine's queue for QuietFrames frames in a row
// (the sign-in's completion, then the achievements and the boards it asks for, each after
// social.delay_ms). At most MaxQuietingFrames; answers whether it got quiet.
constexpr int QuietFrames = 60;
constexpr int MaxQuietingFrames = 1800;
bool SettleUntilQuiet(testing::TestEngine& game);

// SettleInMainMenu, then the car the autopilot is driving behind the menu; null when the menu
// or its car did not load.
Player* DriveInMainMenu(testing::TestEngine& game);

// Every particle system of the car: the exhausts, the crash smoke, the four wheels.
std::vector<engine::ParticleSystem*> CarParticles(Player& car);

// A hidden window of that size with its OpenGL 3.3 core context current, on SDL's offscreen
// driver, with glibc's heap trimming raised as the game raises it for llvmpipe, and llvmpipe's
// rasteriser on 2 threads unless the caller set LP_NUM_THREADS; null with the reason in `why`.
std::unique_ptr<engine::GlContext> DrawingContext(int width, int height, std::string& why);
// How many DrawingContext calls this process has made (a later start-up here is not a first).
int DrawingContextsMade();

// Waits until the GPU has drawn the last frame, by reading one pixel of the screen back.
void FinishFrame(engine::GraphicsDevice& device);

}  // namespace whirlix::bench
