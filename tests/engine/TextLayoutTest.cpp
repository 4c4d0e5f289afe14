// Text layout without GL: the HUD's font baked into its atlas, UTF-8 read safely, and glyph
// quads placed by line height, anchor and alignment in the text's own units.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/render/TextLayout.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Font;
using engine::GlyphQuad;
using engine::LayOutText;
using engine::TextAnchor;
using engine::TextBox;

using testing::HudFont;

class TextLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::path file = HudFont();
    ASSERT_FALSE(file.empty()) << "no fonts/Hud.ttf in the asset folders: build first";
    font = std::make_unique<Font>(file);
  }
  static void TearDownTestSuite() { font.reset(); }

  TextBox Lay(const std::string& text, float size = 1, TextAnchor anchor = TextAnchor::UpperLeft) {
    quads.clear();
    return LayOutText(*font, text, size, anchor, quads);
  }
  float Width(const std::string& text) {
    TextBox box = Lay(text);
    return box.max.x - box.min.x;
  }

  static std::unique_ptr<Font> font;
  std::vector<GlyphQuad> quads;
};

std::unique_ptr<Font> TextLayoutTest::font;

TEST_F(TextLayoutTest, TheAtlasHoldsLatinTextAndAReplacement) {
  ASSERT_EQ(font->Atlas().size(), std::size_t(Font::AtlasSize) * Font::AtlasSize);
  long inked = 0;
  for (std::uint8_t coverage : font->Atlas()) inked += coverage > 128;
  EXPECT_GT(inked, 10000);  // the glyphs are in it

  for (char32_t present : {U'A', U'z', U'0', U'~', U'é', U'ß', U'ÿ', U'Ł', U'€', U'…', U'\uFFFD'}) {
    EXPECT_TRUE(font->Has(present)) << std::hex << unsigned(present);
  }
  // A character outside the atlas draws the replacement glyph, which has ink.
  EXPECT_FALSE(font->Has(U'中'));
  EXPECT_EQ(&font->GlyphFor(U'中'), &font->Replacement());
  EXPECT_GT(font->Replacement().max.x, font->Replacement().min.x);
  // Glyphs sit on the baseline: A from it up to below the line's top, g dips below it.
  const Font::Glyph& a = font->GlyphFor(U'A');
  EXPECT_NEAR(a.min.y, 0, 0.03f);
  EXPECT_GT(a.max.y, 0.5f);
  EXPECT_LT(a.max.y, font->Ascent());
  EXPECT_LT(font->GlyphFor(U'g').min.y, -0.1f);
}

