#include "game/driving/Player.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "game/util/GameHelper.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

// The sensor that meets the checkpoints: half a car length around the car's centre.
constexpr float CheckpointSensorRadius = 0.5f;
// The heading eases 20 % of the way to its target every frame (not scaled by frame time).
constexpr float HeadingEasing = 0.2f;
// Steering: degrees of heading per unit of input, and the sideways impulse per unit.
constexpr float SteerDegreesPerTurn = 10;
// Limit in degrees to either side; the front wheels show twice the value, so up to 60.
constexpr float MaxSteerVal = 30;
// The tyres skid when the speed factor times the car's speed passes this.
constexpr float SkidThreshold = 0.15f;
// A car speed of 1 plays the skid at volume 0.6; from about 1.67 upward it is capped at 1.
constexpr float SkidVolumeScale = 0.6f;
// Wheel spin, degrees per frame per degree-per-second of platform speed.
constexpr float WheelSpinPerFrame = 0.25f;

void SetText(engine::Transform& under, const char* path, const std::string& text) {
  engine::Transform* found = under.Find(path);
  if (!found) {
    throw std::logic_error("object \"" + under.GameObject().Path() + "\" has no child \"" + path + "\"");
  }
  found->GameObject().RequireComponent<engine::TextMesh>().SetText(text);
}

}  // namespace

// ---- life cycle ------------------------------------------------------------------------------

void Player::Awake() {
  // The placement the car was made with, before anything moves it: the garage puts a new car
  // where the old one was, but every run starts from this one (Reset).
  origPosition = Transform().Position();
  origRotation = Transform().Rotation();
}

void Player::Start() {
  engine::World& world = World();
  global = &RequireObject(world, "Global", "Player").RequireComponent<Global>();
  platform = &RequireTagged(world, "Platform", "Player");
  platformRotation = &platform->RequireComponent<PlatformRotation>();
  steering = &RequireTagged(world, "Steering", "Player").RequireComponent<Steering>();
  body = &GameObject().RequireComponent<engine::Rigidbody>();

  engine::GameObject& sensor = world.CreateObject("CheckpointCollider", &Transform());
  auto layer = Engine().Layers().IndexOf("Checkpoint");
  if (!layer) throw std::logic_error("config/layers.json has no layer \"Checkpoint\"");
  sensor.SetLayer(*layer);
  auto& sphere = sensor.AddComponent<engine::SphereCollider>();
  sphere.radius = CheckpointSensorRadius;
  sphere.SetIsTrigger(true);

  TakeSmoke(frontWheels, frontWheelsSmoke);
  TakeSmoke(backWheels, backWheelsSmoke);
  tempParticles.resize(TempParticleCount);
}

// Appends one smoke system per wheel, in wheel order; a wheel without a "Smoke" child stops the
// start-up with an error.
void Player::TakeSmoke(const std::vector<engine::Ref<engine::GameObject>>& wheels,
                       std::vector<engine::Ref<engine::ParticleSystem>>& into) {
  for (const auto& wheel : wheels) {
    engine::Transform* smokeObject = wheel->Transform().Find("Smoke");
    if (!smokeObject) {
      throw std::logic_error("object \"" + wheel->Path() + "\" has no child \"Smoke\"");
    }
    // Under the car itself, so the smoke does not spin with the wheel.
    smokeObject->SetParent(&Transform(), true);
    into.emplace_back(&smokeObject->GameObject().RequireComponent<engine::ParticleSystem>());
  }
}

