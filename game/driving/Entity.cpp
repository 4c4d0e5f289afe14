#include "game/driving/Entity.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"

namespace whirlix {

void Entity::Start() {
  homePosition = Transform().LocalPosition();
  homeRotation = Transform().LocalRotation();
  homeKnown = true;
}

void Entity::GoHome() {
  // An obstacle that has not started yet (out of play since the scene loaded) is still where the
  // scene placed it.
  if (!homeKnown) return;
  auto& body = GameObject().RequireComponent<engine::Rigidbody>();
  body.SetIsKinematic(true);
  body.SetVelocity(engine::Vector3::Zero());
  body.SetAngularVelocity(engine::Vector3::Zero());
  Transform().SetLocalPosition(homePosition);
  Transform().SetLocalRotation(homeRotation);
  t = 0;
}

void Entity::Update() {
  if (t <= 0) return;
  t -= Engine().Time().DeltaTime();
  if (t <= 0) GameObject().RequireComponent<engine::Rigidbody>().SetIsKinematic(true);
}

void Entity::OnCollisionEnter(const engine::Collision& collision) {
  auto& body = GameObject().RequireComponent<engine::Rigidbody>();
  // Hits on an already loose body do not restart the countdown.
  if (!body.IsKinematic() || collision.otherName == "Platform") return;
  body.SetIsKinematic(false);
  t = LooseSeconds;
}

}  // namespace whirlix
