#include "engine/render/gl/GlRenderer.h"

#include "engine/render/gl/Gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlMath.h"
#include "engine/render/gl/GlParticlePass.h"
#include "engine/render/gl/GlShader.h"
#include "engine/render/gl/GlTextPass.h"
#include "engine/render/gl/PngFile.h"

namespace engine {
namespace {

using gl::Matrix;
using gl::ModelMatrix;
using gl::Multiply;
using gl::ProjectionMatrix;
using gl::ViewMatrix;

// The inverse transpose of the model matrix's 3 x 3 part, which carries normals to world space
// under any scale; computed once per mesh and frame rather than per vertex. Its three columns
// come as four floats each, the fourth left 0, as the instance texture holds them.
std::array<float, 12> NormalMatrix(const Matrix& m) {
  const float a = m[0], b = m[4], c = m[8];   // row 0
  const float d = m[1], e = m[5], f = m[9];   // row 1
  const float g = m[2], h = m[6], i = m[10];  // row 2
  const float ca = e * i - f * h, cb = -(d * i - f * g), cc = d * h - e * g;
  const float determinant = a * ca + b * cb + c * cc;
  const float k = std::abs(determinant) > 1e-20f ? 1 / determinant : 0;
  // The inverse transpose is the cofactor matrix over the determinant.
  const float cofactor[3][3] = {{ca, cb, cc},
                                {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                                {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  std::array<float, 12> out{};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) out[column * 4 + row] = cofactor[row][column] * k;
  }
  return out;
}

// A plane n·p + d = 0 with n pointing into the view.
struct Plane {
  Vector3 normal;
  float d;
};

// The six planes of the view volume of a view-projection matrix (world space), each normalised
// so that n·p + d is a distance.
std::array<Plane, 6> FrustumPlanes(const Matrix& m) {
  auto row = [&m](int r) { return std::array<float, 4>{m[r], m[4 + r], m[8 + r], m[12 + r]}; };
  const std::array<float, 4> x = row(0), y = row(1), z = row(2), w = row(3);
  std::array<Plane, 6> planes;
  const std::array<float, 4>* sides[3] = {&x, &y, &z};
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = 0; sign < 2; ++sign) {
      const std::array<float, 4>& side = *sides[axis];
      float k = sign == 0 ? 1.0f : -1.0f;
      Vector3 n{w[0] + k * side[0], w[1] + k * side[1], w[2] + k * side[2]};
      float d = w[3] + k * side[3];
      float length = n.Magnitude();
      planes[axis * 2 + sign] = length > 0 ? Plane{n / length, d / length} : Plane{n, d};
    }
  }
  return planes;
}

// Whether any of the sphere can be in the view.
bool SphereInFrustum(const std::array<Plane, 6>& planes, Vector3 center, float radius) {
  for (const Plane& plane : planes) {
    if (Vector3::Dot(plane.normal, center) + plane.d < -radius) return false;
  }
  return true;
}

// Half the diagonal of the model's unit cube: the radius of a sphere holding the primitive.
float BoundingRadius(const Matrix& m) {
  Vector3 x{m[0], m[1], m[2]}, y{m[4], m[5], m[6]}, z{m[8], m[9], m[10]};
  return 0.5f * std::sqrt(x.SqrMagnitude() + y.SqrMagnitude() + z.SqrMagnitude());
}

// ---- primitives ------------------------------------------------------------------------------

// Tube is no name of its own: it is what a cylinder with a bore draws.
enum class Primitive { Box, Cylinder, Sphere, Quad, Tube, Dome, Count };

// Round primitives come in levels of detail (see Detail).
bool IsRound(Primitive primitive) {
  return primitive == Primitive::Cylinder || primitive == Primitive::Sphere ||
         primitive == Primitive::Tube || primitive == Primitive::Dome;
}

std::optional<Primitive> PrimitiveNamed(std::string_view name) {
  if (name == "Box") return Primitive::Box;
  if (name == "Cylinder") return Primitive::Cylinder;
  if (name == "Sphere") return Primitive::Sphere;
  if (name == "Quad") return Primitive::Quad;
  if (name == "Dome") return Primitive::Dome;
  return std::nullopt;
}

struct Vertex {
  Vector3 position;
  Vector3 normal;
  Vector2 uv = {};   // texture coordinates, (0, 0) at the bottom left of a face
  float onBore = 0;  // 1 for a tube's corners on its hole, made at the rim (see BuildTube)
  float copy = 0;    // which of a batch's meshes the corner is drawn for
};

// Builds indexed triangles: a corner equal to one already made (position, normal, texture
// coordinates and bore flag) is shared, so the driver shades it once for all the triangles
// around it.
class MeshBuilder {
 public:
  // Adds a triangle wound so that Cross(b - a, c - a) points along `outward` (the renderer's
  // front-face rule), whatever order the corners come in.
  void Triangle(Vertex a, Vertex b, Vertex c, Vector3 outward) {
    // A corner on a tube's hole faces the way it does at any bore; half is as good as any.
    auto at = [](const Vertex& v) {
      float across = v.onBore > 0 ? 0.5f : 1.0f;
      return Vector3{v.position.x * across, v.position.y, v.position.z * across};
    };
    Vector3 facing = Vector3::Cross(at(b) - at(a), at(c) - at(a));
    if (facing.SqrMagnitude() < 1e-12f) return;  // degenerate (a pole of the sphere)
    if (Vector3::Dot(facing, outward) < 0) std::swap(b, c);
    for (const Vertex& corner : {a, b, c}) indices.push_back(IndexOf(corner));
  }
  // A flat square face of side 1 with normal `n`, spanned by `u` and `v`, at distance
  // `offset` from the origin along n.
  void Face(Vector3 n, Vector3 u, Vector3 v, float offset) {
    Vector3 center = n * offset;
    auto corner = [&](float s, float t) {
      return Vertex{center + u * s + v * t, n, {s + 0.5f, t + 0.5f}};
    };
    Triangle(corner(-0.5f, -0.5f), corner(0.5f, -0.5f), corner(0.5f, 0.5f), n);
    Triangle(corner(-0.5f, -0.5f), corner(0.5f, 0.5f), corner(-0.5f, 0.5f), n);
  }
  int Size() const { return static_cast<int>(indices.size()); }

  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;

