#include "game/settings/PopUpRate.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/flow/Screens.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void PopUpRate::Awake() {
  storeUrl = Engine().Config().GetString("popUpRate.StoreURL");
}

void PopUpRate::Start() {
  global = &RequireObject(World(), "/Global", "PopUpRate").RequireComponent<Global>();
  ui = &RequireObject(World(), "/Ui", "PopUpRate").RequireComponent<Ui>();
}

void PopUpRate::OnTapReleased() {
  // The pop-up stays drawn while the results leave; a tap then would bring the menu over a run.
  if (ShownScreen(ui->Animator()) != Screen::Results) return;
  global->UserData()->SetRated(true);
  Engine().Application().OpenURL(storeUrl);
  ui->ShowMainMenu();
}

}  // namespace whirlix
