// The GL renderer drawing many meshes at once: meshes sharing a primitive go to the GPU
// together, each with its own placement, colour and light, and round meshes are drawn with
// fewer triangles the smaller they are on screen without losing their round outline. A
// cylinder with a bore is a ring with a round hole; a dome is the upper half of a sphere.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "support/RenderFixture.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Color;
using engine::Vector3;

class RenderBatchTest : public testing::RenderFixture {
 protected:
  static constexpr int Size = 256;
  void SetUp() override { StartRenderer(Size, {testing::TestData("engine-world")}); }

  engine::Camera& AddCamera(Vector3 position) {
    engine::GameObject& object = game->World().CreateObject("Camera");
    object.Transform().SetPosition(position);
    engine::Camera& camera = object.AddComponent<engine::Camera>();
    camera.clearColor = Color::Black();
    return camera;
  }
  engine::MeshRenderer& AddMesh(const std::string& mesh, Vector3 position, Vector3 size,
                                Color color) {
    engine::GameObject& object = game->World().CreateObject(mesh);
    object.Transform().SetPosition(position);
    engine::MeshRenderer& renderer = object.AddComponent<engine::MeshRenderer>();
    renderer.mesh = mesh;
    renderer.size = size;
    renderer.color = color;
    return renderer;
  }
};

bool Covered(Color pixel) {
  return pixel.r > 0.1f || pixel.g > 0.1f || pixel.b > 0.1f;
}

TEST_F(RenderBatchTest, ManyMeshesDrawnTogetherKeepTheirOwnPlaceColourAndLight) {
  // A 5 x 5 wall of boxes in 25 colours, every third one unlit, with spheres and a cylinder
  // between some of them, so that runs of boxes are broken up in the drawing order.
  engine::Camera& camera = AddCamera({0, 0, -10});
  struct Placed {
    Vector3 at;
    Color color;
    bool unlit;
  };
  std::vector<Placed> boxes;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      const int i = row * 5 + column;
      Placed box{
          {(column - 2) * 1.2f, (row - 2) * 1.2f, 0.05f * float(i % 4)},
          {0.2f + 0.8f * float(column) / 4, 0.2f + 0.8f * float(row) / 4, float(i % 3) * 0.4f, 1},
          i % 3 == 0};
      AddMesh("Box", box.at, {0.8f, 0.8f, 0.8f}, box.color).OwnMaterial().unlit = box.unlit;
      boxes.push_back(box);
      if (i % 4 == 1)
        AddMesh("Sphere", box.at + Vector3{0.6f, 0.6f, -0.5f}, {0.2f, 0.2f, 0.2f}, Color::White());
    }
  }
  AddMesh("Cylinder", {0.6f, 0.6f, -0.5f}, {0.2f, 0.2f, 0.2f}, Color::White());

  engine::PixelImage image = Frame();
  // The lit boxes face the camera squarely: every one gets the same share of light.
  float litShare = -1;
  for (const Placed& box : boxes) {
    Vector3 front = box.at + Vector3{0, 0, -0.4f};
    Vector3 onScreen = camera.WorldToScreenPoint(front, Size, Size);
    Color pixel = image.Pixel(int(onScreen.x), int(onScreen.y));
    if (box.unlit) {
      EXPECT_NEAR(pixel.r, box.color.r, 0.02f) << "unlit box at " << box.at;
      EXPECT_NEAR(pixel.g, box.color.g, 0.02f) << "unlit box at " << box.at;
      EXPECT_NEAR(pixel.b, box.color.b, 0.02f) << "unlit box at " << box.at;
      continue;
    }
    float share = pixel.g / box.color.g;
    if (litShare < 0) litShare = share;
    EXPECT_NEAR(share, litShare, 0.03f) << "lit box at " << box.at;
    EXPECT_NEAR(pixel.r, box.color.r * litShare, 0.03f) << "lit box at " << box.at;
    EXPECT_NEAR(pixel.b, box.color.b * litShare, 0.03f) << "lit box at " << box.at;
  }
  // Lit, but by less than the full light on a face turned away from its direction.
  EXPECT_GT(litShare, 0.3f);
  EXPECT_LT(litShare, 1.0f);
  // Between the boxes the wall is open.
  Vector3 gap = camera.WorldToScreenPoint({0.6f, -0.6f, 0}, Size, Size);
  EXPECT_FALSE(Covered(image.Pixel(int(gap.x), int(gap.y)))) << image.Pixel(int(gap.x), int(gap.y));
}

