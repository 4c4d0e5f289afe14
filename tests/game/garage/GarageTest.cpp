// The garage row on its fixture (GarageScene.h): the display copies and their locked look, the
// drag and its cap, the focus pick, the control swapped with the focus, the easing, the slide
// of the focused car, unlocking and the all-cars achievement, and the car to drive.

#include "game/garage/Garage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "game/garage/ButtonGarageBuyVirtual.h"
#include "game/garage/ButtonGarageInvite.h"
#include "game/garage/ButtonGarageSelect.h"
#include "game/garage/GarageCameraFit.h"
#include "game/garage/GarageScene.h"
#include "support/OffscreenGl.h"

namespace whirlix {
namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using testing::GarageScene;

// One engine step without a window. Distances expected below are speeds times this value, so they
// follow if the engine's step changes.
constexpr float Frame = engine::Time::HeadlessDeltaTime;

// Returns plain pointers into the car's hierarchy, valid only as long as the car itself. Renderers
// on switched-off objects are left out, because what they would draw says nothing about how the
// car looks.
std::vector<engine::MeshRenderer*> ShownRenderers(const engine::GameObject& car) {
  std::vector<engine::MeshRenderer*> shown;
  for (engine::MeshRenderer* renderer : car.GetComponentsInChildren<engine::MeshRenderer>()) {
    if (renderer->GameObject().ActiveInHierarchy()) shown.push_back(renderer);
  }
  return shown;
}

// Whether every renderer of the car draws in the locked colour, from a copy of its own.
bool LooksLocked(const engine::GameObject& car) {
  std::vector<engine::MeshRenderer*> shown = ShownRenderers(car);
  // all_of is true for an empty range, so without the check for empty a car that shows nothing
  // would count as locked. The colour is read from what is drawn, and the material must be the
  // renderer's own, so a darkened shared material does not pass.
  return !shown.empty() && std::all_of(shown.begin(), shown.end(), [](engine::MeshRenderer* r) {
    return r->HasOwnMaterial() && r->DrawnLook().color == Garage::LockedColor;
  });
}

// Whether no renderer of the car has a copy of its own: it draws as its template does.
bool LooksLikeItsTemplate(const engine::GameObject& car) {
  std::vector<engine::MeshRenderer*> shown = ShownRenderers(car);
  // The same guard as in LooksLocked, since none_of is also true for an empty range. The two
  // helpers are not opposites: a car with some renderers darkened and some not fails both, which
  // is why tests ask both.
  return !shown.empty() && std::none_of(shown.begin(), shown.end(), [](engine::MeshRenderer* r) {
    return r->HasOwnMaterial();
  });
}

// Null gives "none", so a missing control shows up as a readable mismatch in EXPECT_EQ instead of
// a crash.
std::string Name(engine::GameObject* object) {
  return object ? object->Name() : "none";
}

// ---- the row ---------------------------------------------------------------------------------

TEST(Garage, InitBuildsTheRowOfDisplayCopies) {
  GarageScene scene;
  Garage& row = scene.Row();
  const char* names[] = {"Roadster", "Mini", "Pickup", "Taxi"};
  int garageLayer = *scene.game.engine.Layers().IndexOf("Garage");
  int carLayer = *scene.game.engine.Layers().IndexOf("Car");
  engine::Transform* cars = scene.GarageObject().Transform().Find("Cars");
  ASSERT_NE(cars, nullptr);
  // An ASSERT, because the loop below takes copies 0 to 3 and must not run on a shorter row.
  ASSERT_EQ(row.GarageCars().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    engine::GameObject& copy = scene.Copy(i);
    EXPECT_EQ(copy.Name(), names[i]) << "the copy bears its template's name";
    EXPECT_EQ(copy.Tag(), "Untagged");
    EXPECT_EQ(copy.Transform().Parent(), cars);
    // Copies stand 0.12 apart along x in the order of the collection: the Roadster at 0, the Mini
    // at 0.12, the Pickup at 0.24, the Taxi at 0.36.
    EXPECT_EQ(copy.Transform().LocalPosition(), (Vector3{0.12f * i, 0, 0}));
    // Compared as an angle between the two rotations, because the components of a quaternion carry
    // rounding and may have the opposite sign for the same turn.
    EXPECT_LT(Quaternion::Angle(copy.Transform().LocalRotation(), Quaternion::Euler(0, 200, 0)),
              0.01f);
    EXPECT_EQ(copy.Layer(), garageLayer);
    // The layer change reaches the copy and its direct children and stops there: the tyre, a child
    // of a child, is expected on the Car layer just below.
    for (engine::Transform* child : copy.Transform().Children()) {
      EXPECT_EQ(child->GameObject().Layer(), garageLayer) << child->GameObject().Name();
    }
    EXPECT_EQ(copy.Transform().Find("WheelFL/Tyre")->GameObject().Layer(), carLayer)
        << "deeper parts keep their layers";
    // What makes a car drive is taken off the copies. GetNewCar must give a car that still has
    // these parts, which its own test checks.
    EXPECT_EQ(copy.GetComponent<Player>(), nullptr);
    EXPECT_EQ(copy.GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(copy.Transform().Find("Exhaust"), nullptr);
    EXPECT_NE(copy.GetComponent<engine::BoxCollider>(), nullptr) << "its colliders stay";
    EXPECT_EQ(LooksLocked(copy), i != 0) << "a new profile has every car but the first locked";
    EXPECT_EQ(LooksLikeItsTemplate(copy), i == 0);
  }
  // A copy that kept its template's tag would be found here too and raise the count above one.
  EXPECT_EQ(scene.game.World().FindGameObjectsWithTag("Player").size(), 1u)
      << "only the car on the platform";
  EXPECT_EQ(row.CarInFocusIdx(), 0);
  EXPECT_FALSE(row.IsActive());
  EXPECT_EQ(Name(scene.Control()), "Select") << "Init leaves the HUD's control alone";
}

TEST(Garage, TheFocusStartsOnTheSelectedCarAndANumberOutsideTheRowFallsBackToTheFirst) {
  // What a damaged or edited profile may hold; the profile itself accepts any number.
  for (auto [stored, focus] : {std::pair{2, 2}, {3, 3}, {4, 0}, {-1, 0}}) {
    // The callback writes the entries before the profile is loaded and the row is built, so the
    // scene starts as it would from a stored profile.
    GarageScene scene([stored](GarageScene& s) {
      s.StoreInt("SelectedCar", stored, "KeySelectedCar");
      // Cars 2 and 3 are unlocked so that the stored number alone decides the outcome. With four
      // cars the valid numbers are 0 to 3, so 4 is the first one past the end and -1 the last one
      // before the start; both give car 0.
      for (const char* name : {"Pickup", "Taxi"}) s.StoreBool(name, false, "KeyCarLock");
    });
    EXPECT_EQ(scene.Row().CarInFocusIdx(), focus) << "stored " << stored;
    // The profile's own number is put right as well, not just the garage's focus, so what is read
    // from it later is a valid index into the row.
    EXPECT_EQ(scene.Profile().SelectedCar(), focus) << "stored " << stored;
    EXPECT_EQ(TemplateName(scene.Car().GameObject().Name()),
              scene.Row().collection[static_cast<std::size_t>(focus)].car->Name());
  }
}

TEST(Garage, LockedCarsDrawInTheirOwnCopiesOfTheirMaterials) {
  GarageScene scene;
  // The shared headlight material and the templates keep their colours.
  engine::MeshRenderer& lamp = scene.Copy(1)
                                   .Transform()
                                   .Find("HeadlightL")
                                   ->GameObject()
                                   .RequireComponent<engine::MeshRenderer>();
  ASSERT_NE(lamp.SharedMaterial(), nullptr);
  // The shared material must keep its colour while the lamp draws dark: writing the locked colour
  // into the shared one would darken each object that uses it, unlocked cars included.
  EXPECT_NE(lamp.SharedMaterial()->mainColor, Garage::LockedColor);
  EXPECT_EQ(lamp.DrawnLook().color, Garage::LockedColor);
  const engine::GameObject& model = *scene.Row().collection[1].car;
  EXPECT_EQ(model.RequireComponent<engine::MeshRenderer>().color, *Color::FromHex("#3FA2F0"));
  EXPECT_TRUE(LooksLikeItsTemplate(scene.Car().GameObject())) << "the car on the platform";
  EXPECT_EQ(Garage::LockedColor, (Color::Gray() * 0.5f));
}

// ---- the focus -------------------------------------------------------------------------------

TEST(Garage, TheFocusIsTheCarNearestTheCameraAxisInFrontOfIt) {
  // The camera at (-10, 0, -1); the copies moved to exact places for one held frame.
  struct Case {
    // Printed when the case fails, to tell which row of the table it was.
    const char* label;
    float yaw;                   // the camera's turn about the vertical axis, degrees
    // The values are multiples of a quarter, which a float holds exactly next to -10. So -9.75 and
    // -10.25 are both exactly 0.25 from the axis and the ties are real ones, not decided by
    // rounding.
    std::vector<float> offsets;  // x of each copy relative to -10, at z 0
    // Nearest means the smallest angle to the axis. In the sideways case all four cars lie 1 unit
    // off the axis, which would be a tie by distance, but car 3 is 2 units ahead and so about 27
    // degrees off, against about 63 for car 1. With every car behind the camera the answer is 0,
    // not the car focused before.
    int focus;
  } cases[] = {
      {"straight ahead", 0, {0.5f, 0.25f, 0.75f, 1.0f}, 1},
      {"a tie goes to the lower number", 0, {0.5f, 0.25f, -0.25f, 1.0f}, 1},
      {"the same the other way round", 0, {0.5f, -0.25f, 0.25f, 1.0f}, 1},
      {"a tie further down the row", 0, {0.75f, 0.5f, 0.25f, -0.25f}, 2},
      {"one car exactly on the axis", 0, {0.25f, 0.5f, 0, 0.75f}, 2},
      {"turned away from every car", 180, {0.25f, 0.5f, 0, 0.75f}, 0},
      {"looking sideways at car 3", 90, {0.25f, 0.5f, -0.5f, 2.0f}, 3},
  };
  for (const Case& c : cases) {
    GarageScene scene;
    scene.Open();
    // Starting from car 3 makes the expected number a real change in each case but the last.
    scene.FocusOn(3);
    ASSERT_EQ(scene.Row().CarInFocusIdx(), 3);
    // The finger goes down before the camera is moved, because a held camera does not ease back:
    // the next frame sees exactly the place and turn given here.
    scene.Press();
    scene.Eye().SetPosition({-10, 0, -1});
    scene.Eye().SetRotation(Quaternion::Euler(0, c.yaw, 0));
    for (int i = 0; i < 4; ++i) scene.Copy(i).Transform().SetPosition({-10 + c.offsets[i], 0, 0});
    scene.Hold();
    EXPECT_EQ(scene.Row().CarInFocusIdx(), c.focus) << c.label;
  }
}

TEST(Garage, ARowOfOneCarKeepsTheFocusOnIt) {
  // The collection is cut in the setup callback, before the row is built from it. Cutting it later
  // would leave four copies standing.
  GarageScene scene([](GarageScene& s) { s.Row().collection.resize(1); });
  scene.Open();
  ASSERT_EQ(scene.Row().GarageCars().size(), 1u);
  // Far to either side, and turned away: the focus stays on car 0 and the control is kept.
  engine::GameObject* control = scene.Control();
  scene.Press(640);
  // Thirty steps of 40 pixels end at 640 - 1200 = -560, well off the screen, so the camera is
  // carried far past the only car.
  for (int frame = 0; frame < 30; ++frame) scene.MoveTo(640 - 40.0f * (frame + 1));
  EXPECT_EQ(scene.Row().CarInFocusIdx(), 0);
  scene.Eye().SetRotation(Quaternion::Euler(0, 180, 0));
  scene.Hold();
  EXPECT_EQ(scene.Row().CarInFocusIdx(), 0);
  scene.Release();
  // The same object, not just the same kind of control: a control is made anew when the focus
  // changes, and here it never did.
  EXPECT_EQ(scene.Control(), control);
}

TEST(Garage, AFocusChangeSwapsTheControlForTheFocusedCar) {
  GarageScene scene;
  scene.Open();
  // Dragging to the left moves the camera along the row towards the higher numbers.
  std::vector<int> visited{scene.Row().CarInFocusIdx()};
  std::vector<std::string> controls{Name(scene.Control())};
  engine::GameObject* before = scene.Control();
  scene.Press(1200);
  // Stops as soon as car 3 is in focus. Twenty steps of 40 pixels at most lead from 1200 to 400,
  // and if the row were not crossed by then, the comparison of the visited cars below would fail.
  for (int frame = 0; frame < 20 && visited.back() != 3; ++frame) {
    scene.MoveTo(1200 - 40.0f * (frame + 1));
    // The focus and the control are read after the same frame, so this also checks that both
    // change together. The two lists grow in step: entry i of the controls belongs to entry i of
    // the cars visited.
    if (scene.Row().CarInFocusIdx() != visited.back()) {
      visited.push_back(scene.Row().CarInFocusIdx());
      controls.push_back(Name(scene.Control()));
      // The old control was removed at the end of that frame: compare, never dereference it.
      EXPECT_NE(scene.Control(), before) << "the old control goes at the end of the frame";
      // Kept as an address to compare with. The new control is made while the old one still
      // exists, so the two cannot share an address.
      before = scene.Control();
    } else {
      EXPECT_EQ(scene.Control(), before) << "no new control while the focus stays";
    }
  }
  scene.Release();
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(controls, (std::vector<std::string>{"Select", "Buy", "Invite", "Buy"}));
  // The drag ended on car 3, so this is the Taxi's price as its buy control carries it.
  EXPECT_EQ(scene.ControlAs<ButtonGarageBuyVirtual>().coins, 100);

  // Back to the unlocked first car: the select control again.
  scene.FocusOn(0);
  EXPECT_EQ(Name(scene.Control()), "Select");
  EXPECT_NE(scene.Control()->GetComponent<ButtonGarageSelect>(), nullptr);

  // Between two unlocked cars the select control is made afresh.
  scene.Profile().CarLock()[1] = false;
  // A Ref turns null once its object is destroyed, so it can still be asked after the frame that
  // removes the control; a plain pointer could not.
  engine::Ref<engine::GameObject> first = scene.Control();
  scene.FocusOn(1);
  EXPECT_EQ(first.Get(), nullptr) << "removed at the end of the frame";
  EXPECT_EQ(Name(scene.Control()), "Select");
  // The new control has to sit exactly on its holder, without an offset or scale brought along
  // from where it was made.
  EXPECT_EQ(scene.Control()->Transform().LocalPosition(), Vector3::Zero());
  EXPECT_EQ(scene.Control()->Transform().LocalScale(), Vector3::One());
}

// ---- the drag --------------------------------------------------------------------------------

TEST(Garage, ADragMovesTheCameraByAtMostThreePercentOfTheScreenPerFrame) {
  struct Case {
    float fraction;  // of the screen width, moved in one frame
    // This is -50 times the fraction, with the fraction first held within 0.03 either way: -0.02
    // gives 1, while 0.05 and 0.5 both stop at -1.5. The sign is opposite because the row follows
    // the finger, so the camera goes the other way.
    float moved;     // the camera's x, in units per second of the frame
  } cases[] = {{0, 0},         {0.01f, -0.5f}, {-0.02f, 1}, {0.03f, -1.5f},
               {0.05f, -1.5f}, {0.5f, -1.5f},  {-1, 1.5f}};
  for (auto [fraction, moved] : cases) {
    GarageScene scene;
    scene.Open();
    Vector3 before = scene.Eye().Position();
    scene.Press(640);
    ASSERT_EQ(scene.Eye().Position(), before) << "the press only marks the place";
    scene.MoveTo(640 + fraction * GarageScene::Width);
    Vector3 after = scene.Eye().Position();
    EXPECT_NEAR(after.x - before.x, moved * Frame, 1e-5f) << "moved " << fraction;
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    // The next frame measures only its own movement.
    scene.Hold();
    EXPECT_NEAR(scene.Eye().Position().x, after.x, 1e-6f) << "held still after " << fraction;
  }
}

TEST(Garage, TheCameraWaitsWhileHeldAndEasesOnceTheFingerIsUp) {
  GarageScene scene;
  scene.Open();
  scene.FocusOn(2);
  float target = Garage::NominalPlace(2).x;
  // Push the camera half a car off its place, then hold and lift without moving.
  scene.Press(640);
  Vector3 at = scene.Eye().Position();
  // The push of 0.05 is less than half of the 0.12 between two cars, so car 2 is still the nearest
  // (0.05 against 0.07 to car 3) and keeps the focus checked at the end.
  scene.Eye().SetPosition({target + 0.05f, at.y, at.z});
  for (int frame = 0; frame < 3; ++frame) {
    scene.Hold();
    EXPECT_FLOAT_EQ(scene.Eye().Position().x, target + 0.05f) << "held frame " << frame;
  }
  // Lifted where it was pressed, so the release adds no drag. That frame still counts as held; the
  // easing begins with the one after it.
  scene.Release(640);
  EXPECT_FLOAT_EQ(scene.Eye().Position().x, target + 0.05f) << "the frame of the release";
  scene.Hold();
  EXPECT_NEAR(scene.Eye().Position().x, target + 0.05f * (1 - 10 * Frame), 1e-5f)
      << "eases from the next frame";
  EXPECT_EQ(scene.Row().CarInFocusIdx(), 2);
}

TEST(Garage, TheEasingCoversTenTimesTheFrameDurationOfTheWay) {
  struct Case {
    // The part covered is ten times the duration, at most 1: 0.02 s gives 0.2, and 0.25 s would
    // give 2.5 but stops at 1. Without that limit a long frame would throw the camera past its
    // target.
    float frame, covered;
  } cases[] = {{1.0f / 60, 1.0f / 6}, {0.02f, 0.2f}, {0.05f, 0.5f}, {0.1f, 1}, {0.25f, 1}};
  for (auto [frame, covered] : cases) {
    GarageScene scene;
    scene.Open();
    Vector3 at = scene.Eye().Position();
    float target = Garage::NominalPlace(0).x;
    // This is beyond the places of cars 1 and 2, yet the camera must head back to car 0: with no
    // finger down it eases to the car already in focus and does not pick a new one.
    scene.Eye().SetPosition({target + 0.3f, at.y, at.z});
    scene.SetFrameDuration(frame);
    scene.Hold();
    EXPECT_NEAR(scene.Eye().Position().x, target + 0.3f * (1 - covered), 1e-5f)
        << "a frame of " << frame << " s";
    // Easing works along the row alone; the camera's height and distance stay exactly as they
    // were.
    EXPECT_EQ(scene.Eye().Position().y, at.y);
    EXPECT_EQ(scene.Eye().Position().z, at.z);
  }
}

TEST(Garage, ClosedItIgnoresTheFinger) {
  GarageScene scene;
  Vector3 before = scene.Eye().Position();
  scene.Press(640);
  for (int frame = 0; frame < 10; ++frame) scene.MoveTo(600 - 40.0f * frame);
  scene.Release();
  EXPECT_EQ(scene.Eye().Position(), before);
  EXPECT_EQ(scene.Row().CarInFocusIdx(), 0);
  // Car 0 is in focus and would slide forward in an open garage, so its resting place shows that
  // the slide stops with the garage closed as well.
  EXPECT_EQ(scene.Copy(0).Transform().LocalPosition(), Vector3::Zero()) << "no slide either";
}

// ---- the slide -------------------------------------------------------------------------------

TEST(Garage, TheFocusedCarSlidesForwardWhenTheCameraLooksStraightAtIt) {
  // The camera level with the row, 0.6 in front of car 2, turned by `yaw` degrees.
  for (float yaw : {0.0f, 0.3f, -0.5f, 0.7f, 0.9f, 2.0f}) {
    GarageScene scene;
    scene.Open();
    scene.FocusOn(2);
    // The x is already car 2's nominal place, so the easing in the next frame has nothing to move.
    // With the height at 0 as well, the yaw alone decides how straight the camera looks at the
    // car.
    scene.Eye().SetPosition({Garage::NominalPlace(2).x, 0, -0.6f});
    scene.Eye().SetRotation(Quaternion::Euler(0, yaw, 0));
    scene.Hold();
    // The slide grows with the cosine of the angle above 0.9999. Straight on it is (1 - 0.9999) *
    // 1000 = 0.1, the most there is; at 0.3 degrees about 0.086, at 0.7 about 0.025. It reaches 0
    // near 0.81 degrees, so 0.9 and 2 expect no slide.
    float f = engine::Mathf::Clamp01((std::cos(yaw * engine::Mathf::Deg2Rad) - 0.9999f) * 1000);
    for (int i = 0; i < 4; ++i) {
      engine::Transform& copy = scene.Copy(i).Transform();
      // The slide follows the car's own forward, which is turned with the display copy, and starts
      // from its resting place. The other three must stay at rest.
      Vector3 expected = Vector3{0.12f * i, 0, 0} + copy.Forward() * (i == 2 ? f : 0);
      // The factor 1000 enlarges the rounding of a float cosine near 1 to about 6e-5, so a much
      // tighter tolerance would fail on rounding alone.
      EXPECT_NEAR(Vector3::Distance(copy.LocalPosition(), expected), 0, 2e-4f)
          << "car " << i << ", camera turned " << yaw;
    }
  }
}

TEST(Garage, ThePortraitScreenWidensTheGarageView) {
  GarageScene scene;
  engine::GameObject& eye = scene.Row().GarageCamera()->GameObject();
  GarageCameraFit& fit = eye.AddComponent<GarageCameraFit>();
  fit.fieldOfView = 28;
  fit.minAspect = 1.25f;
  struct Case {
    // From the least aspect upwards the angle stays 28. Below it the angle is 2 * atan(tan(14) *
    // 1.25 / aspect), in degrees: at aspect 1 that is 2 * atan(0.3117), about 34.62, and at 1080
    // by 2340 it is 2 * atan(0.6753), about 68.06.
    float aspect, fieldOfView;
  } cases[] = {{16.0f / 9, 28}, {1.25f, 28}, {1, 34.6203f}, {1080.0f / 2340, 68.0594f}};
  for (auto [aspect, fieldOfView] : cases) {
    EXPECT_NEAR(fit.FieldOfViewFor(aspect), fieldOfView, 1e-3f) << "aspect " << aspect;
    // The same half-width at unit distance as at the least aspect.
    float halfWidth = std::tan(fit.FieldOfViewFor(aspect) * 0.5f * engine::Mathf::Deg2Rad) * aspect;
    // At or below the least aspect both sides are equal in theory, so the small addition absorbs
    // rounding. At 16:9 the view is truly wider.
    EXPECT_GE(halfWidth + 1e-5f, std::tan(14 * engine::Mathf::Deg2Rad) * 1.25f) << aspect;
  }
  scene.game.engine.Input().SetScreenSize(1080, 2340);
  scene.Open();
  EXPECT_NEAR(scene.Row().GarageCamera()->fieldOfView, 68.0594f, 1e-3f);
}

// ---- unlocking -------------------------------------------------------------------------------

TEST(Garage, UnlockingRebuildsTheCopyInItsOwnColoursAndOffersTheSelectControl) {
  GarageScene scene;
  scene.Open();
  scene.FocusOn(1);
  // Held as a Ref so that the test can see both that the slot has a new object and, a frame later,
  // that the old one is destroyed.
  engine::Ref<engine::GameObject> locked = &scene.Copy(1);
  ASSERT_TRUE(LooksLocked(*locked));
  ASSERT_EQ(Name(scene.Control()), "Buy");
  scene.Row().UnlockCurrentlySelected();
  EXPECT_FALSE(scene.Profile().CarLock()[1]);
  EXPECT_NE(&scene.Copy(1), locked.Get()) << "a fresh copy takes the slot at once";
  EXPECT_EQ(Name(scene.Control()), "Select");
  EXPECT_EQ(scene.Profile().SelectedCar(), 0) << "unlocking selects nothing";
  // Destruction waits for the end of a frame, so one has to run before the old copy can be found
  // gone.
  scene.Hold();
  EXPECT_EQ(locked.Get(), nullptr) << "the darkened copy is gone";
  engine::GameObject& fresh = scene.Copy(1);
  EXPECT_EQ(fresh.Name(), "Mini");
  EXPECT_EQ(fresh.Transform().Parent(), scene.Copy(0).Transform().Parent());
  EXPECT_TRUE(LooksLikeItsTemplate(fresh));
  EXPECT_EQ(fresh.RequireComponent<engine::MeshRenderer>().DrawnLook().color,
            *Color::FromHex("#3FA2F0"));
  EXPECT_TRUE(LooksLocked(scene.Copy(2))) << "the others stay darkened";
}

TEST(Garage, UnlockingTheLastLockedCarReportsTheAllCarsAchievement) {
  GarageScene scene;
  scene.Open();
  const std::string& achievement = scene.Social().AchievementUnlockAllCars();
  // The last car unlocked is not the last in the row, so the report has to come from all the locks
  // being open and not from reaching car 3. Counting the entries also catches a second report of
  // the same achievement.
  for (int idx : {3, 1, 2}) {
    scene.FocusOn(idx);
    scene.Row().UnlockCurrentlySelected();
    int reported =
        static_cast<int>(std::count(scene.Social().ReportedAchievements().begin(),
                                    scene.Social().ReportedAchievements().end(), achievement));
    EXPECT_EQ(reported, idx == 2 ? 1 : 0) << "after car " << idx;
  }
  EXPECT_TRUE(scene.Profile().AllCarsUnlocked());
}

TEST(Garage, LockedAndUnlockedCarsShowOnScreen) {
  std::string why;
  // Made before the scene and so destroyed after it, which keeps the GL context alive while the
  // scene's renderer goes. Where no context can be had, `why` holds the reason and the test is
  // skipped.
  auto context = testing::OffscreenGl(64, 64, why);
  if (!context) GTEST_SKIP() << why;
  GarageScene scene;
  // The same size as the context, so the pixels read back are the whole picture.
  scene.game.engine.Input().SetScreenSize(64, 64);
  auto& renderer = static_cast<engine::GlRenderer&>(
      scene.game.engine.AddModule(std::make_unique<engine::GlRenderer>()));
  scene.Open();
  scene.FocusOn(1);
  scene.Hold();
  // The Mini's sky blue body, lit: blue well above red; a locked car is grey all over.
  auto blueBody = [&] {
    engine::PixelImage picture = renderer.ReadPixels();
    int found = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        Color c = picture.Pixel(x, y);
        // In grey, blue equals red, so no shade of a locked car passes however it is lit. The
        // Mini's own #3FA2F0 has blue 0.94 and red 0.25, which leaves room for shading before the
        // difference falls to 0.3.
        if (c.b > 0.6f && c.b > c.r + 0.3f) ++found;
      }
    }
    return found;
  };
  EXPECT_EQ(blueBody(), 0) << "locked";
  scene.Row().UnlockCurrentlySelected();
  // Unlocking only changes the scene; a frame must be drawn before the new copy appears in the
  // pixels.
  scene.Hold();
  EXPECT_GT(blueBody(), 25) << "unlocked (the Mini is the smallest car)";
}

