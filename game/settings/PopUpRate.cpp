#include "game/settings/PopUpRate.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "game/app/Global.h"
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
  global->UserData()->SetRated(true);
  Engine().Application().OpenURL(storeUrl);
  ui->ShowMainMenu();
}

}  // namespace whirlix
