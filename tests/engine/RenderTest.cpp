// The GL renderer drawing a scene built in code into a hidden 64 x 64 window on SDL's offscreen
// video driver (real GL, no display server), checked pixel by pixel.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "support/RenderFixture.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Color;
using engine::Vector3;

constexpr int Size = 64;

class RenderTest : public testing::RenderFixture {
 protected:
  void SetUp() override { StartRenderer(Size, {testing::TestData("engine-world")}); }

  engine::Camera& AddCamera(const std::string& name, Vector3 position) {
    engine::GameObject& object = game->World().CreateObject(name);
    object.Transform().SetPosition(position);
    engine::Camera& camera = object.AddComponent<engine::Camera>();
    camera.clearColor = Color::Black();
    return camera;
  }
  engine::MeshRenderer& AddBox(const std::string& name, Vector3 position, Color color,
                               int layer = 0) {
    engine::GameObject& object = game->World().CreateObject(name);
    object.Transform().SetPosition(position);
    object.SetLayer(layer);
    engine::MeshRenderer& box = object.AddComponent<engine::MeshRenderer>();
    box.mesh = "Box";
    box.color = color;
    return box;
  }
};

bool IsBlack(Color pixel) {
  return pixel.r < 0.02f && pixel.g < 0.02f && pixel.b < 0.02f;
}

TEST_F(RenderTest, LitBoxFillsTheCentreAndTheClearColourTheCorners) {
  AddCamera("Camera", {0, 0, -3});
  AddBox("Box", Vector3::Zero(), Color::Red());
  engine::PixelImage image = Frame();
  ASSERT_EQ(image.width, Size);
  ASSERT_EQ(image.height, Size);

  Color centre = image.Pixel(Size / 2, Size / 2);
  // The face towards the camera is lit by the light as well as the ambient light: brighter
  // than the ambient alone, and red only.
  EXPECT_GT(centre.r, 0.5f) << centre;
  EXPECT_LT(centre.g, 0.05f) << centre;
  EXPECT_LT(centre.b, 0.05f) << centre;
  for (auto [x, y] : {std::pair{0, 0}, {Size - 1, 0}, {0, Size - 1}, {Size - 1, Size - 1}}) {
    EXPECT_TRUE(IsBlack(image.Pixel(x, y))) << x << "," << y << " " << image.Pixel(x, y);
  }
  // A unit box 3 units away under a 60-degree view spans about a third of the height:
  // covered well inside, clear well outside, along both axes.
  EXPECT_GT(image.Pixel(Size / 2 + 8, Size / 2).r, 0.5f);
  EXPECT_GT(image.Pixel(Size / 2, Size / 2 - 8).r, 0.5f);
  EXPECT_TRUE(IsBlack(image.Pixel(Size / 2 + 18, Size / 2)));
  EXPECT_TRUE(IsBlack(image.Pixel(Size / 2, Size / 2 + 18)));
}

TEST_F(RenderTest, ObjectsShowWhereTheCameraProjectsThem) {
  // Right in the world is right on the screen, up is up: the one conversion to GL's axes
  // agrees with Camera::WorldToScreenPoint.
  engine::Camera& camera = AddCamera("Camera", {0, 0, -4});
  engine::MeshRenderer& box = AddBox("Box", {1.2f, 0.8f, 0}, Color::Green());
  box.size = {0.5f, 0.5f, 0.5f};
  engine::PixelImage image = Frame();
  Vector3 expected = camera.WorldToScreenPoint({1.2f, 0.8f, -0.25f}, Size, Size);
  Color atBox = image.Pixel(int(expected.x), int(expected.y));
  EXPECT_GT(expected.x, Size / 2 + 4);
  EXPECT_GT(expected.y, Size / 2 + 4);
  EXPECT_GT(atBox.g, 0.5f) << atBox << " at " << expected;
  EXPECT_TRUE(IsBlack(image.Pixel(Size / 2, Size / 2)));
  // The mirrored places stay empty.
  EXPECT_TRUE(IsBlack(image.Pixel(Size - int(expected.x), int(expected.y))));
  EXPECT_TRUE(IsBlack(image.Pixel(int(expected.x), Size - int(expected.y))));
}

