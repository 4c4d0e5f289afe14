// The game drawn without a display: --render-offscreen plays the real scene into an offscreen
// OpenGL context and --screenshot keeps its last frame, checked here by pixel rules. Where a
// rule needs to know where something shows, the same scene is loaded into a test engine and
// its own cameras say which pixel that is.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Color.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/gl/GlRenderer.h"
#include "support/OffscreenGl.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::Vector3;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb Bytes(Color c) {
  auto byte = [](float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// A screenshot, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgb At(int x, int y) const {
    const unsigned char* p = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
    return {p[0], p[1], p[2]};
  }
  // How many pixels of the box around (x, y), `half` pixels to each side, pass `rule`.
  int Count(int x, int y, int halfX, int halfY, const std::function<bool(Rgb)>& rule) const {
    int found = 0;
    for (int v = y - halfY; v <= y + halfY; ++v) {
      for (int u = x - halfX; u <= x + halfX; ++u) {
        if (Inside(u, v) && rule(At(u, v))) ++found;
      }
    }
    return found;
  }
};

// A run of the game drawn off screen: its last frame and its state at exit.
struct Drawn {
  bool ran = false;
  std::string skipped;  // why there is no picture: no OpenGL on this machine
  Picture picture;
  nlohmann::json state;
};

Drawn Draw(const testing::TempDir& sandbox, const std::string& name, int width, int height,
           int frames, const std::string& script = "") {
  fs::path folder = sandbox.Path() / name;
  fs::create_directories(folder);
  fs::path shot = folder / "shot.png", state = folder / "state.json", lines = folder / "script.txt";
  testing::WriteFile(lines, script);
  testing::Finished run = testing::RunWhirlix(
      folder / "run", {"--render-offscreen", "--frames", std::to_string(frames), "--window",
                       std::to_string(width) + "x" + std::to_string(height), "--data-dir",
                       (folder / "data").string(), "--script", lines.string(), "--screenshot",
                       shot.string(), "--dump-state", state.string()});
  Drawn drawn;
  if (run.exitCode == 1 && run.errors.find("--render-offscreen") != std::string::npos) {
    drawn.skipped = "no OpenGL here: " + run.errors;
    return drawn;
  }
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
  EXPECT_NE(pixels, nullptr) << "the screenshot is not a PNG";
  if (!pixels) return drawn;
  drawn.picture = {
      w, h, std::vector<unsigned char>(pixels, pixels + static_cast<std::size_t>(w) * h * 4)};
  stbi_image_free(pixels);
  drawn.state = testing::ReadDump(state);
  drawn.ran = true;
  return drawn;
}

// The main menu scene as the game sets it up, settled past the menu's opening animation.
struct MenuScene {
  MenuScene() {
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(30);
  }
  engine::Camera& CameraAt(const std::string& path) {
    return game.Get(path).RequireComponent<engine::Camera>();
  }
  testing::TestEngine game;
};

// Where a world point shows in a picture of that size, in pixels from the top left.
struct Spot {
  int x, y;
};
Spot Project(const engine::Camera& camera, Vector3 world, const Picture& picture) {
  Vector3 screen = camera.WorldToScreenPoint(world, picture.width, picture.height);
  return {static_cast<int>(std::floor(screen.x)),
          picture.height - 1 - static_cast<int>(std::floor(screen.y))};
}

TEST(RenderPlay, TheMenuSceneIsDrawnIntoTheScreenshot) {
  testing::TempDir sandbox;
  std::filesystem::path shot = sandbox.Path() / "shot.png";
  testing::Finished run = testing::RunWhirlix(
      sandbox.Path() / "run",
      {"--render-offscreen", "--frames", "150", "--window", "320x180", "--data-dir",
       (sandbox.Path() / "data").string(), "--screenshot", shot.string()});
  if (run.exitCode == 1 && run.errors.find("--render-offscreen") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL here: " << run.errors;
  }
  ASSERT_EQ(run.exitCode, 0) << run.Describe();

  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr) << "the screenshot is not a PNG";
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
  // The car is red, the platform a blue-grey lit from above: both must show.
  int red = 0, platform = 0;
  for (int i = 0; i < width * height; ++i) {
    const unsigned char* p = pixels + 4 * i;
    if (p[0] > 120 && p[1] < 60 && p[2] < 60) ++red;
    if (p[2] > p[0] && p[2] > 40 && p[0] > 20) ++platform;
  }
  stbi_image_free(pixels);
  EXPECT_GT(red, 30) << "no car in the picture";
  EXPECT_GT(platform, width * height / 10) << "no platform in the picture";
}

