#include "game/flow/ButtonRestart.h"

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/util/SceneLookup.h"
#include "game/flow/Screens.h"
#include "game/flow/Ui.h"

namespace whirlix {

void ButtonRestart::OnTapReleased() {
  // Everything is looked up at the tap: the car may have been replaced since the last one.
  Ui& ui = RequireAt<Ui>(World(), "/Ui", "ButtonRestart");
  // A late tap while the results are already leaving does nothing, and so does one in the
  // crash's beat, before the card is in: mashing RESTART must not skip the wreck.
  if (ShownScreen(ui.Animator()) != Screen::Results) return;
  ui.HideResults(false);
  ui.Reset();
  // After the try is counted: every tenth try brings the coins back. Before the car: the start
  // line's radius is that of the checkpoint nearest to the car, measured on the platform at
  // its starting orientation, as the play control measures it.
  RequireAt<PlatformRotation>(World(), "Base/Platform", "ButtonRestart").Reset();
  RequireTagged(World(), "Player", "ButtonRestart").RequireComponent<Player>().Reset();
  Steering& steering = RequireTagged(World(), "Steering", "ButtonRestart").RequireComponent<Steering>();
  steering.SetAiEnabled(false);
  steering.HoldInputForRun();
  // The physics steps fall on the same frames of every run, whenever it was begun.
  Engine().RestartPhysicsClock();
}

}  // namespace whirlix