 private:
  std::uint16_t IndexOf(const Vertex& corner) {
    using Key = std::array<float, 9>;
    const Key key{corner.position.x, corner.position.y, corner.position.z,
                  corner.normal.x,   corner.normal.y,   corner.normal.z,
                  corner.uv.x,       corner.uv.y,       corner.onBore};
    auto [found, added] = known.try_emplace(key, static_cast<std::uint16_t>(vertices.size()));
    if (added) {
      if (vertices.size() >= 0xFFFF)
        throw std::logic_error("GlRenderer: too many primitive corners");
      vertices.push_back(corner);
    }
    return found->second;
  }
  std::map<std::array<float, 9>, std::uint16_t> known;
};

// Round primitives come in levels of detail, finest first: a level's segments around, and the
// sphere's stacks from pole to pole. A mesh is drawn at the coarsest level whose outline stays
// within about a pixel of the true circle (a chord of n segments sags r (1 - cos(pi / n))),
// so a wheel filling the garage's view is as smooth as ever while a tree on the horizon costs a
// tenth of the triangles.
struct Detail {
  int segments;
  int stacks;
  float minRadiusPixels;  // the level serves meshes at least this many pixels in radius
};
constexpr std::array<Detail, 3> RoundDetails = {{{24, 16, 44}, {12, 8, 20}, {8, 6, 0}}};
constexpr int DetailLevels = static_cast<int>(RoundDetails.size());
static_assert(std::all_of(RoundDetails.begin(), RoundDetails.end(),
                          [](const Detail& d) { return d.stacks % 2 == 0; }),
              "a dome takes half of a sphere's stacks, and shares its corners");

// The level for a mesh whose bounding sphere is that many pixels in radius on screen.
int DetailFor(float radiusPixels) {
  for (int level = 0; level < DetailLevels - 1; ++level) {
    if (radiusPixels >= RoundDetails[level].minRadiusPixels) return level;
  }
  return DetailLevels - 1;
}

void BuildBox(MeshBuilder& builder, Detail) {
  Vector3 x = Vector3::Right(), y = Vector3::Up(), z = Vector3::Forward();
  builder.Face(x, y, z, 0.5f);
  builder.Face(-x, y, z, 0.5f);
  builder.Face(y, z, x, 0.5f);
  builder.Face(-y, z, x, 0.5f);
  builder.Face(z, x, y, 0.5f);
  builder.Face(-z, x, y, 0.5f);
}

void BuildQuad(MeshBuilder& builder, Detail) {
  builder.Face(Vector3::Back(), Vector3::Right(), Vector3::Up(), 0);
}

Vector3 Around(int segment, int segments, float radius, float y) {
  float angle = 2 * Mathf::Pi * segment / segments;
  return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

// Segment i of n around a cylinder's rim: its corners at the bottom (a0, b0) and top (a1, b1),
// their outward normals and texture columns.
struct RimSegment {
  Vector3 a0, a1, b0, b1, na, nb, outward;
  float ua, ub;
};

RimSegment RimSegmentOf(int i, int n) {
  RimSegment s{Around(i, n, 0.5f, -0.5f),
               Around(i, n, 0.5f, 0.5f),
               Around(i + 1, n, 0.5f, -0.5f),
               Around(i + 1, n, 0.5f, 0.5f),
               Around(i, n, 1, 0),
               Around(i + 1, n, 1, 0),
               {},
               float(i) / n,
               float(i + 1) / n};
  s.outward = (s.na + s.nb).Normalized();
  return s;
}

// The segment's wall, facing out; or, for a tube's hole, facing the axis with its corners
// flagged as on the bore.
void RimWall(MeshBuilder& builder, const RimSegment& s, bool hole) {
  const float side = hole ? -1.0f : 1.0f;
  auto corner = [&](Vector3 at, Vector3 normal, Vector2 uv) {
    return Vertex{at, normal * side, uv, hole ? 1.0f : 0.0f};
  };
  builder.Triangle(corner(s.a0, s.na, {s.ua, 0}), corner(s.b0, s.nb, {s.ub, 0}),
                   corner(s.b1, s.nb, {s.ub, 1}), s.outward * side);
  builder.Triangle(corner(s.a0, s.na, {s.ua, 0}), corner(s.b1, s.nb, {s.ub, 1}),
                   corner(s.a1, s.na, {s.ua, 1}), s.outward * side);
}

void BuildCylinder(MeshBuilder& builder, Detail detail) {
  const int n = detail.segments;
  const Vector3 top = Vector3::Up(), bottom = Vector3::Down();
  for (int i = 0; i < n; ++i) {
    const RimSegment s = RimSegmentOf(i, n);
    RimWall(builder, s, false);
    builder.Triangle({{0, 0.5f, 0}, top}, {s.a1, top}, {s.b1, top}, top);
    builder.Triangle({{0, -0.5f, 0}, bottom}, {s.a0, bottom}, {s.b0, bottom}, bottom);
  }
}

// A cylinder with a hole down its axis: the outer wall as the cylinder's, the hole's wall facing
// the axis, and rings at the top and bottom. The corners on the hole are made at the rim and
// flagged; the vertex shader draws them in to the mesh's bore, so one tube serves every bore.
void BuildTube(MeshBuilder& builder, Detail detail) {
  auto bored = [](Vertex corner) {
    corner.onBore = 1;
    return corner;
  };
  const int n = detail.segments;
  const Vector3 top = Vector3::Up(), bottom = Vector3::Down();
  for (int i = 0; i < n; ++i) {
    const RimSegment s = RimSegmentOf(i, n);
    RimWall(builder, s, false);
    RimWall(builder, s, true);
    builder.Triangle({s.a1, top}, {s.b1, top}, bored({s.b1, top}), top);
    builder.Triangle({s.a1, top}, bored({s.b1, top}), bored({s.a1, top}), top);
    builder.Triangle({s.a0, bottom}, {s.b0, bottom}, bored({s.b0, bottom}), bottom);
    builder.Triangle({s.a0, bottom}, bored({s.b0, bottom}), bored({s.a0, bottom}), bottom);
  }
}

// The sphere's stacks from its top pole down, `stacks` of them.
void BuildSphereStacks(MeshBuilder& builder, Detail detail, int stacks) {
  auto point = [detail](int stack, int segment) {
    float polar = Mathf::Pi * stack / detail.stacks;
    float angle = 2 * Mathf::Pi * segment / detail.segments;
    Vector3 n{std::sin(polar) * std::cos(angle), std::cos(polar),
              std::sin(polar) * std::sin(angle)};
    return Vertex{
        n * 0.5f, n, {float(segment) / detail.segments, 1 - float(stack) / detail.stacks}};
  };
  for (int stack = 0; stack < stacks; ++stack) {
    for (int i = 0; i < detail.segments; ++i) {
      Vertex a = point(stack, i), b = point(stack + 1, i);
      Vertex c = point(stack + 1, i + 1), d = point(stack, i + 1);
      Vector3 outward = (a.normal + b.normal + c.normal + d.normal).Normalized();
      builder.Triangle(a, b, c, outward);
      builder.Triangle(a, c, d, outward);
    }
  }
}

void BuildSphere(MeshBuilder& builder, Detail detail) {
  BuildSphereStacks(builder, detail, detail.stacks);
}

// The sphere's upper half, open below; its corners are the sphere's own (every level has an even
// number of stacks), so it adds none to the vertex buffer.
void BuildDome(MeshBuilder& builder, Detail detail) {
  BuildSphereStacks(builder, detail, detail.stacks / 2);
}

// ---- shaders ---------------------------------------------------------------------------------

// Lighting is worked out per vertex: the primitives are flat-faced or finely divided, so it
// looks the same as per pixel, and it keeps the fragment shader to a multiply, which is what a
// software rasteriser (and a phone) spends most of a frame on.
// Two programs from these sources: with TEXTURED defined for meshes whose material has a
// texture, without for the rest, which then interpolate one colour per pixel and nothing else.
constexpr const char* VertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
// Which of the batch's meshes the corner belongs to: the corners of each primitive are stored
// once per place in a batch (see MaxCopiesPerBatch), and a batch's indices pick each mesh's copy.
layout(location = 3) in float copy;
// 1 for a tube's corners on its hole, which are made at the rim (see BuildTube).
layout(location = 4) in float onBore;
// One instance per mesh: each is eight texels of the instance texture, 1024 texels to a row
// (see Instance): the model matrix's columns, the normal matrix's columns (the first one's w
// says unlit, the second's is a tube's bore), the colour. The batch's first instance is a
// uniform.
uniform highp sampler2D instances;
uniform int firstInstance;
uniform mat4 viewProjection;
uniform vec3 ambient;
uniform vec3 lightDirection;
uniform vec3 lightColor;
out vec4 shade;  // the colour, lit
#ifdef TEXTURED
out vec2 textureUv;
#endif
vec4 InstanceTexel(int texel) {
  int at = (firstInstance + int(copy)) * 8 + texel;
  return texelFetch(instances, ivec2(at & 1023, at >> 10), 0);
}
void main() {
  mat4 model = mat4(InstanceTexel(0), InstanceTexel(1), InstanceTexel(2), InstanceTexel(3));
  vec4 normal0 = InstanceTexel(4), normal1 = InstanceTexel(5);
  mat3 normalMatrix = mat3(normal0.xyz, normal1.xyz, InstanceTexel(6).xyz);
  vec4 color = InstanceTexel(7);
  vec3 lighting = vec3(1.0);
  if (normal0.w < 0.5) {
    float diffuse = max(dot(normalize(normalMatrix * normal), -lightDirection), 0.0);
    lighting = ambient + lightColor * diffuse;
  }
  shade = vec4(color.rgb * lighting, color.a);
#ifdef TEXTURED
  textureUv = uv;
#endif
  float across = mix(1.0, normal1.w, onBore);
  vec4 at = vec4(position.x * across, position.y, position.z * across, 1.0);
  gl_Position = viewProjection * model * at;
}
)";

constexpr const char* FragmentShader = R"(
in vec4 shade;
#ifdef TEXTURED
in vec2 textureUv;
uniform sampler2D mainTexture;
#endif
out vec4 fragColor;
void main() {
#if defined(COUNTING)
  fragColor = vec4(1.0 / 255.0, 0.0, 0.0, 0.0);  // one more fragment (see CountFragments)
#elif defined(TEXTURED)
  fragColor = shade * texture(mainTexture, textureUv);
#else
  fragColor = shade;
#endif
}
)";