TEST_F(RenderBatchTest, HundredsOfMeshesKeepTheirOwnColourAsTheSceneGrowsFromFrameToFrame) {
  // An 18 x 18 grid of unlit boxes, each in a colour of its own, with a sphere after every
  // seventh box so that the batches are many. The first frame draws the first hundred; the next
  // ones draw all 324, twice, as the renderer's per-mesh storage grows and takes turns.
  engine::Camera& camera = AddCamera({0, 0, -10});
  constexpr int Side = 18;
  struct Placed {
    Vector3 at;
    Color color;
  };
  std::vector<Placed> boxes;
  auto addBox = [&](int i) {
    const int row = i / Side, column = i % Side;
    Placed box{{(column - (Side - 1) / 2.0f) * 0.6f, (row - (Side - 1) / 2.0f) * 0.6f, 0},
               {float(column) / (Side - 1), float(row) / (Side - 1), float(i % 5) / 4, 1}};
    AddMesh("Box", box.at, {0.4f, 0.4f, 0.4f}, box.color).OwnMaterial().unlit = true;
    if (i % 7 == 0)
      AddMesh("Sphere", box.at + Vector3{0.3f, 0.3f, 0.5f}, {0.1f, 0.1f, 0.1f}, Color::White());
    boxes.push_back(box);
  };
  auto expectEveryBox = [&](const engine::PixelImage& image) {
    for (const Placed& box : boxes) {
      Vector3 onScreen = camera.WorldToScreenPoint(box.at + Vector3{0, 0, -0.2f}, Size, Size);
      Color pixel = image.Pixel(int(onScreen.x), int(onScreen.y));
      EXPECT_NEAR(pixel.r, box.color.r, 0.02f) << "box at " << box.at;
      EXPECT_NEAR(pixel.g, box.color.g, 0.02f) << "box at " << box.at;
      EXPECT_NEAR(pixel.b, box.color.b, 0.02f) << "box at " << box.at;
    }
  };
  for (int i = 0; i < 100; ++i) addBox(i);
  {
    SCOPED_TRACE("the first hundred");
    expectEveryBox(Frame());
  }
  for (int i = 100; i < Side * Side; ++i) addBox(i);
  for (const char* frame : {"all, first frame", "all, second frame"}) {
    SCOPED_TRACE(frame);
    expectEveryBox(Frame());
  }
}