TEST_F(RenderTest, ABoxOnALayerTheCameraDoesNotDrawStaysHidden) {
  engine::Camera& camera = AddCamera("Camera", {0, 0, -3});
  camera.cullingMask = {"Default"};
  AddBox("Hidden", Vector3::Zero(), Color::Red(), 1);
  EXPECT_TRUE(IsBlack(Frame().Pixel(Size / 2, Size / 2)));

  camera.cullingMask = {};  // every layer
  EXPECT_GT(Frame().Pixel(Size / 2, Size / 2).r, 0.5f);
}

TEST_F(RenderTest, AHigherDepthCameraDrawsOverTheFirst) {
  // Created first, drawn last: the order comes from depth. It looks far off to the side, where
  // only the blue box is, and clears depth only, keeping the first camera's picture around it.
  engine::Camera& overlay = AddCamera("Overlay", {100, 0, -3});
  overlay.depth = 1;
  overlay.orthographic = true;
  overlay.orthographicSize = 2;
  overlay.clearDepthOnly = true;
  overlay.clearColor = Color::White();
  AddBox("Blue", {100, 0, 0}, Color::Blue());
  AddCamera("Main", {0, 0, -2});
  AddBox("Red", Vector3::Zero(), Color::Red());

  engine::PixelImage image = Frame();
  Color centre = image.Pixel(Size / 2, Size / 2);
  EXPECT_GT(centre.b, 0.5f) << centre;
  EXPECT_LT(centre.r, 0.05f) << centre;
  // Orthographic with a half-height of 2: the unit box covers 16 pixels around the centre
  // whatever its distance; the red box seen in perspective from closer reaches past it.
  EXPECT_GT(image.Pixel(Size / 2 + 6, Size / 2 + 6).b, 0.5f);
  Color between = image.Pixel(Size / 2, Size / 2 + 13);
  EXPECT_GT(between.r, 0.5f) << between;
  EXPECT_LT(between.b, 0.05f) << between;
  EXPECT_TRUE(IsBlack(image.Pixel(1, 1))) << image.Pixel(1, 1);
}

