// The GL renderer drawing TextMesh components from the HUD font's atlas into a hidden 64 x 64
// window on SDL's offscreen video driver (real GL, real stb_truetype), checked by where the
// ink lands and what colour it has.


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/gl/GlRenderer.h"
#include "support/RenderFixture.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Color;
using engine::PixelImage;
using engine::Vector3;

constexpr int Size = 64;
// The camera's orthographic half-height: 16 pixels per world unit.
constexpr float HalfHeight = 2;
constexpr float PixelsPerUnit = Size / (2 * HalfHeight);

float Brightness(Color pixel) {
  return std::max({pixel.r, pixel.g, pixel.b});
}

// The pixels of an image that carry ink (brighter than `threshold` over a black clear).
struct Ink {
  int count = 0;
  int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
  Color brightest = Color::Black();

  float CentreX() const { return (minX + maxX + 1) / 2.0f; }
  float CentreY() const { return (minY + maxY + 1) / 2.0f; }
  int Height() const { return maxY - minY + 1; }
  int Width() const { return maxX - minX + 1; }
};

// `toX` -1: the image's width.
Ink InkOf(const PixelImage& image, int fromX = 0, int toX = -1, float threshold = 0.25f) {
  Ink ink;
  if (toX < 0) toX = image.width;
  for (int y = 0; y < image.height; ++y) {
    for (int x = fromX; x < toX; ++x) {
      Color pixel = image.Pixel(x, y);
      if (Brightness(pixel) < threshold) continue;
      ++ink.count;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
      if (Brightness(pixel) > Brightness(ink.brightest)) ink.brightest = pixel;
    }
  }
  return ink;
}

// Runs of rows that carry ink, from the bottom: one per line of text.
std::vector<std::pair<int, int>> InkBands(const PixelImage& image) {
  std::vector<std::pair<int, int>> bands;
  bool inBand = false;
  for (int y = 0; y < image.height; ++y) {
    bool inked = false;
    for (int x = 0; x < image.width && !inked; ++x) inked = Brightness(image.Pixel(x, y)) > 0.25f;
    if (inked && !inBand) bands.push_back({y, y});
    if (inked) bands.back().second = y;
    inBand = inked;
  }
  return bands;
}

// Runs of columns that carry ink, from the left: one per glyph of a text whose glyphs keep apart.
std::vector<std::pair<int, int>> InkColumns(const PixelImage& image) {
  std::vector<std::pair<int, int>> runs;
  bool inRun = false;
  for (int x = 0; x < image.width; ++x) {
    bool inked = false;
    for (int y = 0; y < image.height && !inked; ++y) inked = Brightness(image.Pixel(x, y)) > 0.25f;
    if (inked && !inRun) runs.push_back({x, x});
    if (inked) runs.back().second = x;
    inRun = inked;
  }
  return runs;
}

class TextRenderTest : public testing::RenderFixture {
 protected:
  void SetUp() override {
    // The game's asset folders: the build's generated assets hold the HUD font, the source
    // tree's the layer names.
    StartRenderer(ScreenSize(), engine::Resources::DefaultRoots());
    if (IsSkipped()) return;
    ASSERT_TRUE(game->Resources().Resolve("fonts/Hud.ttf")) << "no HUD font: build first";
  }
  virtual int ScreenSize() const { return Size; }

  // An orthographic camera at z = -5 looking along +z, 16 pixels per unit.
  engine::Camera& AddCamera() {
    engine::GameObject& object = game->World().CreateObject("Camera");
    object.Transform().SetPosition({0, 0, -5});
    engine::Camera& camera = object.AddComponent<engine::Camera>();
    camera.clearColor = Color::Black();
    camera.orthographic = true;
    camera.orthographicSize = HalfHeight;
    return camera;
  }
  engine::TextMesh& AddText(const std::string& text, Vector3 position, Color color = Color::White(),
                            float characterSize = 1, const std::string& anchor = "MiddleCenter") {
    engine::GameObject& object = game->World().CreateObject("Text");
    object.Transform().SetPosition(position);
    engine::TextMesh& mesh = object.AddComponent<engine::TextMesh>();
    mesh.text = text;
    mesh.color = color;
    mesh.characterSize = characterSize;
    mesh.anchor = anchor;
    return mesh;
  }
};

