#include "game/flow/ButtonRestart.h"

#include "engine/animation/Animator.h"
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
  if (ui.Animator().CurrentStateTag() != "Results") return;
  if (ShownScreen(ui.Animator()) != Screen::Results) return;
  ui.HideResults(false);
  ui.Reset();
  RequireTagged(World(), "Player", "ButtonRestart").RequireComponent<Player>().Reset();
  // After the try is counted: every tenth try brings the coins back.
  RequireAt<PlatformRotation>(World(), "Base/Platform", "ButtonRestart").Reset();
  Steering& steering = RequireTagged(World(), "Steering", "ButtonRestart").RequireComponent<Steering>();
  steering.SetAiEnabled(false);
  steering.HoldInputForRun();
}

}  // namespace whirlix
