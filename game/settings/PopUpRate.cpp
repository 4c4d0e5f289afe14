#include "game/settings/PopUpRate.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"

namespace whirlix {
namespace {

engine::GameObject& RequireObject(engine::World& world, const char* path) {
  engine::GameObject* object = world.Find(path);
  if (!object) {
    throw std::logic_error(std::string("PopUpRate: the scene has no object \"") + path + "\"");
  }
  return *object;
}

}  // namespace

void PopUpRate::Awake() {
  storeUrl = Engine().Config().GetString("popUpRate.StoreURL");
}

void PopUpRate::Start() {
  global = &RequireObject(World(), "/Global").RequireComponent<Global>();
  ui = &RequireObject(World(), "/Ui").RequireComponent<Ui>();
}

void PopUpRate::OnTapReleased() {
  global->UserData()->SetRated(true);
  Engine().Application().OpenURL(storeUrl);
  ui->ShowMainMenu();
}

}  // namespace whirlix
