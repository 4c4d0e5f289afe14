#pragma once
// Player: the car. It sits on the platform near one point of the world (its x position frozen
// during a run) while the platform turns beneath it. Every frame it turns its nose along the
// track, spins its wheels with the platform's speed, carries its smoke along with the platform
// and checks the rim; steering pushes it sideways with small impulses. Obstacles and the rim
// crash it; checkpoints passed during a run score tickets.
//
// Index: life cycle; steering; crash and reset; contacts; effects (smoke, skid, sizes).

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Rigidbody.h"


namespace whirlix {

class Global;
class PlatformRotation;
class Steering;

class Player final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("exhausts", exhausts);
    visitor.Field("smoke", smoke);
    visitor.Field("frontWheels", frontWheels);
    visitor.Field("backWheels", backWheels);
    visitor.Field("turnImpulse", turnImpulse);
    visitor.Field("grip", grip);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Steering input, in physics steps: negative is left (toward the centre), positive right.
  void Turn(float v);
  // Ends the run.
  void Crash();
  // Puts the car back on the start line for a new run.
  void Reset();
  bool IsDead() const { return crashed; }

  // Effects.
  void RepositionParticlesToPlatformSpace(engine::ParticleSystem& ps);
  void TireSkid(bool enable, float volume, const std::vector<engine::Ref<engine::ParticleSystem>>& wheels);
  void ResizeParticlesBasedOnSpeed();

  float SteerVal() const { return steerVal; }
  bool Grounded() const { return grounded; }
  bool AiEnabled() const;
  const std::vector<engine::Ref<engine::ParticleSystem>>& FrontWheelsSmoke() const { return frontWheelsSmoke; }
  const std::vector<engine::Ref<engine::ParticleSystem>>& BackWheelsSmoke() const { return backWheelsSmoke; }

  // Public fields, set on each car template.
  std::vector<engine::Ref<engine::ParticleSystem>> exhausts;
  engine::Ref<engine::ParticleSystem> smoke;
  std::vector<engine::Ref<engine::GameObject>> frontWheels;
  std::vector<engine::Ref<engine::GameObject>> backWheels;
  // The handling, set per car. Newton-seconds of sideways push for a turn of 1 (the steering
  // hands at most one turn per physics step).
  float turnImpulse = 0.25f;
  // Per second: how quickly the tyres take a sideways slide out while they touch the road.
  // Each physics step keeps 1 / (1 + grip x step) of the car's sideways speed, so a push moves
  // the car by about (push / mass) / grip whatever its size, with no dead zone, a held key
  // settles at a steady sideways speed instead of throwing the car, and a released one stops
  // within about 3 / grip seconds. The garage's cars use 60-105 (docs/balance.md, "Handling").
  float grip = 0;

  // World units per second: the steady slide of a held key for these handling values, as the
  // pushes and the grip give it (one full turn every physics step). The car slides about 0.88
  // of this, its nose turned into the slide and the road's friction taking a little.
  static float SteadySlide(float turnImpulse, float mass, float grip) {
    return mass > 0 && grip > 0 ? turnImpulse / (mass * grip * engine::Time::FixedDeltaTime) : 0;
  }

  // Beyond this distance from the platform's centre the car has slid over the rim.
  static constexpr float RimRadius = 1.02f;
  static constexpr int TempParticleCount = 32;

 private:
  // c: how far the platform runs above its starting speed, from 0 to 1 (at +100 degrees/s).
  float SpeedFactor() const;
  engine::Rigidbody& Body() const;
  PlatformRotation& Platform() const;
  void TakeSmoke(const std::vector<engine::Ref<engine::GameObject>>& wheels,
                 std::vector<engine::Ref<engine::ParticleSystem>>& into);

  std::vector<engine::Ref<engine::ParticleSystem>> frontWheelsSmoke;
  std::vector<engine::Ref<engine::ParticleSystem>> backWheelsSmoke;
  engine::Ref<engine::Rigidbody> body;
  engine::Ref<engine::GameObject> platform;
  engine::Ref<PlatformRotation> platformRotation;
  // Degrees: the heading offset from steering, within -30..30, easing back to 0.
  float steerVal = 0;
  engine::Vector3 origPosition;
  engine::Quaternion origRotation;
  engine::Vector3 vecToOrigin;
  bool crashed = false;
  engine::Ref<Global> global;
  engine::Ref<Steering> steering;
  // Degrees; grows without bound.
  float wheelRotationValue = 0;
  // The car's last contact was with the platform.
  bool grounded = false;
  // The same, but not cleared by a turn: whether the tyres grip in this physics step.
  bool onRoad = false;
  std::vector<engine::Particle> tempParticles;
};

}  // namespace whirlix
