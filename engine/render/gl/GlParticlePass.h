#pragma once
// ParticlePass: draws the live particles of the frame's ParticleSystem components as soft,
// round billboards facing the camera, in the particles' own colours. Part of GlRenderer; a GL
// context must be current when it is made and whenever it draws.

#include <cstdint>
#include <memory>

#include "engine/render/gl/GlMath.h"

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

namespace engine::gl {

class ParticlePass {
 public:
  // Throws std::runtime_error when the shaders do not build.
  ParticlePass();
  ~ParticlePass();
  ParticlePass(const ParticlePass&) = delete;
  ParticlePass& operator=(const ParticlePass&) = delete;

  // Forgets the particles gathered for the last frame.
  void Clear();
  // Gathers the live particles of an active, enabled system for this frame.
  void Add(const ParticleSystem& system);
  // Draws the gathered particles whose system's layer is in `layerMask` (bit n: layer n), as
  // billboards facing `camera`, with that view-projection, after the camera's meshes
  // (depth-tested, not depth-written, blended, far to near along the camera's forward axis).
  // Leaves blending off and depth writes on.
  void Draw(const Matrix& viewProjection, const Transform& camera, std::uint32_t layerMask);

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace engine::gl
