/*
 * Turns the platform by a per-frame step that Player also applies to its particles; Start records
 * the speed and orientation that Mph, IncreaseSpeed and Reset work from, so it must run before
 * them.
 */
#include "game/driving/PlatformRotation.h"

#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/Entity.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void PlatformRotation::Start() {
  initialSpeed = speed;
  startRotation = Transform().LocalRotation();
  global = &RequireAt<Global>(World(), "Global", "PlatformRotation");
}

void PlatformRotation::Update() {
  engine::Transform& transform = Transform();
  transform.SetRotation(transform.Rotation() * Rotation());
}

int PlatformRotation::Mph() const {
  // With a start of 50, a speed of 70 gives 60 + 20 x 0.25 = 65.
  return static_cast<int>(60.0f + (speed - initialSpeed) * 0.25f);
}

engine::Quaternion PlatformRotation::Rotation() const {
  return engine::Quaternion::AngleAxis(speed * Engine().Time().DeltaTime(), engine::Vector3::Up());
}

void PlatformRotation::IncreaseSpeed() {
  // From 50, ten steps of 5 reach 100, and the next gives 101.
  speed += speed < 100 ? 5.0f : 1.0f;
  global->RequireAudioMgr().SetGlobalPitch(1 + (speed - initialSpeed) * PitchPerDegree);
}

void PlatformRotation::GameOver() {
  speed = GameOverSpeed;
  global->RequireAudioMgr().SetGlobalPitch(1);
}

void PlatformRotation::Reset() {
  speed = initialSpeed;
  Transform().SetLocalRotation(startRotation);
  for (Entity* obstacle : GameObject().GetComponentsInChildren<Entity>()) obstacle->GoHome();
  // A count of 0 also passes, as do 10 and 20; other tries leave taken coins hidden.
  if (global->UserData()->Tries() % 10 != 0) return;
  engine::Transform* coins = Transform().Find("Coins");
  if (!coins) return;
  for (engine::Transform* coin : coins->Children()) coin->GameObject().SetActive(true);
}

}  // namespace whirlix
