// The GL renderer drawing ParticleSystem particles as soft round billboards into a hidden 64 x 64
// window on SDL's offscreen video driver (real GL, no display server), checked pixel by pixel.

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "support/RenderFixture.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Color;
using engine::Particle;
using engine::ParticleSystem;
using engine::Quaternion;
using engine::Vector3;

constexpr int Size = 64;

// A particle that stays where it is, at that size, for the whole test.
Particle Still(Vector3 position, float size, Color color) {
  Particle p;
  p.position = position;
  p.startSize = p.size = size;
  p.startLifetime = p.remainingLifetime = 100;
  p.color = color;
  return p;
}

class ParticleRenderTest : public testing::RenderFixture {
 protected:
  void SetUp() override { StartRenderer(Size, {testing::TestData("engine-world")}); }

  engine::Camera& AddCamera(Vector3 position, Vector3 lookAt = {0, 0, 0}) {
    engine::GameObject& object = game->World().CreateObject("Camera");
    object.Transform().SetPosition(position);
    object.Transform().SetRotation(Quaternion::LookRotation(lookAt - position));
    engine::Camera& camera = object.AddComponent<engine::Camera>();
    camera.clearColor = Color::Black();
    return camera;
  }
  // A system that emits nothing by itself, holding exactly `particles`.
  ParticleSystem& AddParticles(const std::string& name, const std::vector<Particle>& particles,
                               int layer = 0) {
    engine::GameObject& object = game->World().CreateObject(name);
    object.SetLayer(layer);
    ParticleSystem& system = object.AddComponent<ParticleSystem>();
    system.playOnAwake = false;
    system.SetParticles(particles);
    return system;
  }
};

bool IsBlack(Color pixel) {
  return pixel.r < 0.02f && pixel.g < 0.02f && pixel.b < 0.02f;
}

// How far, in pixels from `centre`, the blot reaches along a row (dx) or column (dy): the
// farthest pixel on that line still brighter than `level` in green.
int Reach(const engine::PixelImage& image, int cx, int cy, int dx, int dy, float level) {
  int reach = 0;
  for (int step = 1; step < Size; ++step) {
    int x = cx + dx * step, y = cy + dy * step;
    if (x < 0 || y < 0 || x >= Size || y >= Size) break;
    if (image.Pixel(x, y).g > level) reach = step;
  }
  return reach;
}

TEST_F(ParticleRenderTest, AParticleIsASoftRoundBlotOfItsColourFacingTheCamera) {
  // Seen straight on, from above and to the side, and rolled: a billboard faces the camera, so
  // the blot is round (a quad lying in a world plane would be squashed from the angled ones).
  struct Case {
    const char* name;
    Vector3 particle, eye, lookAt;
    float roll;
  } cases[] = {
      {"straight on", {0.6f, 0.4f, 0}, {0, 0, -4}, {0, 0, 0}, 0},
      {"from above and to the side", {0, 0, 0}, {2.5f, 2.8f, -1.5f}, {0, 0, 0}, 0},
      {"rolled and looking down", {0.3f, 0, 0.2f}, {0, 4, -1.5f}, {0, 0, 0}, 35},
  };
  const Color colour{0.2f, 0.9f, 0.4f, 1};
  const float diameter = 2;
  ParticleSystem& system = AddParticles("Puff", {});
  engine::Camera& camera = AddCamera({0, 0, -4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system.SetParticles(std::vector{Still(c.particle, diameter, colour)});
    camera.Transform().SetPosition(c.eye);
    camera.Transform().SetRotation(Quaternion::AngleAxis(c.roll, c.lookAt - c.eye) *
                                   Quaternion::LookRotation(c.lookAt - c.eye));
    engine::PixelImage image = Frame();

    Vector3 centre = camera.WorldToScreenPoint(c.particle, Size, Size);
    Vector3 rim = camera.WorldToScreenPoint(
        c.particle + camera.Transform().Right() * (diameter / 2), Size, Size);
    const float radius = std::hypot(rim.x - centre.x, rim.y - centre.y);
    ASSERT_GT(radius, 8) << "the fixture's blot is big enough to measure";
    const int cx = int(centre.x), cy = int(centre.y);
    ASSERT_TRUE(cx > radius && cx < Size - radius && cy > radius && cy < Size - radius);

    // Its own colour in the middle.
    Color middle = image.Pixel(cx, cy);
    EXPECT_NEAR(middle.r, colour.r, 0.03f) << middle;
    EXPECT_NEAR(middle.g, colour.g, 0.03f) << middle;
    EXPECT_NEAR(middle.b, colour.b, 0.03f) << middle;
    // Fading towards the rim in every direction (soft, yet still there at 60 % of the radius)...
    const int part = int(std::lround(radius * 0.6f));
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      Color towardsRim = image.Pixel(cx + dx * part, cy + dy * part);
      EXPECT_GT(towardsRim.g, 0.1f) << dx << "," << dy << " " << towardsRim;
      EXPECT_LT(towardsRim.g, middle.g - 0.2f) << dx << "," << dy << " " << towardsRim;
    }
    // ...reaching about as far across as up and down...
    const float level = 0.05f;
    int across = Reach(image, cx, cy, 1, 0, level) + Reach(image, cx, cy, -1, 0, level);
    int upDown = Reach(image, cx, cy, 0, 1, level) + Reach(image, cx, cy, 0, -1, level);
    EXPECT_NEAR(across, upDown, 2);
    EXPECT_GT(across, radius);
    EXPECT_LE(across, 2 * radius + 1);
    // ...and clear past its size, at the sides and in the quad's corners alike.
    const int out = int(std::ceil(radius * 1.1f)), corner = int(std::ceil(radius * 0.78f));
    for (auto [dx, dy] : {std::pair{out, 0},
                          {-out, 0},
                          {0, out},
                          {0, -out},
                          {corner, corner},
                          {-corner, corner},
                          {corner, -corner},
                          {-corner, -corner}}) {
      EXPECT_TRUE(IsBlack(image.Pixel(cx + dx, cy + dy)))
          << dx << "," << dy << " " << image.Pixel(cx + dx, cy + dy);
    }
  }
}

