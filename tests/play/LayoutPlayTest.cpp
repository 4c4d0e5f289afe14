// The HUD fitted to the screen and its texts to their panels, in the real scene: the top bar at
// the top edge of every screen shape, controls clear of the banner, the player's names in one
// line of the text face within their panels, and the real program's pictures of a long
// nickname, a phone held upright and the leaderboard over the banner.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextMesh.h"
#include "game/settings/HudCanvas.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;

// The lowest and highest edge of the quads and boxes of an object and its children.
struct Extent {
  float bottom = 1e9f, top = -1e9f;
};
Extent ExtentOf(const engine::GameObject& object) {
  Extent extent;
  for (const engine::MeshRenderer* mesh : object.GetComponentsInChildren<engine::MeshRenderer>()) {
    if (mesh->mesh == "Cylinder") continue;
    const engine::Transform& t = mesh->Transform();
    const float centre = t.Position().y + mesh->center.y * t.LossyScale().y;
    const float half = mesh->size.y * t.LossyScale().y / 2;
    extent.bottom = std::min(extent.bottom, centre - half);
    extent.top = std::max(extent.top, centre + half);
  }
  return extent;
}

TEST(LayoutPlay, TheTopBarSitsAtTheTopEdgeAndControlsStayClearOfTheBanner) {
  struct Case {
    int width, height;
  } cases[] = {{1280, 720}, {1080, 2340}, {2340, 1080}, {720, 1280}, {800, 600}};
  // Without a banner (as players have it) the hint keeps the distance from the bottom edge it
  // has on the screen the HUD is laid out for (the first case), on every screen.
  std::optional<float> designedHintGap;
  for (bool banner : {true, false})
    for (const Case& c : cases) {
      const std::string screen = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 (banner ? " with a banner" : " without a banner");
      std::vector<std::pair<std::string, std::string>> settings;
      if (banner) settings.push_back(testing::StandInAdverts);
      testing::TestEngine game({}, settings);
      game.engine.Input().SetScreenSize(c.width, c.height);
      game.engine.LoadSceneNow("MainMenu");
      game.RunFrames(3);
      engine::GameObject& hud = game.Get("/Ui");
      const engine::Camera& camera = HudCanvas::HudCamera(game.World());
      const float half = camera.OrthographicHalfHeight(float(c.width) / float(c.height));
      // The top bar is as far below the top edge as on the screen it was laid out for.
      for (const char* path : {"Name", "Coins", "CameraButton"}) {
        engine::Transform* object = hud.Transform().Find(path);
        ASSERT_TRUE(object) << path;
        Extent extent = ExtentOf(object->GameObject());
        EXPECT_GT(extent.top, half - 0.75f) << path << " on " << screen;
        EXPECT_LT(extent.top, half) << path << " on " << screen;
      }
      if (!banner) {
        engine::Transform* hint = hud.Transform().Find("Tutorial/Hint");
        ASSERT_TRUE(hint);
        const float gap = ExtentOf(hint->GameObject()).bottom + half;
        if (!designedHintGap) designedHintGap = gap;
        EXPECT_NEAR(gap, *designedHintGap, 1e-3f) << "the hint on " << screen;
        continue;
      }
      // Nothing of a control lies under the banner.
      const float bannerTop = HudCanvas::BannerTop(c.width, c.height, half);
      for (const char* path : {"Leaderboard/Back", "Garage/Back/Select", "Settings/Back",
                               "Results/Restart", "Results/Menu", "Tutorial/Hint"}) {
        engine::Transform* object = hud.Transform().Find(path);
        ASSERT_TRUE(object) << path;
        Extent extent = ExtentOf(object->GameObject());
        if (extent.top < extent.bottom) continue;  // nothing drawn
        EXPECT_GE(extent.bottom, bannerTop) << path << " on " << screen;
      }
    }
}

TEST(LayoutPlay, PlayersNamesKeepToOneLineOfTheTextFaceInsideTheirPanels) {
  testing::TestEngine game;
  game.engine.LoadSceneNow("MainMenu");
  game.RunFrames(1);
  std::vector<const engine::TextMesh*> names;
  names.push_back(&game.Get("/Ui/Name").RequireComponent<engine::TextMesh>());
  const engine::GameObject& entry =
      game.engine.Resources().LoadTemplate("Prefabs/LeaderboardEntry");
  names.push_back(
      &entry.Transform().Find("Name")->GameObject().RequireComponent<engine::TextMesh>());

  std::optional<fs::path> file = game.engine.Resources().Resolve("fonts/Hud.ttf");
  ASSERT_TRUE(file) << "no HUD font: build first";
  engine::Font font(*file);
  const std::string hostile = std::string(200, 'W') + "\nsecond line\x1B[31m\t\xE2\x80\xAE";
  std::vector<engine::GlyphQuad> quads;
  for (const engine::TextMesh* name : names) {
    const std::string where = name->GameObject().Path();
    EXPECT_EQ(name->face, engine::TextMesh::TextFace) << where;
    ASSERT_GT(name->width, 0) << where;
    engine::TextStyle style{false, name->width, name->minScale, name->singleLine};
    quads.clear();
    engine::TextBox box = engine::LayOutText(font, hostile, name->characterSize,
                                             engine::TextAnchorNamed(name->anchor), quads, style);
    EXPECT_EQ(box.lines, 1) << where;
    EXPECT_LE(box.max.x - box.min.x, name->width * 1.0001f) << where;
    EXPECT_TRUE(box.cut) << where;
  }
}

