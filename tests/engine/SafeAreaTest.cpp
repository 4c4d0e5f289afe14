// The screen's safe area: insets read from text and kept to the screen, an orthographic camera
// that lays out for the safe area (fitSafeArea) placing, picking and drawing its design size
// inside it, and banners kept clear of the insets.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScreenInsets.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/DesktopAdverts.h"
#include "support/RenderFixture.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::ScreenInsets;
using engine::Vector3;

TEST(ScreenInsets, ReadFromTextAndKeptToTheScreen) {
  struct Read {
    const char* text;
    std::optional<ScreenInsets> insets;
  } reads[] = {
      {"141,0,102,0", ScreenInsets{141, 0, 102, 0}},
      {" 1, 2 ,3,4 ", ScreenInsets{1, 2, 3, 4}},
      {"0,0,0,0", ScreenInsets{}},
      {"141,0,102", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"-1,0,0,0", std::nullopt},
      {"1.5,0,0,0", std::nullopt},
      {"10001,0,0,0", std::nullopt},
      {"a,b,c,d", std::nullopt},
      {"", std::nullopt},
      {"1,,3,4", std::nullopt},
  };
  for (const Read& r : reads) EXPECT_EQ(engine::ParseInsets(r.text), r.insets) << r.text;

  // Opposite insets that meet or cross leave a pixel between them, in their proportion.
  struct Kept {
    ScreenInsets given;
    int width, height;
    ScreenInsets kept;
  } kept[] = {
      {{141, 0, 102, 0}, 1170, 2532, {141, 0, 102, 0}},
      {{600, 0, 600, 0}, 100, 1000, {499, 0, 500, 0}},
      {{0, 300, 0, 100}, 101, 50, {0, 75, 0, 25}},
      {{5, 5, 5, 5}, 1, 1, {0, 0, 0, 0}},
  };
  for (const Kept& k : kept) {
    EXPECT_EQ(engine::ClampInsets(k.given, k.width, k.height), k.kept)
        << k.width << "x" << k.height;
  }
  EXPECT_EQ(engine::SafeRect(1170, 2532, {141, 0, 102, 0}),
            (engine::ScreenRect{0, 102, 1170, 2289}));
}

TEST(SafeAreaCamera, TheDesignSizeFillsTheSafeAreaAndPointsMapBothWays) {
  testing::TestEngine game;
  engine::GameObject& object = game.World().CreateObject("Hud");
  engine::Camera& camera = object.AddComponent<engine::Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 5;
  camera.minHalfWidth = 6.4f;
  camera.fitSafeArea = true;
  struct Case {
    int width, height;
    ScreenInsets insets;
    // The design's corners (-6.4, -5) and (6.4, 5) as at least the safe area's width or height.
  } cases[] = {{1170, 2532, {141, 0, 102, 0}}, {2532, 1170, {0, 141, 63, 141}}, {1280, 720, {}}};
  for (const Case& c : cases) {
    const std::string screen = std::to_string(c.width) + "x" + std::to_string(c.height);
    const engine::ScreenRect safe = engine::SafeRect(c.width, c.height, c.insets);
    const auto bounds = camera.OrthographicSafeView(float(c.width), float(c.height), c.insets);
    // The safe view holds the design size and matches the safe area's shape.
    EXPECT_GE(bounds.right, 6.4f - 1e-4f) << screen;
    EXPECT_GE(bounds.top, 5 - 1e-4f) << screen;
    EXPECT_NEAR((bounds.right - bounds.left) / (bounds.top - bounds.bottom),
                safe.width / safe.height, 1e-4f);
    // Its corners land on the safe area's corners, and rays from there come back to them.
    const Vector3 eye = object.Transform().Position();
    for (auto [fx, fy] : {std::pair{0, 0}, {1, 1}, {0, 1}, {1, 0}}) {
      const Vector3 world =
          eye + Vector3{fx ? bounds.right : bounds.left, fy ? bounds.top : bounds.bottom, 1};
      const Vector3 point = camera.WorldToScreenPoint(world, c.width, c.height, c.insets);
      EXPECT_NEAR(point.x, safe.x + fx * safe.width, 0.01f) << screen;
      EXPECT_NEAR(point.y, safe.y + fy * safe.height, 0.01f) << screen;
      const engine::Ray ray =
          camera.ScreenPointToRay({point.x, point.y}, c.width, c.height, c.insets);
      EXPECT_NEAR(ray.origin.x, world.x, 1e-3f) << screen;
      EXPECT_NEAR(ray.origin.y, world.y, 1e-3f) << screen;
    }
  }
  // Without fitSafeArea the insets change nothing of what it shows, only what is safe in it.
  camera.fitSafeArea = false;
  const auto full = camera.OrthographicView(1170, 2532, {141, 0, 102, 0});
  const auto plain = camera.OrthographicView(1170, 2532);
  EXPECT_EQ(full.top, plain.top);
  EXPECT_EQ(full.right, plain.right);
  EXPECT_LT(camera.OrthographicSafeView(1170, 2532, {141, 0, 102, 0}).top, plain.top);
}

