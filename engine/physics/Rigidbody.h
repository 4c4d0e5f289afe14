#pragma once
// Rigidbody: gives its object mass and lets the physics move it. The object's colliders (on it
// and on its children that have no body of their own) make up its shape.
//
// Units: metres (world units), kilograms, seconds. Velocities are in world space.

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

// World axes the physics may not move or turn the body along (bit flags, combined with |).
// Freezing any position axis holds the body from turning as well (docs/physics.md says why).
namespace RigidbodyConstraints {
inline constexpr int None = 0;
inline constexpr int FreezePositionX = 1 << 1;
inline constexpr int FreezePositionY = 1 << 2;
inline constexpr int FreezePositionZ = 1 << 3;
inline constexpr int FreezeRotationX = 1 << 4;
inline constexpr int FreezeRotationY = 1 << 5;
inline constexpr int FreezeRotationZ = 1 << 6;
inline constexpr int FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
inline constexpr int FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
inline constexpr int FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidbodyConstraints

enum class ForceMode {
  Force,           // newtons, applied over the next step
  Acceleration,    // metres per second squared, ignoring mass
  Impulse,         // newton-seconds: an instant change of momentum
  VelocityChange,  // metres per second, ignoring mass
};

struct BodyState;

class Rigidbody final : public Component {
 public:
  void Fields(FieldVisitor& visitor) override;
  void Awake() override;

  // Metres per second. Setting it drops the part along frozen axes.
  Vector3 Velocity() const;
  void SetVelocity(Vector3 value);
  Vector3 AngularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(Vector3 value);
  // Ignored by kinematic bodies; frozen axes keep none of it.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

  // A kinematic body is moved only by its transform (game code, its parents); it pushes
  // dynamic bodies but is not pushed. Changes to the flag and the fields below take effect at
  // the next physics step.
  bool IsKinematic() const { return isKinematic; }
  void SetIsKinematic(bool value);
  int Constraints() const { return constraints; }
  void SetConstraints(int value);
  float Mass() const { return mass; }
  void SetMass(float value);
  bool UseGravity() const { return useGravity; }

  // Public fields, as scenes set them.
  float mass = 1;
  float drag = 0;             // linear damping, per second
  float angularDrag = 0.05f;  // angular damping, per second
  // Metres per second the body never moves faster than after a step's contacts are solved
  // (0: no limit). A push from a contact then moves it at most this far per second, however
  // hard the other body sweeps into it.
  float maxSpeed = 0;
  bool useGravity = true;
  bool isKinematic = false;
  int constraints = RigidbodyConstraints::None;  // world axes

 private:
  friend class PhysicsWorld;
  // The velocities while the body is not simulated (no physics module, or before it joins).
  Vector3 velocity;
  Vector3 angularVelocity;
  // Newtons added while not simulated, applied over the first step.
  Vector3 pendingForce;
  // The physics module's own state for the body (null until the module tracks it).
  BodyState* state = nullptr;
};

}  // namespace engine
