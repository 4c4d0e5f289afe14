// Texts fitted to their boxes without GL: characters (grapheme clusters) found and never split,
// a text shrunk and then cut with an ellipsis, invisible characters kept off the screen, small
// capitals in the display face, and the fallback fonts for characters the HUD font lacks.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/render/Graphemes.h"
#include "engine/render/TextLayout.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Font;
using engine::GlyphQuad;
using engine::LayOutText;
using engine::TextAnchor;
using engine::TextBox;
using engine::TextStyle;

using testing::HudFont;

// Installed fonts with CJK and emoji (fonts-droid-fallback, fonts-symbola).
const std::filesystem::path CjkFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const std::filesystem::path EmojiFont = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

class TextFitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::path file = HudFont();
    ASSERT_FALSE(file.empty()) << "no fonts/Hud.ttf in the asset folders: build first";
    font = std::make_unique<Font>(file);
  }
  static void TearDownTestSuite() { font.reset(); }

  TextBox Lay(const std::string& text, const TextStyle& style = {}, float size = 1) {
    quads.clear();
    return LayOutText(*font, text, size, TextAnchor::MiddleLeft, quads, style);
  }
  // Whether some quad draws this glyph's ink.
  bool Draws(const Font::Glyph& glyph) const {
    return std::any_of(quads.begin(), quads.end(), [&](const GlyphQuad& quad) {
      return quad.uvMin.x == glyph.uvMin.x && quad.uvMin.y == glyph.uvMin.y;
    });
  }

  static std::unique_ptr<Font> font;
  std::vector<GlyphQuad> quads;
};

std::unique_ptr<Font> TextFitTest::font;

TEST(Graphemes, ClustersKeepMarksFlagsAndJoinedEmojiTogether) {
  struct Case {
    std::string text;
    int clusters;
    int firstEnd;  // bytes of the first cluster
  } cases[] = {
      {"", 0, 0},
      {"Anna", 4, 1},
      {"e\xCC\x81t\xC3\xA9", 3, 3},                    // e + combining acute, t, é
      {"\r\nA", 2, 2},                                 // CR LF is one
      {"a\nb", 3, 1},                                  // a line break stands alone
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1, 18},  // family
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 2, 8},     // thumbs up, skin tone
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2, 8},  // two flags
      {"\xE2\x9D\xA4\xEF\xB8\x8F", 1, 6},              // heart + emoji variation selector
      {"\xE4\xB8\xAD\xE6\x96\x87", 2, 3},              // two CJK characters
      {"\xFF\xFE", 2, 1},                              // bytes that are not UTF-8: one each
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::CountGraphemes(c.text), c.clusters) << c.text;
    if (!c.text.empty()) {
      EXPECT_EQ(engine::NextGraphemeEnd(c.text, 0), std::size_t(c.firstEnd)) << c.text;
    }
    EXPECT_EQ(engine::FirstGraphemes(c.text, 1).size(), std::size_t(c.firstEnd)) << c.text;
    EXPECT_EQ(engine::FirstGraphemes(c.text, 99), c.text);
  }
}

TEST_F(TextFitTest, AWideTextShrinksToItsFloorAndThenEndsInAnEllipsis) {
  const std::string name(200, 'W');
  struct Case {
    std::string text;
    float width;  // in lines
    bool shrunk, cut;
  } cases[] = {
      {"SCORE", 10, false, false},        // fits as it is
      {"0123456789", 0, false, false},    // no box: no limit
      {"0123456789", 5.0f, true, false},  // ten digits shrink into the box
      {name, 4.4f, true, true},           // a 200-character name is cut
      {"WWWWWWWW", 2, true, true},
  };
  TextStyle style;
  style.minScale = 0.6f;
  const Font::Glyph& ellipsis = font->GlyphFor(U'\u2026');
  for (const Case& c : cases) {
    style.width = c.width;
    TextBox box = Lay(c.text, style);
    const float width = box.max.x - box.min.x;
    if (c.width > 0) {
      EXPECT_LE(width, c.width + 1e-4f) << c.text;
    }
    EXPECT_EQ(box.characterSize < 1, c.shrunk) << c.text;
    EXPECT_GE(box.characterSize, 0.6f - 1e-5f) << c.text;
    EXPECT_EQ(box.cut, c.cut) << c.text;
    EXPECT_EQ(Draws(ellipsis), c.cut) << c.text;
    if (c.cut) {
      EXPECT_GT(width, c.width - 0.6f) << "the cut leaves room for more: " << c.text;
    }
    for (const GlyphQuad& quad : quads) EXPECT_LE(quad.max.x, box.max.x + 0.05f) << c.text;
  }
}

