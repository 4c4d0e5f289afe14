#include "engine/render/gl/GlTextPass.h"

#include "engine/render/gl/Gl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextMesh.h"
#include "engine/render/gl/GlShader.h"

namespace engine::gl {
namespace {

constexpr const char* VertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform mat4 viewProjection;
out vec2 atlasUv;
out vec4 tint;
void main() {
  atlasUv = uv;
  tint = color;
  gl_Position = viewProjection * vec4(position, 1.0);
}
)";

constexpr const char* FragmentShader = R"(
in vec2 atlasUv;
in vec4 tint;
uniform sampler2D atlas;
out vec4 fragColor;
void main() {
  float coverage = texture(atlas, atlasUv).r;
  if (coverage <= 0.0) discard;
  fragColor = vec4(tint.rgb, tint.a * coverage);
}
)";

// Glyph corners are placed in world space on the CPU, so that one draw call takes every text
// of a run of layers the camera draws.
struct Vertex {
  float x, y, z;
  float u, v;
  float r, g, b, a;
};

constexpr int VerticesPerGlyph = 6;

// One text's vertices in the frame's buffer.
struct Run {
  int layer;
  GLint first;
  GLsizei count;
};

Vector3 Transformed(const Matrix& m, Vector2 p) {
  return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13],
          m[2] * p.x + m[6] * p.y + m[14]};
}

}  // namespace

struct TextPass::State {
  State(const std::filesystem::path& fontFile, const std::vector<std::filesystem::path>& fallbacks)
      : font(fontFile, fallbacks) {}

  Font font;
  std::uint64_t atlasVersion = 0;  // of the atlas the texture holds
  GLuint program = 0, vertexArray = 0, vertexBuffer = 0, atlas = 0;
  GLint viewProjection = -1, atlasSampler = -1;
  // The frame's texts, kept from frame to frame so that their storage is reused.
  std::vector<GlyphQuad> quads;
  std::vector<Vertex> vertices;
  std::vector<Run> runs;
  GLsizeiptr bufferBytes = 0;  // what the vertex buffer holds room for
  bool uploaded = false;       // the buffer holds this frame's vertices

  void Upload();
  void UploadAtlas();
};

