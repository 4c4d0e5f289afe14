// The radar photo and its share: the render target the radars draw into, the material that
// shows it, the PNG file written from it, and the share intent handed to the device.

#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/DeviceBridge.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "game/driving/Steering.h"
#include "game/share/ButtonShare.h"
#include "game/share/ShareRenderTexture.h"
#include "support/OffscreenGl.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Color;

// Holds four bytes per pixel, red, green, blue, alpha, with no padding between rows, so a 512 x
// 512 picture takes 1048576 bytes.
struct Png {
  int width = 0, height = 0;
  std::string rgba;  // top row first
  // Needs a decoded picture, because an empty one has no bytes to read; the tests assert the size
  // first. For 512 x 512 it reads row 256, column 256, so the offset is (256 * 512 + 256) * 4 =
  // 525312.
  Color Center() const {
    std::size_t at = (static_cast<std::size_t>(height / 2) * width + width / 2) * 4;
    // The cast to unsigned char matters where char is signed: a full channel, byte 255, would
    // otherwise read as -1 and come out just below zero instead of 1.
    auto channel = [&](int c) { return static_cast<unsigned char>(rgba[at + c]) / 255.0f; };
    return {channel(0), channel(1), channel(2), channel(3)};
  }
};

// Reads the file back through stb_image, independently of the code that wrote it. The last
// argument, 4, forces four channels whatever the file stores, which the offsets in Center rely on;
// the file's own count lands in channels and is not used.
Png Decode(const std::filesystem::path& file) {
  Png png;
  int channels = 0;
  unsigned char* pixels = stbi_load(file.c_str(), &png.width, &png.height, &channels, 4);
  // A file that is missing or not an image gives no pixels, so rgba stays empty and the size
  // assertions in the tests stop before Center is called.
  if (!pixels) return png;
  png.rgba.assign(reinterpret_cast<const char*>(pixels), static_cast<std::size_t>(png.width) * png.height * 4);
  stbi_image_free(pixels);
  return png;
}

// The tolerance of 0.05 is about 12 steps of 255, enough for rounding on the way through the
// target and the PNG. Alpha is not compared, so a test that cares about it must check it
// separately.
bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f && std::abs(a.b - b.b) < 0.05f;
}

// The menu scene, with a test camera that photographs an unlit square on its own layer into
// the share texture, as a radar's camera does when its flash fires.
class SharePhoto {
 public:
  // The scene has to be loaded first, because /Share is looked up in it. The pointers kept here
  // belong to that scene's objects, so loading another scene would leave them dangling.
  explicit SharePhoto(testing::TestEngine& game) : game(game) {
    game.engine.LoadSceneNow("MainMenu");
    share = &game.Get("/Share").RequireComponent<ShareRenderTexture>();
    engine::GameObject& subject = game.World().CreateObject("PhotoSubject");
    // The square's layer is the same one the camera's culling mask names, which keeps the menu's
    // own objects out of the photo.
    subject.SetLayer(*game.engine.Layers().IndexOf("Water"));
    subject.Transform().SetPosition({0, -50, 1});
    square = &subject.AddComponent<engine::MeshRenderer>();
    square->mesh = "Quad";
    square->size = {4, 4, 1};
    // Unlit, so the colour read back from the file is the material's colour and does not depend on
    // the menu's lights.
    square->OwnMaterial().unlit = true;
    engine::GameObject& lens = game.World().CreateObject("PhotoCamera");
    lens.Transform().SetPosition({0, -50, 0});
    engine::Camera& camera = lens.AddComponent<engine::Camera>();
    camera.cullingMask = {"Water"};
    camera.depth = -5;
    camera.targetTexture = share->RenderTexture();
  }
  // Setting the colour alone leaves the target as it was; the frame is what makes the camera draw
  // the square into it. Call this before Share, or the file shows the previous picture.
  void Photograph(Color color) {
    square->OwnMaterial().mainColor = color;
    game.RunFrames(1);
  }

  testing::TestEngine& game;
  ShareRenderTexture* share = nullptr;
  engine::MeshRenderer* square = nullptr;
};

TEST(Share, TheRadarsAndTheResultsPhotoShareOneTarget) {
  testing::TestEngine game;
  game.engine.LoadSceneNow("MainMenu");
  game.RunFrames(2);
  engine::RenderTexture* target = game.Get("/Share").RequireComponent<ShareRenderTexture>().RenderTexture();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Width(), 512);
  EXPECT_EQ(target->Height(), 512);
  EXPECT_EQ(target->DepthBits(), 8);
  EXPECT_EQ(engine::Graphics::Of(game.engine).LoadMaterial("Materials/RadarPhoto").mainTexture, target);
  int radarCameras = 0;
  // Walks every component in the world and picks the radar cameras by their path, so the test
  // camera of SharePhoto or the menu's other cameras would not be counted.
  game.World().ForEachComponent([&](engine::Component& component) {
    if (auto* camera = dynamic_cast<engine::Camera*>(&component);
        camera && camera->GameObject().Path().find("/Radar/Flash/") != std::string::npos) {
      ++radarCameras;
      EXPECT_EQ(camera->targetTexture, target) << camera->GameObject().Path();
    }
  });
  // The expected count comes from the steering's own list, not from a fixed number: three
  // checkpoints would call for six cameras. A radar added to the scene but not to the list, or the
  // reverse, fails here.
  const auto& checkpoints = game.Get("/Steering").RequireComponent<Steering>().checkPoints;
  EXPECT_EQ(radarCameras, 2 * static_cast<int>(checkpoints.size())) << "two cameras on each radar";
}

