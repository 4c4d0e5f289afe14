/*
 * Prepares the engine to load the game's scenes, in two steps. RegisterGameComponents ties
 * component classes to the text names by which scene and template data refer to them; it works
 * through static calls and so needs no engine. AddGameModules works on one engine and gives it the
 * modules the game runs on. MakeGameEngine calls the first before it makes the engine and the
 * second straight after, so both are done before a scene is loaded.
 */
#include "game/app/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/input/TapRouter.h"
#include "engine/physics/Physics.h"
#include "game/ads/Ads.h"
#include "game/ads/AdsAdmob.h"
#include "game/ads/AdsIad.h"
#include "game/ads/Advertising.h"
#include "game/ads/PopUpVideoAds.h"
#include "game/app/Global.h"
#include "game/app/HudSplashScreen.h"
#include "game/app/ServerData.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/ButtonCamera.h"
#include "game/driving/ChaseCamera.h"
#include "game/driving/Entity.h"
#include "game/driving/EntityCoin.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Radar.h"
#include "game/driving/RampStage.h"
#include "game/driving/Steering.h"
#include "game/driving/SteeringHintLabel.h"
#include "game/driving/SteeringIndicator.h"
#include "game/flow/ButtonLeaderboard.h"
#include "game/flow/ButtonLeaderboardBack.h"
#include "game/flow/ButtonMenu.h"
#include "game/flow/ButtonPlay.h"
#include "game/flow/RunPause.h"
#include "game/flow/DefaultControl.h"
#include "game/flow/MenuFocus.h"
#include "game/flow/ButtonRestart.h"
#include "game/flow/Ui.h"
#include "game/garage/ButtonGarage.h"
#include "game/garage/ButtonGarageBuyVirtual.h"
#include "game/garage/ButtonGarageInvite.h"
#include "game/garage/ButtonGarageSelect.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageCameraFit.h"
#include "game/garage/GarageStats.h"
#include "game/profile/UserData.h"
#include "game/settings/ButtonLink.h"
#include "game/settings/ButtonPrivacyPoilcy.h"
#include "game/settings/ButtonPrivacyPolicyClose.h"
#include "game/settings/ButtonSettings.h"
#include "game/settings/ButtonSettingsBack.h"
#include "game/settings/ButtonSettingsCredits.h"
#include "game/settings/ButtonSettingsMusic.h"
#include "game/settings/ButtonSettingsName.h"
#include "game/settings/ButtonSettingsSfx.h"
#include "game/settings/HudCanvas.h"
#include "game/settings/PopUpRate.h"
#include "game/share/ButtonShare.h"
#include "game/share/ShareRenderTexture.h"
#include "game/social/LocalPlayerName.h"
#include "game/social/Soc.h"
#include "game/social/SocGPGS.h"
#include "game/util/Utils.h"