TEST_F(TextRenderTest, TextShowsWhereTheCameraPutsItInItsColour) {
  struct Case {
    Vector3 position;
    Color color;
    bool perspective;
  } cases[] = {
      {{0, 0, 0}, Color::White(), false},
      {{-0.9f, 0.8f, 0}, {0.2f, 0.9f, 0.3f, 1}, false},
      {{1, -1, 2}, {1, 0.5f, 0, 1}, false},
      {{0.8f, 0.6f, 0}, {0.3f, 0.4f, 1, 1}, true},
  };
  engine::Camera& camera = AddCamera();
  engine::TextMesh& text = AddText("H", {}, {}, 1.5f);
  for (const Case& c : cases) {
    camera.orthographic = !c.perspective;
    text.Transform().SetPosition(c.position);
    text.color = c.color;
    Ink ink = InkOf(Frame());
    Vector3 expected = camera.WorldToScreenPoint(c.position, Size, Size);
    ASSERT_GT(ink.count, 20) << "at " << c.position;
    EXPECT_NEAR(ink.CentreX(), expected.x, 1.5f) << "at " << c.position;
    EXPECT_NEAR(ink.CentreY(), expected.y, 1.5f) << "at " << c.position;
    // Where the glyph covers a pixel fully, the pixel is the text's colour.
    EXPECT_NEAR(ink.brightest.r, c.color.r, 0.04f) << ink.brightest;
    EXPECT_NEAR(ink.brightest.g, c.color.g, 0.04f) << ink.brightest;
    EXPECT_NEAR(ink.brightest.b, c.color.b, 0.04f) << ink.brightest;
  }
}

TEST_F(TextRenderTest, ShrunkTextsKeepTheirInkThroughEveryMipmapLevel) {
  // The atlas draws a line 64 texels high; at these sizes a line is 16 down to 2 pixels high,
  // read from ever smaller mipmap levels. Each level averages the one above, so the ink a text
  // leaves (the sum of its pixels' brightness) stays in proportion to its area.
  AddCamera();
  engine::TextMesh& text = AddText("HHHH", {}, Color::White(), 1);
  auto inkSum = [this] {
    PixelImage image = Frame();
    float sum = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) sum += Brightness(image.Pixel(x, y));
    }
    return sum;
  };
  const float full = inkSum();
  ASSERT_GT(full, 20);
  for (float size : {0.5f, 0.25f, 0.125f}) {
    text.characterSize = size;
    EXPECT_NEAR(inkSum() / (size * size), full, 0.25f * full) << "character size " << size;
  }
}

TEST_F(TextRenderTest, TextReadsLeftToRightUpwardsAndFromBehindMirrored) {
  // "L": its stem on the left, its foot at the bottom, so a mirrored or upside-down text shows.
  AddCamera();
  engine::TextMesh& text = AddText("L", {}, Color::White(), 2);
  auto weights = [](const PixelImage& image, const Ink& box) {
    int left = 0, right = 0, bottom = 0, top = 0;
    for (int y = box.minY; y <= box.maxY; ++y) {
      for (int x = box.minX; x <= box.maxX; ++x) {
        if (Brightness(image.Pixel(x, y)) < 0.25f) continue;
        (x < box.CentreX() ? left : right)++;
        (y < box.CentreY() ? bottom : top)++;
      }
    }
    return std::array<int, 4>{left, right, bottom, top};
  };
  PixelImage front = Frame();
  auto [left, right, bottom, top] = weights(front, InkOf(front));
  EXPECT_GT(left, right * 3 / 2);
  EXPECT_GT(bottom, top * 3 / 2);

  // Turned away from the camera the text is still drawn (two-sided), mirrored left to right.
  text.Transform().SetLocalEulerAngles({0, 180, 0});
  PixelImage back = Frame();
  auto [backLeft, backRight, backBottom, backTop] = weights(back, InkOf(back));
  EXPECT_GT(backRight, backLeft * 3 / 2);
  EXPECT_GT(backBottom, backTop * 3 / 2);
}

TEST_F(TextRenderTest, TheAnchorPlacesTheTextAroundItsOrigin) {
  // -1: all ink before the origin (left of it, below it), 0: around it, 1: after it.
  struct Case {
    const char* anchor;
    int x, y;
  } cases[] = {
      {"UpperLeft", 1, -1}, {"UpperCenter", 0, -1}, {"UpperRight", -1, -1},
      {"MiddleLeft", 1, 0}, {"MiddleCenter", 0, 0}, {"MiddleRight", -1, 0},
      {"LowerLeft", 1, 1},  {"LowerCenter", 0, 1},  {"LowerRight", -1, 1},
      {"", 0, 0},  // unknown: the middle centre
  };
  AddCamera();
  engine::TextMesh& text = AddText("HI", {}, Color::White(), 1);
  const float origin = Size / 2.0f;  // the world origin's pixel edge
  auto side = [origin](int low, int high) {
    if (low >= origin - 1) return 1;
    if (high < origin + 1) return -1;
    return 0;
  };
  for (const Case& c : cases) {
    text.anchor = c.anchor;
    Ink ink = InkOf(Frame());
    ASSERT_GT(ink.count, 20) << c.anchor;
    EXPECT_EQ(side(ink.minX, ink.maxX), c.x) << c.anchor << " x " << ink.minX << ".." << ink.maxX;
    EXPECT_EQ(side(ink.minY, ink.maxY), c.y) << c.anchor << " y " << ink.minY << ".." << ink.maxY;
  }
}

