#pragma once
// Test support: driver bots that play the real program's game, through the keys a player holds,
// with a player's limits, and the run they played written as a --script for the program.
//
// - IdleDriver touches nothing.
// - RandomDriver presses a random arrow key for 100-300 ms at random moments, resting 0.1-1 s.
// - HumanDriver (novice, casual, skilled) plays as a decent player would, within human limits
//   (HumanLimits): it sees the world late by its reaction time, with noise on every position,
//   only what the chase camera shows; it estimates speeds from what it saw over frames; its
//   hands hold each key state for at least a press time and change keys at most N times a
//   second.
//
// PlayProgramRun starts the game exactly as `whirlix --headless` does (the Splash scene, then
// "MainMenu", fixed 1/60 s frames, the same data folder), taps PLAY at a chosen frame and lets
// the driver play until the crash or a time limit; the keys it held are kept as a script.
// ReplayRun plays that script with the real program and reads the result from its state dumps.

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace whirlix::testing {

// What a player can do: how late they see, how short a press or rest can be, how often their
// fingers can change keys, and how well they judge positions.
struct HumanLimits {
  const char* name;
  float reactionSeconds;   // everything seen is what was on screen this long ago
  float minHoldSeconds;    // each key state (Left, Right, none) lasts at least this long
  int changesPerSecond;    // key changes (press, release, switch) in any one second, at most
  float noise;             // standard deviation of seen positions, in platform radii
};

inline constexpr HumanLimits Novice{"novice", 0.400f, 0.150f, 3, 0.03f};
inline constexpr HumanLimits Casual{"casual", 0.250f, 0.100f, 5, 0.02f};
inline constexpr HumanLimits Skilled{"skilled", 0.180f, 0.080f, 7, 0.01f};

class Driver {
 public:
  virtual ~Driver() = default;
  // Called once per frame of the run, before the frame, with the world as the last frame left
  // it: the key to hold in this frame (-1 Left, 0 none, +1 Right).
  virtual int Key(engine::Engine& engine, long long frame) = 0;
};

class IdleDriver final : public Driver {
 public:
  int Key(engine::Engine&, long long) override { return 0; }
};

class RandomDriver final : public Driver {
 public:
  explicit RandomDriver(unsigned seed) : random(seed) {}
  int Key(engine::Engine& engine, long long frame) override;

 private:
  std::mt19937 random;
  long long until = 0;  // the frame the current key state ends
  int key = 0;
};

// One moment as the driver took it in: the screen as it was when seen, with noise.
struct Glimpse {
  double time = 0;            // game seconds when it was on screen
  bool carSeen = false;
  engine::Vector3 car;        // world position of its car
  float platformAngle = 0;    // degrees of the platform's turn about the up axis
  struct Thing {
    const void* id;           // which object it is: a player keeps track of what they saw
    engine::Vector3 position;
    float radialHalf;         // half its extent along the platform's radius, world units
    float tangentHalf;        // half its extent across it
  };
  std::vector<Thing> things;  // obstacles, drums and barrels in view
  float infield = 0;          // the infield kerb's outer radius when seen, else 0
  int key = 0;                // the key its hands held in the frames that led to this screen
  double keySince = 0;        // game seconds since when they held it
};

// A human driver's model of the game is a player's: its car slides at a steady speed while a
// key is held (which it learns from watching its own presses) and stops soon after the release;
// the platform turns at the speed it saw; the things it saw stay where they were on the deck.
// It picks the next wall or obstacle ahead in its lane, aims at the middle of the nearest free
// gap there that it can reach in time, keeps that aim until the wall has passed, and presses
// towards it until its car is near enough.
class HumanDriver final : public Driver {
 public:
  HumanDriver(const HumanLimits& limits, unsigned seed, int screenWidth, int screenHeight);
  int Key(engine::Engine& engine, long long frame) override;

 private:
  Glimpse Look(engine::Engine& engine);
  int Plan(engine::Engine& engine, double now);
  int Hands(int wanted, long long frame);
  // Learns the steady slide from the glimpses of its car while a key had been held long enough.
  void LearnSlide(const Glimpse& glimpse);
  float Slide() const { return static_cast<float>(slideSum / slideWeight); }
  // How far its car moves between game seconds `from` and `to`, by the keys it held, as far as
  // it knows: the steady slide for each frame of a key, felt two frames late (the car takes up
  // the slide and lets it go within a few physics steps).
  float Moved(double from, double to) const;

  HumanLimits limits;
  std::mt19937 random;
  int width, height;
  bool trace;                      // WHIRLIX_BOT_TRACE: prints what it sees and does
  std::deque<Glimpse> seen;        // what was on screen, up to a reaction time ago and a bit
  std::deque<std::pair<double, int>> keysHeld;  // the keys it held, by game time
  float infield = 0.30f;           // the kerb's radius, as seen once (about 0.30 before that)
  // The steady slide (world units per second): a first guess worth one press, then what it saw.
  double slideSum = 0.35 * 0.5, slideWeight = 0.5;
  std::vector<std::pair<double, float>> segment;  // the current steady press: time, signed radius
  double segmentSince = -1;
  double lastLearned = -1;         // the newest glimpse already learned from
  // The aim it keeps until the wall it aims past has gone by.
  const void* wall = nullptr;
  float aim = 0;
  double wallPassed = -1;          // game seconds when the wall will have gone by
  // Its hands: the key held, since which frame (and game second), and its recent changes.
  int held = 0;
  long long heldSince = -1000000;
  double heldSinceTime = -1000;
  std::deque<long long> changes;
};

// "idle", "random", "novice", "casual", "skilled".
std::unique_ptr<Driver> MakeDriver(const std::string& name, unsigned seed, int screenWidth,
                                   int screenHeight);

struct RunPlan {
  int car = 0;                 // index in the garage
  long long playFrame = 240;   // the program's frame on which PLAY is tapped
  float limitSeconds = 900;    // a run still going then is stopped, not ended
  int width = 1280, height = 720;
};

struct RunResult {
  float seconds = 0;           // from the tap on PLAY to the crash, or to the limit
  int tickets = 0;
  int coins = 0;               // coins picked up in the run
  bool crashed = false;
  long long tapFrame = 0, endFrame = 0;  // the frame of the tap, and of the crash or the limit
};

struct PlayedRun {
  RunResult result;
  std::string script;          // the tap and the keys, as a --script file
};

// Writes a profile with car `car` selected and unlocked into `dataDir`, through the game's own
// store, as a first launch that chose it in the garage would leave it.
void WriteProfile(const std::filesystem::path& dataDir, int car, int width, int height);

// Plays one run in process, on a copy of the profile folder `profile`, in `work`.
PlayedRun PlayProgramRun(const RunPlan& plan, Driver& driver, const std::filesystem::path& profile,
                         const std::filesystem::path& work);

// The same run replayed by build/whirlix from the script, on another copy of `profile`.
RunResult ReplayRun(const RunPlan& plan, const PlayedRun& played, const std::filesystem::path& profile,
                    const std::filesystem::path& work);

// A session at the game, from launch: the player taps PLAY once the menu is up and, after each
// crash, RESTART once the results card has stood `restartSeconds`; a fresh driver of the same
// kind takes each run. "menu" never taps PLAY (the autopilot drives behind the menu); "mash"
// restarts without ever steering.
struct SessionPlan {
  int car = 0;
  float minutes = 10;
  std::string driver = "casual";
  float restartSeconds = 1.0f;
  unsigned seed = 1;
  int width = 1280, height = 720;
  long long playFrame = 240;
};

struct SessionResult {
  std::vector<std::pair<float, int>> coins;  // (minutes since launch, balance) at each change
  int startCoins = 0, endCoins = 0;
  int runs = 0;
  std::string script;                        // the taps and keys, as a --script file
};

// Plays a session in process, on a copy of the profile folder `profile`, in `work`.
SessionResult PlaySession(const SessionPlan& plan, const std::filesystem::path& profile,
                          const std::filesystem::path& work);
// The coin balance at the end of the same session replayed by build/whirlix from its script.
int ReplaySessionCoins(const SessionPlan& plan, const SessionResult& played, const std::filesystem::path& profile,
                       const std::filesystem::path& work);

struct CarScene;
// The in-process scene of the tests (CarScene): waits `playFrame` frames behind the menu, taps
// PLAY and lets `driver` play until the crash or `limitSeconds` of the run.
RunResult PlayRun(CarScene& scene, Driver& driver, int playFrame, float limitSeconds);

// A script's key states: how long each lasted (frames) and the key changes by frame, read back
// from its keydown/keyup lines.
struct KeyTiming {
  int shortestState = 1 << 30;   // frames, between changes (the last, open state not counted)
  int shortestPress = 1 << 30;   // frames from a key's keydown to its keyup
  int presses = 0, pressFrames = 0;
  int mostChangesInASecond = 0;  // in any 60 frames
  int changes = 0;
  long long span = 0;            // frames from the first tap to the quit
};
KeyTiming MeasureKeys(const std::string& script);

}  // namespace whirlix::testing