TEST_F(TextFitTest, NamesAreCutBetweenCharactersAndKeepToOneLine) {
  TextStyle style;
  style.width = 2.2f;
  style.minScale = 1;
  style.singleLine = true;
  // "éééééééé" written as e + combining acute: a cut between a letter and its accent would
  // leave a bare e; each letter draws two quads, so whole letters leave an even count plus the
  // ellipsis.
  std::string accented;
  for (int i = 0; i < 8; ++i) accented += "e\xCC\x81";
  TextBox box = Lay(accented, style);
  ASSERT_TRUE(box.cut);
  EXPECT_EQ(quads.size() % 2, 1u) << quads.size();

  // A line break in a one-line text reads as a space; the box stays one line high.
  style.width = 0;
  box = Lay("Bob\nSmith", style);
  EXPECT_EQ(box.lines, 1);
  EXPECT_NEAR(box.max.y - box.min.y, 1, 1e-5f);
  EXPECT_EQ(quads.size(), 8u);
  const float spaced = box.max.x - box.min.x;
  EXPECT_NEAR(spaced, Lay("Bob Smith", style).max.x - Lay("Bob Smith", style).min.x, 1e-4f);
}

TEST_F(TextFitTest, InvisibleCharactersNeverReachTheScreen) {
  const float plain = Lay("AB").max.x;
  for (const char* hidden : {"\t", "\x1B", "\x7F", "\xC2\x85", "\xE2\x80\x8B", "\xE2\x80\xAE",
                             "\xE2\x80\x8D", "\xEF\xBB\xBF", "\xEF\xB8\x8F", "\xF3\xA0\x80\x81"}) {
    TextBox box = Lay(std::string("A") + hidden + "B");
    EXPECT_EQ(quads.size(), 2u) << "code point bytes " << ::testing::PrintToString(hidden);
    EXPECT_NEAR(box.max.x, plain, 1e-4f) << ::testing::PrintToString(hidden);
  }
}

TEST_F(TextFitTest, TheDisplayFaceDrawsLowercaseAsSmallCapitals) {
  TextStyle display;
  display.smallCaps = true;
  const Font::Glyph& capital = font->GlyphFor(U'O');
  const Font::Glyph& smallCap = font->GlyphFor(U'o', true);
  const Font::Glyph& lower = font->GlyphFor(U'o');
  const Font::Glyph& x = font->GlyphFor(U'x');
  ASSERT_NE(&smallCap, &lower);
  // The capital 0.8 as high, on the baseline (within the atlas's pixel and the rounding of the
  // thickened strokes' margin), taller than a lowercase letter, with an advance between the
  // outline's scale and a little more than 0.8 of the capital's (heavier strokes take room).
  const float pixel = 1.0f / Font::PixelsPerLine;
  EXPECT_NEAR(smallCap.max.y - smallCap.min.y, 0.8f * (capital.max.y - capital.min.y), 3 * pixel);
  EXPECT_NEAR(smallCap.min.y, 0.8f * capital.min.y, 2 * pixel);
  EXPECT_GT(smallCap.max.y, x.max.y + pixel);
  const float scale = smallCap.scale;
  EXPECT_GT(scale, 0.6f);
  EXPECT_LT(scale, 0.8f);
  EXPECT_GT(smallCap.advance, capital.advance * scale);
  EXPECT_LT(smallCap.advance, capital.advance * 0.85f);
  EXPECT_NE(smallCap.uvMin.x, lower.uvMin.x);
  // Kerned as the capitals are, in proportion.
  const float kern = font->Kerning(font->GlyphFor(U'V', true), font->GlyphFor(U'a', true));
  EXPECT_LT(kern, 0);
  EXPECT_NEAR(kern, font->Kerning(font->GlyphFor(U'V'), font->GlyphFor(U'A')) * scale, 1e-4f);

  // The game's texts keep their letters: "mUSIC oN" draws small M, O; capitals, digits,
  // ß and punctuation stay as they are.
  struct Case {
    char32_t codePoint;
    bool small;
  } cases[] = {{U'm', true}, {U'é', true}, {U'ł', true}, {U'я', true}, {U'M', false},
               {U'7', false}, {U'ß', false}, {U'!', false}};
  for (const Case& c : cases) {
    EXPECT_EQ(&font->GlyphFor(c.codePoint, true) != &font->GlyphFor(c.codePoint), c.small)
        << std::hex << unsigned(c.codePoint);
  }
  // Laid out, the display face makes "mUSIC" narrower than "MUSIC" by the small M alone.
  const float displayWidth = Lay("mUSIC", display).max.x;
  const float capitals = Lay("MUSIC").max.x;
  EXPECT_NEAR(capitals - displayWidth,
              font->GlyphFor(U'M').advance - font->GlyphFor(U'm', true).advance, 0.01f);
}

