#pragma once
// EngineModule: a subsystem that takes part in the frame loop (physics, rendering, audio,
// services). Modules are added to the Engine at start-up and called in the order they were
// added, at the points of the frame named below.

#include <nlohmann/json.hpp>

namespace engine {

class Engine;

class EngineModule {
 public:
  virtual ~EngineModule() = default;

  // Every frame once the platform's events and input are polled, paused or not, before the
  // frame runs (or stands still): a module may pause or resume the game here.
  virtual void InputPolled(Engine& /*engine*/) {}
  // One physics step of `step` seconds, after every FixedUpdate: simulate, then deliver the
  // contact callbacks.
  virtual void PhysicsStep(Engine& /*engine*/, float /*step*/) {}
  // At the frame's tap step, before OnTapReleased is delivered: turn this frame's pointer
  // presses and releases into taps (Engine::QueueTap).
  virtual void RouteTaps(Engine& /*engine*/) {}
  // After Update and the coroutines: draw the frame.
  virtual void Render(Engine& /*engine*/) {}
  // After a scene has been replaced by another (and the new one is built).
  virtual void SceneLoaded(Engine& /*engine*/) {}
  // The application was paused (lost focus, covered) or resumed.
  virtual void ApplicationPaused(Engine& /*engine*/, bool /*paused*/) {}
  // The engine is shutting down, after the quit notifications.
  virtual void Shutdown(Engine& /*engine*/) {}
  // Adds this module's members to the state dump.
  virtual void Dump(Engine& /*engine*/, nlohmann::ordered_json& /*dump*/) {}
};

}  // namespace engine
