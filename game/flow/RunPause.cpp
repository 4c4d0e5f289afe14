#include "game/flow/RunPause.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"
#include "game/flow/Screens.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

constexpr std::string_view ScreenPath = "/Ui/Paused";
// Seconds a sum of frame durations may fall short of a step and still count as reaching it: 108
// frames of 1/60 s make 1.8 s, not a hair less.
constexpr double Slack = 1e-4;

// A key that pauses and goes on, this frame.
bool PauseKeyDown(const engine::Input& input) {
  using engine::KeyCode;
  if (input.KeyboardOpen()) return false;  // typing a name: P is a letter
  return input.GetKeyDown(KeyCode::P) || input.GetKeyDown(KeyCode::Pause) ||
         input.GetKeyDown(KeyCode::Escape);
}

}  // namespace

int RunPause::CountdownNumber() const {
  if (state != State::CountingDown) return 0;
  return CountdownSteps - static_cast<int>(std::floor((counted + Slack) / CountdownStepSeconds));
}

std::string_view RunPause::StateName(State value) {
  switch (value) {
    case State::Running: return "running";
    case State::Held: return "held";
    case State::Away: return "away";
    case State::CountingDown: return "countdown";
  }
  return "?";
}

bool RunPause::InRun(engine::Engine& engine) const {
  engine::GameObject* ui = engine.World().FindPath("/Ui");
  if (!ui || !ui->ActiveInHierarchy() || !engine.World().FindPath(ScreenPath)) return false;
  auto* screens = ui->GetComponent<engine::Animator>();
  return screens && ShownScreen(*screens) == Screen::Run;
}

void RunPause::InputPolled(engine::Engine& engine) {
  const bool key = PauseKeyDown(engine.Input());
  switch (state) {
    case State::Running:
      // Nothing to do on most frames: the run's screen is looked up only for a pause to make.
      if (!key && !engine.ApplicationPaused()) return;
      if (!InRun(engine)) return;
      if (engine.ApplicationPaused()) {
        Enter(engine, State::Away);
      } else if (key) {
        Enter(engine, State::Held);
      }
      return;
    case State::Held:
      if (key) Enter(engine, State::CountingDown);
      return;
    case State::Away:
      if (!engine.ApplicationPaused()) Enter(engine, State::CountingDown);
      return;
    case State::CountingDown:
      if (engine.ApplicationPaused()) {
        Enter(engine, State::Away);
      } else if (key) {
        Enter(engine, State::Held);
      } else {
        counted += engine.Time().RealDeltaTime();
        if (counted + Slack >= CountdownStepSeconds * CountdownSteps) {
          Enter(engine, State::Running);
        } else if (CountdownNumber() != shownNumber) {
          Show(engine);
        }
      }
      return;
  }
}

void RunPause::Enter(engine::Engine& engine, State next) {
  state = next;
  counted = 0;
  // Held through the countdown too: lifting the focus pause must not let the run go at once.
  engine.SetGamePaused(state != State::Running);
  Show(engine);
}

void RunPause::Show(engine::Engine& engine) {
  engine::GameObject* shown = screen.Get();
  if (!shown) shown = engine.World().FindPath(ScreenPath);
  screen = shown;
  engine.RequestRedraw();
  shownNumber = CountdownNumber();
  if (!shown) return;
  shown->SetActive(state != State::Running);
  RequireChild(*shown, "Card").SetActive(state == State::Held || state == State::Away);
  engine::GameObject& count = RequireChild(*shown, "Count");
  count.SetActive(state == State::CountingDown);
  if (shownNumber > 0)
    count.RequireComponent<engine::TextMesh>().SetText(std::to_string(shownNumber));
}

void RunPause::SceneLoaded(engine::Engine& engine) {
  // A new scene runs from its start: no pause of the old one carries over.
  screen.Reset();
  if (state != State::Running) {
    state = State::Running;
    engine.SetGamePaused(false);
  }
}

void RunPause::Dump(engine::Engine&, nlohmann::ordered_json& dump) {
  dump["pause"] = {{"state", StateName(state)}, {"countdown", CountdownNumber()}};
}

}  // namespace whirlix
