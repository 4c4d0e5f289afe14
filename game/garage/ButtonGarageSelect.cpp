#include "game/garage/ButtonGarageSelect.h"

#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Screens.h"
#include "game/flow/Ui.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageControl.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

constexpr std::string_view Who = "ButtonGarageSelect";

}  // namespace

void ButtonGarageSelect::Awake() {
  ui = &Transform().Root().GameObject().RequireComponent<Ui>();
}

void ButtonGarageSelect::Update() {
  // The garage stays drawn while it closes; a second back key then does nothing.
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape) && IsShown(*this, Screen::Garage)) {
    HideGarage(false);
  }
}

void ButtonGarageSelect::HideGarage(bool selectFocused) {
  whirlix::HideGarage(ui->Animator(), RequireAt<Garage>(World(), "/Garage", Who), selectFocused);
}

void ButtonGarageSelect::OnTapReleased() {
  if (!IsShown(*this, Screen::Garage)) return;
  engine::World& world = World();
  Garage& garage = RequireAt<Garage>(world, "/Garage", Who);
  Steering& steering = RequireTagged(world, "Steering", Who).RequireComponent<Steering>();
  engine::GameObject& oldCar = RequireTagged(world, "Player", Who);
  bool crashed = oldCar.RequireComponent<Player>().IsDead();

  Player& car = garage.GetNewCar();
  // At once, so that the tag finds only the new car from now on; the old object itself goes
  // at the end of the frame.
  oldCar.SetTag("Untagged");
  Global& global = RequireAt<Global>(world, "/Global", Who);
  global.SetPlayer(&car);
  if (crashed) {
    steering.PositionPlayer();
    RequireTagged(world, "Platform", Who).RequireComponent<PlatformRotation>().Reset();
    // The crash had stopped the engine.
    RequireAt<Global>(world, "Global", Who).RequireAudioMgr().PlaySoundLooped("Engine");
  } else {
    car.Transform().SetPosition(oldCar.Transform().Position());
    car.Transform().SetRotation(oldCar.Transform().Rotation());
    steering.PositionPlayersY();
  }
  world.Destroy(oldCar);
  HideGarage(true);
  steering.SetAiEnabled(true);
}

}  // namespace whirlix
