// The bars of the garage screen (GRIP, STEERING, SIZE): they show the focused car's own values,
// read from its template, change as the focus moves, and stand clear of the car and of the
// control under the garage screen in both orientations. On the garage fixture
// (tests/data/game-garage/scenes/GarageRow.json: Roadster, Mini, Pickup, Taxi).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/driving/Player.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageScene.h"
#include "game/garage/GarageStats.h"
#include "game/settings/HudCanvas.h"
#include "support/CarScene.h"

namespace whirlix {
namespace {

using testing::GarageScene;
using Bar = GarageStats::Bar;

constexpr Bar Bars[] = {GarageStats::Grip, GarageStats::Steering, GarageStats::Size};
const char* const BarPaths[] = {"Grip", "Steering", "Size"};

GarageStats& Stats(testing::TestEngine& game) {
  return game.Get("/Ui/Garage/Stats").RequireComponent<GarageStats>();
}
GarageStats& Stats(GarageScene& scene) {
  return Stats(scene.game);
}

// The length a bar's fill shows, in HUD units, and where its left end is (relative to the bar).
struct Shown {
  float length, left;
};
Shown FillOf(GarageScene& scene, Bar bar) {
  engine::Transform* fill =
      scene.game.Get("/Ui/Garage/Stats").Transform().Find(std::string(BarPaths[bar]) + "/Fill");
  const float width = fill->GameObject().RequireComponent<engine::MeshRenderer>().size.x;
  const float length = width * fill->LocalScale().x;
  return {length, fill->LocalPosition().x - length * 0.5f};
}

engine::GameObject& Template(GarageScene& scene, int idx) {
  return *scene.Row().collection.at(static_cast<std::size_t>(idx)).car;
}

TEST(GarageStats, TheBarsShowTheFocusedCarsOwnValuesAndFollowTheFocus) {
  GarageScene scene;
  scene.Open();
  GarageStats& stats = Stats(scene);
  // Labelled, in the HUD's capitals.
  for (auto [path, label] :
       {std::pair{"Grip", "GRIP"}, {"Steering", "STEERING"}, {"Size", "SIZE"}}) {
    EXPECT_EQ(scene.game.Get(std::string("/Ui/Garage/Stats/") + path + "/Label")
                  .RequireComponent<engine::TextMesh>()
                  .Text(),
              label);
  }
  std::vector<std::vector<float>> lengths;
  for (int idx : {0, 1, 2, 3, 1, 0}) {
    scene.FocusOn(idx);
    scene.Hold();
    SCOPED_TRACE("car " + std::to_string(idx));
    ASSERT_EQ(scene.Row().CarInFocusIdx(), idx);
    EXPECT_EQ(stats.ShownCar(), idx);
    // The car's own figures, from its template.
    const engine::GameObject& car = Template(scene, idx);
    const Player& driver = car.RequireComponent<Player>();
    GarageStats::Figures figures = GarageStats::Of(car);
    EXPECT_EQ(figures.grip, driver.grip);
    const engine::Vector3 box = car.RequireComponent<engine::BoxCollider>().size;
    EXPECT_FLOAT_EQ(figures.size, box.x * box.z * car.Transform().LocalScale().x *
                                      car.Transform().LocalScale().z);
    std::vector<float> row;
    for (Bar bar : Bars) {
      Shown shown = FillOf(scene, bar);
      EXPECT_NEAR(shown.left, -stats.barWidth * 0.5f, 1e-4f)
          << BarPaths[bar] << ": its left end stays";
      EXPECT_GT(shown.length, 0) << BarPaths[bar];
      EXPECT_LE(shown.length, stats.barWidth + 1e-4f) << BarPaths[bar];
      row.push_back(shown.length);
    }
    lengths.push_back(row);
  }
  // Back on a car, its bars are the same again; between different cars they differ.
  EXPECT_EQ(lengths[1], lengths[4]);
  EXPECT_EQ(lengths[0], lengths[5]);
  EXPECT_NE(lengths[0], lengths[1]);
  // The characters the garage promises: the Mini is the smallest, the Pickup the largest and
  // the least grippy, the Taxi slides slower than the Roadster.
  EXPECT_LT(lengths[1][GarageStats::Size], lengths[0][GarageStats::Size]);
  EXPECT_GT(lengths[2][GarageStats::Size], lengths[0][GarageStats::Size]);
  EXPECT_LT(lengths[2][GarageStats::Grip], lengths[0][GarageStats::Grip]);
  EXPECT_LT(lengths[3][GarageStats::Steering], lengths[0][GarageStats::Steering]);
}

// The bars are read from the template when the focus comes to a car: a changed template shows.
TEST(GarageStats, TheBarsAreReadFromTheCarsTemplate) {
  GarageScene scene;
  scene.Open();
  scene.FocusOn(1);
  scene.Hold();
  const float grip = FillOf(scene, GarageStats::Grip).length;
  const float size = FillOf(scene, GarageStats::Size).length;
  Player& driver = Template(scene, 0).RequireComponent<Player>();
  driver.grip = 1000;      // beyond the bar's range: full
  driver.turnImpulse = 0;  // no slide at all: the shortest bar
  Template(scene, 0).Transform().SetLocalScale({0.001f, 0.001f, 0.001f});
  scene.FocusOn(0);
  scene.Hold();
  EXPECT_FLOAT_EQ(FillOf(scene, GarageStats::Grip).length, Stats(scene).barWidth);
  EXPECT_GT(FillOf(scene, GarageStats::Grip).length, grip);
  EXPECT_LT(FillOf(scene, GarageStats::Steering).length, 0.05f * Stats(scene).barWidth);
  EXPECT_LT(FillOf(scene, GarageStats::Size).length, size);
}

// Screen rectangles, in pixels from the bottom left.
struct Rect {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void Add(engine::Vector3 p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The corners of a box (centre and size in the object's own units) on the screen.
Rect OnScreen(const engine::Camera& camera, const engine::Transform& at, engine::Vector3 centre,
              engine::Vector3 size, int width, int height) {
  Rect rect;
  for (int corner = 0; corner < 8; ++corner) {
    engine::Vector3 local{centre.x + size.x * ((corner & 1) ? 0.5f : -0.5f),
                          centre.y + size.y * ((corner & 2) ? 0.5f : -0.5f),
                          centre.z + size.z * ((corner & 4) ? 0.5f : -0.5f)};
    rect.Add(camera.WorldToScreenPoint(at.TransformPoint(local), width, height));
  }
  return rect;
}

// In the game's own scene, where the garage camera widens its view on a screen held upright.
TEST(GarageStats, TheBarsStandClearOfTheCarAndTheControlInBothOrientations) {
  struct Case {
    int width, height;
  } cases[] = {{1280, 720}, {1080, 2340}};
  // Asked before the scene is made: each answer comes from an engine of its own, whose end
  // takes the settings store away from the scene's (the autopilot's coins are saved).
  const int count = testing::CarScene::CarCount();
  std::vector<std::string> names;
  for (int idx = 0; idx < count; ++idx) names.push_back(testing::CarScene::CarName(idx));
  for (auto [width, height] : cases) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    testing::CarScene scene(0);
    scene.game.engine.Input().SetScreenSize(width, height);
    auto& screens = scene.game.Get("/Ui").RequireComponent<engine::Animator>();
    screens.SetBool("Show Garage", true);
    screens.Play("Hide Main Menu");
    scene.Row().Show();
    scene.game.RunFrames(GarageScene::ScreenMoveFrames);
    for (int idx = 0; idx < count; ++idx) {
      scene.Row().FocusCar(idx);
      scene.game.RunFrames(60);  // the camera eases onto the car
      SCOPED_TRACE(names[static_cast<std::size_t>(idx)]);
      ASSERT_EQ(Stats(scene.game).ShownCar(), idx);
      const engine::Camera& hud = HudCanvas::HudCamera(scene.game.World());
      engine::Transform& edge = *scene.game.Get("/Ui/Garage/Stats").Transform().Find("PanelEdge");
      Rect panel =
          OnScreen(hud, edge, {}, edge.GameObject().RequireComponent<engine::MeshRenderer>().size,
                   width, height);
      EXPECT_GE(panel.x0, 0);
      EXPECT_GE(panel.y0, 0);
      EXPECT_LE(panel.x1, static_cast<float>(width));
      EXPECT_LE(panel.y1, static_cast<float>(height));
      engine::Transform* holder = scene.game.Get("/Ui").Transform().Find("Garage/Back");
      ASSERT_NE(holder, nullptr);
      for (engine::Transform* control : holder->Children()) {
        if (control->GameObject().DestroyRequested()) continue;
        const auto& button = control->GameObject().RequireComponent<engine::BoxCollider>();
        Rect tap = OnScreen(hud, *control, button.center, button.size, width, height);
        EXPECT_FALSE(panel.Overlaps(tap)) << "the control under the garage screen";
      }
      engine::GameObject& copy = *scene.Row().GarageCars().at(static_cast<std::size_t>(idx));
      const auto& body = copy.RequireComponent<engine::BoxCollider>();
      Rect car = OnScreen(*scene.Row().GarageCamera(), copy.Transform(), body.center, body.size,
                          width, height);
      EXPECT_FALSE(panel.Overlaps(car))
          << "the focused car: " << car.x0 << "," << car.y0 << " - " << car.x1 << "," << car.y1;
    }
  }
}

}  // namespace
}  // namespace whirlix
