#include "engine/physics/Collider.h"

#include <typeinfo>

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
  // GetComponent<Rigidbody>() on each object up the chain, without its dynamic_cast: Rigidbody
  // is final, so its exact type is the test. The physics asks this of every collider on every
  // step, and the casts were a tenth of a frame.
  for (const engine::Transform* at = &Transform(); at; at = at->Parent()) {
    for (const auto& component : at->GameObject().Components()) {
      const Component& candidate = *component;
      if (candidate.DestroyRequested() || typeid(candidate) != typeid(Rigidbody)) continue;
      auto* body = static_cast<Rigidbody*>(component.get());
      if (body->Enabled()) return body;
      break;  // the object's first body is disabled: its parent's may hold the collider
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
