#include "engine/render/gl/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlMath.h"
#include "engine/render/gl/GlShader.h"

namespace engine {
namespace {

using gl::Matrix;
using gl::ModelMatrix;
using gl::Multiply;
using gl::ProjectionMatrix;
using gl::ViewMatrix;

// ---- primitives ------------------------------------------------------------------------------

enum class Primitive { Box, Cylinder, Sphere, Quad, Count };

std::optional<Primitive> PrimitiveNamed(std::string_view name) {
  if (name == "Box") return Primitive::Box;
  if (name == "Cylinder") return Primitive::Cylinder;
  if (name == "Sphere") return Primitive::Sphere;
  if (name == "Quad") return Primitive::Quad;
  return std::nullopt;
}

struct Vertex {
  Vector3 position;
  Vector3 normal;
};

class MeshBuilder {
 public:
  // Adds a triangle wound so that Cross(b - a, c - a) points along `outward` (the renderer's
  // front-face rule), whatever order the corners come in.
  void Triangle(Vertex a, Vertex b, Vertex c, Vector3 outward) {
    Vector3 facing = Vector3::Cross(b.position - a.position, c.position - a.position);
    if (facing.SqrMagnitude() < 1e-12f) return;  // degenerate (a pole of the sphere)
    if (Vector3::Dot(facing, outward) < 0) std::swap(b, c);
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
  }
  // A flat square face of side 1 with normal `n`, spanned by `u` and `v`, at distance
  // `offset` from the origin along n.
  void Face(Vector3 n, Vector3 u, Vector3 v, float offset) {
    Vector3 center = n * offset;
    auto corner = [&](float s, float t) { return Vertex{center + u * s + v * t, n}; };
    Triangle(corner(-0.5f, -0.5f), corner(0.5f, -0.5f), corner(0.5f, 0.5f), n);
    Triangle(corner(-0.5f, -0.5f), corner(0.5f, 0.5f), corner(-0.5f, 0.5f), n);
  }
  int Size() const { return static_cast<int>(vertices.size()); }

  std::vector<Vertex> vertices;
};

constexpr int RoundSegments = 24;
constexpr int SphereStacks = 16;

void BuildBox(MeshBuilder& builder) {
  Vector3 x = Vector3::Right(), y = Vector3::Up(), z = Vector3::Forward();
  builder.Face(x, y, z, 0.5f);
  builder.Face(-x, y, z, 0.5f);
  builder.Face(y, z, x, 0.5f);
  builder.Face(-y, z, x, 0.5f);
  builder.Face(z, x, y, 0.5f);
  builder.Face(-z, x, y, 0.5f);
}

void BuildQuad(MeshBuilder& builder) {
  builder.Face(Vector3::Back(), Vector3::Right(), Vector3::Up(), 0);
}

Vector3 Around(int segment, float radius, float y) {
  float angle = 2 * Mathf::Pi * segment / RoundSegments;
  return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

void BuildCylinder(MeshBuilder& builder) {
  for (int i = 0; i < RoundSegments; ++i) {
    Vector3 a0 = Around(i, 0.5f, -0.5f), a1 = Around(i, 0.5f, 0.5f);
    Vector3 b0 = Around(i + 1, 0.5f, -0.5f), b1 = Around(i + 1, 0.5f, 0.5f);
    Vector3 na = Around(i, 1, 0), nb = Around(i + 1, 1, 0);
    Vector3 outward = (na + nb).Normalized();
    builder.Triangle({a0, na}, {b0, nb}, {b1, nb}, outward);
    builder.Triangle({a0, na}, {b1, nb}, {a1, na}, outward);
    Vector3 top = Vector3::Up(), bottom = Vector3::Down();
    builder.Triangle({{0, 0.5f, 0}, top}, {a1, top}, {b1, top}, top);
    builder.Triangle({{0, -0.5f, 0}, bottom}, {a0, bottom}, {b0, bottom}, bottom);
  }
}

void BuildSphere(MeshBuilder& builder) {
  auto point = [](int stack, int segment) {
    float polar = Mathf::Pi * stack / SphereStacks;
    float angle = 2 * Mathf::Pi * segment / RoundSegments;
    Vector3 n{std::sin(polar) * std::cos(angle), std::cos(polar),
              std::sin(polar) * std::sin(angle)};
    return Vertex{n * 0.5f, n};
  };
  for (int stack = 0; stack < SphereStacks; ++stack) {
    for (int i = 0; i < RoundSegments; ++i) {
      Vertex a = point(stack, i), b = point(stack + 1, i);
      Vertex c = point(stack + 1, i + 1), d = point(stack, i + 1);
      Vector3 outward = (a.normal + b.normal + c.normal + d.normal).Normalized();
      builder.Triangle(a, b, c, outward);
      builder.Triangle(a, c, d, outward);
    }
  }
}

// ---- shaders ---------------------------------------------------------------------------------

constexpr const char* VertexShader = R"(layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 model;
uniform mat4 viewProjection;
out vec3 worldNormal;
void main() {
  worldNormal = transpose(inverse(mat3(model))) * normal;
  gl_Position = viewProjection * model * vec4(position, 1.0);
}
)";

constexpr const char* FragmentShader = R"(in vec3 worldNormal;
uniform vec4 color;
uniform vec3 ambient;
uniform vec3 lightDirection;
uniform vec3 lightColor;
out vec4 fragColor;
void main() {
  float diffuse = max(dot(normalize(worldNormal), -lightDirection), 0.0);
  fragColor = vec4(color.rgb * (ambient + lightColor * diffuse), color.a);
}
)";

}  // namespace

