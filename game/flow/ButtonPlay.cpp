#include "game/flow/ButtonPlay.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/util/SceneLookup.h"
#include "game/flow/Screens.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"

namespace whirlix {

void ButtonPlay::Start() {
  global = &RequireAt<Global>(World(), "/Global", "ButtonPlay");
  ui = &RequireAt<Ui>(World(), "/Ui", "ButtonPlay");
  steering = &RequireTagged(World(), "Steering", "ButtonPlay").RequireComponent<Steering>();
}

void ButtonPlay::OnTapReleased() {
  engine::Animator& screens = ui->Animator();
  // Only on the main menu: a second tap while the menu leaves would count a second try.
  if (ShownScreen(screens) != Screen::MainMenu) return;
  // This run's try is not counted yet: the tutorial shows while fewer than 4 are recorded.
  screens.SetBool("Show Tutorial", global->UserData()->ShowTutorial());
  screens.Play("Hide Main Menu");
  Player* car = global->Player();
  if (!car) throw std::logic_error("ButtonPlay: the root has no current car");
  // Before the HUD counts the try, so that the platform's coin rule sees the tries recorded
  // before this run.
  RequireAt<PlatformRotation>(World(), "Base/Platform", "ButtonPlay").Reset();
  ui->Reset();
  // Every run starts from the start line, whatever the autopilot did behind the menu: a car
  // handed over where the autopilot had it started each run on another line, often in a
  // doorway, and many runs could not be won.
  // (A car the garage made in this very frame has not started yet: it stands where it was
  // made and its first frame sets it up; it cannot be reset before that.)
  if (car->Started()) car->Reset();
  steering->SetAiEnabled(false);
  steering->HoldInputForRun();
  // The physics steps fall on the same frames of every run, whenever it was begun.
  Engine().RestartPhysicsClock();
}

}  // namespace whirlix
