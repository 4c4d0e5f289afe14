#include "engine/render/TextLayout.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Graphemes.h"
#include "engine/storage/FileOps.h"

namespace engine {
namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t Ellipsis = 0x2026;
// Bit of a glyph key that marks a small capital (code points end at U+10FFFF).
constexpr std::uint32_t SmallCapKey = 0x80000000u;

// A small capital's ink is this much of its capital's: a little above the x-height of most sans
// faces (DejaVu Sans Bold's is 0.75), so that a round one ("o") stands taller than a lowercase
// letter would and reads as a capital beside the full ones.
constexpr float SmallCapHeight = 0.8f;

// Space between glyphs in the atlas, in pixels, so that filtering (and the smaller mipmap
// levels) do not pick up a neighbour's ink.
constexpr int AtlasPadding = 4;

// A font is a few hundred KiB; the cap only stops a runaway file. Through the safe reader: a
// FIFO or device named as a font is refused, not waited on.
constexpr std::size_t MaxFontBytes = 32 * 1024 * 1024;

std::vector<unsigned char> ReadFile(const std::filesystem::path& file) {
  FileRead read = ReadRegularFile(file, MaxFontBytes);
  if (!read.Ok()) throw std::runtime_error("cannot read the font " + file.string() + ": it " + read.reason);
  return {read.bytes.begin(), read.bytes.end()};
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


char32_t CapitalOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c == 0xB5) return 0x39C;  // micro sign: capital mu
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capital and small letter, the capital first, except in
    // 0x139...0x148 and 0x179...0x17E where the pairs start one later; ı, ĸ, ŉ and ſ have
    // no capital of their own.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return 0;
    const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool small = shifted ? (c % 2 == 0) : (c % 2 == 1);
    return small ? c - 1 : 0;
  }
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;  // Greek, final sigma
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;                       // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return 0;
}

// ---- Font ------------------------------------------------------------------------------------

struct Font::Face {
  std::vector<unsigned char> data;  // the font file; `info` points into it
  stbtt_fontinfo info{};
  float linesPerUnit = 0;  // one font unit, in lines
  // A small capital is its capital's outline at `smallCapScale` of its size, thickened by
  // `smallCapBolden` font units on every side, so that its strokes weigh what the capitals' do
  // and its ink is SmallCapHeight of theirs. A face without 'H' and 'I' scales alone.
  float smallCapScale = SmallCapHeight;
  float smallCapBolden = 0;
};

namespace {

// Reads a TrueType or OpenType font (the first of a collection); throws when it is not one.
void LoadFace(const std::filesystem::path& file, std::vector<unsigned char>& data,
              stbtt_fontinfo& info) {
  data = ReadFile(file);
  int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
    throw std::runtime_error(file.string() + " is not a TrueType font");
  }
}

// The height of a glyph's ink above the baseline, in font units; 0 when the face lacks it.
int InkTop(const stbtt_fontinfo& info, char32_t codePoint) {
  int index = stbtt_FindGlyphIndex(&info, int(codePoint));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (index == 0 || !stbtt_GetGlyphBox(&info, index, &x0, &y0, &x1, &y1)) return 0;
  return y1;
}

// The width of a glyph's ink, in font units; 0 when the face lacks it.
int InkWidth(const stbtt_fontinfo& info, char32_t codePoint) {
  int index = stbtt_FindGlyphIndex(&info, int(codePoint));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (index == 0 || !stbtt_GetGlyphBox(&info, index, &x0, &y0, &x1, &y1)) return 0;
  return x1 - x0;
}

