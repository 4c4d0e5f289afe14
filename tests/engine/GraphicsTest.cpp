// What drawing shares without a renderer: the pool of render targets, material resources and
// reading pixels back when nothing draws.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

// Exercises pooled render targets, pixel read-back and material loading through the Graphics
// module of an engine built afresh for each test. SetUp writes one good and three faulty material
// files into a temporary folder, lists that folder as an asset root beside the shared test world,
// and only then moves the settings into the engine. Tests reach the module with
// Graphics::Of(*game), so pooled targets and loaded materials are shared within a test but not
// between tests.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(assets.Path() / "materials");
    testing::WriteFile(assets.Path() / "materials" / "Photo.json", R"({"color": "#ff000080", "unlit": true})");
    testing::WriteFile(assets.Path() / "materials" / "Extra.json", R"({"color": [1, 1, 1], "shine": 2})");
    testing::WriteFile(assets.Path() / "materials" / "Broken.json", R"({"color": [1, 1)");
    testing::WriteFile(assets.Path() / "materials" / "BadColor.json", R"({"color": [1, "x", 1]})");
    engine::EngineSettings settings;
    settings.dataDir = data.Path();
    settings.assetRoots = {assets.Path(), testing::TestData("engine-world")};
    game = std::make_unique<engine::Engine>(std::move(settings));
  }

  // Members are destroyed in reverse order, so the engine goes before the folders it was given.
  testing::TempDir assets, data;
  std::unique_ptr<engine::Engine> game;
};

TEST_F(GraphicsTest, ThePoolHandsBackReleasedTargetsOfTheSameShape) {
  engine::Graphics& graphics = engine::Graphics::Of(*game);
  EXPECT_EQ(&engine::Graphics::Of(*game), &graphics) << "one module per engine";
  engine::RenderTexture* first = graphics.GetTemporary(512, 512, 8);
  engine::RenderTexture* second = graphics.GetTemporary(512, 512, 8);
  EXPECT_NE(first, second) << "a target in use is not given out twice";
  EXPECT_NE(first->Id(), second->Id());
  graphics.SetActive(first);
  graphics.ReleaseTemporary(first);
  EXPECT_EQ(graphics.Active(), nullptr) << "a released target stops being read from";
  // Asked while first is free, so only the differing depth can keep it from being handed out. The
  // next line then gets first, because second was never released.
  EXPECT_NE(graphics.GetTemporary(512, 512, 0), first) << "another depth setting is another target";
  EXPECT_EQ(graphics.GetTemporary(512, 512, 8), first);
}

TEST_F(GraphicsTest, WithoutARendererPixelsReadBackTransparent) {
  engine::Graphics& graphics = engine::Graphics::Of(*game);
  graphics.SetActive(graphics.GetTemporary(16, 16, 8));
  engine::Texture2D picture(16, 16);
  // Taken before the read, since ReadPixels must raise the version even when the pixels it copies
  // are all transparent.
  std::uint64_t version = picture.Version();
  picture.ReadPixels(graphics, 0, 0, 16, 16, 0, 0);
  EXPECT_GT(picture.Version(), version);
  EXPECT_EQ(picture.Pixels().Pixel(8, 8).a, 0);
  std::vector<std::uint8_t> png = picture.EncodeToPng();
  // Stops the test before the iterators below could run past a short buffer. A PNG starts with an
  // eight-byte signature whose second to fourth bytes spell the name.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST_F(GraphicsTest, MaterialResourcesAreSharedAndOwnCopiesAreNot) {
  engine::Material& photo = engine::Graphics::Of(*game).LoadMaterial("Materials/Photo");
  EXPECT_TRUE(photo.unlit);
  // The last hex pair of the colour is 80, which is 128 of 255 or about 0.502, hence the wide
  // tolerance.
  EXPECT_NEAR(photo.mainColor.a, 0.5f, 0.01f);
  EXPECT_EQ(&engine::Graphics::Of(*game).LoadMaterial("Materials/Photo"), &photo);

  engine::MeshRenderer& a = game->World().CreateObject("A").AddComponent<engine::MeshRenderer>();
  engine::MeshRenderer& b = game->World().CreateObject("B").AddComponent<engine::MeshRenderer>();
  a.material = b.material = "Materials/Photo";
  // The write goes to a copy that belongs to a alone. Made through the reference from
  // LoadMaterial, it would recolour b as well.
  a.OwnMaterial().mainColor = engine::Color::Gray();
  EXPECT_EQ(a.DrawnLook().color, engine::Color::Gray());
  EXPECT_NEAR(b.DrawnLook().color.r, 1, 1e-6f) << "the other renderer keeps the shared look";
  EXPECT_TRUE(b.DrawnLook().unlit);
  a.ResetOwnMaterial();
  EXPECT_NEAR(a.DrawnLook().color.r, 1, 1e-6f);

  engine::MeshRenderer& plain = game->World().CreateObject("C").AddComponent<engine::MeshRenderer>();
  plain.color = engine::Color::Green();
  // With no material named, the copy has no file to start from.
  plain.OwnMaterial().mainColor.g = 0.5f;
  EXPECT_NEAR(plain.DrawnLook().color.g, 0.5f, 1e-6f) << "a copy made from the renderer's colour";
}

TEST_F(GraphicsTest, BadMaterialFilesNameTheFileAndTheFault) {
  struct Case {
    const char* path;
    const char* says;
  };
  for (const Case& c : {Case{"Materials/Missing", "materials/Missing.json"},
                        Case{"Materials/Extra", "unknown member \"shine\""},
                        Case{"Materials/Broken", "materials/Broken.json"},
                        Case{"Materials/BadColor", "\"color\" must be"}}) {
    try {
      engine::Graphics::Of(*game).LoadMaterial(c.path);
      // Reached only when the load did not throw. An exception of another type is not caught here
      // and fails the test too.
      ADD_FAILURE() << c.path << " loaded";
    } catch (const engine::AssetError& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.says), std::string::npos) << failure.what();
    }
  }
  // LoadMaterial throws for this same path, but a renderer that names it must still yield a look.
  engine::MeshRenderer& mesh = game->World().CreateObject("M").AddComponent<engine::MeshRenderer>();
  mesh.material = "Materials/Missing";
  mesh.color = engine::Color::Blue();
  EXPECT_EQ(mesh.DrawnLook().color, engine::Color::Blue()) << "drawn in its own colour instead";
}

}  // namespace
}  // namespace whirlix::enginetest
