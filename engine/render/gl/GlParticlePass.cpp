#include "engine/render/gl/GlParticlePass.h"

#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"

namespace engine::gl {

struct ParticlePass::State {};

ParticlePass::ParticlePass() : state(std::make_unique<State>()) {}
ParticlePass::~ParticlePass() = default;
void ParticlePass::Clear() {}
void ParticlePass::Add(const ParticleSystem&) {}
void ParticlePass::Draw(const Matrix&, const Transform&, std::uint32_t) {}

}  // namespace engine::gl
