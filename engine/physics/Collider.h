#pragma once
// Colliders: the shapes of objects for the physics. A collider belongs to the nearest body on
// its object or an ancestor (a compound shape); without one it is a static collider that follows
// its object's transform every physics step (the platform's children ride it this way).
// A trigger has no contact response: it only reports what enters it.

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

class Rigidbody;
struct ColliderState;

class Collider : public Component {
 public:
  void Fields(FieldVisitor& visitor) override;
  void Awake() override;

  bool IsTrigger() const { return isTrigger; }
  void SetIsTrigger(bool value);
  // The body this collider belongs to (the nearest enabled Rigidbody on its object or an
  // ancestor), or null for a static collider.
  Rigidbody* AttachedRigidbody() const;

  bool isTrigger = false;
  Vector3 center;  // in the object's local space
  // Combined with the other collider's by averaging. A body's first solid collider gives the
  // values for the whole body.
  float friction = 0.6f;
  float bounciness = 0;

 private:
  friend class PhysicsWorld;
  ColliderState* state = nullptr;  // the physics module's own state
};

// Sizes are in the object's local units: the object's scale applies.
// A box of `size` around `center`.
class BoxCollider final : public Collider {
 public:
  void Fields(FieldVisitor& visitor) override;
  Vector3 size = Vector3::One();
};

class SphereCollider final : public Collider {
 public:
  void Fields(FieldVisitor& visitor) override;
  float radius = 0.5f;
};

// A cylinder along the local y axis, `height` from end to end.
class CylinderCollider final : public Collider {
 public:
  void Fields(FieldVisitor& visitor) override;
  float radius = 0.5f;
  float height = 1;
};

}  // namespace engine
