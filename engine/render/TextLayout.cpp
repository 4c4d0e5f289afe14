#include "engine/render/TextLayout.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// The code points baked into the atlas, as runs [first, first + count).
struct CodeRange {
  char32_t first;
  int count;
};
constexpr std::array<CodeRange, 7> BakedRanges = {{
    {0x20, 0x7F - 0x20},        // printable ASCII
    {0xA0, 0x100 - 0xA0},       // Latin-1
    {0x100, 0x180 - 0x100},     // Latin Extended-A
    {0x2010, 0x2028 - 0x2010},  // dashes, quotes, bullet, ellipsis
    {0x20AC, 1},                // euro sign
    {0x2122, 1},                // trade mark sign
    {ReplacementCharacter, 1},
}};

// Space between glyphs in the atlas, in pixels, so that filtering (and the smaller mipmap
// levels) do not pick up a neighbour's ink.
constexpr int AtlasPadding = 4;

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

std::vector<unsigned char> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the font " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TextAnchor TextAnchorNamed(std::string_view name) {
  static constexpr std::array<std::string_view, 9> Names = {
      "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
      "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
  for (std::size_t i = 0; i < Names.size(); ++i) {
    if (Names[i] == name) return static_cast<TextAnchor>(i);
  }
  return TextAnchor::MiddleCenter;
}

char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  // The second byte's range rules out overlong forms (E0, F0), surrogates (ED) and code
  // points past U+10FFFF (F4); later bytes are any continuation byte.
  int length = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return ReplacementCharacter;
  }
  for (int i = 1; i < length; ++i) {
    if (at >= text.size()) return ReplacementCharacter;
    unsigned char next = byte(at);
    if (next < low || next > high) return ReplacementCharacter;
    value = value << 6 | (next & 0x3F);
    ++at;
    low = 0x80;
    high = 0xBF;
  }
  return value;
}

// ---- Font ------------------------------------------------------------------------------------

struct Font::Face {
  std::vector<unsigned char> data;  // the font file; `info` points into it
  stbtt_fontinfo info{};
  float linesPerUnit = 0;  // one font unit, in lines
};

Font::Font(const std::filesystem::path& file) : face(std::make_unique<Face>()) {
  face->data = ReadFile(file);
  const unsigned char* data = face->data.data();
  int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&face->info, data, offset)) {
    throw std::runtime_error(file.string() + " is not a TrueType font");
  }
  int fontAscent = 0, fontDescent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&face->info, &fontAscent, &fontDescent, &lineGap);
  const int linePitch = fontAscent - fontDescent + lineGap;  // font units per line
  if (fontAscent <= fontDescent || linePitch <= 0) {
    throw std::runtime_error(file.string() + ": the font's line metrics are empty");
  }
  face->linesPerUnit = 1.0f / float(linePitch);
  // Half the line gap above the ascender, half below the descender.
  ascent = (float(lineGap) / 2 + float(fontAscent)) * face->linesPerUnit;

  // stb sizes a font by ascender to descender; scale that so that a whole line is
  // PixelsPerLine.
  const float pixelHeight =
      float(PixelsPerLine) * float(fontAscent - fontDescent) / float(linePitch);
  std::vector<std::vector<stbtt_packedchar>> packed(BakedRanges.size());
  std::vector<stbtt_pack_range> ranges(BakedRanges.size());
  for (std::size_t i = 0; i < BakedRanges.size(); ++i) {
    packed[i].resize(BakedRanges[i].count);
    ranges[i] = {};
    ranges[i].font_size = pixelHeight;
    ranges[i].first_unicode_codepoint_in_range = int(BakedRanges[i].first);
    ranges[i].num_chars = BakedRanges[i].count;
    ranges[i].chardata_for_range = packed[i].data();
  }
  atlas.assign(std::size_t(AtlasSize) * AtlasSize, 0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, atlas.data(), AtlasSize, AtlasSize, 0, AtlasPadding, nullptr)) {
    throw std::runtime_error(file.string() + ": cannot start baking the glyph atlas");
  }
  stbtt_PackSetSkipMissingCodepoints(&pack, 1);
  int fitted = stbtt_PackFontRanges(&pack, data, 0, ranges.data(), int(ranges.size()));
  stbtt_PackEnd(&pack);
  if (!fitted) throw std::runtime_error(file.string() + ": the glyphs do not fit the atlas");

  const float pixel = 1.0f / PixelsPerLine, texel = 1.0f / AtlasSize;
  for (std::size_t i = 0; i < BakedRanges.size(); ++i) {
    for (int k = 0; k < BakedRanges[i].count; ++k) {
      char32_t codePoint = BakedRanges[i].first + char32_t(k);
      int index = stbtt_FindGlyphIndex(&face->info, int(codePoint));
      if (index == 0) continue;  // the font lacks it: the replacement stands in
      const stbtt_packedchar& baked = packed[i][k];
      Glyph glyph;
      glyph.advance = baked.xadvance * pixel;
      glyph.index = index;
      if (baked.x1 > baked.x0 && baked.y1 > baked.y0) {
        // stb measures y down from the baseline; the layout's y is up.
        glyph.min = {baked.xoff * pixel, -baked.yoff2 * pixel};
        glyph.max = {baked.xoff2 * pixel, -baked.yoff * pixel};
        glyph.uvMin = {baked.x0 * texel, baked.y1 * texel};
        glyph.uvMax = {baked.x1 * texel, baked.y0 * texel};
      }
      byCodePoint.emplace(codePoint, int(glyphs.size()));
      glyphs.push_back(glyph);
    }
  }
  auto stand = byCodePoint.find(ReplacementCharacter);
  if (stand == byCodePoint.end()) stand = byCodePoint.find(U'?');
  if (stand == byCodePoint.end()) {
    throw std::runtime_error(file.string() + ": the font has neither U+FFFD nor '?'");
  }
  replacement = stand->second;
}