TEST_F(TextRenderTest, LinesBreakAtNewlinesOneCharacterSizeApart) {
  struct Case {
    const char* text;
    std::size_t bands;
    float apart;  // between the bands' bottoms, in lines
  } cases[] = {{"H", 1, 0}, {"H\nH", 2, 1}, {"H\n\nH", 2, 2}, {"HH\nH\r\n", 2, 1}};
  AddCamera();
  const float characterSize = 0.75f;
  engine::TextMesh& text = AddText("", {}, Color::White(), characterSize);
  for (const Case& c : cases) {
    text.text = c.text;
    std::vector<std::pair<int, int>> bands = InkBands(Frame());
    ASSERT_EQ(bands.size(), c.bands) << c.text;
    if (c.bands == 2) {
      EXPECT_NEAR(bands[1].first - bands[0].first, c.apart * characterSize * PixelsPerUnit, 1.01f)
          << c.text;
    }
  }
}

TEST_F(TextRenderTest, WorldSizeIsTheCharacterSizeTimesTheObjectsScale) {
  struct Case {
    float characterSize, scale, lines;  // lines: the expected height against the first case's
  } cases[] = {{1, 1, 1}, {0.5f, 2, 1}, {2, 1, 2}, {1, 0.5f, 0.5f}, {0.5f, 3, 1.5f}};
  AddCamera();
  engine::TextMesh& text = AddText("H", {});
  float unitHeight = 0;
  for (const Case& c : cases) {
    text.characterSize = c.characterSize;
    text.Transform().SetLocalScale({c.scale, c.scale, c.scale});
    Ink ink = InkOf(Frame());
    if (unitHeight == 0) unitHeight = float(ink.Height());
    EXPECT_NEAR(float(ink.Height()), c.lines * unitHeight, 1.5f)
        << c.characterSize << " x " << c.scale;
  }
  // The cap height of a 1-unit line is about 10 of its 16 pixels.
  EXPECT_NEAR(unitHeight, 0.63f * PixelsPerUnit, 1.5f);
}

TEST_F(TextRenderTest, ATextOnALayerTheCameraDoesNotDrawStaysHidden) {
  engine::Camera& camera = AddCamera();
  camera.cullingMask = {"Default"};
  AddText("H", {-1, 0, 0}, Color::White(), 1.5f);
  engine::TextMesh& hidden = AddText("H", {1, 0, 0}, Color::White(), 1.5f);
  hidden.GameObject().SetLayer(*game->Layers().IndexOf("UI"));
  PixelImage image = Frame();
  EXPECT_GT(InkOf(image, 0, Size / 2).count, 20);
  EXPECT_EQ(InkOf(image, Size / 2, Size).count, 0);

  camera.cullingMask = {"UI"};
  image = Frame();
  EXPECT_EQ(InkOf(image, 0, Size / 2).count, 0);
  EXPECT_GT(InkOf(image, Size / 2, Size).count, 20);
}

