#include "engine/render/gl/GlParticlePass.h"

#include "engine/render/gl/Gl.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/gl/GlShader.h"

namespace engine::gl {
namespace {

// A particle's quad is two triangles of three corners each, with no index buffer.
constexpr int CornersPerParticle = 6;
// The quad's corners in its own coordinates, (-1, -1) bottom left to (1, 1) top right.
constexpr float Corners[CornersPerParticle][2] = {{-1, -1}, {1, -1}, {1, 1},
                                                  {-1, -1}, {1, 1},  {-1, 1}};

struct QuadVertex {
  float position[3];  // world space
  float corner[2];    // the quad's own coordinates, -1..1
  float color[4];
};

constexpr const char* VertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 corner;
layout(location = 2) in vec4 color;
uniform mat4 viewProjection;
out vec2 quadCorner;
out vec4 particleColor;
void main() {
  quadCorner = corner;
  particleColor = color;
  gl_Position = viewProjection * vec4(position, 1.0);
}
)";

// A soft round sprite: full colour in the middle, its alpha falling smoothly to 0 at the rim
// (distance 1 from the centre in the quad's own coordinates) and nothing outside it.
constexpr const char* FragmentShader = R"(
in vec2 quadCorner;
in vec4 particleColor;
out vec4 fragColor;
void main() {
  float fade = 1.0 - smoothstep(0.25, 1.0, length(quadCorner));
  fragColor = vec4(particleColor.rgb, particleColor.a * fade);
}
)";

}  // namespace

struct ParticlePass::State {
  GLuint program = 0, vertexArray = 0, vertexBuffer = 0;
  GLint viewProjection = -1;
  // The bytes the vertex buffer holds; it only grows.
  GLsizeiptr bufferBytes = 0;

  // The frame's particles, system after system; only the first `used` count. The storage only
  // grows, so frames stop allocating once it has reached the scene's size.
  std::vector<Particle> particles;
  std::size_t used = 0;
  struct Run {
    std::size_t first, count;
    int layer;
  };
  std::vector<Run> runs;

  // Per Draw: the drawn particles far to near, with their distances along the camera's forward
  // axis, and their quads.
  struct Drawn {
    float depth;
    std::size_t index;
  };
  std::vector<Drawn> order;
  std::vector<QuadVertex> vertices;
};

ParticlePass::ParticlePass() : state(std::make_unique<State>()) {
  State& s = *state;
  s.program = BuildProgram("ParticlePass", VertexShader, FragmentShader);
  s.viewProjection = glGetUniformLocation(s.program, "viewProjection");
  glGenVertexArrays(1, &s.vertexArray);
  glBindVertexArray(s.vertexArray);
  glGenBuffers(1, &s.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  FloatAttribute(0, 3, sizeof(QuadVertex), offsetof(QuadVertex, position));
  FloatAttribute(1, 2, sizeof(QuadVertex), offsetof(QuadVertex, corner));
  FloatAttribute(2, 4, sizeof(QuadVertex), offsetof(QuadVertex, color));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

ParticlePass::~ParticlePass() {
  glDeleteBuffers(1, &state->vertexBuffer);
  glDeleteVertexArrays(1, &state->vertexArray);
  glDeleteProgram(state->program);
}

void ParticlePass::Clear() {
  state->used = 0;
  state->runs.clear();
}

void ParticlePass::Add(const ParticleSystem& system) {
  State& s = *state;
  const std::size_t live = static_cast<std::size_t>(system.ParticleCount());
  if (live == 0) return;
  if (s.particles.size() < s.used + live) s.particles.resize(s.used + live);
  const std::size_t copied = static_cast<std::size_t>(
      system.GetParticles(std::span<Particle>(s.particles).subspan(s.used, live)));
  s.runs.push_back({s.used, copied, system.GameObject().Layer()});
  s.used += copied;
}

void ParticlePass::Draw(const Matrix& viewProjection, const Transform& camera,
                        std::uint32_t layerMask) {
  State& s = *state;
  const Vector3 eye = camera.Position(), forward = camera.Forward();
  s.order.clear();
  for (const State::Run& run : s.runs) {
    if (run.layer < 0 || run.layer >= Layers::MaxLayers) continue;
    if (!(layerMask & (std::uint32_t(1) << run.layer))) continue;
    for (std::size_t i = run.first; i < run.first + run.count; ++i) {
      if (!(s.particles[i].size > 0)) continue;
      s.order.push_back({Vector3::Dot(s.particles[i].position - eye, forward), i});
    }
  }
  if (s.order.empty()) return;
  // Blended without writing depth, so the far ones go first; equal distances keep the order
  // they were gathered in.
  std::sort(s.order.begin(), s.order.end(), [](const State::Drawn& a, const State::Drawn& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.index < b.index;
  });

  const Vector3 right = camera.Right(), up = camera.Up();
  s.vertices.resize(s.order.size() * CornersPerParticle);
  QuadVertex* out = s.vertices.data();
  for (const State::Drawn& drawn : s.order) {
    const Particle& p = s.particles[drawn.index];
    const float radius = p.size * 0.5f;
    for (const auto& corner : Corners) {
      Vector3 at = p.position + right * (corner[0] * radius) + up * (corner[1] * radius);
      *out++ = {
          {at.x, at.y, at.z}, {corner[0], corner[1]}, {p.color.r, p.color.g, p.color.b, p.color.a}};
    }
  }

  glBindVertexArray(s.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(s.vertices.size() * sizeof(QuadVertex));
  if (bytes > s.bufferBytes) s.bufferBytes = std::max(bytes, s.bufferBytes * 2);
  // A fresh store each draw, so a later camera does not wait for the GPU to finish this one.
  glBufferData(GL_ARRAY_BUFFER, s.bufferBytes, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, s.vertices.data());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Colour blends by the ink's alpha; alpha adds up, so ink over an opaque picture (a render
  // target that becomes a photo) leaves it opaque.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(s.program);
  glUniformMatrix4fv(s.viewProjection, 1, GL_FALSE, viewProjection.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.vertices.size()));

  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace engine::gl