TEST(TextFallback, CharactersTheHudFontLacksComeFromTheFallbacks) {
  std::filesystem::path file = HudFont();
  ASSERT_FALSE(file.empty()) << "build first";
  for (const auto& needed : {CjkFont, EmojiFont}) {
    if (!std::filesystem::is_regular_file(needed)) {
      GTEST_SKIP() << needed << " is not installed (fonts-droid-fallback, fonts-symbola)";
    }
  }
  Font font(file, {"/nonexistent/Missing.ttf", CjkFont, EmojiFont});
  // The missing one is left out, and said so; the rest work.
  ASSERT_EQ(font.Skipped().size(), 1u);
  EXPECT_NE(font.Skipped()[0].find("Missing.ttf"), std::string::npos);
  EXPECT_EQ(font.Faces(), 3);

  struct Case {
    std::string text;
    int glyphs;  // quads drawn, none of them the replacement
  } cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", 2},                                      // 中文
      {"\xF0\x9F\x98\x80", 1},                                              // 😀
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA6", 3},  // family
      {"A\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},  // thumbs up: the skin tone takes no room
  };
  std::vector<GlyphQuad> quads;
  const GlyphQuad replacement{{}, {}, font.Replacement().uvMin, font.Replacement().uvMax};
  for (const Case& c : cases) {
    quads.clear();
    LayOutText(font, c.text, 1, TextAnchor::MiddleLeft, quads);
    EXPECT_EQ(int(quads.size()), c.glyphs) << c.text;
    for (const GlyphQuad& quad : quads) {
      EXPECT_FALSE(quad.uvMin.x == replacement.uvMin.x && quad.uvMin.y == replacement.uvMin.y)
          << c.text;
    }
  }
  // A CJK character sits on the line as the HUD's letters do, about a letter's height.
  quads.clear();
  LayOutText(font, "\xE4\xB8\xAD", 1, TextAnchor::UpperLeft, quads);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_GT(quads[0].max.y - quads[0].min.y, 0.5f);
  EXPECT_LT(quads[0].max.y - quads[0].min.y, 1.0f);
  // Characters no face has: one replacement per character, not per code point.
  quads.clear();
  LayOutText(font, "\xF3\xB0\x80\x80\xCC\x81", 1, TextAnchor::MiddleLeft, quads);
  EXPECT_EQ(quads.size(), 1u);
  EXPECT_GT(font.AtlasVersion(), 0u);
}

TEST(TextFallback, AFallbackAddedLaterDrawsTheCharactersThatShowedAsReplacements) {
  std::filesystem::path file = HudFont();
  ASSERT_FALSE(file.empty()) << "build first";
  if (!std::filesystem::is_regular_file(CjkFont)) GTEST_SKIP() << CjkFont << " is not installed";
  Font font(file);
  const std::string text = "A\xE4\xB8\xAD";  // A中
  std::vector<GlyphQuad> quads;
  auto replacements = [&] {
    quads.clear();
    LayOutText(font, text, 1, TextAnchor::MiddleLeft, quads);
    return std::count_if(quads.begin(), quads.end(), [&](const GlyphQuad& quad) {
      return quad.uvMin.x == font.Replacement().uvMin.x &&
             quad.uvMin.y == font.Replacement().uvMin.y;
    });
  };
  EXPECT_FALSE(font.Lacked()) << "the atlas's own characters are all there";
  EXPECT_EQ(replacements(), 1);
  EXPECT_TRUE(font.Lacked());

  EXPECT_NE(font.AddFallback("/nonexistent/Missing.ttf").find("Missing.ttf"), std::string::npos);
  EXPECT_EQ(font.Faces(), 1);
  EXPECT_EQ(replacements(), 1) << "a fallback that could not be added changes nothing";

  EXPECT_EQ(font.AddFallback(CjkFont), "");
  EXPECT_EQ(font.Faces(), 2);
  EXPECT_FALSE(font.Lacked());
  EXPECT_EQ(replacements(), 0);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(font.Find(U'\u4E2D')->face, 1);
  EXPECT_EQ(font.Find(U'A')->face, 0) << "the HUD font keeps its own letters";
}

}  // namespace
}  // namespace whirlix::enginetest
