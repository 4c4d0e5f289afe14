#pragma once
// Text layout, free of GL: a Font (a TrueType file and its fallbacks) whose glyphs are baked
// into a coverage atlas as texts need them, and LayOutText, which turns UTF-8 text into glyph
// quads in the text's own units, fitted to a width when the style gives one.
//
// The text's units: one line is `characterSize` high, x runs right and y up, the origin sits
// where the anchor says on the text's box (UpperLeft: the box's top left corner, MiddleCenter:
// its centre, ...). Lines break at '\n' and are left-, centre- or right-aligned by the anchor's
// column. A renderer places the quads in the object's xy plane with its transform.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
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
// high as its lines. `characterSize` is the line height the text was laid out at (smaller than
// asked when it was shrunk to fit), `cut` whether a line was cut with an ellipsis.
struct TextBox {
  Vector2 min, max;
  int lines = 0;
  float characterSize = 0;
  bool cut = false;
};

// How a text is drawn and fitted.
struct TextStyle {
  // Lowercase letters drawn as small capitals: each its capital with ink 0.8 as high, strokes as
  // heavy as the capitals', on the baseline, with the capital's advance and kerning to match (a
  // display face; ß and letters without a capital stay as they are).
  bool smallCaps = false;
  // The box's width in the text's units (as characterSize); 0 is no limit. A wider text first
  // shrinks, down to `minScale` of its characterSize, and then each line too wide is cut at a
  // character boundary (grapheme cluster) and ends in an ellipsis.
  float width = 0;
  float minScale = 1;
  // '\n' reads as a space: the text is one line whatever it holds.
  bool singleLine = false;
};

class Font {
 public:
  // The atlas is AtlasSize x AtlasSize coverage bytes; a line of text is PixelsPerLine high
  // in it.
  static constexpr int AtlasSize = 1024;
  static constexpr int PixelsPerLine = 64;
  // The most glyphs one character (grapheme cluster) draws: a base, its marks, joined emoji.
  static constexpr int MaxGlyphsPerCluster = 8;

  // The font `file`, and in order after it the `fallbacks`, the faces a character the ones
  // before lack is taken from (scaled to the same em). Printable ASCII, its small capitals,
  // the ellipsis and U+FFFD are baked into the atlas at once; any other character when a text
  // first asks for it. Throws std::runtime_error when `file` cannot be read or is not a
  // TrueType font; a fallback that cannot be used is left out, and Skipped() says why.
  explicit Font(const std::filesystem::path& file,
                const std::vector<std::filesystem::path>& fallbacks = {});
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Sizes are in lines (1: one line's height).
  struct Glyph {
    float advance = 0;
    // The ink's box from the pen on the baseline, y up; empty (min == max) for a space.
    Vector2 min, max;
    Vector2 uvMin, uvMax;
    int index = 0;     // the face's own glyph number, for kerning
    int face = 0;      // 0: the first font, 1...: its fallbacks in order
    float scale = 1;   // the outline's, of the face's own size: below 1 for a small capital
  };

  // The glyph of a code point (its small capital when asked and the letter has one), from the
  // first face that has it, baked into the atlas now if it is not there yet; null when no face
  // has it or the atlas is full. References stay valid as long as the font.
  const Glyph* Find(char32_t codePoint, bool smallCap = false);
  // As Find, but the replacement glyph when it finds none.
  const Glyph& GlyphFor(char32_t codePoint, bool smallCap = false);
  const Glyph& Replacement() const { return *replacement; }
  // Some face of the chain has the code point.
  bool Has(char32_t codePoint) const;
  // The pen's move between two glyphs beyond the first one's advance (negative: closer); 0
  // between glyphs of different faces.
  float Kerning(const Glyph& left, const Glyph& right) const;
  // From the top of a line to its baseline.
  float Ascent() const { return ascent; }
  // The fallbacks left out, each with the reason ("file: why").
  const std::vector<std::string>& Skipped() const { return skipped; }
  // Adds a fallback after the others, for a platform that fetches its large fonts only when a
  // text needs them: the characters no face had are looked for again. Answers the reason
  // ("file: why") when the file cannot be used, and empty when it was added.
  std::string AddFallback(const std::filesystem::path& file);
  // Some text asked for a character that no face has (it showed as U+FFFD).
  bool Lacked() const { return lacked; }
  // The faces in use: the first font and the fallbacks that loaded.
  int Faces() const;

  // Coverage, 0 (none) to 255, rows from the first (v = 0).
  const std::vector<std::uint8_t>& Atlas() const { return atlas; }
  // Changes whenever glyphs are added to the atlas.
  std::uint64_t AtlasVersion() const { return atlasVersion; }

 private:
  struct Face;
  struct Shelf {
    int y, height, x;
  };
  std::vector<std::unique_ptr<Face>> faces;
  std::deque<Glyph> glyphs;  // a deque, so that references stay put as glyphs are added
  // Code point (bit 31: small capital) to glyph; null for one no face has.
  std::unordered_map<std::uint32_t, const Glyph*> byKey;
  const Glyph* replacement = nullptr;
  float ascent = 0;
  float linesPerEm = 0;
  std::vector<std::uint8_t> atlas;
  std::uint64_t atlasVersion = 0;
  std::vector<Shelf> shelves;
  int shelvesBottom = 0;
  bool fullReported = false;
  bool lacked = false;
  std::vector<std::string> skipped;

  const Glyph* Bake(char32_t codePoint, bool smallCap);
  static void SetSmallCapScale(Face& face);
  // Loads and appends one fallback face; the reason it cannot, or empty.
  std::string LoadFallback(const std::filesystem::path& file);
  bool Allocate(int width, int height, int& x, int& y);
};

// Appends the quads of the glyphs with ink in `text` to `quads` (what is there stays) and
// answers the text's box. Invisible code points (controls other than '\n', joiners, direction
// marks, variation selectors) take no room; a character no face has and bytes that are not
// UTF-8 draw one replacement glyph each. Allocates nothing once `quads` has room and the
// text's glyphs are in the atlas.
TextBox LayOutText(Font& font, std::string_view text, float characterSize, TextAnchor anchor,
                   std::vector<GlyphQuad>& quads, const TextStyle& style = {});

// The lowercase letter's capital (Latin, Greek, Cyrillic), or 0 when it has none.
char32_t CapitalOf(char32_t codePoint);

}  // namespace engine