TEST_F(RenderBatchTest, EveryPrimitiveAtEveryLevelDrawnInOneBatchLooksAsWhenDrawnAlone) {
  // Spheres and cylinders at each level of detail, domes, boxes, quads and a textured box, apart
  // on the screen: the frame that draws them all (a few batches, the primitives mixed in each) is,
  // pixel for pixel, what each of them draws alone.
  engine::Camera& camera = AddCamera({0, 0, -10});
  camera.clearColor = Color::Gray();
  engine::Texture2D picture(4, 4);  // transparent black: the textured box draws black
  struct Shown {
    const char* mesh;
    Vector3 at;
    float size;
    float bore = 0;
  };
  const std::vector<Shown> shown = {
      // The top row's round meshes are at the finest level, the middle row's at the middle one,
      // the bottom row's at the coarsest.
      {"Sphere", {-3.5f, 3.5f, 0}, 2.4f},
      {"Cylinder", {0, 3.5f, 0}, 2.4f},
      {"Box", {3.5f, 3.5f, 0}, 1.5f},
      {"Sphere", {-4, 0, 0}, 1.2f},
      {"Cylinder", {-2, 0, 0}, 1.2f},
      {"Box", {0, 0, 0}, 1.0f},
      {"Quad", {2, 0, 0}, 1.0f},
      {"Sphere", {4, 0, 0}, 0.6f},
      {"Cylinder", {-4, -3, 0}, 0.6f},
      {"Box", {-2, -3, 0}, 0.6f},
      {"Sphere", {0, -3, 0}, 0.6f},
      {"Quad", {2, -3, 0}, 0.8f},
      {"Cylinder", {4, -3, 0}, 0.7f},
      // Bored cylinders at the middle and coarsest levels, in a batch with solid ones.
      {"Cylinder", {-4.5f, -5, 0}, 1.2f, 0.5f},
      {"Cylinder", {-1.5f, -5, 0}, 0.6f, 0.7f},
      // Domes at the middle and coarsest levels.
      {"Dome", {1.5f, -5, 0}, 1.2f},
      {"Dome", {4.5f, -5, 0}, 0.6f},
  };
  std::vector<engine::GameObject*> objects;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Shown& s = shown[i];
    engine::MeshRenderer& mesh =
        AddMesh(s.mesh, s.at, Vector3::One() * s.size,
                {0.3f + 0.05f * float(i), 0.9f - 0.05f * float(i), 0.5f, 1});
    mesh.Transform().SetLocalEulerAngles({20, 30, 0});
    mesh.bore = s.bore;
    if (i == 5) mesh.OwnMaterial().mainTexture = &picture;
    objects.push_back(&mesh.GameObject());
  }
  const engine::PixelImage together = Frame();
  const Color background = together.Pixel(0, 0);  // the clear colour as read back
  std::vector<int> drawnBy(static_cast<std::size_t>(Size) * Size, -1);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(std::string(shown[i].mesh) + " " + std::to_string(i));
    for (std::size_t j = 0; j < objects.size(); ++j) objects[j]->SetActive(j == i);
    const engine::PixelImage alone = Frame();
    int covered = 0, differing = 0;
    for (int y = 0; y < Size; ++y) {
      for (int x = 0; x < Size; ++x) {
        if (alone.Pixel(x, y) == background) continue;
        ++covered;
        drawnBy[static_cast<std::size_t>(y) * Size + x] = int(i);
        if (!(together.Pixel(x, y) == alone.Pixel(x, y))) ++differing;
      }
    }
    EXPECT_GT(covered, 20);
    EXPECT_EQ(differing, 0) << "of " << covered << " pixels";
  }
  int unexplained = 0;
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      if (!(together.Pixel(x, y) == background) &&
          drawnBy[static_cast<std::size_t>(y) * Size + x] < 0) {
        ++unexplained;
      }
    }
  }
  EXPECT_EQ(unexplained, 0) << "pixels drawn together that no mesh draws alone";
}