Color PixelImage::Pixel(int x, int y) const {
  std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

struct GlRenderer::Resources {
  GLuint program = 0, vertexArray = 0, vertexBuffer = 0;
  GLint model = -1, viewProjection = -1, color = -1, ambient = -1, lightDirection = -1,
        lightColor = -1;
  struct Range {
    GLint first = 0;
    GLsizei count = 0;
  };
  std::array<Range, static_cast<int>(Primitive::Count)> ranges;
};

struct GlRenderer::Item {
  Matrix model;
  Color color;
  int primitive;
  int layer;
};

struct GlRenderer::CameraEntry {
  const Camera* camera;
  float depth;
  int order;  // creation order, so that equal depths keep a stable order
};

GlRenderer::GlRenderer() : gl(std::make_unique<Resources>()) {
  if (epoxy_gl_version() < 33) throw std::runtime_error("GlRenderer: needs OpenGL 3.3");
  gl->program = gl::BuildProgram("GlRenderer", VertexShader, FragmentShader);
  gl->model = glGetUniformLocation(gl->program, "model");
  gl->viewProjection = glGetUniformLocation(gl->program, "viewProjection");
  gl->color = glGetUniformLocation(gl->program, "color");
  gl->ambient = glGetUniformLocation(gl->program, "ambient");
  gl->lightDirection = glGetUniformLocation(gl->program, "lightDirection");
  gl->lightColor = glGetUniformLocation(gl->program, "lightColor");

  MeshBuilder builder;
  auto build = [&](Primitive primitive, void (*make)(MeshBuilder&)) {
    int first = builder.Size();
    make(builder);
    gl->ranges[static_cast<int>(primitive)] = {first, builder.Size() - first};
  };
  build(Primitive::Box, BuildBox);
  build(Primitive::Cylinder, BuildCylinder);
  build(Primitive::Sphere, BuildSphere);
  build(Primitive::Quad, BuildQuad);

  glGenVertexArrays(1, &gl->vertexArray);
  glBindVertexArray(gl->vertexArray);
  glGenBuffers(1, &gl->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, gl->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(builder.vertices.size() * sizeof(Vertex)),
               builder.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, normal)));
  glBindVertexArray(0);
}

GlRenderer::~GlRenderer() {
  if (gl->vertexBuffer) glDeleteBuffers(1, &gl->vertexBuffer);
  if (gl->vertexArray) glDeleteVertexArrays(1, &gl->vertexArray);
  if (gl->program) glDeleteProgram(gl->program);
}

