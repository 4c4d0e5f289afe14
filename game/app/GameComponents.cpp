#include "game/app/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/input/TapRouter.h"
#include "engine/physics/Physics.h"
#include "game/ads/Ads.h"
#include "game/app/Global.h"
#include "game/app/HudSplashScreen.h"
#include "game/app/ServerData.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/ButtonCamera.h"
#include "game/driving/Entity.h"
#include "game/driving/EntityCoin.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Radar.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "game/garage/Garage.h"
#include "game/profile/UserData.h"
#include "game/social/Soc.h"
#include "game/util/Utils.h"

namespace whirlix {

void RegisterGameComponents() {
  using engine::ComponentRegistry;
  engine::RegisterEngineComponents();
  ComponentRegistry::Register<Ads>("Ads");
  ComponentRegistry::Register<AudioMgr>("AudioMgr");
  ComponentRegistry::Register<ButtonCamera>("ButtonCamera");
  ComponentRegistry::Register<Entity>("Entity");
  ComponentRegistry::Register<EntityCoin>("EntityCoin");
  ComponentRegistry::Register<Garage>("Garage");
  ComponentRegistry::Register<Global>("Global");
  ComponentRegistry::Register<HudSplashScreen>("HudSplashScreen");
  ComponentRegistry::Register<PlatformRotation>("PlatformRotation");
  ComponentRegistry::Register<Player>("Player");
  ComponentRegistry::Register<Radar>("Radar");
  ComponentRegistry::Register<ServerData>("ServerData");
  ComponentRegistry::Register<Soc>("Soc");
  ComponentRegistry::Register<Steering>("Steering");
  ComponentRegistry::Register<Ui>("Ui");
  ComponentRegistry::Register<UserData>("UserData");
  ComponentRegistry::Register<Utils>("Utils");
}

void AddGameModules(engine::Engine& engine) {
  if (!engine.GetModule<engine::Physics>()) engine.AddModule(std::make_unique<engine::Physics>());
  if (!engine.GetModule<engine::TapRouter>()) engine.AddModule(std::make_unique<engine::TapRouter>());
}

}  // namespace whirlix