// screenshot-20261223-101500.png, by the local time.
std::string ScreenshotName() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "screenshot-%Y%m%d-%H%M%S.png", &local);
  return name;
}

// The instance texture: eight RGBA float texels per instance, 1024 texels to a row (the vertex
// shader's InstanceTexel), and two of them used in turn, so that a frame never writes the one
// the frame still being drawn reads.
constexpr int InstanceTexels = 8, InstanceRowTexels = 1024;
constexpr int InstancesPerRow = InstanceRowTexels / InstanceTexels;
constexpr int InstanceTextureCount = 2;

// A batch draws up to this many meshes with one glDrawElements: the primitives' corners are
// stored this many times over, each copy marked with its place, so that the meshes of a batch
// may be any primitives at any level of detail and keep their nearest-first order. (Fewer
// copies where 16-bit indices cannot reach them all.) A draw costs a software rasteriser
// behind WebGL (and a phone's driver) far more than the triangles of a small mesh.
constexpr int MaxCopiesPerBatch = 64;
// The frame's index buffers, used in turn as the instance textures are.
constexpr int IndexBufferCount = 2;

// The font the HUD's texts are drawn with, an asset path.
constexpr const char* FontAsset = "fonts/Hud.ttf";

// The installed fonts a character the HUD font lacks is taken from, first to last: DejaVu's
// regular face (more symbols than the bold one; fonts-dejavu-core), Noto Sans
// (fonts-noto-core), CJK from Noto (fonts-noto-cjk) or Droid Sans Fallback
// (fonts-droid-fallback), and Symbola's monochrome emoji (fonts-symbola). Those not installed
// are left out; their characters show as U+FFFD.
constexpr std::array<const char*, 6> FallbackFonts = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
};