TEST(RenderPlay, TheChaseCameraShowsTheCarOnThePlatformUnderTheSky) {
  testing::TempDir sandbox;
  // A run without steering: the menu is gone and the car drives on along its lane. Every run
  // starts on the start line: begun at frame 130, the car passes the doorway ahead of it and
  // meets the next row's wall near frame 257; at frame 185 it is on open road between the two,
  // clear of the walls' red and white blocks.
  Drawn drawn = Draw(sandbox, "run", 640, 360, 185, "130 tap /Ui/Menu/Play\n");
  if (!drawn.skipped.empty()) GTEST_SKIP() << drawn.skipped;
  ASSERT_TRUE(drawn.ran);
  ASSERT_FALSE(drawn.state["car"]["crashed"].get<bool>()) << drawn.state["ui"];
  const Picture& picture = drawn.picture;

  MenuScene scene;
  const engine::Camera& chase = scene.CameraAt("/Cameras/Chase");

  // The sky is the world camera's clear colour, in both top corners.
  Rgb sky = Bytes(chase.clearColor);
  for (int x : {0, picture.width - 5}) {
    EXPECT_EQ(picture.Count(x + 2, 2, 2, 2, [&](Rgb p) { return Near(p, sky, 2); }), 25)
        << "no sky in the top corner at x = " << x;
  }

  // The platform's centre, the top of the raised infield's grass (it covers the deck's hub),
  // lit from above: colour times the ambient light plus the light falling straight onto an
  // upward face.
  auto& grass =
      scene.game.Get("/Base/Platform/Infield/Grass").RequireComponent<engine::MeshRenderer>();
  float lit =
      scene.game.World().AmbientLight().r + std::max(0.0f, -engine::GlRenderer::LightDirection().y);
  Rgb grassLit = Bytes(grass.color * lit);
  Spot centre = Project(chase, {0, grass.center.y + grass.size.y / 2, 0}, picture);
  ASSERT_TRUE(picture.Inside(centre.x, centre.y)) << centre.x << ", " << centre.y;
  EXPECT_GE(picture.Count(centre.x, centre.y, 2, 2, [&](Rgb p) { return Near(p, grassLit, 4); }),
            15)
      << "the platform's centre at " << centre.x << ", " << centre.y;

  // The car, where the run left it: mostly its red body around the point it stands on.
  const nlohmann::json& at = drawn.state["car"]["position"];
  Spot car = Project(chase, {at[0].get<float>(), at[1].get<float>(), at[2].get<float>()}, picture);
  ASSERT_TRUE(picture.Inside(car.x, car.y)) << car.x << ", " << car.y;
  auto red = [](Rgb p) { return p.r > 140 && p.g < 80 && p.b < 80 && p.r > 2 * p.g; };
  EXPECT_GE(picture.Count(car.x, car.y, 14, 10, red), 60)
      << "the car at " << car.x << ", " << car.y;
  // ...and not elsewhere on the road: the same box a car's length to either side has no car.
  for (int side : {-40, 40}) {
    EXPECT_LT(picture.Count(car.x + side, car.y, 14, 10, red), 10)
        << "red beside the car, " << side;
  }
}

TEST(RenderPlay, ThePlatformsDeckLeavesNoGapDownToTheGround) {
  // The platform's disc is open in the middle, where the deck's bands lie over it, each band's
  // hole covered by the band inside it. Seen from the chase camera and from straight above, at
  // sizes that draw the bands at each level of detail, nothing below the platform may show
  // through its top: with the landscape and the interface hidden and the sky a colour found
  // nowhere else, a gap shows as that colour.
  struct Case {
    const char* camera;
    int width, height;
  } cases[] = {{"Chase", 640, 360}, {"Chase", 360, 780}, {"Top", 48, 48},
               {"Top", 100, 100},   {"Top", 140, 140},   {"Top", 400, 400}};
  const Rgb gap{255, 0, 255};
  for (const Case& c : cases) {
    std::string view = std::string(c.camera) + " camera at " + std::to_string(c.width) + "x" +
                       std::to_string(c.height);
    std::string why;
    std::unique_ptr<engine::GlContext> context = testing::OffscreenGl(c.width, c.height, why);
    if (!context) GTEST_SKIP() << why;
    MenuScene scene;
    scene.game.engine.Input().SetScreenSize(c.width, c.height);
    auto& renderer = static_cast<engine::GlRenderer&>(
        scene.game.engine.AddModule(std::make_unique<engine::GlRenderer>()));
    scene.game.Get("/Scenery").SetActive(false);
    scene.game.Get("/Ui").SetActive(false);
    // The top view's camera is off in the scene; only the case's camera draws.
    engine::Transform& cameras = scene.game.Get("/Cameras").Transform();
    for (const char* name : {"Chase", "Top"}) {
      cameras.Find(name)->GameObject().SetActive(std::string(name) == c.camera);
    }
    engine::Transform* shown = cameras.Find(c.camera);
    ASSERT_NE(shown, nullptr) << view;
    engine::Camera* camera = &shown->GameObject().RequireComponent<engine::Camera>();
    camera->clearColor = {1, 0, 1, 1};
    scene.game.RunFrames(1);
    const engine::PixelImage picture = renderer.ReadPixels();
    ASSERT_EQ(picture.width, c.width) << view;

    // Each pixel whose ray meets the platform's top plane inside its rim, less the sag of its
    // outline at the coarsest level (a chord of 8 segments) and two pixels' reach there, must
    // show the deck.
    engine::GameObject& platform = scene.game.Get("/Base/Platform");
    const auto& disc = platform.RequireComponent<engine::MeshRenderer>();
    const Vector3 centre = platform.Transform().Position();
    const float top = centre.y + disc.center.y + disc.size.y / 2;
    const float rim = disc.size.x / 2 * std::cos(engine::Mathf::Pi / 8);
    auto onTop = [&](const engine::Ray& ray) {
      return ray.origin + ray.direction * ((top - ray.origin.y) / ray.direction.y);
    };
    auto through = [&](float x, float y) {
      return camera->ScreenPointToRay({x, y}, c.width, c.height);
    };
    int inside = 0, gaps = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const engine::Ray ray = through(x + 0.5f, y + 0.5f);
        if (ray.direction.y >= 0) continue;
        const Vector3 hit = onTop(ray);
        const float reach = 2 * std::max((onTop(through(x + 1.5f, y + 0.5f)) - hit).Magnitude(),
                                         (onTop(through(x + 0.5f, y + 1.5f)) - hit).Magnitude());
        if (std::hypot(hit.x - centre.x, hit.z - centre.z) > rim - reach) continue;
        ++inside;
        if (Near(Bytes(picture.Pixel(x, y)), gap, 8)) ++gaps;
      }
    }
    EXPECT_GT(inside, c.width * c.height / 10) << view << ": the platform is not in view";
    EXPECT_EQ(gaps, 0) << view << ": the ground would show through the deck";
  }
}

