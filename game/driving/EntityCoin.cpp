#include "game/driving/EntityCoin.h"

#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/Player.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void EntityCoin::Start() {
  global = &RequireAt<Global>(World(), "/Global", "EntityCoin");
  ui = &RequireAt<whirlix::Ui>(World(), "/Ui", "EntityCoin");
}

void EntityCoin::Update() {
  Transform().Rotate(engine::Vector3::Right(), SpinSpeed * Engine().Time().DeltaTime());
}

void EntityCoin::OnTriggerEnter(engine::Collider&) {
  UserData& profile = *global->UserData();
  profile.AddCoins(1);
  // A coin the autopilot takes behind the menu is stored at once, since no run's end follows to
  // store it; on the store's writer, so the menu's frame does not wait for the disk. A run's
  // coins are stored when it ends.
  const Player* car = global->Player();
  if (!car || car->AiEnabled()) profile.SaveInBackground();
  engine::Transform* count = ui->Transform().Find("Coins/Count");
  if (!count) throw std::logic_error("object \"/Ui\" has no child \"Coins/Count\"");
  count->GameObject().RequireComponent<engine::TextMesh>().SetText(std::to_string(profile.Coins()));
  global->RequireAudioMgr().PlaySound("Coin");
  GameObject().SetActive(false);
}

}  // namespace whirlix
