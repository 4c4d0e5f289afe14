/*
 * Finds cluster boundaries in UTF-8 text by decoding code points and testing them against fixed
 * range tables. NextGraphemeEnd makes the decisions; CountGraphemes and FirstGraphemes walk the
 * text by passing each end back as the next start. A walk therefore has to begin at a cluster's
 * start, since nothing before that byte is looked at.
 */
#include "engine/render/Graphemes.h"

#include <array>

#include "engine/render/TextLayout.h"

namespace engine {
namespace {

struct Range {
  char32_t first, last;  // inclusive
};

// A linear scan, so the tables need not be sorted. Their declared sizes must match their contents:
// a size too large would add zero-filled ranges that match U+0000.
template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t codePoint) {
  for (const Range& range : ranges) {
    if (codePoint >= range.first && codePoint <= range.last) return true;
  }
  return false;
}

constexpr char32_t ZeroWidthJoiner = 0x200D;

// Combining marks of the scripts names are written in, joiners, variation selectors, emoji
// modifiers and tags.
constexpr std::array<Range, 40> ExtendRanges = {{
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05C7},
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED},
    {0x0711, 0x0711}, {0x0730, 0x074A}, {0x0900, 0x0903}, {0x093A, 0x094F},
    {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09D7},
    {0x0A01, 0x0A03}, {0x0A3C, 0x0A51}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECD},
    {0x1160, 0x11FF}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
    {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
    {0x180B, 0x180D}, {0x0F71, 0x0F84}, {0x1037, 0x103A}, {0x17B4, 0x17D3},
}};

// Separate from ExtendRanges because the questions differ: U+0301 extends a cluster but is drawn,
// while U+200B is invisible but extends nothing.
constexpr std::array<Range, 13> InvisibleRanges = {{
    {0x00AD, 0x00AD},  // soft hyphen
    {0x034F, 0x034F},  // combining grapheme joiner
    {0x061C, 0x061C},  // Arabic letter mark
    {0x180B, 0x180F},  // Mongolian selectors
    {0x200B, 0x200F},  // zero width space, joiners, direction marks
    {0x2028, 0x202E},  // line and paragraph separators, direction embeddings and overrides
    {0x2060, 0x206F},  // word joiner, invisible operators, direction isolates
    {0xFE00, 0xFE0F},  // variation selectors
    {0xFEFF, 0xFEFF},  // byte order mark
    {0xFFF9, 0xFFFB},  // interlinear annotation
    {0x1BCA0, 0x1BCA3},
    {0xE0000, 0xE0FFF},  // tags, supplementary variation selectors
    {0x1D173, 0x1D17A},
}};

// Pictographs that a zero width joiner joins into one emoji.
constexpr std::array<Range, 6> PictographRanges = {{
    {0x2194, 0x21AA}, {0x2300, 0x23FF}, {0x2600, 0x27BF},
    {0x2B00, 0x2BFF}, {0x1F000, 0x1F3FA}, {0x1F400, 0x1FAFF},
}};

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

bool IsRegionalIndicator(char32_t codePoint) {
  return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

}  // namespace

bool IsGraphemeExtend(char32_t codePoint) { return InRanges(ExtendRanges, codePoint); }

bool IsInvisible(char32_t codePoint) {
  return IsControl(codePoint) || InRanges(InvisibleRanges, codePoint);
}

std::size_t NextGraphemeEnd(std::string_view text, std::size_t at) {
  std::size_t end = at;
  const char32_t first = NextCodePoint(text, end);
  // Tested before the control rule, which would otherwise end the cluster after the CR. LF is one
  // byte in UTF-8, hence end + 1.
  if (first == '\r' && end < text.size() && text[end] == '\n') return end + 1;
  // Nothing attaches to a control, so a combining mark after a newline begins its own cluster.
  if (IsControl(first)) return end;
  // Taken from the first code point and kept for the whole loop, so U+1F468, a skin tone, U+200D,
  // U+1F469 stays one cluster although the skin tone comes between.
  const bool pictographic = InRanges(PictographRanges, first);
  bool regionalPairOpen = IsRegionalIndicator(first);
  char32_t previous = first;
  while (end < text.size()) {
    // Decoded through a copy, so that end stays before a code point that does not join.
    std::size_t next = end;
    const char32_t codePoint = NextCodePoint(text, next);
    bool joins = IsGraphemeExtend(codePoint) ||
                 (previous == ZeroWidthJoiner && pictographic &&
                  InRanges(PictographRanges, codePoint)) ||
                 (regionalPairOpen && IsRegionalIndicator(codePoint));
    if (!joins) break;
    // Any join closes the pair, so four regional indicators in a row give two clusters of two.
    regionalPairOpen = false;
    previous = codePoint;
    end = next;
  }
  return end;
}

int CountGraphemes(std::string_view text) {
  int count = 0;
  for (std::size_t at = 0; at < text.size(); at = NextGraphemeEnd(text, at)) ++count;
  return count;
}

// A count of zero or less gives an empty view. The result points into the caller's text and lasts
// no longer than its storage.
std::string_view FirstGraphemes(std::string_view text, int count) {
  std::size_t at = 0;
  for (int taken = 0; taken < count && at < text.size(); ++taken) at = NextGraphemeEnd(text, at);
  return text.substr(0, at);
}

}  // namespace engine
