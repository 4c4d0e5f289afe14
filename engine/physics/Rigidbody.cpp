/*
 * Keeps a body's motion in two places: its own fields and, while the physics simulates it, the
 * Bullet body. Reads go to the Bullet body whenever there is one in the world, and otherwise to
 * the fields. The velocity setters write the field in both cases, and pass the value on to Bullet
 * only for a body that is not kinematic.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
namespace {

// Zeroes the parts of a world vector along the axes `constraints` freezes (`first`: the bit of
// the x axis).
Vector3 WithoutFrozen(Vector3 v, int constraints, int first) {
  // The three bits must lie next to each other in x, y, z order: with FreezeRotationX (16) as
  // `first`, the shifts test 32 for y and 64 for z.
  if (constraints & first) v.x = 0;
  if (constraints & (first << 1)) v.y = 0;
  if (constraints & (first << 2)) v.z = 0;
  return v;
}

// The Bullet body when it is being simulated, else null.
btRigidBody* Simulated(BodyState* state) {
  // A tracked body that is not in the world counts as not simulated too, so callers fall back on
  // the fields.
  return state && state->inWorld ? state->body.get() : nullptr;
}

}  // namespace

void Rigidbody::Fields(FieldVisitor& visitor) {
  visitor.Field("mass", mass);
  visitor.Field("drag", drag);
  visitor.Field("maxSpeed", maxSpeed);
  visitor.Field("angularDrag", angularDrag);
  visitor.Field("useGravity", useGravity);
  visitor.Field("isKinematic", isKinematic);
  visitor.Field("constraints", constraints);
}

void Rigidbody::Awake() {
  if (engine::Engine* engine = World().EngineOrNull()) {
    if (Physics* physics = engine->GetModule<Physics>()) physics->Track(*this);
  }
}

Vector3 Rigidbody::Velocity() const {
  if (btRigidBody* body = Simulated(state)) return FromBulletScaled(body->getLinearVelocity());
  return velocity;
}

void Rigidbody::SetVelocity(Vector3 value) {
  value = WithoutFrozen(value, constraints, RigidbodyConstraints::FreezePositionX);
  velocity = value;
  if (btRigidBody* body = Simulated(state); body && !isKinematic) {
    body->setLinearVelocity(ToBulletScaled(value));
    // Bullet lets resting bodies sleep, and a sleeping one would not move with its new velocity.
    body->activate(true);
  }
}

Vector3 Rigidbody::AngularVelocity() const {
  // Radians hold no length, so this conversion is the unscaled one.
  if (btRigidBody* body = Simulated(state)) return FromBulletVector(body->getAngularVelocity());
  return angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 value) {
  value = WithoutFrozen(value, constraints, RigidbodyConstraints::FreezeRotationX);
  angularVelocity = value;
  if (btRigidBody* body = Simulated(state); body && !isKinematic) {
    body->setAngularVelocity(ToBulletVector(value));
    body->activate(true);
  }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (isKinematic) return;
  float bodyMass = std::max(mass, PhysicsTuning::MinMass);
  // Everything as a force over the next step or an impulse now, in newtons and newton-seconds.
  bool impulse = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
  // With mass 2, a VelocityChange of 3 becomes an impulse of 6, and dividing by the same
  // `bodyMass` below gives back 3.
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) force *= bodyMass;
  force = WithoutFrozen(force, constraints, RigidbodyConstraints::FreezePositionX);
  if (btRigidBody* body = Simulated(state)) {
    if (impulse) {
      body->applyCentralImpulse(ToBulletScaled(force));
    } else {
      body->applyCentralForce(ToBulletScaled(force));
    }
    body->activate(true);
  } else if (impulse) {
    velocity += force / bodyMass;
  } else {
    // A force needs a step's duration to change the velocity, so it is summed here until there is
    // one.
    pendingForce += force;
  }
}

void Rigidbody::SetIsKinematic(bool value) {
  isKinematic = value;
}

void Rigidbody::SetConstraints(int value) {
  constraints = value;
  velocity = WithoutFrozen(velocity, constraints, RigidbodyConstraints::FreezePositionX);
  angularVelocity =
      WithoutFrozen(angularVelocity, constraints, RigidbodyConstraints::FreezeRotationX);
}

void Rigidbody::SetMass(float value) {
  mass = value;
}

}  // namespace engine