TEST_F(TextLayoutTest, Utf8IsReadAndBadBytesBecomeReplacements) {
  struct Case {
    std::string bytes;
    std::vector<char32_t> codePoints;
  } cases[] = {
      {"Az", {U'A', U'z'}},
      {"\xC3\xA9", {U'é'}},
      {"\xE2\x82\xAC", {U'€'}},
      {"\xF0\x9F\x98\x80", {U'\U0001F600'}},
      {"\x80", {0xFFFD}},                          // a continuation byte alone
      {"\xC3", {0xFFFD}},                          // cut at the end
      {"\xC3\x41", {0xFFFD, U'A'}},                // cut before the next character
      {"\xE2\x82\x41", {0xFFFD, U'A'}},            // a cut three-byte sequence is one replacement
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong '/'
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
      {"\xFF\x62", {0xFFFD, U'b'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> read;
    for (std::size_t at = 0; at < c.bytes.size();)
      read.push_back(engine::NextCodePoint(c.bytes, at));
    EXPECT_EQ(read, c.codePoints) << "bytes of \"" << c.bytes << "\"";
  }
}

TEST_F(TextLayoutTest, WidthsGrowWithTheTextAndKerningTightensPairs) {
  EXPECT_EQ(Width(""), 0);
  EXPECT_TRUE(Lay("").lines == 1 && quads.empty());
  EXPECT_GT(Width("A"), 0.3f);
  EXPECT_GT(Width("AB"), Width("A"));
  EXPECT_GT(Width("ABC"), Width("AB"));
  // A space takes room but draws nothing; so do control characters, without the room.
  EXPECT_GT(Width(" "), 0);
  EXPECT_TRUE(quads.empty());
  EXPECT_FLOAT_EQ(Width("A\tB\r"), Width("AB"));
  // "AV" sits closer than its letters apart.
  EXPECT_LT(Width("AV"), Width("A") + Width("V") - 0.02f);
  // Sizes scale with characterSize.
  TextBox big = Lay("Whirlix", 2.5f);
  EXPECT_NEAR(big.max.x - big.min.x, 2.5f * Width("Whirlix"), 1e-4f);
  EXPECT_NEAR(big.max.y - big.min.y, 2.5f, 1e-5f);
  // Bytes that are not UTF-8 and characters outside the atlas draw one replacement each.
  Lay("\xFF\xC3 \xE4\xB8\xAD");
  EXPECT_EQ(quads.size(), 3u);
}

TEST_F(TextLayoutTest, TheAnchorSaysWhereTheOriginSitsOnTheBox) {
  struct Case {
    const char* anchor;
    float left, bottom;  // the box's corner in widths and heights from the origin
  } cases[] = {
      {"UpperLeft", 0, -1},       {"UpperCenter", -0.5f, -1},     {"UpperRight", -1, -1},
      {"MiddleLeft", 0, -0.5f},   {"MiddleCenter", -0.5f, -0.5f}, {"MiddleRight", -1, -0.5f},
      {"LowerLeft", 0, 0},        {"LowerCenter", -0.5f, 0},      {"LowerRight", -1, 0},
      {"Sideways", -0.5f, -0.5f},  // an unknown anchor is the middle centre
  };
  const float size = 0.4f;
  for (const Case& c : cases) {
    TextBox box = Lay("Score\n12", size, engine::TextAnchorNamed(c.anchor));
    float width = box.max.x - box.min.x, height = box.max.y - box.min.y;
    EXPECT_EQ(box.lines, 2) << c.anchor;
    EXPECT_NEAR(height, 2 * size, 1e-5f) << c.anchor;
    EXPECT_NEAR(box.min.x, c.left * width, 1e-4f) << c.anchor;
    EXPECT_NEAR(box.min.y, c.bottom * height, 1e-4f) << c.anchor;
    // The ink stays inside the box.
    for (const GlyphQuad& quad : quads) {
      EXPECT_GE(quad.min.x, box.min.x - 0.05f * size) << c.anchor;
      EXPECT_LE(quad.max.x, box.max.x + 0.05f * size) << c.anchor;
      EXPECT_GE(quad.min.y, box.min.y) << c.anchor;
      EXPECT_LE(quad.max.y, box.max.y) << c.anchor;
    }
  }
}

TEST_F(TextLayoutTest, LinesStepDownByTheCharacterSizeAndAlignByTheAnchorsColumn) {
  const float size = 0.5f;
  // "I" then "III": the quads of the second line are one line lower than the first's.
  struct Case {
    TextAnchor anchor;
    float firstLeft;  // where the one-glyph line starts, in widths of the box from its left
  } cases[] = {
      {TextAnchor::LowerLeft, 0}, {TextAnchor::MiddleCenter, 0.5f}, {TextAnchor::UpperRight, 1}};
  for (const Case& c : cases) {
    const float narrow = Width("I") * size, wide = Width("III") * size;
    TextBox box = Lay("I\nIII", size, c.anchor);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_NEAR(box.max.x - box.min.x, wide, 1e-4f);
    EXPECT_NEAR(quads[0].min.y - quads[1].min.y, size, 1e-5f);
    for (int i = 2; i < 4; ++i) EXPECT_FLOAT_EQ(quads[i].min.y, quads[1].min.y);
    // Left: both lines start at the box's left; centre: the short line is centred; right: both
    // end at its right.
    float firstLineStart = box.min.x + c.firstLeft * (wide - narrow);
    EXPECT_NEAR(quads[0].min.x - firstLineStart, quads[1].min.x - box.min.x, 1e-4f)
        << static_cast<int>(c.anchor);
  }
}

}  // namespace
}  // namespace whirlix::enginetest
