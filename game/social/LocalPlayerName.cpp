/*
 * Installs a callback that finds the player's nickname through the root object whenever the local
 * games service asks for a name.
 */
#include "game/social/LocalPlayerName.h"

#include "engine/core/Engine.h"
#include "engine/services/LocalGamesService.h"
#include "game/app/Global.h"
#include "game/profile/UserData.h"

namespace whirlix {

void UseNickNameForLocalPlayer(engine::Engine& engine) {
  auto* local = dynamic_cast<engine::LocalGamesService*>(&engine::GamesClient::Of(engine));
  if (!local) return;
  // Holds the engine by reference, so the engine must outlive the callback. The profile is looked
  // up at each call, so a changed nickname is picked up.
  local->SetLocalPlayerName([&engine]() -> std::string {
    engine::GameObject* root = engine.World().Find("Global");
    Global* global = root ? root->GetComponent<Global>() : nullptr;
    const UserData* profile = global ? global->UserData() : nullptr;
    if (!profile || !profile->IsNickNameGiven()) return NoNickName;
    return profile->NickName();
  });
}

}  // namespace whirlix