TEST(RenderPlay, TheMainMenuFitsLandscapeAndPortraitScreens) {
  struct Case {
    int width, height;
  } cases[] = {{640, 360}, {360, 780}};
  MenuScene scene;
  const engine::Camera& hud = scene.CameraAt("/Ui/Camera");
  testing::TempDir sandbox;
  for (const Case& c : cases) {
    std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    Drawn drawn = Draw(sandbox, size, c.width, c.height, 150);
    if (!drawn.skipped.empty()) GTEST_SKIP() << drawn.skipped;
    ASSERT_TRUE(drawn.ran) << size;
    ASSERT_EQ(drawn.state["ui"]["state"], "Show Main Menu") << size;
    const Picture& picture = drawn.picture;

    // The title's ink: its own colour over a drop shadow of the shadow's colour.
    engine::GameObject& title = scene.game.Get("/Ui/Menu/Title");
    Rgb ink = Bytes(title.RequireComponent<engine::TextMesh>().GetColor());
    Rgb shade = Bytes(
        scene.game.Get("/Ui/Menu/TitleShadow").RequireComponent<engine::TextMesh>().GetColor());
    Spot at = Project(hud, title.Transform().Position(), picture);
    Spot corner = Project(hud, title.Transform().Position() + Vector3{1.8f, 0.5f, 0}, picture);
    int halfX = corner.x - at.x, halfY = at.y - corner.y;
    int box = (2 * halfX + 1) * (2 * halfY + 1);
    int inked = picture.Count(at.x, at.y, halfX, halfY, [&](Rgb p) { return Near(p, ink, 12); });
    int shaded = picture.Count(at.x, at.y, halfX, halfY, [&](Rgb p) { return Near(p, shade, 12); });
    EXPECT_GT(inked, box / 20) << size << ": the title shows no text";
    EXPECT_GT(shaded, box / 50) << size << ": the title has no shadow";

    // The faces of the buttons at both ends of the widest row, and of Play, near their outer
    // corners (clear of the labels), in their own unlit colours: the whole row is on screen.
    for (const char* path :
         {"/Ui/Menu/GarageOpen/Face", "/Ui/Menu/SettingsOpen/Face", "/Ui/Menu/Play/Face"}) {
      engine::GameObject& face = scene.game.Get(path);
      auto& renderer = face.RequireComponent<engine::MeshRenderer>();
      Rgb colour = Bytes(renderer.DrawnLook().color);
      Vector3 centre = face.Transform().Position();
      for (float side : {-1.0f, 1.0f}) {
        Vector3 near =
            centre + Vector3{side * (renderer.size.x / 2 - 0.2f), renderer.size.y / 2 - 0.15f, 0};
        Spot spot = Project(hud, near, picture);
        ASSERT_TRUE(picture.Inside(spot.x, spot.y)) << size << ": " << path << " off the screen";
        EXPECT_TRUE(Near(picture.At(spot.x, spot.y), colour, 3))
            << size << ": " << path << " at " << spot.x << ", " << spot.y;
      }
    }
  }
}

}  // namespace
}  // namespace whirlix
