#pragma once
// Frame and physics-step timing, as the frame loop sets it. Seconds throughout.

namespace engine {

class Time {
 public:
  // The physics step: every FixedUpdate and simulation step advances the world by this much.
  static constexpr float FixedDeltaTime = 0.02f;
  // A window's frame never counts for more than this, so a stall does not fire a burst of
  // physics steps.
  static constexpr float MaxDeltaTime = 0.1f;
  // Every frame of a headless run lasts exactly this long.
  static constexpr float HeadlessDeltaTime = 1.0f / 60.0f;

  // The duration of the current frame; inside FixedUpdate, the physics step.
  float DeltaTime() const { return inFixedStep ? FixedDeltaTime : deltaTime; }
  // The frame's real duration, capped as DeltaTime is, whether the game runs or is paused: for
  // what moves while the game stands still (a countdown to the resume). 1/60 s headless.
  float RealDeltaTime() const { return realDeltaTime; }
  // Game time at the start of the current frame (the sum of earlier frames' durations).
  double TimeSinceStart() const { return time; }
  // Frames begun so far, counting the current one from 0.
  long long FrameCount() const { return frameCount; }
  bool InFixedStep() const { return inFixedStep; }

 private:
  friend class Engine;
  float deltaTime = 0;
  float realDeltaTime = 0;
  double time = 0;
  long long frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace engine