// Writes `outline` (coverage, width x height) into `out` (rows `pitch` apart) grown by `margin`
// pixels on every side, its ink thickened by `radius` pixels (at most `margin`). A pixel of
// coverage c has the ink's edge about c - 0.5 pixels beyond its centre; moved out by the radius,
// that edge covers a pixel d away by c + radius - d. Each pixel takes the most of its
// neighbours' reach.
void Thicken(const std::vector<std::uint8_t>& outline, int width, int height, float radius,
             int margin, std::uint8_t* out, int pitch) {
  for (int y = 0; y < height + 2 * margin; ++y) {
    for (int x = 0; x < width + 2 * margin; ++x) {
      float most = 0;
      for (int dy = -margin; dy <= margin; ++dy) {
        const int fromY = y - margin + dy;
        if (fromY < 0 || fromY >= height) continue;
        for (int dx = -margin; dx <= margin; ++dx) {
          const int fromX = x - margin + dx;
          if (fromX < 0 || fromX >= width) continue;
          const float coverage = float(outline[std::size_t(fromY) * width + fromX]) / 255;
          if (coverage == 0) continue;
          const float reach = coverage + radius - std::sqrt(float(dx * dx + dy * dy));
          most = std::max(most, std::clamp(reach, 0.0f, 1.0f));
        }
      }
      out[std::size_t(y) * pitch + x] = std::uint8_t(std::lround(most * 255));
    }
  }
}

}  // namespace

Font::Font(const std::filesystem::path& file, const std::vector<std::filesystem::path>& fallbacks) {
  auto first = std::make_unique<Face>();
  LoadFace(file, first->data, first->info);
  int fontAscent = 0, fontDescent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&first->info, &fontAscent, &fontDescent, &lineGap);
  const int linePitch = fontAscent - fontDescent + lineGap;  // font units per line
  if (fontAscent <= fontDescent || linePitch <= 0) {
    throw std::runtime_error(file.string() + ": the font's line metrics are empty");
  }
  first->linesPerUnit = 1.0f / float(linePitch);
  // Half the line gap above the ascender, half below the descender.
  ascent = (float(lineGap) / 2 + float(fontAscent)) * first->linesPerUnit;
  // stbtt_ScaleForMappingEmToPixels(info, 1) is one over the face's units per em.
  linesPerEm = first->linesPerUnit / stbtt_ScaleForMappingEmToPixels(&first->info, 1);
  SetSmallCapScale(*first);
  faces.push_back(std::move(first));
  for (const std::filesystem::path& fallback : fallbacks) {
    if (std::string failure = LoadFallback(fallback); !failure.empty()) skipped.push_back(failure);
  }

  atlas.assign(std::size_t(AtlasSize) * AtlasSize, 0);
  replacement = Find(ReplacementCharacter);
  if (!replacement) replacement = Find(U'?');
  if (!replacement) throw std::runtime_error(file.string() + ": the font has neither U+FFFD nor '?'");
  // What nearly every text needs, baked at once.
  for (char32_t c = 0x20; c < 0x7F; ++c) Find(c, c >= 'a' && c <= 'z');
  for (char32_t c = 'a'; c <= 'z'; ++c) Find(c);
  Find(Ellipsis);
}

Font::~Font() = default;

void Font::SetSmallCapScale(Face& face) {
  // The stem of 'I' is the capitals' stroke (capped, for a face whose 'I' has wide serifs).
  // Scaled by s and thickened by b on each side, a stem stays as heavy when
  // s * stem + 2b = stem, and the ink is SmallCapHeight high when s * cap + 2b = that of cap.
  const int capHeight = InkTop(face.info, U'H');
  const int stem = std::min(InkWidth(face.info, U'I'), capHeight / 3);
  if (capHeight <= 0 || stem <= 0) return;
  face.smallCapScale = (SmallCapHeight * float(capHeight) - float(stem)) / float(capHeight - stem);
  face.smallCapBolden = float(stem) * (1 - face.smallCapScale) / 2;
}