// Cameras that clear depth only draw over all that the cameras before them drew on their target,
// whether they share the depth buffer of a camera that cleared it or must clear their own, and
// frame after frame: the second frame changes the overlays' colours, so that an overlay hidden
// by a depth left from the first frame would show the first frame's colour.
TEST_F(RenderTest, DepthOnlyCamerasDrawOverEverythingBeforeThemFrameAfterFrame) {
  struct Case {
    const char* name;
    bool world;          // a perspective camera that clears, with a red box close before it
    bool worldLeftHalf;  // that camera drawing only the left half of the screen
    bool secondOverlay;  // a second overlay over the first, with a smaller box
  };
  const Case cases[] = {
      {"one overlay over the world", true, false, false},
      {"two overlays over the world", true, false, true},
      {"an overlay wider than the world's rectangle", true, true, false},
      {"an overlay alone", false, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<engine::GameObject*> made;
    if (test.world) {
      engine::Camera& main = AddCamera("Main", {0, 0, -2});
      // A near plane far from the eye puts the red box's depth well before the overlays'.
      main.nearClipPlane = 1;
      if (test.worldLeftHalf) main.viewport = {0, 0, 0.5f, 1};
      made.push_back(&main.GameObject());
      made.push_back(&AddBox("Red", Vector3::Zero(), Color::Red()).GameObject());
    }
    // Orthographic, looking from 90 units away at a box near the far end of its range.
    auto overlay = [&](const char* name, float x, float halfHeight, float depth) {
      engine::Camera& camera = AddCamera(name, {x, 0, -90});
      camera.orthographic = true;
      camera.orthographicSize = halfHeight;
      camera.clearDepthOnly = true;
      camera.depth = depth;
      made.push_back(&camera.GameObject());
      engine::MeshRenderer& box = AddBox(std::string(name) + " box", {x, 0, 0}, Color::Blue());
      made.push_back(&box.GameObject());
      return &box;
    };
    engine::MeshRenderer* lower = overlay("Overlay", 100, 2, 1);  // the box 16 pixels across
    engine::MeshRenderer* upper = test.secondOverlay ? overlay("Top", 200, 4, 2) : nullptr;

    for (int frame = 0; frame < 2; ++frame) {
      const Color lowerColor = frame == 0 ? Color::Blue() : Color{1, 1, 0, 1};
      const Color upperColor = frame == 0 ? Color::Green() : Color{0, 1, 1, 1};
      lower->color = lowerColor;
      if (upper) upper->color = upperColor;
      engine::PixelImage image = Frame();
      auto looksLike = [](Color pixel, Color expected) {
        return std::abs(pixel.r - expected.r) < 0.5f && std::abs(pixel.g - expected.g) < 0.5f &&
               std::abs(pixel.b - expected.b) < 0.5f;
      };
      // Left and right of the centre, inside the lower overlay's box (and the world's box).
      for (int x : {Size / 2 - 6, Size / 2 + 5}) {
        Color pixel = image.Pixel(x, Size / 2 + 6);
        EXPECT_TRUE(looksLike(pixel, lowerColor))
            << "frame " << frame << " at " << x << ": " << pixel;
      }
      if (upper) {
        Color centre = image.Pixel(Size / 2, Size / 2);
        EXPECT_TRUE(looksLike(centre, upperColor)) << "frame " << frame << ": " << centre;
      }
      if (test.world) {
        Color outside = image.Pixel(Size / 2 - 14, Size / 2);
        EXPECT_GT(outside.r, 0.5f) << "frame " << frame << ": the world's box, " << outside;
      }
    }
    for (engine::GameObject* object : made) game->World().DestroyImmediate(*object);
  }
}

TEST_F(RenderTest, EveryPrimitiveDrawsLitAndTheQuadFacesTheCamera) {
  AddCamera("Camera", {0, 0, -3});
  engine::MeshRenderer& shape = AddBox("Shape", Vector3::Zero(), Color::White());
  for (const char* mesh : {"Box", "Cylinder", "Sphere", "Quad"}) {
    shape.mesh = mesh;
    engine::PixelImage image = Frame();
    Color centre = image.Pixel(Size / 2, Size / 2);
    // Lit from the front (not just the ambient 0.3), and a grey: the colour is not tinted.
    EXPECT_GT(centre.r, 0.5f) << mesh << " " << centre;
    EXPECT_NEAR(centre.r, centre.g, 0.02f) << mesh;
    EXPECT_NEAR(centre.r, centre.b, 0.02f) << mesh;
    EXPECT_TRUE(IsBlack(image.Pixel(2, 2))) << mesh;
  }
  // Seen from behind, the one-sided quad is culled.
  shape.Transform().SetLocalEulerAngles({0, 180, 0});
  EXPECT_TRUE(IsBlack(Frame().Pixel(Size / 2, Size / 2)));
  // A mesh name the renderer does not know draws nothing.
  shape.Transform().SetLocalEulerAngles({0, 0, 0});
  shape.mesh = "Teapot";
  EXPECT_TRUE(IsBlack(Frame().Pixel(Size / 2, Size / 2)));
}

TEST_F(RenderTest, F12SavesTheDrawnFrameIntoTheDataFolder) {
  AddCamera("Camera", {0, 0, -3});
  AddBox("Box", Vector3::Zero(), Color::Green());
  // A platform that holds F12 down from the second frame, as a player's key press would.
  class KeyPlatform final : public engine::Platform {
   public:
    void PollEvents(engine::Engine& engine) override {
      engine.Input().SetKey(engine::KeyCode::F12, engine.Time().FrameCount() >= 1);
    }
    float FrameDuration(engine::Engine&) override { return 1 / 60.0f; }
    void OpenURL(std::string_view) override {}
    bool FixedFrames() const override { return true; }
  };
  game->SetPlatform(std::make_unique<KeyPlatform>());
  Frame();
  Frame();
  Frame();  // held, not pressed again: no second file
  std::vector<std::filesystem::path> shots;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir.Path())) {
    if (entry.path().filename().string().rfind("screenshot-", 0) == 0)
      shots.push_back(entry.path());
  }
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].extension(), ".png");
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shots[0].c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, Size);
  // The file's rows run from the top; the middle pixel is the box's green either way.
  const unsigned char* middle = pixels + 4 * ((Size / 2) * Size + Size / 2);
  EXPECT_GT(middle[1], 100);
  EXPECT_LT(middle[0], 20);
  stbi_image_free(pixels);
}

}  // namespace
}  // namespace whirlix::enginetest