TEST_F(TextRenderTest, TextsBlendOverMeshesInFrontAndHideBehindThem) {
  AddCamera();
  game->World().SetAmbientLight(Color::White());
  // A red wall across the upper half of the view, its front at z = -0.5.
  engine::GameObject& wall = game->World().CreateObject("Wall");
  wall.Transform().SetPosition({0, 1, 0});
  engine::MeshRenderer& box = wall.AddComponent<engine::MeshRenderer>();
  box.color = Color::Red();
  box.size = {4, 1.5f, 1};
  AddText("H", {-1, 1, -1}, Color::Green(), 1.5f);  // in front of the wall
  AddText("H", {1, 1, 2}, Color::Blue(), 1.5f);     // behind it
  // Below the wall, a later text draws over an earlier, nearer one: texts do not write depth.
  AddText("I", {0, -1, 1.5f}, Color::Green(), 1.5f);
  AddText("I", {0, -1, 3}, Color::White(), 1.5f);

  PixelImage image = Frame();
  int red = 0, greenOverRed = 0, mixed = 0, blue = 0, green = 0, white = 0;
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      Color pixel = image.Pixel(x, y);
      bool upper = y >= Size / 2;
      if (upper && pixel.r > 0.9f && pixel.g < 0.1f) ++red;
      // Blended over the red wall, fully covered pixels are the text's green, no red left.
      if (upper && pixel.g > 0.9f && pixel.r < 0.1f) ++greenOverRed;
      // At the glyph's edges, partly covered pixels mix the two.
      auto between = [](float channel) { return channel > 0.15f && channel < 0.85f; };
      if (upper && between(pixel.r) && between(pixel.g)) ++mixed;
      if (upper && pixel.b > 0.2f) ++blue;
      if (!upper && pixel.g > 0.9f && pixel.r < 0.1f) ++green;
      if (!upper && Brightness(pixel) > 0.9f && pixel.r > 0.9f && pixel.b > 0.9f) ++white;
    }
  }
  EXPECT_GT(red, 400);
  EXPECT_GT(greenOverRed, 10);
  EXPECT_GT(mixed, 5);
  EXPECT_EQ(blue, 0);  // the text behind the wall is hidden
  EXPECT_EQ(green, 0);
  EXPECT_GT(white, 10);
}

TEST_F(TextRenderTest, EmptyAndBrokenTextsDoNoHarm) {
  struct Case {
    const char* text;
    bool inked;
  } cases[] = {
      {"", false},
      {"\r\t\n", false},       // controls and an empty line
      {"\xFF", true},          // never UTF-8: the replacement glyph
      {"\xC3", true},          // cut short
      {"\xE2\x82", true},      // cut short
      {"\xED\xA0\x80", true},  // a surrogate
      {"\xF4\x90\xC0", true},  // past U+10FFFF, then an overlong lead
  };
  AddCamera();
  engine::TextMesh& text = AddText("", {-1, 0, 0}, Color::White(), 0.5f);
  AddText("H", {1, 0, 0}, Color::White(), 1);  // a neighbour that must keep drawing
  for (const Case& c : cases) {
    text.text = c.text;
    PixelImage image = Frame();
    EXPECT_EQ(InkOf(image, 0, Size / 2).count > 0, c.inked) << "text \"" << c.text << "\"";
    EXPECT_GT(InkOf(image, Size / 2, Size).count, 20) << "text \"" << c.text << "\"";
  }
}


// Small capitals, drawn large enough (a line 80 pixels high) to measure a glyph's height to a
// fiftieth and its strokes to a pixel.
class SmallCapsRenderTest : public TextRenderTest {
 protected:
  static constexpr int LargeSize = 128;
  int ScreenSize() const override { return LargeSize; }

  // The ink of each glyph of `text` drawn in `face`, left to right.
  std::vector<Ink> Glyphs(const std::string& text, const char* face, PixelImage& image) {
    engine::TextMesh& mesh = AddText(text, {}, Color::White(), 2.5f);
    mesh.face = face;
    image = Frame();
    mesh.GameObject().SetActive(false);
    std::vector<Ink> glyphs;
    for (auto [from, to] : InkColumns(image)) glyphs.push_back(InkOf(image, from, to + 1));
    return glyphs;
  }
};

// The glyph's ink box resampled to a Cells x Cells grid of mean brightness: its shape at any size.
constexpr int Cells = 5;
std::array<float, Cells * Cells> ShapeOf(const PixelImage& image, const Ink& ink) {
  std::array<float, Cells * Cells> cells{};
  std::array<int, Cells * Cells> counts{};
  for (int y = ink.minY; y <= ink.maxY; ++y) {
    for (int x = ink.minX; x <= ink.maxX; ++x) {
      const int cell = (y - ink.minY) * Cells / ink.Height() * Cells +
                       (x - ink.minX) * Cells / ink.Width();
      cells[cell] += Brightness(image.Pixel(x, y));
      ++counts[cell];
    }
  }
  for (int i = 0; i < Cells * Cells; ++i) cells[i] /= float(std::max(counts[i], 1));
  return cells;
}