// The fallbacks that are installed here; one log line says which are not.
std::vector<std::filesystem::path> InstalledFallbackFonts() {
  std::vector<std::filesystem::path> installed;
  std::string missing;
  for (const char* file : FallbackFonts) {
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
      installed.emplace_back(file);
    } else {
      missing += missing.empty() ? file : std::string(", ") + file;
    }
  }
  if (!missing.empty()) {
    Log::Info("render",
              "fallback fonts not installed (their characters show as U+FFFD): " + missing);
  }
  return installed;
}

}  // namespace

struct GlRenderer::Resources {
  struct Program {
    GLuint id = 0;
    GLint viewProjection = -1, mainTexture = -1, ambient = -1, lightDirection = -1, lightColor = -1,
          instances = -1, firstInstance = -1;

    // Compiles the mesh shaders with those lines put before them.
    void Build(const char* defines) {
      const std::string vertex = std::string(defines) + VertexShader;
      const std::string fragment = std::string(defines) + FragmentShader;
      id = gl::BuildProgram("GlRenderer", vertex.c_str(), fragment.c_str());
      for (auto [location, name] : {std::pair{&viewProjection, "viewProjection"},
                                    {&mainTexture, "mainTexture"},
                                    {&ambient, "ambient"},
                                    {&lightDirection, "lightDirection"},
                                    {&lightColor, "lightColor"},
                                    {&instances, "instances"},
                                    {&firstInstance, "firstInstance"}}) {
        *location = glGetUniformLocation(id, name);
      }
    }
  };
  Program plain, textured;
  // Every fragment adds one to the red channel (see CountFragments); built when first asked.
  Program counting;
  GLuint vertexArray = 0, vertexBuffer = 0, white = 0;
  int copiesPerBatch = 0;  // the copies of the corners in vertexBuffer
  GLuint cornersPerCopy = 0;
  // The primitives' own triangles, each index one of the first copy's corners.
  std::vector<std::uint16_t> primitiveIndices;
  // Each frame's batches' triangles, written before anything is drawn.
  struct IndexBuffer {
    GLuint id = 0;
    std::size_t capacity = 0;  // in indices
  };
  std::array<IndexBuffer, IndexBufferCount> indexBuffers;
  int indexTurn = 0;        // the one the next frame writes
  GLuint frameIndices = 0;  // the one this frame wrote
  struct InstanceTexture {
    GLuint id = 0;
    int rows = 0;
  };
  std::array<InstanceTexture, InstanceTextureCount> instanceTextures;
  int instanceTurn = 0;       // the one the next frame writes
  GLuint frameInstances = 0;  // the one this frame wrote, which its passes read
  int maxInstanceRows = 0;    // the driver's largest texture
  // A primitive's triangles at one level, in primitiveIndices.
  struct Range {
    GLint first = 0;
    GLsizei count = 0;
  };
  // By primitive and level of detail (boxes and quads have one level, repeated).
  std::array<std::array<Range, DetailLevels>, static_cast<int>(Primitive::Count)> ranges;

  // The GPU side of each render target and picture, by texture id.
  struct Target {
    GLuint framebuffer = 0, color = 0, depth = 0;
  };
  std::unordered_map<std::uint64_t, Target> targets;
  struct Picture {
    GLuint texture = 0;
    std::uint64_t version = 0;
  };
  std::unordered_map<std::uint64_t, Picture> pictures;

  std::unique_ptr<gl::TextPass> text;
  bool textTried = false;
  std::unique_ptr<gl::ParticlePass> particles;

  // Set when a frame's commands have been handed to the driver; the next frame waits for it.
  GLsync frameDone = nullptr;

  const Target& TargetFor(const RenderTexture& texture);
  GLuint TextureFor(const Texture* texture);
};

// What the vertex shader reads per mesh, laid out as its eight texels of the instance texture.
struct GlRenderer::Instance {
  Matrix model;
  // Its columns' fourth floats are 0, but the first's is unlit and the second's a tube's bore.
  std::array<float, 12> normalMatrix;
  Color color;
};

struct GlRenderer::Item {
  Instance instance;
  float radius;    // of the bounding sphere, world units
  float distance;  // its far side along the current camera's forward axis
  const Texture* texture;
  int primitive;
  int detail;  // the level of detail the current camera draws it at
  int layer;
};

// A run of a pass's meshes with one texture (or none), drawn with one glDrawElements.
struct GlRenderer::Batch {
  int firstInstance;       // in the frame's instances
  std::size_t firstIndex;  // in the frame's indices
  GLsizei indexCount;
  const Texture* texture;
};

// What one camera draws, worked out before anything is drawn so that the frame's instances go
// to the GPU at once.
struct GlRenderer::Pass {
  const Camera* camera;
  GLint left, bottom;
  GLsizei width, height;
  Matrix viewProjection;
  std::uint32_t layers;  // the mask of those the camera draws
  std::size_t firstBatch, endBatch;
  // Its share of the depth range (see ShareDepth); the whole range unless it shares.
  float depthNearest = 0, depthFarthest = 1;
  bool clears = true;  // whether it clears its rectangle, as its camera asks
  // Worked out by ShareDepth: the first pass of its run of shares, in the frame's passes, its
  // place in that run, and on the first pass the run's length.
  std::size_t run = 0;
  int slice = 0, slices = 1;
};

struct GlRenderer::CameraEntry {
  const Camera* camera;
  float depth;
  int order;  // creation order, so that equal depths keep a stable order
};