TEST(SafeAreaAdverts, BannersKeepClearOfTheInsets) {
  using engine::AdPosition;
  using engine::DesktopAdverts;
  const ScreenInsets upright{141, 0, 102, 0}, sideways{0, 141, 63, 141};
  const DesktopAdverts::PixelRect plain =
      DesktopAdverts::Place(engine::AdSize::SmartBanner, AdPosition::BottomCenter, 0, 1170, 2532);
  const DesktopAdverts::PixelRect bottom = DesktopAdverts::Place(
      engine::AdSize::SmartBanner, AdPosition::BottomCenter, 0, 1170, 2532, upright);
  EXPECT_EQ(bottom.y, 102);
  EXPECT_EQ(bottom.height, plain.height) << "the banner's size follows the whole screen";
  const DesktopAdverts::PixelRect top = DesktopAdverts::Place(
      engine::AdSize::SmartBanner, AdPosition::TopCenter, 0, 1170, 2532, upright);
  EXPECT_EQ(top.y + top.height, 2532 - 141);
  const DesktopAdverts::PixelRect side = DesktopAdverts::Place(
      engine::AdSize::SmartBanner, AdPosition::BottomCenter, 0, 2532, 1170, sideways);
  EXPECT_EQ(side.x, 141);
  EXPECT_EQ(side.width, 2532 - 282);
  EXPECT_EQ(side.y, 63);
}

// The renderer draws an off-centre view where the camera says it shows it.
class SafeAreaRenderTest : public testing::RenderFixture {
 protected:
  void SetUp() override { StartRenderer(Size, {testing::TestData("engine-world")}); }
  static constexpr int Size = 64;
};

TEST_F(SafeAreaRenderTest, ABoxAtTheDesignTopIsDrawnBelowTheTopInset) {
  const ScreenInsets insets{16, 0, 8, 0};
  game->Input().SetSafeInsets(insets);
  engine::GameObject& eye = game->World().CreateObject("Camera");
  eye.Transform().SetPosition({0, 0, -3});
  engine::Camera& camera = eye.AddComponent<engine::Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 1;
  camera.fitSafeArea = true;
  camera.clearColor = engine::Color::Black();
  engine::GameObject& object = game->World().CreateObject("Box");
  object.Transform().SetPosition({0, 0.85f, 0});
  auto& box = object.AddComponent<engine::MeshRenderer>();
  box.mesh = "Box";
  box.color = engine::Color::Green();
  box.size = {0.2f, 0.2f, 0.2f};
  engine::PixelImage image = Frame();
  const Vector3 at = camera.WorldToScreenPoint({0, 0.85f, -0.1f}, Size, Size, insets);
  // 40 safe rows for 2 units: the box's centre 45 rows up, not 59 as on the whole screen.
  EXPECT_NEAR(at.y, 8 + 1.85f * 20, 0.01f);
  EXPECT_GT(image.Pixel(int(at.x), int(at.y)).g, 0.3f) << image.Pixel(int(at.x), int(at.y));
  EXPECT_LT(image.Pixel(int(at.x), 59).g, 0.02f) << "drawn as if there were no insets";
}

}  // namespace
}  // namespace whirlix::enginetest