namespace whirlix {

// A new component class needs a line here as well as its include. The template argument is the
// class to make and the string is the name it is looked up by. Only this list joins the two, so a
// class can be renamed without touching scene data as long as its string stays the same.
void RegisterGameComponents() {
  using engine::ComponentRegistry;
  // The engine's own components are registered from here too, so a caller makes both sets of names
  // known with one call.
  engine::RegisterEngineComponents();
  // The profile's passwords are the game's own: another one read from outside would make every
  // saved entry of the profile unreadable.
  engine::KeepFileValues("profile.");
  // AdsAdmob stands before its base class AdsBase below, so the entries follow no order of
  // inheritance; a new one can go anywhere in the list.
  ComponentRegistry::Register<Ads>("Ads");
  // Ads adds this provider to its own object in code, so the rotation does not depend on a scene
  // naming it.
  ComponentRegistry::Register<AdsAdmob>("AdsAdmob");
  // The base can be made as a component in its own right because each of its virtual operations
  // has a body: such a provider accepts banner and interstitial requests and shows nothing.
  ComponentRegistry::Register<AdsBase>("AdsBase");
  // Registering makes the name known and no more; the provider list that Ads builds holds an
  // AdsAdmob alone.
  ComponentRegistry::Register<AdsIad>("AdsIad");
  ComponentRegistry::Register<Advertising>("Advertising");
  ComponentRegistry::Register<PopUpVideoAds>("PopUpVideoAds");
  ComponentRegistry::Register<AudioMgr>("AudioMgr");
  ComponentRegistry::Register<ButtonCamera>("ButtonCamera");
  ComponentRegistry::Register<RampStage>("RampStage");
  ComponentRegistry::Register<ButtonShare>("ButtonShare");
  ComponentRegistry::Register<ShareRenderTexture>("ShareRenderTexture");
  ComponentRegistry::Register<ButtonGarage>("ButtonGarage");
  ComponentRegistry::Register<ButtonGarageBuyVirtual>("ButtonGarageBuyVirtual");
  ComponentRegistry::Register<ButtonGarageInvite>("ButtonGarageInvite");
  ComponentRegistry::Register<ButtonGarageSelect>("ButtonGarageSelect");
  ComponentRegistry::Register<ButtonLeaderboard>("ButtonLeaderboard");
  ComponentRegistry::Register<ButtonLeaderboardBack>("ButtonLeaderboardBack");
  ComponentRegistry::Register<ButtonMenu>("ButtonMenu");
  ComponentRegistry::Register<ButtonPlay>("ButtonPlay");
  ComponentRegistry::Register<DefaultControl>("DefaultControl");
  ComponentRegistry::Register<MenuFocus>("MenuFocus");
  ComponentRegistry::Register<ButtonRestart>("ButtonRestart");
  ComponentRegistry::Register<ButtonLink>("ButtonLink");
  ComponentRegistry::Register<ButtonPrivacyPoilcy>("ButtonPrivacyPoilcy");
  ComponentRegistry::Register<ButtonPrivacyPolicyClose>("ButtonPrivacyPolicyClose");
  ComponentRegistry::Register<ButtonSettings>("ButtonSettings");
  ComponentRegistry::Register<ButtonSettingsBack>("ButtonSettingsBack");
  ComponentRegistry::Register<ButtonSettingsCredits>("ButtonSettingsCredits");
  ComponentRegistry::Register<ButtonSettingsMusic>("ButtonSettingsMusic");
  ComponentRegistry::Register<ButtonSettingsName>("ButtonSettingsName");
  ComponentRegistry::Register<ButtonSettingsSfx>("ButtonSettingsSfx");
  ComponentRegistry::Register<ChaseCamera>("ChaseCamera");
  ComponentRegistry::Register<Entity>("Entity");
  ComponentRegistry::Register<EntityCoin>("EntityCoin");
  ComponentRegistry::Register<Garage>("Garage");
  ComponentRegistry::Register<GarageCameraFit>("GarageCameraFit");
  ComponentRegistry::Register<GarageStats>("GarageStats");
  // WriteGameDump expects this component on the object named Global, and takes the profile, the
  // car, the sounds and the social state from it.
  ComponentRegistry::Register<Global>("Global");
  ComponentRegistry::Register<HudCanvas>("HudCanvas");
  ComponentRegistry::Register<HudSplashScreen>("HudSplashScreen");
  ComponentRegistry::Register<PlatformRotation>("PlatformRotation");
  ComponentRegistry::Register<Player>("Player");
  ComponentRegistry::Register<PopUpRate>("PopUpRate");
  ComponentRegistry::Register<Radar>("Radar");
  ComponentRegistry::Register<ServerData>("ServerData");
  ComponentRegistry::Register<Soc>("Soc");
  ComponentRegistry::Register<SocGPGS>("SocGPGS");
  ComponentRegistry::Register<Steering>("Steering");
  ComponentRegistry::Register<SteeringHintLabel>("SteeringHintLabel");
  ComponentRegistry::Register<SteeringIndicator>("SteeringIndicator");
  ComponentRegistry::Register<Ui>("Ui");
  ComponentRegistry::Register<UserData>("UserData");
  ComponentRegistry::Register<Utils>("Utils");
}

// Each module is added only when the engine does not have one of its type, so a module the caller
// put in beforehand stays in place and is not doubled. The engine takes ownership of those added
// here.
void AddGameModules(engine::Engine& engine) {
  if (!engine.GetModule<engine::Physics>()) engine.AddModule(std::make_unique<engine::Physics>());
  if (!engine.GetModule<engine::TapRouter>()) engine.AddModule(std::make_unique<engine::TapRouter>());
  // RunPause is an engine module and not a component, which is why the list above has no entry for
  // it.
  if (!engine.GetModule<RunPause>()) engine.AddModule(std::make_unique<RunPause>());
  // Unlike the modules above, this has no check in front of it and runs with every call.
  UseNickNameForLocalPlayer(engine);
}

}  // namespace whirlix