namespace {

// Uploads a square coverage image whose side is a power of two into the bound texture with
// every mipmap level, each the average of 2 x 2 texels of the one before. Made here rather than
// by glGenerateMipmap, which a software driver runs as shader blits: about 2 ms instead of 100
// at start-up.
void UploadWithMipmaps(const std::vector<std::uint8_t>& image, int side) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side, side, 0, GL_RED, GL_UNSIGNED_BYTE, image.data());
  std::vector<std::uint8_t> larger = image, smaller;
  for (int level = 1; side > 1; ++level) {
    const int half = side / 2;
    smaller.resize(static_cast<std::size_t>(half) * half);
    for (int y = 0; y < half; ++y) {
      const std::uint8_t* top = &larger[static_cast<std::size_t>(2 * y) * side];
      const std::uint8_t* bottom = top + side;
      for (int x = 0; x < half; ++x) {
        const int sum = top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1];
        smaller[static_cast<std::size_t>(y) * half + x] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_R8, half, half, 0, GL_RED, GL_UNSIGNED_BYTE, smaller.data());
    larger.swap(smaller);
    side = half;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

void TextPass::State::UploadAtlas() {
  glBindTexture(GL_TEXTURE_2D, atlas);
  static_assert((Font::AtlasSize & (Font::AtlasSize - 1)) == 0, "the atlas side is a power of two");
  UploadWithMipmaps(font.Atlas(), Font::AtlasSize);
  glBindTexture(GL_TEXTURE_2D, 0);
  atlasVersion = font.AtlasVersion();
}

Font& TextPass::TextFont() {
  return state->font;
}

TextPass::TextPass(const std::filesystem::path& fontFile,
                   const std::vector<std::filesystem::path>& fallbacks)
    : state(std::make_unique<State>(fontFile, fallbacks)) {
  State& s = *state;
  for (const std::string& reason : s.font.Skipped()) {
    Log::Warning("render", "fallback font left out: " + reason +
                               "; characters only it has show as U+FFFD");
  }
  s.program = BuildProgram("TextPass", VertexShader, FragmentShader);
  s.viewProjection = glGetUniformLocation(s.program, "viewProjection");
  s.atlasSampler = glGetUniformLocation(s.program, "atlas");

  // Mipmaps keep small, far texts from sparkling; the atlas's padding keeps neighbours apart.
  s.atlas = MakeClampedTexture(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  s.UploadAtlas();

  glGenVertexArrays(1, &s.vertexArray);
  glBindVertexArray(s.vertexArray);
  glGenBuffers(1, &s.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  FloatAttribute(0, 3, sizeof(Vertex), offsetof(Vertex, x));
  FloatAttribute(1, 2, sizeof(Vertex), offsetof(Vertex, u));
  FloatAttribute(2, 4, sizeof(Vertex), offsetof(Vertex, r));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TextPass::~TextPass() {
  if (state->atlas) glDeleteTextures(1, &state->atlas);
  if (state->vertexBuffer) glDeleteBuffers(1, &state->vertexBuffer);
  if (state->vertexArray) glDeleteVertexArrays(1, &state->vertexArray);
  if (state->program) glDeleteProgram(state->program);
}

void TextPass::Clear() {
  state->vertices.clear();
  state->runs.clear();
  state->uploaded = false;
}

void TextPass::Add(const TextMesh& text) {
  State& s = *state;
  const int layer = text.GameObject().Layer();
  if (layer < 0 || layer >= Layers::MaxLayers || text.text.empty()) return;
  s.quads.clear();
  TextStyle style;
  style.smallCaps = text.face != TextMesh::TextFace;
  style.width = text.width;
  style.minScale = text.minScale;
  style.singleLine = text.singleLine;
  LayOutText(s.font, text.text, text.characterSize, TextAnchorNamed(text.anchor), s.quads, style);
  if (s.quads.empty()) return;

  const Matrix model = ModelMatrix(text.Transform(), Vector3::Zero(), Vector3::One());
  const Color color = text.color;
  const GLint first = GLint(s.vertices.size());
  for (const GlyphQuad& quad : s.quads) {
    auto corner = [&](float cornerX, float cornerY, float u, float v) {
      Vector3 p = Transformed(model, {cornerX, cornerY});
      s.vertices.push_back({p.x, p.y, p.z, u, v, color.r, color.g, color.b, color.a});
    };
    corner(quad.min.x, quad.min.y, quad.uvMin.x, quad.uvMin.y);
    corner(quad.max.x, quad.min.y, quad.uvMax.x, quad.uvMin.y);
    corner(quad.max.x, quad.max.y, quad.uvMax.x, quad.uvMax.y);
    corner(quad.min.x, quad.min.y, quad.uvMin.x, quad.uvMin.y);
    corner(quad.max.x, quad.max.y, quad.uvMax.x, quad.uvMax.y);
    corner(quad.min.x, quad.max.y, quad.uvMin.x, quad.uvMax.y);
  }
  s.runs.push_back({layer, first, GLsizei(s.quads.size() * VerticesPerGlyph)});
  s.uploaded = false;
}

void TextPass::State::Upload() {
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  const GLsizeiptr bytes = GLsizeiptr(vertices.size() * sizeof(Vertex));
  if (bytes > bufferBytes) {
    // Grows by half again at least, so that a text growing letter by letter does not
    // reallocate every frame.
    bufferBytes = std::max(bytes, bufferBytes + bufferBytes / 2);
    glBufferData(GL_ARRAY_BUFFER, bufferBytes, nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  uploaded = true;
}

void TextPass::Draw(const Matrix& viewProjection, std::uint32_t layerMask) {
  State& s = *state;
  auto drawn = [layerMask](const Run& run) { return (layerMask >> run.layer) & 1u; };
  if (std::none_of(s.runs.begin(), s.runs.end(), drawn)) return;
  if (!s.uploaded) s.Upload();
  // Glyphs baked since the last upload (a character drawn for the first time).
  if (s.atlasVersion != s.font.AtlasVersion()) s.UploadAtlas();

  glUseProgram(s.program);
  glUniformMatrix4fv(s.viewProjection, 1, GL_FALSE, viewProjection.data());
  glUniform1i(s.atlasSampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.atlas);
  glBindVertexArray(s.vertexArray);
  glEnable(GL_BLEND);
  // Colour blends by the ink's alpha; alpha adds up, so ink over an opaque picture (a render
  // target that becomes a photo) leaves it opaque.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  // Texts are two-sided: seen from behind they read mirrored rather than vanish.
  glDisable(GL_CULL_FACE);

  // Texts in gather order; neighbouring texts the camera draws go in one call.
  for (std::size_t i = 0; i < s.runs.size();) {
    if (!drawn(s.runs[i])) {
      ++i;
      continue;
    }
    const GLint first = s.runs[i].first;
    GLsizei count = 0;
    for (; i < s.runs.size() && drawn(s.runs[i]); ++i) count += s.runs[i].count;
    glDrawArrays(GL_TRIANGLES, first, count);
  }

  // Back to the state the mesh pass leaves.
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
}

}  // namespace engine::gl
