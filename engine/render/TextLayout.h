#pragma once
// Text layout, free of GL: a Font baked from a TrueType file into a coverage atlas, and
// LayOutText, which turns UTF-8 text into glyph quads in the text's own units.
//
// The text's units: one line is `characterSize` high, x runs right and y up, the origin sits
// where the anchor says on the text's box (UpperLeft: the box's top left corner, MiddleCenter:
// its centre, ...). Lines break at '\n' and are left-, centre- or right-aligned by the anchor's
// column. A renderer places the quads in the object's xy plane with its transform.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// "UpperLeft", ..., "LowerRight"; any other name is MiddleCenter.
TextAnchor TextAnchorNamed(std::string_view name);

// The next code point of UTF-8 `text` from byte `at`, moving `at` past it. A byte sequence
// that is not UTF-8 (a stray continuation byte, a cut sequence, an overlong form, a surrogate,
// past U+10FFFF) gives U+FFFD and moves past its longest valid-looking start, at least a byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

// One glyph's quad: its corners in the text's units and the matching atlas coordinates (0..1,
// v from the atlas's first row; uvMin goes with min, the bottom left corner).
struct GlyphQuad {
  Vector2 min, max;
  Vector2 uvMin, uvMax;
};

// The text's box in the text's units: as wide as its widest line (pen advance, not ink), as
// high as its lines.
struct TextBox {
  Vector2 min, max;
  int lines = 0;
};

class Font {
 public:
  // The atlas is AtlasSize x AtlasSize coverage bytes; a line of text is PixelsPerLine high
  // in it.
  static constexpr int AtlasSize = 1024;
  static constexpr int PixelsPerLine = 64;

  // Bakes printable ASCII, Latin-1, Latin Extended-A, the common punctuation (dashes, quotes,
  // ellipsis, bullet), the euro and trade mark signs and U+FFFD. Throws std::runtime_error
  // when the file cannot be read or is not a TrueType font.
  explicit Font(const std::filesystem::path& file);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Sizes are in lines (1: one line's height).
  struct Glyph {
    float advance = 0;
    // The ink's box from the pen on the baseline, y up; empty (min == max) for a space.
    Vector2 min, max;
    Vector2 uvMin, uvMax;
    int index = 0;  // the font's own glyph number, for kerning
  };

  // The glyph of a code point; the replacement glyph for one the atlas lacks.
  const Glyph& GlyphFor(char32_t codePoint) const;
  const Glyph& Replacement() const { return glyphs[replacement]; }
  bool Has(char32_t codePoint) const { return byCodePoint.contains(codePoint); }
  // The pen's move between two glyphs beyond the first one's advance (negative: closer).
  float Kerning(const Glyph& left, const Glyph& right) const;
  // From the top of a line to its baseline.
  float Ascent() const { return ascent; }

  // Coverage, 0 (none) to 255, rows from the first (v = 0).
  const std::vector<std::uint8_t>& Atlas() const { return atlas; }

 private:
  struct Face;
  std::unique_ptr<Face> face;
  std::vector<Glyph> glyphs;
  std::unordered_map<char32_t, int> byCodePoint;
  int replacement = 0;
  float ascent = 0;
  std::vector<std::uint8_t> atlas;
};

// Appends the quads of the glyphs with ink in `text` to `quads` (what is there stays) and
// answers the text's box. Control characters other than '\n' take no room; code points the
// font lacks and bytes that are not UTF-8 draw the replacement glyph. Allocates nothing once
// `quads` has room.
TextBox LayOutText(const Font& font, std::string_view text, float characterSize, TextAnchor anchor,
                   std::vector<GlyphQuad>& quads);

}  // namespace engine