namespace {

GLuint MakeColorTexture(int width, int height, const void* pixels) {
  GLuint texture = gl::MakeClampedTexture(GL_LINEAR, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return texture;
}

}  // namespace

const GlRenderer::Resources::Target& GlRenderer::Resources::TargetFor(
    const RenderTexture& texture) {
  auto found = targets.find(texture.Id());
  if (found != targets.end()) return found->second;
  Target target;
  target.color = MakeColorTexture(texture.Width(), texture.Height(), nullptr);
  glGenFramebuffers(1, &target.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
  if (texture.DepthBits() > 0) {
    // GL ES has no 8-bit depth buffer; any depth setting gets the common 24-bit one.
    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, texture.Width(), texture.Height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("render", "a render target of " + std::to_string(texture.Width()) + " x " +
                             std::to_string(texture.Height()) + " is not complete");
  }
  // A new target starts transparent black, as its picture would be before anything drew.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return targets.emplace(texture.Id(), target).first->second;
}

GLuint GlRenderer::Resources::TextureFor(const Texture* texture) {
  if (!texture) return white;
  if (const auto* target = dynamic_cast<const RenderTexture*>(texture))
    return TargetFor(*target).color;
  const auto* picture = dynamic_cast<const Texture2D*>(texture);
  if (!picture || picture->Pixels().Empty()) return white;
  Picture& uploaded = pictures[picture->Id()];
  if (!uploaded.texture) {
    uploaded.texture =
        MakeColorTexture(picture->Width(), picture->Height(), picture->Pixels().rgba.data());
    uploaded.version = picture->Version();
  } else if (uploaded.version != picture->Version()) {
    glBindTexture(GL_TEXTURE_2D, uploaded.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture->Width(), picture->Height(), GL_RGBA,
                    GL_UNSIGNED_BYTE, picture->Pixels().rgba.data());
    uploaded.version = picture->Version();
  }
  return uploaded.texture;
}

GlRenderer::GlRenderer() : gl(std::make_unique<Resources>()) {
  if (!gl::HasRequiredVersion()) {
    throw std::runtime_error("GlRenderer: needs OpenGL 3.3 or WebGL 2");
  }
  gl->plain.Build("");
  gl->textured.Build("#define TEXTURED\n");

  MeshBuilder builder;
  auto build = [&](Primitive primitive, void (*make)(MeshBuilder&, Detail)) {
    const bool round = IsRound(primitive);
    for (int level = 0; level < DetailLevels; ++level) {
      Resources::Range& range = gl->ranges[static_cast<int>(primitive)][level];
      if (!round && level > 0) {
        range = gl->ranges[static_cast<int>(primitive)][0];
        continue;
      }
      int first = builder.Size();
      make(builder, RoundDetails[level]);
      range = {first, builder.Size() - first};
    }
  };
  build(Primitive::Box, BuildBox);
  build(Primitive::Cylinder, BuildCylinder);
  build(Primitive::Sphere, BuildSphere);
  build(Primitive::Quad, BuildQuad);
  build(Primitive::Tube, BuildTube);
  build(Primitive::Dome, BuildDome);

  // Every primitive's corners, once for each place in a batch.
  const std::size_t corners = builder.vertices.size();
  gl->cornersPerCopy = static_cast<GLuint>(corners);
  // 16-bit indices, short of 0xFFFF: WebGL 2 always restarts the primitive at that index.
  gl->copiesPerBatch = static_cast<int>(std::min<std::size_t>(MaxCopiesPerBatch, 0xFFFF / corners));
  std::vector<Vertex> copied;
  copied.reserve(corners * gl->copiesPerBatch);
  for (int copy = 0; copy < gl->copiesPerBatch; ++copy) {
    for (Vertex corner : builder.vertices) {
      corner.copy = static_cast<float>(copy);
      copied.push_back(corner);
    }
  }
  gl->primitiveIndices = std::move(builder.indices);

  glGenVertexArrays(1, &gl->vertexArray);
  glBindVertexArray(gl->vertexArray);
  glGenBuffers(1, &gl->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, gl->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(copied.size() * sizeof(Vertex)),
               copied.data(), GL_STATIC_DRAW);
  gl::FloatAttribute(0, 3, sizeof(Vertex), offsetof(Vertex, position));
  gl::FloatAttribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
  gl::FloatAttribute(2, 2, sizeof(Vertex), offsetof(Vertex, uv));
  gl::FloatAttribute(3, 1, sizeof(Vertex), offsetof(Vertex, copy));
  gl::FloatAttribute(4, 1, sizeof(Vertex), offsetof(Vertex, onBore));
  glBindVertexArray(0);
  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  gl->maxInstanceRows = maxTextureSize;

  const std::uint8_t white[4] = {255, 255, 255, 255};
  gl->white = MakeColorTexture(1, 1, white);
  gl->particles = std::make_unique<gl::ParticlePass>();
}

GlRenderer::~GlRenderer() {
  if (gl->frameDone) glDeleteSync(gl->frameDone);
  for (auto& [id, target] : gl->targets) {
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.color);
    if (target.depth) glDeleteRenderbuffers(1, &target.depth);
  }
  for (auto& [id, picture] : gl->pictures) glDeleteTextures(1, &picture.texture);
  if (gl->white) glDeleteTextures(1, &gl->white);
  if (gl->vertexBuffer) glDeleteBuffers(1, &gl->vertexBuffer);
  for (const Resources::IndexBuffer& buffer : gl->indexBuffers) {
    if (buffer.id) glDeleteBuffers(1, &buffer.id);
  }
  for (const Resources::InstanceTexture& texture : gl->instanceTextures) {
    if (texture.id) glDeleteTextures(1, &texture.id);
  }
  if (gl->vertexArray) glDeleteVertexArrays(1, &gl->vertexArray);
  for (GLuint program : {gl->plain.id, gl->textured.id, gl->counting.id}) {
    if (program) glDeleteProgram(program);
  }
}

void GlRenderer::Gather(Engine& engine) {
  if (!gl->textTried) {
    gl->textTried = true;
    try {
      std::optional<std::filesystem::path> font = engine.Resources().Resolve(FontAsset);
      if (!font) throw std::runtime_error(std::string("no font ") + FontAsset + " in the assets");
      gl->text = std::make_unique<gl::TextPass>(*font, InstalledFallbackFonts());
    } catch (const std::runtime_error& failure) {
      Log::Error("render", std::string("texts are not drawn: ") + failure.what());
    }
  }
  cameras.clear();
  items.clear();
  if (gl->text) gl->text->Clear();
  gl->particles->Clear();
  int order = 0;
  engine.World().ForEachComponent([this, &order](Component& component) {
    if (!component.IsActiveAndEnabled()) return;
    if (auto* camera = dynamic_cast<Camera*>(&component)) {
      cameras.push_back({camera, camera->depth, order++});
    } else if (auto* mesh = dynamic_cast<MeshRenderer*>(&component)) {
      std::optional<Primitive> primitive = PrimitiveNamed(mesh->mesh);
      if (!primitive) return;
      const float bore = mesh->bore > 0 ? std::min(mesh->bore, 1.0f) : 0.0f;  // NaN: solid
      if (*primitive == Primitive::Cylinder && bore > 0) primitive = Primitive::Tube;
      MeshRenderer::Look look = mesh->DrawnLook();
      Matrix model = ModelMatrix(mesh->Transform(), mesh->center, mesh->size);
      Instance instance{model, NormalMatrix(model), look.color};
      instance.normalMatrix[3] = look.unlit ? 1.0f : 0.0f;
      if (*primitive == Primitive::Tube) instance.normalMatrix[7] = bore;
      items.push_back({instance, BoundingRadius(model), 0, look.texture,
                       static_cast<int>(*primitive), 0, mesh->GameObject().Layer()});
    } else if (auto* text = dynamic_cast<TextMesh*>(&component)) {
      if (gl->text) gl->text->Add(*text);
    } else if (auto* system = dynamic_cast<ParticleSystem*>(&component)) {
      gl->particles->Add(*system);
    }
  });
  std::sort(cameras.begin(), cameras.end(), [](const CameraEntry& a, const CameraEntry& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
  });
}

void GlRenderer::Render(Engine& engine) {
  Gather(engine);
  lastWidth = engine.Input().ScreenWidth();
  lastHeight = engine.Input().ScreenHeight();
  passes.clear();
  batches.clear();
  instances.clear();
  indices.clear();
  for (const CameraEntry& entry : cameras) PreparePass(engine, *entry.camera);
  ShareDepth();
  UploadInstances();
  UploadIndices();
  for (const Pass& pass : passes) DrawPass(engine, pass);
  gl::DepthRange(0, 1);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  // The engine's own key: it works over a screen that holds the game's input too.
  if (engine.Input().Unheld().GetKeyDown(KeyCode::F12) && !engine.DataDir().empty()) {
    screenshot = engine.DataDir() / ScreenshotName();
  }
  if (screenshot) {
    if (WritePng(*screenshot, ReadPixels()))
      Log::Info("render", "screenshot " + screenshot->string());
    screenshot.reset();
  }
  if (lackingCharacters && !lackingReported && gl->text && gl->text->TextFont().Lacked()) {
    lackingReported = true;
    lackingCharacters();
  }
  PaceFrames();
}

void GlRenderer::AddFallbackFont(const std::filesystem::path& file) {
  if (!gl->text) return;
  if (std::string failure = gl->text->TextFont().AddFallback(file); !failure.empty()) {
    Log::Warning("render", "fallback font left out: " + failure);
    return;
  }
  Log::Info("render", "fallback font added: " + file.string());
}

void GlRenderer::PaceFrames() {
#if defined(__EMSCRIPTEN__)
  // The browser paces the frames (one per animation frame), and WebGL cannot wait on a fence.
  return;
#endif
  // At most one frame in flight: this frame's commands go to the driver now, and the game goes
  // on only once the previous frame is drawn. A swap with vsync paces a window anyway, but an
  // off-screen context (or a window without vsync) never waits, and a software rasteriser
  // would then queue frames, and the memory they hold, for as long as the game outruns it.
  GLsync previous = gl->frameDone;
  gl->frameDone = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  if (!previous) return;
  constexpr GLuint64 OneSecond = 1'000'000'000;
  while (glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, OneSecond) == GL_TIMEOUT_EXPIRED) {
  }
  glDeleteSync(previous);
}

