#pragma once
// RunPause: pausing a run and going on with it. An engine module, so that it hears the keys in
// paused frames too, when no component updates.
//
// - During a run (the run's screen shown, the input not held by an advert, the on-screen
//   keyboard closed), P, the Pause key (a gamepad's Start) or Escape (a gamepad's east) pause
//   it: the game's own pause hold (Engine::SetGamePaused) and the PAUSED screen, "/Ui/Paused",
//   until one of those keys goes down again. Focus changes do not lift this pause.
// - The application paused during a run (the window lost the focus, a phone went to the
//   background) shows the same screen; getting the focus back lifts that pause on its own.
// - Either way the run goes on after a countdown, 3, 2, 1 at CountdownStepSeconds each of real
//   time, during which the game still stands; a pause key or a focus loss during the countdown
//   pauses again. Elsewhere (menus, results) these keys keep their own meanings.
// - Every change of the screen asks for a redraw: a paused frame draws only then.

#include <string_view>

#include "engine/core/EngineModule.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace whirlix {

class RunPause final : public engine::EngineModule {
 public:
  // Seconds each number of the countdown shows: 1.8 s from the key to the run going on, long
  // enough to put a hand back on the keys, short enough not to feel like a wait.
  static constexpr float CountdownStepSeconds = 0.6f;
  static constexpr int CountdownSteps = 3;

  enum class State { Running, Held, Away, CountingDown };
  State Current() const { return state; }
  // The countdown's number now (3, 2 or 1); 0 when no countdown runs.
  int CountdownNumber() const;
  static std::string_view StateName(State state);

  void InputPolled(engine::Engine& engine) override;
  void SceneLoaded(engine::Engine& engine) override;
  // Adds "pause" {"state", "countdown"} to the state dump.
  void Dump(engine::Engine& engine, nlohmann::ordered_json& dump) override;

 private:
  // The run's screen is shown and the player may pause it.
  bool InRun(engine::Engine& engine) const;
  void Enter(engine::Engine& engine, State next);
  // Shows the screen for the state now (and the countdown's number).
  void Show(engine::Engine& engine);

  State state = State::Running;
  // Real seconds of the countdown gone.
  double counted = 0;
  int shownNumber = 0;
  engine::Ref<engine::GameObject> screen;
};

}  // namespace whirlix