// No renderer module is added, so this covers the whole path from tap to intent on a machine
// without graphics. The file must still be written at the target's full size.
TEST(Share, HeadlessSharesWriteABlankPhotoAndLogTheImageIntent) {
  testing::TestEngine game;
  SharePhoto photo(game);
  game.RunFrames(2);
  // Clears what loading the scene logged, so the search for "error" at the end judges the share
  // and the few lines around it.
  engine::Log::Clear();
  ButtonShare& button = game.World().CreateObject("ShareButton").AddComponent<ButtonShare>();
  game.RunFrames(1);
  button.OnTapReleased();

  std::filesystem::path file = game.dataPath / "Whirlix.png";
  Png png = Decode(file);
  ASSERT_EQ(png.width, 512);
  ASSERT_EQ(png.height, 512);
  EXPECT_EQ(png.Center().a, 0) << "nothing draws without a renderer";
  std::string log;
  for (const std::string& line : engine::Log::Recent()) log += line + "\n";
  // The data path may be relative, so the expected address is built from the absolute, normalized
  // form of the path.
  std::string uri = engine::FileUri(std::filesystem::absolute(file).lexically_normal().string());
  for (const std::string& field : std::vector<std::string>{"type=\"image/png\"", "action=\"android.intent.action.SEND\"", "subject=\"Whirlix\"",
        "text=\"" + game.engine.Config().GetString("share.StoreUri") + "\"",
        "stream=\"" + uri + "\"", "chooser=\"Share via\""}) {
    EXPECT_NE(log.find(field), std::string::npos) << field << " in\n" << log;
  }
  EXPECT_EQ(log.find("error"), std::string::npos) << log;
}

TEST(Share, TwoSharesReplaceOneFileWithTheTargetsLastPicture) {
  std::string why;
  // Declared before the engine and therefore destroyed after it, so the renderer is torn down
  // while its context still exists. On a machine that can't give a context the test is skipped
  // with the reason in why.
  auto context = testing::OffscreenGl(64, 64, why);
  if (!context) GTEST_SKIP() << why;
  testing::TestEngine game;
  game.engine.AddModule(std::make_unique<engine::GlRenderer>());
  SharePhoto photo(game);

  photo.Photograph(Color::Red());
  std::string first = photo.share->Share();
  // Decoded before the second share, because that one writes to the same path and the red picture
  // would be gone.
  Png red = Decode(first);
  photo.Photograph(Color::Blue());
  std::string second = photo.share->Share();
  Png blue = Decode(second);

  EXPECT_EQ(first, second);
  EXPECT_EQ(first, (game.dataPath / "Whirlix.png").string());
  // The context is 64 x 64, so a size of 512 also shows that the pixels were read from the target
  // and not from the screen.
  ASSERT_EQ(red.width, 512);
  ASSERT_EQ(blue.height, 512);
  EXPECT_TRUE(Near(red.Center(), Color::Red())) << red.Center().r << " " << red.Center().g << " " << red.Center().b << " " << red.Center().a;
  EXPECT_TRUE(Near(blue.Center(), Color::Blue()));
  // No temporary file may stay beside the finished picture.
  EXPECT_FALSE(std::filesystem::exists(first + ".tmp"));
  EXPECT_EQ(engine::Graphics::Of(game.engine).Active(), nullptr) << "drawing goes back to the screen";
}

TEST(Share, TheRadarPhotoMaterialShowsWhatTheTargetHolds) {
  std::string why;
  auto context = testing::OffscreenGl(64, 64, why);
  if (!context) GTEST_SKIP() << why;
  testing::TestEngine game;
  // Matches the context's size, which makes pixel (32, 32) the middle of the screen.
  game.engine.Input().SetScreenSize(64, 64);
  auto& renderer =
      static_cast<engine::GlRenderer&>(game.engine.AddModule(std::make_unique<engine::GlRenderer>()));
  SharePhoto photo(game);
  // A screen camera of its own, over everything, looking at a quad with the photo material.
  engine::GameObject& board = game.World().CreateObject("Board");
  // The board and the photographed square are on different layers, and each camera sees just one
  // of them. Green on the screen can therefore have come only through the material, not from the
  // square itself.
  board.SetLayer(*game.engine.Layers().IndexOf("TransparentFX"));
  board.Transform().SetPosition({0, 50, 1});
  engine::MeshRenderer& quad = board.AddComponent<engine::MeshRenderer>();
  quad.mesh = "Quad";
  quad.material = "Materials/RadarPhoto";
  engine::GameObject& eye = game.World().CreateObject("BoardCamera");
  eye.Transform().SetPosition({0, 50, 0});
  engine::Camera& camera = eye.AddComponent<engine::Camera>();
  camera.cullingMask = {"TransparentFX"};
  camera.depth = 100;
  camera.orthographic = true;
  camera.orthographicSize = 0.25f;

  photo.Photograph(Color::Green());
  game.RunFrames(1);  // the board shows the picture the frame before drew
  EXPECT_TRUE(Near(renderer.ReadPixels().Pixel(32, 32), Color::Green()));
}

}  // namespace
}  // namespace whirlix