void GlRenderer::UploadInstances() {
  static_assert(sizeof(Instance) == InstanceTexels * 4 * sizeof(float),
                "an instance is eight texels");
  if (instances.empty()) return;
  Resources::InstanceTexture& texture = gl->instanceTextures[gl->instanceTurn];
  gl->instanceTurn = (gl->instanceTurn + 1) % InstanceTextureCount;
  // Whole rows go up: the last one is filled out with unused instances.
  const int rows = static_cast<int>((instances.size() + InstancesPerRow - 1) / InstancesPerRow);
  instances.resize(static_cast<std::size_t>(rows) * InstancesPerRow, Instance{});
  glActiveTexture(GL_TEXTURE1);
  if (!texture.id) {
    // Float textures are read texel by texel; they have no filtering to offer.
    texture.id = gl::MakeClampedTexture(GL_NEAREST, GL_NEAREST);
  } else {
    glBindTexture(GL_TEXTURE_2D, texture.id);
  }
  if (texture.rows < rows) {
    texture.rows = std::min(std::max(rows, texture.rows * 2), gl->maxInstanceRows);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, InstanceRowTexels, texture.rows, 0, GL_RGBA,
                 GL_FLOAT, nullptr);
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, InstanceRowTexels, rows, GL_RGBA, GL_FLOAT,
                  instances.data());
  gl->frameInstances = texture.id;
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::UploadIndices() {
  if (indices.empty()) return;
  Resources::IndexBuffer& buffer = gl->indexBuffers[gl->indexTurn];
  gl->indexTurn = (gl->indexTurn + 1) % IndexBufferCount;
  // The vertex array keeps the element buffer bound; DrawPass binds this frame's again.
  glBindVertexArray(gl->vertexArray);
  if (!buffer.id) glGenBuffers(1, &buffer.id);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.id);
  if (buffer.capacity < indices.size()) {
    buffer.capacity = std::max(indices.size(), buffer.capacity * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(buffer.capacity * sizeof(std::uint16_t)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                  static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data());
  glBindVertexArray(0);
  gl->frameIndices = buffer.id;
}

std::uint32_t GlRenderer::LayerMaskOf(Engine& engine, const Camera& camera) const {
  const std::vector<std::string>& names = engine.Layers().Names();
  std::uint32_t drawn = 0;
  for (int layer = 0; layer < Layers::MaxLayers; ++layer) {
    bool draws =
        layer < int(names.size()) ? camera.DrawsLayer(names[layer]) : camera.cullingMask.empty();
    if (draws) drawn |= std::uint32_t(1) << layer;
  }
  return drawn;
}

void GlRenderer::PreparePass(Engine& engine, const Camera& camera) {
  int surfaceWidth = lastWidth, surfaceHeight = lastHeight;
  if (camera.targetTexture) {
    surfaceWidth = camera.targetTexture->Width();
    surfaceHeight = camera.targetTexture->Height();
  }
  float x = 0, y = 0, width = float(surfaceWidth), height = float(surfaceHeight);
  if (camera.viewport.size() == 4) {
    x = camera.viewport[0] * surfaceWidth;
    y = camera.viewport[1] * surfaceHeight;
    width = camera.viewport[2] * surfaceWidth;
    height = camera.viewport[3] * surfaceHeight;
  }
  Pass pass{};
  pass.camera = &camera;
  pass.left = GLint(std::lround(x));
  pass.bottom = GLint(std::lround(y));
  pass.width = GLsizei(std::lround(width));
  pass.height = GLsizei(std::lround(height));
  if (pass.width <= 0 || pass.height <= 0) return;

  pass.layers = LayerMaskOf(engine, camera);
  // Only a camera drawing onto the screen has the screen's insets.
  const ScreenInsets insets = camera.targetTexture ? ScreenInsets{} : engine.Input().SafeInsets();
  const Matrix projection = camera.OffCentre(insets)
                                ? gl::OffCentreProjectionMatrix(camera, width, height, insets)
                                : ProjectionMatrix(camera, width / height);
  pass.viewProjection = Multiply(projection, ViewMatrix(camera.Transform()));
  // Pixels on screen per world unit at one unit in front of a perspective camera, or anywhere
  // before an orthographic one.
  const float pixelsPerUnit = projection[5] * height * 0.5f;

  // Near meshes first: what they hide fails the depth test before it is shaded, which is most
  // of a frame's cost on a software rasteriser.
  const Vector3 eye = camera.Transform().Position(), forward = camera.Transform().Forward();
  const std::array<Plane, 6> frustum = FrustumPlanes(pass.viewProjection);
  order.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    if (item.layer < 0 || item.layer >= Layers::MaxLayers) continue;
    if (!(pass.layers & (std::uint32_t(1) << item.layer))) continue;
    const Matrix& model = item.instance.model;
    const Vector3 at{model[12], model[13], model[14]};
    if (!SphereInFrustum(frustum, at, item.radius)) continue;
    // Sorted by the far side of the mesh's bounding sphere, so that a large mesh (the ground
    // under everything) comes after the small ones lying on it and is shaded only where they
    // leave it showing.
    const float depth = Vector3::Dot(at - eye, forward);
    item.distance = depth + item.radius;
    const float radiusPixels =
        camera.orthographic ? item.radius * pixelsPerUnit
                            : item.radius * pixelsPerUnit / std::max(depth, camera.nearClipPlane);
    item.detail = IsRound(static_cast<Primitive>(item.primitive)) ? DetailFor(radiusPixels) : 0;
    order.push_back(static_cast<int>(i));
  }
  std::sort(order.begin(), order.end(), [this](int a, int b) {
    return items[a].distance != items[b].distance ? items[a].distance < items[b].distance : a < b;
  });
  // A camera never samples the target it draws into.
  if (camera.targetTexture) {
    std::erase_if(order, [&](int index) { return items[index].texture == camera.targetTexture; });
  }
  // The instance texture holds what the driver's largest texture holds, far more than a scene.
  const std::size_t room = static_cast<std::size_t>(gl->maxInstanceRows) * InstancesPerRow;
  if (instances.size() + order.size() > room) order.resize(room - std::min(room, instances.size()));

  // Runs of meshes in that order with one texture, as many as a batch has copies, are one batch:
  // each mesh's triangles are its primitive's, at its level, in the copy of its place.
  pass.firstBatch = batches.size();
  int place = gl->copiesPerBatch;  // the pass's first mesh starts a batch
  for (int index : order) {
    const Item& item = items[index];
    if (place == gl->copiesPerBatch || item.texture != batches.back().texture) {
      batches.push_back({static_cast<int>(instances.size()), indices.size(), 0, item.texture});
      place = 0;
    }
    const Resources::Range& range = gl->ranges[item.primitive][item.detail];
    const auto offset = static_cast<std::uint16_t>(gl->cornersPerCopy * place);
    for (GLsizei k = 0; k < range.count; ++k) {
      indices.push_back(static_cast<std::uint16_t>(gl->primitiveIndices[range.first + k] + offset));
    }
    batches.back().indexCount += range.count;
    instances.push_back(item.instance);
    ++place;
  }
  pass.endBatch = batches.size();
  passes.push_back(pass);
}