// How alike two shapes are: the correlation of their cells, 1 for the same shape whatever the
// weight of its strokes (a heavier stroke brightens the cells it crosses alike), lower apart.
float ShapeLikeness(const std::array<float, Cells * Cells>& a,
                    const std::array<float, Cells * Cells>& b) {
  float meanA = 0, meanB = 0;
  for (int i = 0; i < Cells * Cells; ++i) {
    meanA += a[i] / (Cells * Cells);
    meanB += b[i] / (Cells * Cells);
  }
  float ab = 0, aa = 0, bb = 0;
  for (int i = 0; i < Cells * Cells; ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return ab / std::sqrt(std::max(aa * bb, 1e-12f));
}

// The width of the first run of ink along row `y` of the glyph: its left stem.
int LeftStroke(const PixelImage& image, const Ink& ink, int y) {
  int x = ink.minX;
  while (x <= ink.maxX && Brightness(image.Pixel(x, y)) < 0.5f) ++x;
  int width = 0;
  while (x + width <= ink.maxX && Brightness(image.Pixel(x + width, y)) >= 0.5f) ++width;
  return width;
}

TEST_F(SmallCapsRenderTest, TheDisplayFaceDrawsALowercaseLetterAsASmallerCapital) {
  // Letters whose lowercase shapes differ from their capitals, and O, whose lowercase is a
  // smaller O of nearly the same height as a plain scaled capital at the x-height.
  struct Case {
    const char* text;  // a capital and its lowercase letter
    bool shaped;       // the lowercase letter's shape differs from the capital's
    bool stemmed;      // the capital's left side is a straight stem
  } cases[] = {{"Oo", false, false}, {"Aa", true, false}, {"Ee", true, true},
               {"Rr", true, true},   {"Nn", true, true},  {"Gg", true, false}};
  AddCamera();
  for (const Case& c : cases) {
    PixelImage display, typed;
    std::vector<Ink> shown = Glyphs(c.text, engine::TextMesh::DisplayFace, display);
    std::vector<Ink> asTyped = Glyphs(c.text, engine::TextMesh::TextFace, typed);
    ASSERT_EQ(shown.size(), 2u) << c.text;
    ASSERT_EQ(asTyped.size(), 2u) << c.text;
    const Ink& capital = shown[0];
    const Ink& small = shown[1];
    ASSERT_GT(capital.Height(), 45) << c.text;

    // About 0.8 of the capital's height (a lowercase o is 0.76 of O in this font), on the
    // same baseline (the rows count from the bottom), and as wide in proportion.
    const float height = float(small.Height()) / float(capital.Height());
    EXPECT_GT(height, 0.77f) << c.text;
    EXPECT_LT(height, 0.84f) << c.text;
    EXPECT_NEAR(small.minY, capital.minY, 1) << c.text;
    EXPECT_NEAR(float(small.Width()) / float(capital.Width()), height, 0.08f) << c.text;

    // The capital's shape: more like it than the lowercase letter the text face draws.
    const float asCapital = ShapeLikeness(ShapeOf(display, small), ShapeOf(display, capital));
    const float asLowercase = ShapeLikeness(ShapeOf(typed, asTyped[1]), ShapeOf(typed, asTyped[0]));
    // (The heavier strokes narrow the counters: 0.82 to 0.88 here, 0.2 to 0.5 for lowercase.)
    EXPECT_GT(asCapital, 0.75f) << c.text << " " << asCapital << " " << asLowercase;
    if (c.shaped) {
      EXPECT_LT(asLowercase, asCapital - 0.2f) << c.text << " " << asCapital << " " << asLowercase;
    }

    // Strokes as heavy as the capital's: the left stem a third of the way up (clear of E's bars)
    // is as wide, to a pixel (13 pixels; a plainly scaled capital's would be 10).
    if (c.stemmed) {
      const int full = LeftStroke(display, capital, capital.minY + capital.Height() / 3);
      const int smaller = LeftStroke(display, small, small.minY + small.Height() / 3);
      EXPECT_GT(full, 8) << c.text;
      EXPECT_NEAR(smaller, full, 1) << c.text;
    }
  }
}

TEST_F(SmallCapsRenderTest, TheTextFaceDrawsLettersAsTyped) {
  // A name keeps its case: the text face's "a" is the lowercase letter, no capital shape, and
  // its strokes are the lowercase letter's; "Ab" draws b's ascender above A's cap height.
  AddCamera();
  PixelImage typed;
  std::vector<Ink> glyphs = Glyphs("Ab", engine::TextMesh::TextFace, typed);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_GT(glyphs[1].maxY, glyphs[0].maxY);
  PixelImage display;
  glyphs = Glyphs("Ab", engine::TextMesh::DisplayFace, display);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_LT(glyphs[1].maxY, glyphs[0].maxY);
}

}  // namespace
}  // namespace whirlix::enginetest