void Player::Update() {
  // Runs before the crash check, so the smoke of a wreck keeps turning with the platform after the
  // rest of Update has ceased.
  if (smoke && smoke->IsAlive()) RepositionParticlesToPlatformSpace(*smoke);
  if (crashed) return;
  const float dt = Engine().Time().DeltaTime();
  PlatformRotation& platformSpin = Platform();
  // Eases steering back to centre: a frame of 0.02 s takes off 20 %, so 30 becomes 24. The cap at
  // 1 matters for frames longer than 0.1 s, which then land exactly on 0.
  steerVal = engine::Mathf::Lerp(steerVal, 0, std::min(10 * dt, 1.0f));

  engine::Transform& transform = Transform();
  if (grounded) {
    float u = Body().Velocity().Magnitude();
    // At the starting speed the factor is 0, so no slide skids. With the platform 10 degrees per
    // second faster it is 0.1, and the car must move faster than 1.5.
    bool skid = SpeedFactor() * u > SkidThreshold;
    TireSkid(skid, u, frontWheelsSmoke);
    TireSkid(skid, u, backWheelsSmoke);
    // A quarter turn from the direction to the centre gives the direction along the track;
    // steerVal swings the nose to either side of it.
    engine::Vector3 direction =
        engine::Quaternion::AngleAxis(steerVal + 90, engine::Vector3::Up()) *
        (platform->Transform().Position() - transform.Position()).Normalized();
    engine::Quaternion target = engine::Quaternion::LookRotation(direction, engine::Vector3::Up());
    transform.SetRotation(engine::Quaternion::Slerp(transform.Rotation(), target, HeadingEasing));
  }
  // Measured every frame, not only on the ground: a car that leaves the platform before its
  // centre passes the rim must still crash there, or it would fall for ever and the run would
  // never end.
  vecToOrigin = platform->Transform().Position() - transform.Position();

  // The front wheels' rotation is rebuilt from scratch each frame to follow the steering, so their
  // roll has to be accumulated here. The back wheels keep their rotation and need only this
  // frame's step, 12.5 degrees at a speed of 50.
  wheelRotationValue += platformSpin.Speed() * WheelSpinPerFrame;
  for (const auto& wheel : frontWheels) {
    engine::Transform& wheelTransform = wheel->Transform();
    wheelTransform.SetRotation(engine::Quaternion::AngleAxis(steerVal * 2 + 90, transform.Up()));
    wheelTransform.Rotate(engine::Vector3::Right(), wheelRotationValue);
  }
  for (const auto& wheel : backWheels) {
    wheel->Transform().Rotate(engine::Vector3::Right(), platformSpin.Speed() * WheelSpinPerFrame);
  }

  // Happens at most once per run, as the next Update returns on crashed. The position is pulled
  // back to the rim and the velocity cleared so that the wreck does not slide on outward.
  if (vecToOrigin.Magnitude() > RimRadius) {
    Crash();
    transform.SetPosition(-vecToOrigin.Normalized() * RimRadius);
    Body().SetVelocity(engine::Vector3::Zero());
  }

  for (const auto& exhaust : exhausts) RepositionParticlesToPlatformSpace(*exhaust);
  for (const auto& wheelSmoke : frontWheelsSmoke) RepositionParticlesToPlatformSpace(*wheelSmoke);
  for (const auto& wheelSmoke : backWheelsSmoke) RepositionParticlesToPlatformSpace(*wheelSmoke);
}

// ---- steering --------------------------------------------------------------------------------

void Player::FixedUpdate() {
  if (crashed || !onRoad || grip <= 0) return;
  engine::Rigidbody& rigidbody = Body();
  engine::Vector3 velocity = rigidbody.Velocity();
  // With a grip of 5 and a step of 0.02 s this is 1 / 1.1, about 0.91. For a positive grip the
  // quotient stays between 0 and 1, so damping can slow the slide but not reverse it. The vertical
  // speed is left alone so falling is unaffected.
  const float kept = 1.0f / (1.0f + grip * engine::Time::FixedDeltaTime);
  rigidbody.SetVelocity({velocity.x * kept, velocity.y, velocity.z * kept});
}

void Player::Turn(float v) {
  if (crashed) return;
  // The heading takes the full input while the push below is limited to one unit: v = 2 adds 20
  // degrees but pushes no harder than v = 1.
  steerVal = std::clamp(steerVal + v * SteerDegreesPerTurn, -MaxSteerVal, MaxSteerVal);
  // Because the flag is cleared at the end, a second turn before the next platform contact changes
  // the heading without adding another push.
  if (grounded) {
    float push = std::clamp(v, -1.0f, 1.0f);
    Body().AddForce(Transform().Right() * (turnImpulse * push), engine::ForceMode::Impulse);
  }
  // The next contact with the platform, in this same physics step, sets it again.
  grounded = false;
}

