#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void Collider::Fields(FieldVisitor& visitor) {
  visitor.Field("isTrigger", isTrigger);
  visitor.Field("center", center);
  visitor.Field("friction", friction);
  visitor.Field("bounciness", bounciness);
}

void Collider::Awake() {
  if (engine::Engine* engine = World().EngineOrNull()) {
    if (Physics* physics = engine->GetModule<Physics>()) physics->Track(*this);
  }
}

void Collider::SetIsTrigger(bool value) {
  isTrigger = value;
}

Rigidbody* Collider::AttachedRigidbody() const {
  for (const engine::Transform* at = &Transform(); at; at = at->Parent()) {
    if (Rigidbody* body = at->GameObject().GetComponent<Rigidbody>(); body && body->Enabled()) {
      return body;
    }
  }
  return nullptr;
}

void BoxCollider::Fields(FieldVisitor& visitor) {
  Collider::Fields(visitor);
  visitor.Field("size", size);
}

void SphereCollider::Fields(FieldVisitor& visitor) {
  Collider::Fields(visitor);
  visitor.Field("radius", radius);
}

void CylinderCollider::Fields(FieldVisitor& visitor) {
  Collider::Fields(visitor);
  visitor.Field("radius", radius);
  visitor.Field("height", height);
}

}  // namespace engine