// ---- opening, closing and the car to drive ---------------------------------------------------

TEST(Garage, ShowAndHideSwitchTheCameraAndHideMaySelectTheFocusedCar) {
  GarageScene scene;
  // The order matters because both rounds share one scene: closing without selecting must leave
  // car 0 selected, which could not be told once the other round had selected car 2.
  for (bool selectFocused : {false, true}) {
    scene.Row().Show();
    EXPECT_TRUE(scene.Row().IsActive());
    EXPECT_TRUE(scene.Row().GarageCamera()->GameObject().ActiveSelf());
    scene.FocusOn(2);
    scene.Row().Hide(selectFocused);
    EXPECT_FALSE(scene.Row().IsActive());
    EXPECT_EQ(scene.Profile().SelectedCar(), selectFocused ? 2 : 0);
    EXPECT_EQ(scene.Row().CarInFocusIdx(), 2) << "the focus survives closing";
    scene.FocusOn(0);
    EXPECT_EQ(scene.Row().CarInFocusIdx(), 2) << "closed, the finger changes nothing";
  }
}

TEST(Garage, GetNewCarSelectsTheFocusedCarAndMakesACompleteCarOfItsModel) {
  GarageScene scene;
  scene.Open();
  scene.FocusOn(3);
  Player& made = scene.Row().GetNewCar();
  engine::GameObject& car = made.GameObject();
  EXPECT_EQ(scene.Profile().SelectedCar(), 3);
  EXPECT_EQ(TemplateName(car.Name()), "Taxi");
  EXPECT_EQ(car.Tag(), "Player");
  // The car stands at the top of the scene, not under the row's "Cars" as the display copies do.
  EXPECT_EQ(car.Transform().Parent(), nullptr);
  EXPECT_NE(car.GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_NE(car.Transform().Find("Exhaust"), nullptr);
  const engine::GameObject& model = *scene.Row().collection[3].car;
  // Place, turn and size come from the template. The display copy's place in the row and its turn
  // must not carry over to the car that is driven.
  EXPECT_EQ(car.Transform().Position(), model.Transform().Position());
  EXPECT_LT(Quaternion::Angle(car.Transform().Rotation(), model.Transform().Rotation()), 0.01f);
  EXPECT_EQ(car.Transform().LocalScale(), model.Transform().LocalScale());
}

TEST(Garage, TemplateNameCutsTheInstanceSuffix) {
  // A name without the suffix stays whole, a repeated suffix goes entirely, and a name that is
  // nothing but the suffix becomes empty.
  for (auto [name, cut] : {std::pair{"Roadster(Clone)", "Roadster"},
                           {"Mini", "Mini"},
                           {"Taxi(Clone)(Clone)", "Taxi"},
                           {"(Clone)", ""}}) {
    EXPECT_EQ(TemplateName(name), cut) << name;
  }
}

}  // namespace
}  // namespace whirlix
