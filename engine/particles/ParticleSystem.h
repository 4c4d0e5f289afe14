#pragma once
// ParticleSystem: a cloud of small, short-lived particles (smoke, sparks, dust) simulated in world
// space. Particles start at the object's world position and fly off along its forward axis; once
// emitted they no longer follow the object. See docs/particles.md.
//
// Each frame's Update, with the frame's DeltaTime:
//   1. every live particle ages; those whose lifetime has run out are removed (the rest keep
//      their order, oldest first);
//   2. the rest move: velocity += gravity * gravityModifier * dt, then position += velocity * dt;
//      size = startSize * lerp(1, sizeOverLifetime, age / lifetime);
//   3. a playing system with emission enabled emits emissionRate * dt particles (the fraction
//      carries over to the next frame); a non-looping system only emits for the part of the frame
//      inside its duration and stops once the duration is over.
// New particles go at the end of the list; past maxParticles they are dropped. The storage is
// reserved when the system wakes (and again when maxParticles changes), so frames do not allocate.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Particle {
  Vector3 position;  // world space
  Vector3 velocity;  // world units per second
  float startSize = 0;
  float size = 0;
  float startLifetime = 0;
  float remainingLifetime = 0;
  Color color = Color::White();
};

class ParticleSystem final : public Component {
 public:
  // What a gravityModifier of 1 pulls with, in world units per second squared.
  static constexpr Vector3 Gravity = {0, -9.81f, 0};

  void Awake() override;
  void Start() override;
  void Update() override;

  void Fields(FieldVisitor& visitor) override {
    visitor.Field("playOnAwake", playOnAwake);
    visitor.Field("looping", looping);
    visitor.Field("duration", duration);
    visitor.Field("emissionRate", emissionRate);
    visitor.Field("emissionEnabled", emissionEnabled);
    visitor.Field("startSize", startSize);
    visitor.Field("startLifetime", startLifetime);
    visitor.Field("startSpeed", startSpeed);
    visitor.Field("startColor", startColor);
    visitor.Field("maxParticles", maxParticles);
    visitor.Field("spreadAngle", spreadAngle);
    visitor.Field("gravityModifier", gravityModifier);
    visitor.Field("sizeOverLifetime", sizeOverLifetime);
    visitor.Field("seed", seed);
  }

  // ---- playing -------------------------------------------------------------------------------
  // Starts emitting. A stopped system begins a new run: its duration and its emission count start
  // from zero. A playing one carries on as it was. Live particles are kept.
  void Play();
  // Stops emitting; live particles live out their lifetime.
  void Stop();
  // Removes every live particle at once; playing or not stays as it was.
  void Clear();
  // Emitting by rate: after Play, until Stop or the end of a non-looping run. Emission switched
  // off does not stop a playing system.
  bool IsPlaying() const { return playing; }
  bool IsStopped() const { return !playing; }
  // Playing, or with particles still alive.
  bool IsAlive() const { return playing || !particles.empty(); }

  // Off: a playing system emits nothing by rate but keeps simulating, and stays playing; its
  // non-looping duration still runs. Switching back on resumes at the rate, without a burst.
  bool EmissionEnabled() const { return emissionEnabled; }
  void SetEmissionEnabled(bool value) { emissionEnabled = value; }

  // These apply to particles emitted from then on; live ones keep theirs.
  float StartSize() const { return startSize; }
  void SetStartSize(float value) { startSize = value; }
  float StartLifetime() const { return startLifetime; }
  void SetStartLifetime(float value) { startLifetime = value; }
  float StartSpeed() const { return startSpeed; }
  void SetStartSpeed(float value) { startSpeed = value; }

  // Emits `count` particles now, playing or not, with emission on or off; those past
  // MaxParticles() are dropped.
  void Emit(int count);

  // ---- the live particles, oldest first ------------------------------------------------------
  int ParticleCount() const { return static_cast<int>(particles.size()); }
  // maxParticles, never below 0.
  int MaxParticles() const { return maxParticles < 0 ? 0 : maxParticles; }
  // How many particles the storage holds without allocating: at least MaxParticles() once the
  // system has woken.
  int Capacity() const { return static_cast<int>(particles.capacity()); }
  // Copies the first min(out.size(), ParticleCount()) live particles into `out`; answers how many.
  int GetParticles(std::span<Particle> out) const;
  // The live particles become exactly `given`, in that order (the first MaxParticles() of it):
  // read n, change them, write the n back, and the system holds exactly those n; the live ones
  // beyond them are gone. A particle given with no lifetime left is removed by the next Update.
  void SetParticles(std::span<const Particle> given);

  // ---- public fields -------------------------------------------------------------------------
  // Starts playing when the system starts (its first frame), unless Play or Stop came first.
  bool playOnAwake = true;
  // Off: the system stops emitting once `duration` seconds of playing have passed.
  bool looping = true;
  float duration = 5;
  // Particles per second.
  float emissionRate = 10;
  bool emissionEnabled = true;
  // World units.
  float startSize = 0.01f;
  // Seconds.
  float startLifetime = 1;
  // World units per second.
  float startSpeed = 0.1f;
  Color startColor = Color::White();
  int maxParticles = 100;
  // Degrees between the object's forward axis and the edge of the cone particles fly off in
  // (0: straight ahead). Directions are spread evenly over the cone.
  float spreadAngle = 15;
  float gravityModifier = 0;
  // The particles' size at the end of their life, as a factor of their start size (1: constant).
  float sizeOverLifetime = 1;
  // Seeds the directions; 0 seeds from the object's name. Either way, two systems with the same
  // seed (or, with 0, the same name) emit the same particles. Read at the first emission.
  int seed = 0;

 private:
  // Reserves the storage for MaxParticles() when it changed; a lower cap drops the newest.
  void ReserveStorage();
  void EmitOne(Vector3 origin, const engine::Transform& transform);
  float NextUnit();

  std::vector<Particle> particles;
  int reservedFor = -1;
  // Seconds of the current run, counted while the system is not looping.
  double runTime = 0;
  double emitCarry = 0;
  std::uint32_t rngState = 0;
  bool rngSeeded = false;
  bool playing = false;
  // Play or Stop was called before Start: playOnAwake no longer decides.
  bool playDecided = false;
};

}  // namespace engine