// The share of the depth range each pass after the first of a run of shares gets. A later pass
// is most often an overlay (controls, a banner), orthographic and shallow: a 24-bit buffer still
// gives it 65536 steps. The first, the world, loses a 256th of its steps for each later one.
constexpr float DepthSliver = 1.0f / 256;

void GlRenderer::ShareDepth() {
  auto contains = [](const Pass& outer, const Pass& inner) {
    return outer.left <= inner.left && outer.bottom <= inner.bottom &&
           outer.left + outer.width >= inner.left + inner.width &&
           outer.bottom + outer.height >= inner.bottom + inner.height;
  };
  for (std::size_t i = 0; i < passes.size(); ++i) {
    Pass& pass = passes[i];
    pass.run = i;
    if (!pass.camera->clearDepthOnly) continue;
    // The last earlier pass on the same target that cleared: within its rectangle, every depth
    // is this frame's, so a pass inside it needs no depth of its own cleared.
    for (std::size_t j = i; j-- > 0;) {
      const Pass& earlier = passes[j];
      if (earlier.camera->targetTexture != pass.camera->targetTexture || !earlier.clears) continue;
      if (contains(earlier, pass)) {
        pass.run = j;
        pass.clears = false;
        pass.slice = passes[j].slices++;
      }
      break;
    }
  }
  // The run's first pass keeps all but a sliver of the depth range; each later one takes a
  // sliver nearer the eye than the last, so that what it draws lies before all the earlier ones
  // left in the depth buffer.
  for (Pass& pass : passes) {
    const float nearer = float(passes[pass.run].slices - 1 - pass.slice);
    pass.depthNearest = DepthSliver * nearer;
    pass.depthFarthest = pass.slice == 0 ? 1.0f : DepthSliver * (nearer + 1);
  }
}