std::string Font::LoadFallback(const std::filesystem::path& file) {
  try {
    auto face = std::make_unique<Face>();
    LoadFace(file, face->data, face->info);
    // Sized to the same em as the first font, so that its letters match in size.
    face->linesPerUnit = linesPerEm * stbtt_ScaleForMappingEmToPixels(&face->info, 1);
    SetSmallCapScale(*face);
    faces.push_back(std::move(face));
    return {};
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
}

std::string Font::AddFallback(const std::filesystem::path& file) {
  std::string failure = LoadFallback(file);
  if (failure.empty()) {
    std::erase_if(byKey, [](const auto& entry) { return entry.second == nullptr; });
    lacked = false;
  }
  return failure;
}

int Font::Faces() const { return int(faces.size()); }

bool Font::Has(char32_t codePoint) const {
  for (const auto& face : faces) {
    if (stbtt_FindGlyphIndex(&face->info, int(codePoint)) != 0) return true;
  }
  return false;
}

const Font::Glyph* Font::Find(char32_t codePoint, bool smallCap) {
  char32_t capital = smallCap ? CapitalOf(codePoint) : 0;
  const std::uint32_t key = std::uint32_t(codePoint) | (capital ? SmallCapKey : 0);
  auto found = byKey.find(key);
  if (found != byKey.end()) return found->second;
  const Glyph* baked = Bake(codePoint, capital != 0);
  byKey.emplace(key, baked);
  return baked;
}

const Font::Glyph& Font::GlyphFor(char32_t codePoint, bool smallCap) {
  const Glyph* glyph = Find(codePoint, smallCap);
  return glyph ? *glyph : *replacement;
}

bool Font::Allocate(int width, int height, int& x, int& y) {
  width += AtlasPadding;
  height += AtlasPadding;
  // A shelf as high as the glyph or a little higher, with room left along it.
  for (Shelf& shelf : shelves) {
    if (shelf.height >= height && shelf.height <= height + height / 3 + 2 &&
        shelf.x + width <= AtlasSize) {
      x = shelf.x;
      y = shelf.y;
      shelf.x += width;
      return true;
    }
  }
  if (width + AtlasPadding > AtlasSize || shelvesBottom + AtlasPadding + height > AtlasSize) {
    return false;
  }
  Shelf shelf{shelvesBottom + AtlasPadding, height, AtlasPadding};
  shelvesBottom = shelf.y + height - AtlasPadding;
  x = shelf.x;
  y = shelf.y;
  shelf.x += width;
  shelves.push_back(shelf);
  return true;
}

const Font::Glyph* Font::Bake(char32_t codePoint, bool smallCap) {
  const char32_t drawn = smallCap ? CapitalOf(codePoint) : codePoint;
  int faceIndex = 0, index = 0;
  for (; faceIndex < int(faces.size()); ++faceIndex) {
    index = stbtt_FindGlyphIndex(&faces[faceIndex]->info, int(drawn));
    if (index != 0) break;
  }
  if (index == 0) {
    lacked = true;
    return nullptr;
  }
  const Face& face = *faces[faceIndex];
  Glyph glyph;
  glyph.index = index;
  glyph.face = faceIndex;
  glyph.scale = smallCap ? face.smallCapScale : 1.0f;
  const float bolden = smallCap ? face.smallCapBolden : 0;  // font units, each side
  const float pixelsPerUnit = face.linesPerUnit * float(PixelsPerLine) * glyph.scale;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
  glyph.advance = (float(advance) * glyph.scale + 2 * bolden) * face.linesPerUnit;

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&face.info, index, pixelsPerUnit, pixelsPerUnit, &x0, &y0, &x1, &y1);
  const int inkWidth = x1 - x0, inkHeight = y1 - y0;
  // Thickened ink grows by the bolden on every side; the whole glyph moves right and up by it,
  // so that its left bearing grows alike and its foot stays on the baseline.
  const float boldenPixels = bolden * face.linesPerUnit * float(PixelsPerLine);
  const int margin = int(std::ceil(boldenPixels));
  const int width = inkWidth + 2 * margin, height = inkHeight + 2 * margin;
  if (inkWidth > 0 && inkHeight > 0 && !stbtt_IsGlyphEmpty(&face.info, index)) {
    int atX = 0, atY = 0;
    if (!Allocate(width, height, atX, atY)) {
      if (!fullReported) {
        Log::Warning("render", "the glyph atlas is full: characters not drawn before now show "
                               "as U+FFFD");
        fullReported = true;
      }
      return nullptr;
    }
    std::uint8_t* at = &atlas[std::size_t(atY) * AtlasSize + std::size_t(atX)];
    if (margin == 0) {
      stbtt_MakeGlyphBitmap(&face.info, at, width, height, AtlasSize, pixelsPerUnit,
                            pixelsPerUnit, index);
    } else {
      std::vector<std::uint8_t> outline(std::size_t(inkWidth) * inkHeight);
      stbtt_MakeGlyphBitmap(&face.info, outline.data(), inkWidth, inkHeight, inkWidth,
                            pixelsPerUnit, pixelsPerUnit, index);
      Thicken(outline, inkWidth, inkHeight, boldenPixels, margin, at, AtlasSize);
    }
    ++atlasVersion;
    const float pixel = 1.0f / PixelsPerLine, texel = 1.0f / AtlasSize;
    // stb measures y down from the baseline; the layout's y is up.
    const float left = float(x0 - margin) + boldenPixels;
    const float bottom = float(-y1 - margin) + boldenPixels;
    glyph.min = {left * pixel, bottom * pixel};
    glyph.max = {(left + float(width)) * pixel, (bottom + float(height)) * pixel};
    glyph.uvMin = {float(atX) * texel, float(atY + height) * texel};
    glyph.uvMax = {float(atX + width) * texel, float(atY) * texel};
  }
  glyphs.push_back(glyph);
  return &glyphs.back();
}

