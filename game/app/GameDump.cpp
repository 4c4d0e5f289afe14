/*
 * Writes the game's current state as JSON for the engine's state dump. WriteGameDump looks up the
 * main objects of the world by name, tag or type and passes what it finds, possibly null, to the
 * helpers for the larger sections. Missing game objects are not made; neutral values take their
 * place, so the dump has the same top-level members whatever scene is loaded. The JSON type is the
 * ordered one, which keeps members in the order they are first written.
 */
#include "game/app/GameDump.h"
#include "game/app/ScreenDump.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "game/ads/Ads.h"
#include "game/app/Global.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/flow/MenuFocus.h"
#include "game/flow/Ui.h"
#include "game/garage/Garage.h"
#include "game/profile/UserData.h"
#include "game/social/Soc.h"
#include "game/social/SocialDump.h"

namespace whirlix {
namespace {

using Json = nlohmann::ordered_json;

// Null both when the world has no object of that name and when the object lacks the component, so
// callers need one check for the two cases.
Global* FindGlobal(engine::World& world) {
  engine::GameObject* object = world.Find("Global");
  return object ? object->GetComponent<Global>() : nullptr;
}

Json Profile(const UserData* profile) {
  // Takes the place of a missing profile: its getters give the values of a fresh UserData, so the
  // defaults need not be written out a second time here. It belongs to no game object and is gone
  // when the function returns.
  UserData defaults;
  const UserData& p = profile ? *profile : defaults;
  // Started as an array on purpose: a default-made Json is null, so an empty lock list would
  // otherwise be dumped as null and not as [].
  Json carLock = Json::array();
  for (bool locked : p.CarLock()) carLock.push_back(locked);
  return {{"BestScore", p.BestScore()},       {"Tries", p.Tries()},
          {"Coins", p.Coins()},               {"NickName", p.NickName()},
          {"SelectedCar", p.SelectedCar()},   {"CarLock", carLock},
          {"VideoAdsCounter", p.VideoAdsCounter()}, {"Sfx", p.Sfx()},
          {"Music", p.Music()},               {"Rated", p.Rated()}};
}

Json Audio(engine::Engine& engine, const AudioMgr* audio) {
  Json sources = Json::object();
  // These values stand when there is no AudioMgr. The id also stays null when there is one without
  // current music, because the assignment below is then skipped.
  Json music = {{"id", nullptr}, {"playing", false}, {"volume", 1.0f}, {"time", 0.0f}};
  if (audio) {
    for (const auto& [id, sound] : audio->Sounds()) {
      sources[id] = {{"playing", sound.playing},
                     {"loop", sound.loop},
                     {"volume", sound.volume},
                     {"time", audio->GetSoundTime(id)},
                     {"plays", sound.timesPlayed}};
    }
    if (audio->CurrentMusicId()) music["id"] = *audio->CurrentMusicId();
    music["playing"] = audio->MusicPlaying();
    music["volume"] = audio->MusicVolume();
    music["time"] = audio->MusicSource() ? audio->MusicSource()->Time() : 0.0f;
  }
  // The output module and the AudioMgr are looked up separately, so either can be absent alone.
  // Without the module, output is "none" and paused and silent are false, while the sounds
  // collected above are still listed.
  const engine::Audio* output = engine.GetModule<engine::Audio>();
  return {{"output", output ? output->Output() : "none"},
          {"paused", output && output->Paused()},
          {"silent", output && output->Silent()},
          {"soundEnabled", audio ? audio->EnableSound() : true},
          {"musicEnabled", audio ? audio->EnableMusic() : true},
          {"pitch", audio ? audio->GetGlobalPitch() : 1.0f},
          {"music", music},
          {"sources", sources}};
}

// Whether the garage is open, the focused car, each car of the row (its template's name and
// whether it is locked), the control under the garage screen and the model of the car in use.
Json GarageState(engine::World& world, const Player* car) {
  // Without a Garage the dump shows it closed, with focus 0 and an empty row; control and model
  // are still worked out, as they do not need the component.
  engine::GameObject* object = world.FindWithTag("Garage");
  Garage* garage = object ? object->GetComponent<Garage>() : nullptr;
  Json cars = Json::array();
  const Global* global = FindGlobal(world);
  const UserData* profile = global ? global->UserData() : nullptr;
  if (garage) {
    for (std::size_t i = 0; i < garage->collection.size(); ++i) {
      const engine::GameObject* model = garage->collection[i].car.Get();
      // The row and the profile's lock list may differ in length, so the index is checked first.
      // With 5 cars and 3 lock entries, cars 3 and 4 are reported as unlocked, and so is every car
      // when there is no profile.
      bool locked = profile && i < profile->CarLock().size() && profile->CarLock()[i];
      cars.push_back({{"name", model ? model->Name() : ""}, {"locked", locked}});
    }
  }
  // Children already marked for destruction are passed over, since they can still hang under the
  // holder. Of the rest the last one wins: a marked old button followed by its replacement gives
  // the replacement's name, and no remaining child gives an empty text.
  std::string control;
  if (engine::GameObject* ui = world.Find("/Ui")) {
    if (engine::Transform* holder = ui->Transform().Find("Garage/Back")) {
      for (engine::Transform* child : holder->Children()) {
        if (!child->GameObject().DestroyRequested()) control = child->GameObject().Name();
      }
    }
  }
  return {{"open", garage && garage->IsActive()},
          {"focus", garage ? garage->CarInFocusIdx() : 0},
          {"cars", cars},
          {"control", control},
          {"model", car ? TemplateName(car->GameObject().Name()) : ""}};
}

}  // namespace

// Sets its members one by one, so what dump already holds under other names stays.
void WriteGameDump(engine::Engine& engine, Json& dump) {
  engine::World& world = engine.World();
  Global* global = FindGlobal(world);
  dump["profile"] = Profile(global ? global->UserData() : nullptr);

  engine::GameObject* uiObject = world.Find("/Ui");
  Ui* ui = uiObject ? uiObject->GetComponent<Ui>() : nullptr;
  engine::Animator* animator = uiObject ? uiObject->GetComponent<engine::Animator>() : nullptr;
  // The animator is asked for its state only when it has a controller; otherwise state and tag are
  // empty texts.
  dump["ui"] = {{"state", animator && animator->Controller() ? animator->CurrentStateName(0) : ""},
                {"tag", animator && animator->Controller() ? animator->CurrentStateTag(0) : ""},
                {"score", ui ? ui->Score() : 0}};
  // The control the visible keyboard and gamepad focus is on (docs/menus.md); null when hidden.
  const MenuFocus* focus = world.FindObjectOfType<MenuFocus>();
  const std::string focused = focus ? focus->FocusedPath() : std::string();
  dump["ui"]["focus"] = focused.empty() ? Json(nullptr) : Json(focused);

  PlatformRotation* platform = nullptr;
  if (engine::GameObject* object = world.FindWithTag("Platform")) {
    platform = object->GetComponent<PlatformRotation>();
  }
  dump["platform"] = {{"speed", platform ? platform->Speed() : 0.0f},
                      {"initialSpeed", platform ? platform->InitialSpeed() : 0.0f},
                      {"mph", platform ? platform->Mph() : 0}};

  Player* car = global ? global->Player() : nullptr;
  // A car at x 3 and z 4 gets radius 5 below, whatever its height y. With no car a default-made
  // Vector3 is measured instead.
  engine::Vector3 position = car ? car->Transform().Position() : engine::Vector3{};
  dump["car"] = {{"crashed", car && car->IsDead()},
                 {"position", {position.x, position.y, position.z}},
                 // World units from the platform's centre, which is the world origin, in the
                 // platform's (x, z) plane: how far out on the deck the car is.
                 {"radius", std::hypot(position.x, position.z)},
                 {"aiEnabled", car && car->AiEnabled()}};

  dump["audio"] = Audio(engine, global ? global->AudioMgr() : nullptr);

  dump["garage"] = GarageState(world, car);

  dump["social"] = SocialDump(world, global ? global->Social() : nullptr);

  // The rotation's view; what the advert bridge itself shows is its own member, "adverts".
  Ads* ads = world.FindObjectOfType<Ads>();
  // The adverts were looked up and not asked for through Ads::Instance, which would make the
  // singleton, so that taking a dump would change the game it describes. Until the singleton
  // exists the flags are false and the numbers 0.
  dump["ads"] = {{"enabled", ads && ads->Enabled()},
                 {"bannerVisible", ads && ads->IsBannerVisible()},
                 {"interstitialShowing", ads && ads->InterstitialShowing()},
                 {"bannerIdx", ads ? ads->BannerIdx() : 0},
                 {"interIdx", ads ? ads->InterIdx() : 0},
                 {"interstitialRequests", ads ? ads->InterstitialRequests() : 0}};

  dump["screen"] = ScreenDump(engine);
}

}  // namespace whirlix