TEST_F(ParticleRenderTest, ASystemOnALayerTheCameraDoesNotDrawShowsNothing) {
  engine::Camera& camera = AddCamera({0, 0, -3});
  camera.cullingMask = {"Default"};
  // Emitted, not set: a fixed seed, standing still where the system is.
  ParticleSystem& system = AddParticles("Hidden", {}, 1);
  system.seed = 7;
  system.startSpeed = 0;
  system.startSize = 1.5f;
  system.startLifetime = 100;
  system.startColor = Color::Red();
  system.Emit(3);
  ASSERT_EQ(system.ParticleCount(), 3);
  EXPECT_TRUE(IsBlack(Frame().Pixel(Size / 2, Size / 2)));

  camera.cullingMask = {};  // every layer
  Color centre = Frame().Pixel(Size / 2, Size / 2);
  EXPECT_GT(centre.r, 0.9f) << centre;
  EXPECT_LT(centre.g, 0.03f) << centre;
}

TEST_F(ParticleRenderTest, ABoxHidesTheParticleBehindItAndNotTheOneBeforeIt) {
  engine::Camera& camera = AddCamera({0, 0, -3});
  engine::GameObject& box = game->World().CreateObject("Box");
  box.AddComponent<engine::MeshRenderer>().color = Color::Red();
  // A big green puff behind the box shows only around it; a small blue one before it shows on it.
  const Vector3 near{0.15f, -0.15f, -1};
  AddParticles("Puffs", {Still({0, 0, 2}, 4, Color::Green()), Still(near, 0.5f, Color::Blue())});
  engine::PixelImage image = Frame();

  Color middle = image.Pixel(Size / 2, Size / 2);
  EXPECT_GT(middle.r, 0.5f) << middle;
  EXPECT_LT(middle.g, 0.02f) << middle;
  // The unit box 2.5 units away covers about 11 pixels each side; the puff behind it reaches 22.
  for (auto [dx, dy] : {std::pair{16, 0}, {-16, 0}, {0, 16}, {0, -16}}) {
    Color around = image.Pixel(Size / 2 + dx, Size / 2 + dy);
    EXPECT_GT(around.g, 0.1f) << dx << "," << dy << " " << around;
    EXPECT_LT(around.r, 0.02f) << dx << "," << dy << " " << around;
  }
  // The near puff shows over the box, about 4 pixels right of and below the middle.
  Vector3 onScreen = camera.WorldToScreenPoint(near, Size, Size);
  Color before = image.Pixel(int(onScreen.x), int(onScreen.y));
  EXPECT_GT(before.b, 0.8f) << before;
  EXPECT_LT(before.r, 0.2f) << before;
}

TEST_F(ParticleRenderTest, HalfTransparentParticlesBlendOverTheBackgroundFarOnesFirst) {
  engine::Camera& camera = AddCamera({0, 0, -4});
  camera.clearColor = Color::Blue();
  // The near one is listed first: drawn in that order without depth writes, the far one would
  // end up on top.
  const float half = 0.5f;
  AddParticles("Glass",
               {Still({0, 0, 0}, 1.5f, {1, 0, 0, half}), Still({0, 0, 1}, 3, {0, 1, 0, half})});
  Color middle = Frame().Pixel(Size / 2, Size / 2);
  // Blue, then green at half over it, then red at half over that.
  const Color expected{0.5f, 0.25f, 0.25f};
  EXPECT_NEAR(middle.r, expected.r, 0.03f) << middle;
  EXPECT_NEAR(middle.g, expected.g, 0.03f) << middle;
  EXPECT_NEAR(middle.b, expected.b, 0.03f) << middle;
}

}  // namespace
}  // namespace whirlix::enginetest
