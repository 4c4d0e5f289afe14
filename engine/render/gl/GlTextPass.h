#pragma once
// TextPass: draws the frame's TextMesh components as textured quads from a glyph atlas baked
// from a TrueType font and its fallbacks (glyphs added as texts first need them). Part of
// GlRenderer; a GL context must be current when it is made and whenever it draws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/gl/GlMath.h"

namespace engine {
class Font;
class TextMesh;
}

namespace engine::gl {

class TextPass {
 public:
  // Texts draw with `fontFile`; a character it lacks comes from the first of `fallbacks` that
  // has it. Throws std::runtime_error when the font cannot be read or the shaders do not build;
  // a fallback that cannot be read is logged and left out.
  explicit TextPass(const std::filesystem::path& fontFile,
                    const std::vector<std::filesystem::path>& fallbacks = {});
  ~TextPass();
  TextPass(const TextPass&) = delete;
  TextPass& operator=(const TextPass&) = delete;

  // Forgets the texts gathered for the last frame.
  void Clear();
  // Gathers an active, enabled text for this frame (its placement, layer, text and colour as
  // they are now).
  void Add(const TextMesh& text);
  // Draws the gathered texts whose layer is in `layerMask` (bit n: layer n) with that
  // view-projection, over what the camera has drawn (depth-tested, not depth-written, blended).
  void Draw(const Matrix& viewProjection, std::uint32_t layerMask);

  // The font and its fallbacks, for a platform that adds fallbacks later (Font::AddFallback).
  Font& TextFont();

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace engine::gl