float Font::Kerning(const Glyph& left, const Glyph& right) const {
  if (left.face != right.face) return 0;
  const Face& face = *faces[left.face];
  return float(stbtt_GetGlyphKernAdvance(&face.info, left.index, right.index)) *
         face.linesPerUnit * std::min(left.scale, right.scale);
}

// ---- layout ----------------------------------------------------------------------------------

namespace {

// The glyphs one character (grapheme cluster) draws, placed from the cluster's start.
struct Cluster {
  std::array<const Font::Glyph*, Font::MaxGlyphsPerCluster> glyphs{};
  std::array<float, Font::MaxGlyphsPerCluster> pens{};
  int count = 0;
  float advance = 0;
};

// The cluster of `text` from byte `at` (moving `at` past it). Its first code point draws from
// the first face that has it, or the replacement glyph when none has; marks and joined
// pictographs after it draw when some face has them and are left out otherwise; invisible
// code points take no room.
void ReadCluster(Font& font, std::string_view text, std::size_t& at, const TextStyle& style,
                 Cluster& cluster) {
  const std::size_t end = NextGraphemeEnd(text, at);
  cluster.count = 0;
  cluster.advance = 0;
  bool first = true;
  while (at < end) {
    char32_t codePoint = NextCodePoint(text, at);
    if (codePoint == '\n' && style.singleLine) codePoint = ' ';
    if (IsInvisible(codePoint)) continue;
    // A skin tone after an emoji: the faces draw monochrome, so the tone has nothing to colour.
    if (!first && codePoint >= 0x1F3FB && codePoint <= 0x1F3FF) continue;
    const Font::Glyph* glyph = font.Find(codePoint, style.smallCaps);
    if (!glyph && first) glyph = &font.Replacement();
    first = false;
    if (!glyph || cluster.count == Font::MaxGlyphsPerCluster) continue;
    cluster.glyphs[cluster.count] = glyph;
    cluster.pens[cluster.count] = cluster.advance;
    ++cluster.count;
    cluster.advance += glyph->advance;
    if (codePoint == ReplacementCharacter || glyph == &font.Replacement()) {
      at = std::max(at, end);  // one replacement for the whole cluster
    }
  }
}

// Walks one line (no line break in `line`), calling visit(glyph, pen) for each glyph with the
// pen in lines from the line's start. With a `limit` (lines), the line stops at the last
// character after which an ellipsis still fits, and the ellipsis follows. Answers the width in
// lines and whether the line was cut.
template <class Visit>
std::pair<float, bool> WalkLine(Font& font, std::string_view line, const TextStyle& style,
                                float limit, Visit&& visit) {
  const Font::Glyph* previous = nullptr;
  float pen = 0;
  Cluster cluster;
  const Font::Glyph& ellipsis = font.GlyphFor(Ellipsis);
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t start = at;
    ReadCluster(font, line, at, style, cluster);
    if (cluster.count == 0) continue;
    const float kern = previous ? font.Kerning(*previous, *cluster.glyphs[0]) : 0;
    if (pen + kern + cluster.advance > limit) {
      // Too wide: cut here, or at an earlier character if the ellipsis does not fit after the
      // last one kept; the walk starts again up to that point.
      std::size_t cut = 0;
      float keptPen = 0;
      const Font::Glyph* kept = nullptr;
      {
        const Font::Glyph* last = nullptr;
        float walkPen = 0;
        Cluster again;
        for (std::size_t from = 0; from < start;) {
          ReadCluster(font, line, from, style, again);
          if (again.count == 0) continue;
          float k = last ? font.Kerning(*last, *again.glyphs[0]) : 0;
          float after = walkPen + k + again.advance;
          const Font::Glyph* tail = again.glyphs[again.count - 1];
          if (after + font.Kerning(*tail, ellipsis) + ellipsis.advance > limit) break;
          walkPen = after;
          last = tail;
          cut = from;
          keptPen = walkPen;
          kept = last;
        }
      }
      Cluster drawn;
      const Font::Glyph* last = nullptr;
      float drawPen = 0;
      for (std::size_t from = 0; from < cut;) {
        ReadCluster(font, line, from, style, drawn);
        if (drawn.count == 0) continue;
        drawPen += last ? font.Kerning(*last, *drawn.glyphs[0]) : 0;
        for (int i = 0; i < drawn.count; ++i) visit(*drawn.glyphs[i], drawPen + drawn.pens[i]);
        drawPen += drawn.advance;
        last = drawn.glyphs[drawn.count - 1];
      }
      float ellipsisPen = keptPen + (kept ? font.Kerning(*kept, ellipsis) : 0);
      visit(ellipsis, ellipsisPen);
      return {ellipsisPen + ellipsis.advance, true};
    }
    pen += kern;
    for (int i = 0; i < cluster.count; ++i) visit(*cluster.glyphs[i], pen + cluster.pens[i]);
    pen += cluster.advance;
    previous = cluster.glyphs[cluster.count - 1];
  }
  return {pen, false};
}