TEST_F(RenderBatchTest, ADomeIsTheSpheresUpperHalfOpenBelow) {
  // A sphere and a dome of the same placement, large enough for the finest level, tipped
  // towards the camera so that it is seen from a little above, and then from right below.
  AddCamera({0, 0, -10});
  engine::MeshRenderer& mesh = AddMesh("Sphere", Vector3::Zero(), {8, 5, 8}, Color::White());
  for (float tilt : {-25.0f, 90.0f}) {
    SCOPED_TRACE("tipped by " + std::to_string(tilt));
    mesh.Transform().SetLocalEulerAngles({tilt, 0, 0});
    mesh.mesh = "Sphere";
    const engine::PixelImage sphere = Frame();
    mesh.mesh = "Dome";
    const engine::PixelImage dome = Frame();
    int domePixels = 0, sphereOnly = 0, sphereOnlyAbove = 0, differing = 0;
    for (int y = 0; y < Size; ++y) {
      for (int x = 0; x < Size; ++x) {
        const Color s = sphere.Pixel(x, y), d = dome.Pixel(x, y);
        if (Covered(d)) {
          ++domePixels;
          if (!(d == s)) ++differing;
        } else if (Covered(s)) {
          ++sphereOnly;
          // Rows count from the bottom: the lower half shows below the centre.
          if (y > Size / 2 + 1) ++sphereOnlyAbove;
        }
      }
    }
    EXPECT_EQ(differing, 0) << "the dome's pixels are the sphere's own";
    if (tilt < 0) {
      EXPECT_GT(domePixels, Size * Size / 8);
      EXPECT_GT(sphereOnly, Size * Size / 40) << "the lower half is not drawn";
      EXPECT_EQ(sphereOnlyAbove, 0) << "all that is missing lies below the centre";
    } else {
      // Seen from below, through its open side, the dome's inside faces away: nothing shows.
      EXPECT_EQ(domePixels, 0);
      EXPECT_GT(sphereOnly, Size * Size / 8);
    }
  }
}

TEST_F(RenderBatchTest, RoundMeshesKeepARoundOutlineAtEverySizeOnScreen) {
  // A sphere, and a flat cylinder turned to face the camera, solid or bored, centred in the view
  // at sizes from filling most of it to a few pixels across: the outline, and the hole's edge,
  // stay within about a pixel and a half of the true circles in every direction.
  AddCamera({0, 0, 0});
  constexpr float Distance = 10;
  // Pixels per unit of tan(angle) off the axis: half the screen over tan(30 degrees).
  const float focal = Size * 0.5f / std::tan(30 * engine::Mathf::Deg2Rad);
  struct Case {
    const char* mesh;
    float radiusPixels;
    float bore = 0;  // a cylinder's: its hole is round too, at this share of the radius
  };
  for (Case shown :
       {Case{"Sphere", 110}, Case{"Sphere", 40}, Case{"Sphere", 18}, Case{"Sphere", 7},
        Case{"Cylinder", 110}, Case{"Cylinder", 40}, Case{"Cylinder", 18}, Case{"Cylinder", 7},
        Case{"Cylinder", 110, 0.5f}, Case{"Cylinder", 40, 0.7f}, Case{"Cylinder", 18, 0.4f}}) {
    SCOPED_TRACE(std::string(shown.mesh) + " of radius " + std::to_string(shown.radiusPixels) +
                 " px, bore " + std::to_string(shown.bore));
    const bool sphere = std::string(shown.mesh) == "Sphere";
    // The sphere's outline is the cone of sight lines touching it; the disc's face lies at the
    // distance less half its thickness.
    constexpr float Thickness = 0.02f;
    const float radius = sphere ? Distance * std::sin(std::atan(shown.radiusPixels / focal))
                                : shown.radiusPixels * (Distance - Thickness / 2) / focal;
    engine::MeshRenderer& mesh =
        sphere ? AddMesh("Sphere", {0, 0, Distance}, Vector3::One() * (2 * radius), Color::White())
               : AddMesh("Cylinder", {0, 0, Distance}, {2 * radius, Thickness, 2 * radius},
                         Color::White());
    if (!sphere) mesh.Transform().SetLocalEulerAngles({90, 0, 0});
    mesh.bore = shown.bore;

    engine::PixelImage image = Frame();
    // From the centre outwards: the hole's edge (at the centre when there is none), then the
    // outline.
    const float hole = shown.bore * shown.radiusPixels;
    float worstHole = 0, worst = 0;
    for (int step = 0; step < 90; ++step) {
      const float angle = 2 * engine::Mathf::Pi * float(step) / 90;
      float inner = -1, edge = 0;
      for (float t = 0; t < Size / 2; t += 0.05f) {
        const int x = int(std::floor(Size / 2 + t * std::cos(angle)));
        const int y = int(std::floor(Size / 2 + t * std::sin(angle)));
        if (!Covered(image.Pixel(x, y))) {
          if (inner < 0) continue;
          break;
        }
        if (inner < 0) inner = t;
        edge = t;
      }
      worstHole = std::max(worstHole, std::abs(std::max(inner, 0.0f) - hole));
      worst = std::max(worst, std::abs(edge - shown.radiusPixels));
    }
    EXPECT_LE(worstHole, 1.5f);
    EXPECT_LE(worst, 1.5f);
    game->World().DestroyImmediate(mesh.GameObject());
  }
}