// A screenshot of the real program, rows from the top; empty when there is no OpenGL here.
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  std::string skipped;
  const unsigned char* At(int x, int y) const {
    return rgba.data() + 4 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
  }
};

Shot Screenshot(const testing::TempDir& sandbox, const std::string& name, int width, int height,
                int frames, const std::string& script,
                const std::vector<std::string>& settings = {}) {
  fs::path folder = sandbox.Path() / name;
  fs::create_directories(folder);
  fs::path shot = folder / "shot.png", lines = folder / "script.txt";
  testing::WriteFile(lines, script);
  std::vector<std::string> arguments = {
      "--render-offscreen", "--frames", std::to_string(frames), "--window",
      std::to_string(width) + "x" + std::to_string(height), "--data-dir",
      (folder / "data").string(), "--script", lines.string(), "--set",
      "social.delay_ms=0", "--screenshot", shot.string()};
  for (const std::string& setting : settings) {
    arguments.push_back("--set");
    arguments.push_back(setting);
  }
  testing::Finished run = testing::RunWhirlix(folder / "run", arguments);
  Shot result;
  if (run.exitCode == 1 && run.errors.find("--render-offscreen") != std::string::npos) {
    result.skipped = "no OpenGL here: " + run.errors;
    return result;
  }
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    ADD_FAILURE() << "no screenshot from " << name;
    return result;
  }
  result.width = w;
  result.height = h;
  result.rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(pixels);
  return result;
}

bool White(const unsigned char* p) {
  return p[0] > 200 && p[1] > 200 && p[2] > 200;
}
bool Orange(const unsigned char* p) {
  return p[0] > 150 && p[1] > 50 && p[1] < 160 && p[2] < 60;
}

TEST(LayoutPlay, ALongNicknameStaysInsideItsPill) {
  testing::TempDir sandbox;
  // The name typed on the settings page and confirmed: 200 letters, shown cut in the top bar.
  Shot shot = Screenshot(sandbox, "nickname", 1280, 720, 170,
                         "100 tap /Ui/Menu/SettingsOpen\n140 tap /Ui/Name\n145 text " +
                             std::string(200, 'M') + "\n150 keydown Return\n151 keyup Return\n");
  if (!shot.skipped.empty()) GTEST_SKIP() << shot.skipped;
  ASSERT_FALSE(shot.rgba.empty());
  // The top bar's row through the name: white ink only inside the pill (4.8 of the HUD's 10
  // units of height across the centre), none over the coin counter or the camera button.
  const float pixelsPerUnit = shot.height / 10.0f;
  const int row = int(shot.height / 2 - 4.3f * pixelsPerUnit);
  const int pillLeft = int(shot.width / 2 - 2.4f * pixelsPerUnit);
  const int pillRight = int(shot.width / 2 + 2.4f * pixelsPerUnit);
  int inside = 0, outside = 0;
  for (int y = row - 8; y <= row + 8; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!White(shot.At(x, y))) continue;
      bool inPill = x > pillLeft && x < pillRight;
      bool cameraIcon = x > shot.width / 2 + 5.2f * pixelsPerUnit;
      if (inPill)
        ++inside;
      else if (!cameraIcon)
        ++outside;
    }
  }
  EXPECT_GT(inside, 200) << "no name in the pill";
  EXPECT_EQ(outside, 0) << "the name runs out of its pill";
}

TEST(LayoutPlay, APortraitScreenHasItsTopBarAtTheTopAndTheLeaderboardClearsTheBanner) {
  testing::TempDir sandbox;
  Shot portrait = Screenshot(sandbox, "portrait", 1080, 2340, 100, "");
  if (!portrait.skipped.empty()) GTEST_SKIP() << portrait.skipped;
  ASSERT_FALSE(portrait.rgba.empty());
  // The name's white letters within the top tenth of the screen.
  int topInk = 0;
  for (int y = 0; y < portrait.height / 10; ++y) {
    for (int x = portrait.width / 4; x < 3 * portrait.width / 4; ++x)
      topInk += White(portrait.At(x, y));
  }
  EXPECT_GT(topInk, 300) << "no top bar at the top of a portrait screen";

  // At 1280 x 720 the leaderboard's BACK button, face and darker edge, ends above the banner,
  // with a row of the card between them.
  Shot board = Screenshot(sandbox, "leaderboard", 1280, 720, 160,
                          "100 tap /Ui/Menu/LeaderboardOpen\n", {"ads.enabled=true"});
  ASSERT_FALSE(board.rgba.empty());
  const int x = board.width / 2 + 60;  // beside the letters
  int lowestOrange = -1, bannerTop = board.height;
  for (int y = 0; y < board.height; ++y) {
    const unsigned char* p = board.At(x, y);
    if (Orange(p)) lowestOrange = y;
    // The banner: the light grey band at the bottom.
    if (bannerTop == board.height && p[0] > 225 && p[1] > 225 && p[2] > 225 &&
        y > board.height / 2) {
      bannerTop = y;
    }
  }
  ASSERT_GT(lowestOrange, 0) << "no BACK button";
  ASSERT_LT(bannerTop, board.height) << "no banner";
  EXPECT_LT(lowestOrange, bannerTop - 2) << "the BACK button runs under the banner";
}

}  // namespace
}  // namespace whirlix