// The next line of `text` from byte `at` (moving `at` past its line break).
std::string_view NextLine(std::string_view text, std::size_t& at, bool singleLine) {
  std::size_t end = singleLine ? text.size() : std::min(text.find('\n', at), text.size());
  std::string_view line = text.substr(at, end - at);
  at = end + 1;
  return line;
}

}  // namespace

TextBox LayOutText(Font& font, std::string_view text, float characterSize, TextAnchor anchor,
                   std::vector<GlyphQuad>& quads, const TextStyle& style) {
  const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
  constexpr float Unlimited = std::numeric_limits<float>::max();
  TextBox box;
  box.lines = style.singleLine ? 1 : 1 + int(std::count(text.begin(), text.end(), '\n'));

  // Shrinks a text wider than its box, down to the floor.
  float size = characterSize;
  if (style.width > 0 && characterSize > 0) {
    float widest = 0;
    for (std::size_t at = 0; at <= text.size();) {
      std::string_view line = NextLine(text, at, style.singleLine);
      widest = std::max(widest, WalkLine(font, line, style, Unlimited,
                                         [](const Font::Glyph&, float) {}).first);
    }
    const float fits = style.width / (widest * characterSize);
    if (fits < 1) size = characterSize * std::max(fits, std::min(style.minScale, 1.0f));
  }
  const float limit = style.width > 0 && size > 0 ? style.width / size : Unlimited;
  box.characterSize = size;

  const float height = float(box.lines) * size;
  const float top = row == 0 ? 0 : row == 1 ? height / 2 : height;
  box.min = {std::numeric_limits<float>::max(), top - height};
  box.max = {std::numeric_limits<float>::lowest(), top};

  std::size_t lineStart = 0;
  for (int line = 0; line < box.lines; ++line) {
    std::string_view content = NextLine(text, lineStart, style.singleLine);
    auto [lineWidth, cut] =
        WalkLine(font, content, style, limit, [](const Font::Glyph&, float) {});
    box.cut = box.cut || cut;
    const float width = lineWidth * size;
    const float left = column == 0 ? 0 : column == 1 ? -width / 2 : -width;
    box.min.x = std::min(box.min.x, left);
    box.max.x = std::max(box.max.x, left + width);
    const float baseline = top - size * (font.Ascent() + float(line));
    WalkLine(font, content, style, limit, [&](const Font::Glyph& glyph, float pen) {
      if (!(glyph.max.x > glyph.min.x)) return;  // no ink: a space
      Vector2 at{left + pen * size, baseline};
      quads.push_back({at + glyph.min * size, at + glyph.max * size, glyph.uvMin, glyph.uvMax});
    });
  }
  return box;
}

}  // namespace engine