// False as well while no steering has been found, as before Start.
bool Player::AiEnabled() const { return steering && steering->AiEnabled(); }

// ---- crash and reset -------------------------------------------------------------------------

void Player::Crash() {
  TireSkid(false, 0, frontWheelsSmoke);
  TireSkid(false, 0, backWheelsSmoke);
  AudioMgr& audio = global->RequireAudioMgr();
  audio.PlaySound("Crash");
  audio.StopSound("Engine");
  Body().SetConstraints(engine::RigidbodyConstraints::None);
  for (const auto& exhaust : exhausts) exhaust->Stop();
  if (smoke) smoke->Play();
  crashed = true;
  // The wreck turns with the platform.
  Transform().SetParent(&platform->Transform(), true);
  RequireObject(World(), "Base/Platform", "Player").RequireComponent<PlatformRotation>().GameOver();
  // A crash under the autopilot ends without the results screen.
  if (!steering->AiEnabled()) RequireObject(World(), "Ui", "Player").RequireComponent<Ui>().GameOver();
}

void Player::Reset() {
  Body().SetConstraints(engine::RigidbodyConstraints::FreezePositionX);
  for (const auto& exhaust : exhausts) exhaust->Play();
  ResizeParticlesBasedOnSpeed();
  if (smoke) {
    smoke->Stop();
    smoke->Clear();
  }
  Transform().SetParent(nullptr, true);
  // Always from the place and heading the car started in, crashed or not: PositionPlayer takes
  // the start line's radius from the checkpoint nearest to the car, so a car reset where the
  // autopilot had it would start every run on another line, often in a doorway.
  Transform().SetPosition(origPosition);
  Transform().SetRotation(origRotation);
  steering->PositionPlayer();
  // On the start line at rest, wheels straight: a car still swinging from the autopilot's last
  // turn would carry the slide into the run.
  Body().SetVelocity(engine::Vector3::Zero());
  Body().SetAngularVelocity(engine::Vector3::Zero());
  steerVal = 0;
  global->RequireAudioMgr().PlaySoundLooped("Engine");
  crashed = false;
}

// ---- contacts --------------------------------------------------------------------------------

void Player::OnCollisionStay(const engine::Collision& collision) {
  // Each contact overwrites the flags, so with several in one step the last one reported decides.
  grounded = collision.otherName == "Platform";
  onRoad = grounded;
}

void Player::OnCollisionEnter(const engine::Collision& collision) {
  if (crashed) return;
  if (collision.otherTag == "MetalMade") {
    global->RequireAudioMgr().PlaySound("MetalHit");
  } else if (collision.otherTag == "Obstacle") {
    Crash();
  }
}

void Player::OnTriggerEnter(engine::Collider& other) {
  // The autopilot passes checkpoints without speeding up the platform or scoring.
  if (crashed || steering->AiEnabled() || other.GameObject().Name() != "Checkpoint") return;
  PlatformRotation& platformSpin = Platform();
  platformSpin.IncreaseSpeed();
  // Read after the speed step, so the first checkpoint from a start of 50 shows 61: 60 + 5 * 0.25,
  // truncated.
  int mph = platformSpin.Mph();
  // Below 60 only while the platform turns slower than its starting speed; such a pass scores
  // nothing.
  if (mph < 60) return;
  int tickets = RequireObject(World(), "/Ui", "Player").RequireComponent<Ui>().IncreaseScore();
  global->RequireAudioMgr().PlaySound("Shutter");
  // The radar is reached through the checkpoint's parent, so each gate flashes its own.
  engine::Transform* gate = other.Transform().Parent();
  engine::Transform* radar = gate ? gate->Find("Radar") : nullptr;
  if (!radar) {
    throw std::logic_error("checkpoint \"" + other.GameObject().Path() + "\" has no sibling \"Radar\"");
  }
  SetText(*radar, "Flash/Ui/Tickets/Score", std::to_string(tickets));
  SetText(*radar, "Flash/Ui/Speed", "speed: " + std::to_string(mph) + " mph");
  auto& animator = radar->GameObject().RequireComponent<engine::Animator>();
  animator.Stop();
  animator.Play("Flash");
  ResizeParticlesBasedOnSpeed();
}