Font::~Font() = default;

const Font::Glyph& Font::GlyphFor(char32_t codePoint) const {
  auto found = byCodePoint.find(codePoint);
  return found == byCodePoint.end() ? glyphs[replacement] : glyphs[found->second];
}

float Font::Kerning(const Glyph& left, const Glyph& right) const {
  return float(stbtt_GetGlyphKernAdvance(&face->info, left.index, right.index)) *
         face->linesPerUnit;
}

// ---- layout ----------------------------------------------------------------------------------

namespace {

// Walks one line's glyphs (no '\n' in `line`), calling visit(glyph, pen) with the pen in lines
// from the line's start; answers the line's width in lines.
template <class Visit>
float WalkLine(const Font& font, std::string_view line, Visit&& visit) {
  const Font::Glyph* previous = nullptr;
  float pen = 0;
  for (std::size_t at = 0; at < line.size();) {
    char32_t codePoint = NextCodePoint(line, at);
    if (IsControl(codePoint)) continue;
    const Font::Glyph& glyph = font.GlyphFor(codePoint);
    if (previous) pen += font.Kerning(*previous, glyph);
    visit(glyph, pen);
    pen += glyph.advance;
    previous = &glyph;
  }
  return pen;
}

}  // namespace

TextBox LayOutText(const Font& font, std::string_view text, float characterSize, TextAnchor anchor,
                   std::vector<GlyphQuad>& quads) {
  const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
  const float size = characterSize;
  TextBox box;
  box.lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
  const float height = float(box.lines) * size;
  const float top = row == 0 ? 0 : row == 1 ? height / 2 : height;
  box.min = {std::numeric_limits<float>::max(), top - height};
  box.max = {std::numeric_limits<float>::lowest(), top};

  std::size_t lineStart = 0;
  for (int line = 0; line < box.lines; ++line) {
    std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
    std::string_view content = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;

    float width = WalkLine(font, content, [](const Font::Glyph&, float) {}) * size;
    float left = column == 0 ? 0 : column == 1 ? -width / 2 : -width;
    box.min.x = std::min(box.min.x, left);
    box.max.x = std::max(box.max.x, left + width);
    const float baseline = top - size * (font.Ascent() + float(line));
    WalkLine(font, content, [&](const Font::Glyph& glyph, float pen) {
      if (!(glyph.max.x > glyph.min.x)) return;  // no ink: a space
      Vector2 at{left + pen * size, baseline};
      quads.push_back({at + glyph.min * size, at + glyph.max * size, glyph.uvMin, glyph.uvMax});
    });
  }
  return box;
}

}  // namespace engine