TEST_F(RenderBatchTest, ADiscOverARingWhoseHoleItCoversLeavesNoGap) {
  // How a track paints its bands: a disc lying over a larger ring whose hole is a little
  // smaller than the disc. Seen from the front, the disc shows inside its outline, the ring
  // outside it, and the background nowhere inside the ring's outline.
  AddCamera({0, 0, 0});
  const Color disc{0.9f, 0.2f, 0.2f, 1}, ring{0.2f, 0.3f, 0.9f, 1};
  engine::MeshRenderer& front = AddMesh("Cylinder", {0, 0, 9.9f}, {2, 0.01f, 2}, disc);
  engine::MeshRenderer& back = AddMesh("Cylinder", {0, 0, 10}, {4, 0.01f, 4}, ring);
  back.bore = 1.9f / 4;
  for (engine::MeshRenderer* mesh : {&front, &back})
    mesh->Transform().SetLocalEulerAngles({90, 0, 0});
  const engine::PixelImage image = Frame();
  const float focal = Size * 0.5f / std::tan(30 * engine::Mathf::Deg2Rad);
  const float discPixels = 1 * focal / 9.9f, ringPixels = 2 * focal / 10;
  int gaps = 0, wrong = 0;
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const float r = std::hypot(x + 0.5f - Size / 2, y + 0.5f - Size / 2);
      if (r > ringPixels - 1.5f) continue;
      const Color pixel = image.Pixel(x, y);
      if (!Covered(pixel)) ++gaps;
      if (r < discPixels - 1.5f && !(pixel.r > pixel.b)) ++wrong;
      if (r > discPixels + 1.5f && !(pixel.b > pixel.r)) ++wrong;
    }
  }
  EXPECT_EQ(gaps, 0);
  EXPECT_EQ(wrong, 0);
}

TEST_F(RenderBatchTest, CountingFragmentsShowsHowOftenEachPixelIsDrawn) {
  // Three quads, each nearer and smaller than the last, so that the depth test hides parts of
  // the two behind: counted, the centre was drawn three times, the rings around it twice and
  // once, and the rest not at all; the colours come back when counting stops.
  AddCamera({0, 0, 0});
  for (int i = 0; i < 3; ++i) {
    AddMesh("Quad", {0, 0, 10.0f - float(i)},
            Vector3::One() * (3.0f - float(i)) * (1 - 0.1f * float(i)), Color::White());
  }
  renderer->CountFragments(true);
  const engine::PixelImage counted = Frame();
  renderer->CountFragments(false);
  const engine::PixelImage shown = Frame();
  const float focal = Size * 0.5f / std::tan(30 * engine::Mathf::Deg2Rad);
  struct Probe {
    float offset;  // from the centre, in units at the far quad's distance
    int count;
  };
  for (Probe probe : {Probe{0, 3}, Probe{0.75f, 2}, Probe{1.25f, 1}, Probe{2.0f, 0}}) {
    SCOPED_TRACE("at " + std::to_string(probe.offset));
    const int x = Size / 2 + int(probe.offset * focal / 10);
    EXPECT_EQ(std::lround(counted.Pixel(x, Size / 2).r * 255), probe.count);
    EXPECT_EQ(Covered(shown.Pixel(x, Size / 2)), probe.count > 0);
  }
}

}  // namespace
}  // namespace whirlix::enginetest