// ---- effects ---------------------------------------------------------------------------------

void Player::RepositionParticlesToPlatformSpace(engine::ParticleSystem& ps) {
  std::span<engine::Particle> buffer(tempParticles);
  int count = ps.GetParticles(buffer);
  if (count == 0) return;
  engine::Quaternion turn = Platform().Rotation();
  engine::Vector3 pivot = platform->Transform().Position();
  for (int i = 0; i < count; ++i) {
    engine::Particle& particle = buffer[static_cast<std::size_t>(i)];
    particle.position = GameHelper::RotateAroundPivot(particle.position, pivot, turn);
  }
  // Only the filled front part goes back; the rest of the buffer holds leftovers of other systems.
  ps.SetParticles(buffer.first(static_cast<std::size_t>(count)));
}

// Front and back wheels share the one "Skid" sound, so the second call in a frame finds it already
// in the state the first one left. The volume counts only when enabling.
void Player::TireSkid(bool enable, float volume,
                      const std::vector<engine::Ref<engine::ParticleSystem>>& wheels) {
  AudioMgr& audio = global->RequireAudioMgr();
  if (enable) {
    ResizeParticlesBasedOnSpeed();
    for (const auto& wheel : wheels) {
      if (wheel->IsStopped()) {
        wheel->Play();
      } else if (!wheel->EmissionEnabled()) {
        // Smoke that was merely switched off resumes emitting; only a stopped system has to be
        // played again.
        wheel->SetEmissionEnabled(true);
      }
    }
    audio.SetSoundVolume("Skid", std::min(volume * SkidVolumeScale, 1.0f));
    if (!audio.IsPlayingSound("Skid")) audio.PlaySound("Skid");
  } else {
    // Only a skid in progress is switched off: a system that never played keeps its emission
    // on, so that the first skid smokes from its first frame.
    for (const auto& wheel : wheels) {
      if (wheel->IsPlaying() && wheel->EmissionEnabled()) wheel->SetEmissionEnabled(false);
    }
    if (audio.IsPlayingSound("Skid")) audio.StopSound("Skid");
  }
}

// Sizes and lifetimes grow linearly with the speed factor: the exhaust goes from 0.002 to 0.006,
// and front smoke lives 0.2 s at the start and 0.5 s at full factor.
void Player::ResizeParticlesBasedOnSpeed() {
  const float c = SpeedFactor();
  for (const auto& exhaust : exhausts) exhaust->SetStartSize(0.002f + 0.004f * c);
  for (const auto& wheelSmoke : frontWheelsSmoke) {
    wheelSmoke->SetStartSize(0.002f + 0.002f * c);
    wheelSmoke->SetStartLifetime(0.2f + 0.3f * c);
  }
  for (const auto& wheelSmoke : backWheelsSmoke) {
    wheelSmoke->SetStartSize(0.003f + 0.007f * c);
    wheelSmoke->SetStartLifetime(0.25f + 0.5f * c);
  }
}

// ---- helpers ---------------------------------------------------------------------------------

float Player::SpeedFactor() const {
  const PlatformRotation& spin = Platform();
  // A speed of 75 from a start of 50 gives 0.25; the crawl after a crash gives 0, not a negative
  // size change.
  return engine::Mathf::Clamp01((spin.Speed() - spin.InitialSpeed()) / 100.0f);
}

// Falls back to a lookup when the cached reference is empty, so it also works before Start.
engine::Rigidbody& Player::Body() const {
  if (engine::Rigidbody* cached = body.Get()) return *cached;
  return GameObject().RequireComponent<engine::Rigidbody>();
}

// Throws a named error rather than letting callers use a platform that no longer exists.
PlatformRotation& Player::Platform() const {
  if (PlatformRotation* spin = platformRotation.Get()) return *spin;
  throw std::logic_error("object \"" + GameObject().Path() + "\": the platform is gone");
}

}  // namespace whirlix