void GlRenderer::DrawPass(Engine& engine, const Pass& pass) {
  const Camera& camera = *pass.camera;
  if (camera.targetTexture) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl->TargetFor(*camera.targetTexture).framebuffer);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glEnable(GL_SCISSOR_TEST);
  glViewport(pass.left, pass.bottom, pass.width, pass.height);
  glScissor(pass.left, pass.bottom, pass.width, pass.height);
  glDepthMask(GL_TRUE);
  gl::DepthRange(pass.depthNearest, pass.depthFarthest);
  if (pass.clears && camera.clearDepthOnly) {
    glClear(GL_DEPTH_BUFFER_BIT);
  } else if (pass.clears) {
    Color clear = countingFragments ? Color{0, 0, 0, 0} : camera.clearColor;
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  glEnable(GL_DEPTH_TEST);
  // Counting, every fragment passes and adds its one.
  glDepthFunc(countingFragments ? GL_ALWAYS : GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The primitives wind front faces counter-clockwise in the world's own axes; the view
  // matrix's z flip mirrors them, so GL sees them clockwise.
  glFrontFace(GL_CW);
  if (countingFragments) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glDisable(GL_BLEND);
  }
  glBindVertexArray(gl->vertexArray);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl->frameIndices);
  const Color ambient = engine.World().AmbientLight();
  constexpr Vector3 light = LightDirection();
  constexpr Color lightColor = LightColor();
  // Sets up a program the pass draws with, and leaves it in use.
  auto setUp = [&](const Resources::Program& program) {
    glUseProgram(program.id);
    glUniform3f(program.ambient, ambient.r, ambient.g, ambient.b);
    glUniform3f(program.lightDirection, light.x, light.y, light.z);
    glUniform3f(program.lightColor, lightColor.r, lightColor.g, lightColor.b);
    glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, pass.viewProjection.data());
    if (program.mainTexture >= 0) glUniform1i(program.mainTexture, 0);
    glUniform1i(program.instances, 1);
  };
  // Counting draws every batch with the counting program; otherwise the plain program, set up
  // last, is in use from here, as no texture goes with it.
  if (countingFragments) {
    if (!gl->counting.id) gl->counting.Build("#define COUNTING\n");
    setUp(gl->counting);
  } else {
    setUp(gl->textured);
    setUp(gl->plain);
  }
  const Resources::Program* program = countingFragments ? &gl->counting : &gl->plain;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gl->frameInstances);
  glActiveTexture(GL_TEXTURE0);
  const Texture* bound = nullptr;
  for (std::size_t index = pass.firstBatch; index < pass.endBatch; ++index) {
    const Batch& batch = batches[index];
    if (batch.texture != bound) {
      if (!countingFragments && (batch.texture != nullptr) != (bound != nullptr)) {
        program = batch.texture ? &gl->textured : &gl->plain;
        glUseProgram(program->id);
      }
      if (batch.texture) glBindTexture(GL_TEXTURE_2D, gl->TextureFor(batch.texture));
      bound = batch.texture;
    }
    glUniform1i(program->firstInstance, batch.firstInstance);
    glDrawElements(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(batch.firstIndex * sizeof(std::uint16_t)));
  }
  glBindVertexArray(0);
  glUseProgram(0);
  if (countingFragments) {
    glDisable(GL_BLEND);
    return;
  }

  // Particles and texts blend over the meshes and do not hide each other.
  gl->particles->Draw(pass.viewProjection, camera.Transform(), pass.layers);
  if (gl->text) gl->text->Draw(pass.viewProjection, pass.layers);
}

namespace {

PixelImage ReadFramebuffer(GLuint framebuffer, int surfaceWidth, int surfaceHeight, int x, int y,
                           int width, int height) {
  PixelImage image = PixelImage::Blank(width, height);
  if (image.Empty()) return image;
  // Only the part of the rectangle inside the surface is read; the rest stays transparent.
  int left = std::max(x, 0), bottom = std::max(y, 0);
  int right = std::min(x + width, surfaceWidth), top = std::min(y + height, surfaceHeight);
  if (right <= left || top <= bottom) return image;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, width);
  std::uint8_t* at =
      image.rgba.data() + (static_cast<std::size_t>(bottom - y) * width + (left - x)) * 4;
  glReadPixels(left, bottom, right - left, top - bottom, GL_RGBA, GL_UNSIGNED_BYTE, at);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return image;
}

}  // namespace

PixelImage GlRenderer::ReadPixels() const {
  return ReadFramebuffer(0, lastWidth, lastHeight, 0, 0, lastWidth, lastHeight);
}

PixelImage GlRenderer::ReadPixels(const RenderTexture* target, int x, int y, int width,
                                  int height) {
  if (!target) return ReadFramebuffer(0, lastWidth, lastHeight, x, y, width, height);
  return ReadFramebuffer(gl->TargetFor(*target).framebuffer, target->Width(), target->Height(), x,
                         y, width, height);
}

}  // namespace engine
