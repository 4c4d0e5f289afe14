#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

namespace engine {
namespace {

// A particle whose remaining lifetime is within this of zero has run out, so that a lifetime of a
// whole number of frames lasts exactly that many despite rounding in the frame times.
constexpr float LifetimeSlack = 1e-4f;
// Likewise an emission count this close below a whole particle counts as that particle.
constexpr double EmissionSlack = 1e-4;

std::uint32_t HashName(const std::string& name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

// Spreads the bits of a seed so that near seeds give unrelated sequences; never answers 0, which
// xorshift cannot leave.
std::uint32_t MixSeed(std::uint32_t value) {
  value ^= value >> 16;
  value *= 0x7feb352du;
  value ^= value >> 15;
  value *= 0x846ca68bu;
  value ^= value >> 16;
  return value == 0 ? 0x9e3779b9u : value;
}

}  // namespace

void ParticleSystem::Awake() {
  ReserveStorage();
}

void ParticleSystem::Start() {
  if (playOnAwake && !playDecided) Play();
}

void ParticleSystem::Play() {
  playDecided = true;
  if (playing) return;
  playing = true;
  runTime = 0;
  emitCarry = 0;
}

void ParticleSystem::Stop() {
  playDecided = true;
  playing = false;
}

void ParticleSystem::Clear() {
  particles.clear();
}

void ParticleSystem::Update() {
  ReserveStorage();
  const float dt = Engine().Time().DeltaTime();

  // Age, drop the dead keeping the order of the rest, and move the survivors.
  const Vector3 pull = Gravity * (gravityModifier * dt);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < particles.size(); ++i) {
    Particle p = particles[i];
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= LifetimeSlack) continue;
    p.velocity += pull;
    p.position += p.velocity * dt;
    float ageFraction =
        p.startLifetime > 0 ? Mathf::Clamp01(1 - p.remainingLifetime / p.startLifetime) : 1;
    p.size = p.startSize * (1 + (sizeOverLifetime - 1) * ageFraction);
    particles[kept++] = p;
  }
  particles.resize(kept);

  if (!playing) return;
  // The part of this frame that falls inside the run.
  double window = dt;
  if (!looping) {
    window = std::clamp(duration - runTime, 0.0, static_cast<double>(dt));
    runTime += dt;
    if (runTime >= duration) playing = false;
  }
  if (!emissionEnabled || emissionRate <= 0) return;
  emitCarry += emissionRate * window;
  double whole = std::floor(emitCarry + EmissionSlack);
  emitCarry = std::max(0.0, emitCarry - whole);
  double room = MaxParticles() - ParticleCount();
  int count = static_cast<int>(std::min(whole, room));
  if (count <= 0) return;
  const engine::Transform& transform = Transform();
  const Vector3 origin = transform.Position();
  for (int i = 0; i < count; ++i) EmitOne(origin, transform);
}

void ParticleSystem::Emit(int count) {
  ReserveStorage();
  count = std::min(count, MaxParticles() - ParticleCount());
  if (count <= 0) return;
  const engine::Transform& transform = Transform();
  const Vector3 origin = transform.Position();
  for (int i = 0; i < count; ++i) EmitOne(origin, transform);
}

void ParticleSystem::EmitOne(Vector3 origin, const engine::Transform& transform) {
  // A direction spread evenly over the cap of the unit sphere within the cone.
  float halfAngle = Mathf::Clamp(spreadAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
  float cosTheta = 1 - NextUnit() * (1 - std::cos(halfAngle));
  float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
  float phi = NextUnit() * 2 * Mathf::Pi;
  Vector3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};

  Particle p;
  p.position = origin;
  p.velocity = transform.Rotation() * local * startSpeed;
  p.startSize = p.size = startSize;
  p.startLifetime = p.remainingLifetime = startLifetime;
  p.color = startColor;
  particles.push_back(p);
}

float ParticleSystem::NextUnit() {
  if (!rngSeeded) {
    std::uint32_t base =
        seed != 0 ? static_cast<std::uint32_t>(seed) : HashName(GameObject().Name());
    rngState = MixSeed(base);
    rngSeeded = true;
  }
  // xorshift32
  rngState ^= rngState << 13;
  rngState ^= rngState >> 17;
  rngState ^= rngState << 5;
  return static_cast<float>(rngState >> 8) * (1.0f / 16777216.0f);
}

int ParticleSystem::GetParticles(std::span<Particle> out) const {
  std::size_t count = std::min(out.size(), particles.size());
  std::copy_n(particles.begin(), count, out.begin());
  return static_cast<int>(count);
}

void ParticleSystem::SetParticles(std::span<const Particle> given) {
  ReserveStorage();
  std::size_t count = std::min(given.size(), static_cast<std::size_t>(MaxParticles()));
  particles.assign(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(count));
}

void ParticleSystem::ReserveStorage() {
  const int cap = MaxParticles();
  if (cap == reservedFor) return;
  if (particles.size() > static_cast<std::size_t>(cap)) particles.resize(cap);
  particles.reserve(cap);
  reservedFor = cap;
}

}  // namespace engine