void GlRenderer::Render(Engine& engine) {
  cameras.clear();
  items.clear();
  int order = 0;
  engine.World().ForEachComponent([this, &order](Component& component) {
    if (!component.IsActiveAndEnabled()) return;
    if (auto* camera = dynamic_cast<Camera*>(&component)) {
      cameras.push_back({camera, camera->depth, order++});
    } else if (auto* mesh = dynamic_cast<MeshRenderer*>(&component)) {
      std::optional<Primitive> primitive = PrimitiveNamed(mesh->mesh);
      if (!primitive) return;
      items.push_back({ModelMatrix(mesh->Transform(), mesh->center, mesh->size), mesh->color,
                       static_cast<int>(*primitive), mesh->GameObject().Layer()});
    }
  });
  std::sort(cameras.begin(), cameras.end(), [](const CameraEntry& a, const CameraEntry& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
  });

  lastWidth = engine.Input().ScreenWidth();
  lastHeight = engine.Input().ScreenHeight();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The primitives wind front faces counter-clockwise in the world's own axes; the view
  // matrix's z flip mirrors them, so GL sees them clockwise.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(gl->program);
  glBindVertexArray(gl->vertexArray);
  Color ambient = engine.World().AmbientLight();
  glUniform3f(gl->ambient, ambient.r, ambient.g, ambient.b);
  constexpr Vector3 light = LightDirection();
  glUniform3f(gl->lightDirection, light.x, light.y, light.z);
  constexpr Color lightColor = LightColor();
  glUniform3f(gl->lightColor, lightColor.r, lightColor.g, lightColor.b);
  for (const CameraEntry& entry : cameras) DrawCamera(engine, *entry.camera);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::DrawCamera(Engine& engine, const Camera& camera) {
  float x = 0, y = 0, width = float(lastWidth), height = float(lastHeight);
  if (camera.viewport.size() == 4) {
    x = camera.viewport[0] * lastWidth;
    y = camera.viewport[1] * lastHeight;
    width = camera.viewport[2] * lastWidth;
    height = camera.viewport[3] * lastHeight;
  }
  GLint left = GLint(std::lround(x)), bottom = GLint(std::lround(y));
  GLsizei pixelsWide = GLsizei(std::lround(width)), pixelsHigh = GLsizei(std::lround(height));
  if (pixelsWide <= 0 || pixelsHigh <= 0) return;
  glViewport(left, bottom, pixelsWide, pixelsHigh);
  glScissor(left, bottom, pixelsWide, pixelsHigh);
  if (camera.clearDepthOnly) {
    glClear(GL_DEPTH_BUFFER_BIT);
  } else {
    Color clear = camera.clearColor;
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Which layers this camera draws, as a mask over layer indices.
  const std::vector<std::string>& names = engine.Layers().Names();
  std::uint32_t drawn = 0;
  for (int layer = 0; layer < Layers::MaxLayers; ++layer) {
    bool draws =
        layer < int(names.size()) ? camera.DrawsLayer(names[layer]) : camera.cullingMask.empty();
    if (draws) drawn |= std::uint32_t(1) << layer;
  }

  Matrix viewProjection =
      Multiply(ProjectionMatrix(camera, width / height), ViewMatrix(camera.Transform()));
  glUniformMatrix4fv(gl->viewProjection, 1, GL_FALSE, viewProjection.data());
  for (const Item& item : items) {
    if (item.layer < 0 || item.layer >= Layers::MaxLayers) continue;
    if (!(drawn & (std::uint32_t(1) << item.layer))) continue;
    glUniformMatrix4fv(gl->model, 1, GL_FALSE, item.model.data());
    glUniform4f(gl->color, item.color.r, item.color.g, item.color.b, item.color.a);
    const Resources::Range& range = gl->ranges[item.primitive];
    glDrawArrays(GL_TRIANGLES, range.first, range.count);
  }
}

PixelImage GlRenderer::ReadPixels() const {
  PixelImage image;
  image.width = lastWidth;
  image.height = lastHeight;
  image.rgba.resize(static_cast<std::size_t>(lastWidth) * lastHeight * 4);
  if (image.rgba.empty()) return image;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, lastWidth, lastHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  return image;
}

}  // namespace engine
