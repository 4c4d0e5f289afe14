// The garage's controls on the fixture row (GarageScene.h): the menu's garage control, the
// purchase at, above and below the price (and the profile stored right after it), the
// selection while the old car lies crashed or drives itself, the same car selected again, the
// back key under each control, and the invitation's log line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/garage/ButtonGarage.h"
#include "game/garage/ButtonGarageBuyVirtual.h"
#include "game/garage/ButtonGarageInvite.h"
#include "game/garage/ButtonGarageSelect.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageScene.h"

namespace whirlix {
namespace {

using engine::Quaternion;
using engine::Vector3;
using testing::GarageScene;

// Copies the folder as it stands, file by file. The games service's store works on a thread of
// its own and may add or remove its journal meanwhile; a crash leaves whichever was there.
void CopyAsItStands(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  // A listing error ends the walk instead of throwing: `error` is tested before each step, and an
  // iterator that fails equals `end`. A folder is visited before what it holds, so the target
  // folder exists by the time its files are copied.
  std::error_code error;
  for (fs::recursive_directory_iterator it(from, error), end; !error && it != end;
       it.increment(error)) {
    // Takes the failure of a single entry and is not looked at afterwards. If a file vanishes
    // between listing and copying, the type query yields false, the copy fails into this code and
    // the walk goes on with the next entry.
    std::error_code gone;  // the entry removed since it was listed
    // Worked out from the text of the two paths without touching the disk, so it holds even for an
    // entry already gone: "data/a/b" seen from "data" gives "a/b".
    const fs::path target = to / it->path().lexically_relative(from);
    if (it->is_directory(gone)) {
      fs::create_directories(target);
    } else {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, gone);
    }
  }
}

// Null gives "none", so a missing control fails a comparison with a readable name rather than
// ending the test run.
std::string Name(engine::GameObject* object) {
  return object ? object->Name() : "none";
}

const std::string& CoinLabel(GarageScene& scene) {
  return scene.game.Get("/Ui/Coins/Count").RequireComponent<engine::TextMesh>().Text();
}

// A running count: the tests compare it with the value taken just before a tap, so earlier sounds
// do not matter.
int Shutters(GarageScene& scene) {
  return scene.Audio().TimesPlayed("Shutter");
}

// ---- opening ---------------------------------------------------------------------------------

TEST(ButtonGarage, ATapMovesTheMenuOutAndOpensTheGarage) {
  GarageScene scene;
  // The handler is called directly and no frame runs before the first checks, so the flag, the
  // state and the active row must all be set within the call itself.
  scene.game.Get("/Ui/Menu/GarageOpen").RequireComponent<ButtonGarage>().OnTapReleased();
  EXPECT_TRUE(scene.Screens().GetBool("Show Garage"));
  EXPECT_EQ(scene.State(), "Hide Main Menu");
  EXPECT_TRUE(scene.Row().IsActive());
  scene.game.RunFrames(GarageScene::ScreenMoveFrames);
  EXPECT_EQ(scene.State(), "Show Garage");
  EXPECT_EQ(Name(scene.Control()), "Select") << "the control for the car selected at start-up";
}

// ---- buying ----------------------------------------------------------------------------------

TEST(ButtonGarageBuyVirtual, ThePriceShowsFromTheFrameTheControlIsMade) {
  GarageScene scene;
  scene.Open();
  scene.FocusOn(1);
  engine::GameObject* control = scene.Control();
  ASSERT_EQ(Name(control), "Buy");
  EXPECT_EQ(
      control->Transform().Find("Count")->GameObject().RequireComponent<engine::TextMesh>().Text(),
      "100");
}

TEST(ButtonGarageBuyVirtual, APurchaseNeedsAtLeastThePrice) {
  // The price is 100: a balance of exactly 100 buys and leaves 0, 150 leaves 50, while 99 is one
  // coin short and stays 99.
  struct Case {
    int balance;
    bool bought;
    int left;
  } cases[] = {{100, true, 0}, {150, true, 50}, {99, false, 99}, {0, false, 0}};
  for (auto [balance, bought, left] : cases) {
    SCOPED_TRACE("balance " + std::to_string(balance));
    GarageScene scene;
    scene.Open();
    scene.FocusOn(1);
    // Changes the balance of the running profile only. The refused cases also depend on this call
    // not writing prefs.json, since they expect no such file after the tap.
    scene.Profile().SetCoins(balance);
    engine::GameObject* buy = scene.Control();
    ASSERT_EQ(Name(buy), "Buy");
    engine::GameObject* driving = &scene.Car().GameObject();
    int shutters = Shutters(scene);
    std::size_t logLines = engine::Log::Recent().size();

    scene.ControlAs<ButtonGarageBuyVirtual>().OnTapReleased();

    EXPECT_EQ(scene.Profile().Coins(), left);
    // True means locked, so a purchase turns the Mini's entry false and a refusal leaves it true.
    EXPECT_EQ(scene.Profile().CarLock()[1], !bought);
    EXPECT_EQ(Shutters(scene), shutters + (bought ? 1 : 0));
    EXPECT_EQ(std::filesystem::exists(scene.game.dataPath / "prefs.json"), bought)
        << "stored at once after a purchase, not at all after a refusal";
    if (bought) {
      EXPECT_EQ(CoinLabel(scene), std::to_string(left));
      // No frame has run since the tap, so the old control still exists and is only marked for
      // removal. Control() passes over marked objects, which is why the next line finds the
      // successor instead of throwing about two controls.
      EXPECT_TRUE(buy->DestroyRequested());
      EXPECT_EQ(Name(scene.Control()), "Select");
    } else {
      EXPECT_EQ(scene.Control(), buy) << "refused silently";
      EXPECT_EQ(engine::Log::Recent().size(), logLines) << "not even a log line";
    }
    // Neither selected nor driven until the select control is tapped; the garage stays open.
    EXPECT_EQ(scene.Profile().SelectedCar(), 0);
    EXPECT_EQ(&scene.Car().GameObject(), driving);
    EXPECT_TRUE(scene.Row().IsActive());
    EXPECT_EQ(scene.State(), "Show Garage");
  }
}

TEST(ButtonGarageBuyVirtual, AGameKilledRightAfterAPurchaseKeepsTheCarAndTheBalance) {
  // Declared outside the inner block so that the copy outlives the first game. The copy is made
  // before that game is torn down, so nothing written during its shutdown can help the test pass.
  testing::TempDir kept;
  {
    GarageScene scene;
    scene.Open();
    scene.FocusOn(1);
    scene.Profile().SetCoins(130);
    scene.ControlAs<ButtonGarageBuyVirtual>().OnTapReleased();
    // What is on disk at this moment is all a crash would leave.
    CopyAsItStands(scene.game.dataPath, kept.Path());
  }
  // A second game started on the copied folder, with nothing seeded: 130 less the price of 100
  // must come back as 30, with the Mini open and the Pickup and the Taxi still locked.
  GarageScene later({}, kept.Path());
  EXPECT_EQ(later.Profile().Coins(), 30);
  EXPECT_EQ(later.Profile().CarLock(), (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(later.Profile().SelectedCar(), 0);
}

// ---- selecting -------------------------------------------------------------------------------

// The fixture with the Mini unlocked and focused in the open garage.
struct Selecting {
  // The lock entry is stored before the first frame, when the root starts up and makes the row.
  // Being a member initialiser, it is also done before the constructor's body opens the garage, so
  // focusing the Mini brings up the select control and not the purchase.
  GarageScene scene{[](GarageScene& s) { s.StoreBool("Mini", false, "KeyCarLock"); }};
  Selecting() {
    scene.Open();
    scene.FocusOn(1);
  }
  void Select() { scene.ControlAs<ButtonGarageSelect>().OnTapReleased(); }
};

TEST(ButtonGarageSelect, WhileTheOldCarDrivesTheNewOneTakesItsPlace) {
  Selecting s;
  GarageScene& scene = s.scene;
  scene.game.RunFrames(90);  // the autopilot drives the Roadster round for a while
  // A Ref reads as null once its object is destroyed, which the check after the next frame relies
  // on; a plain pointer would be left dangling.
  engine::Ref<engine::GameObject> old = &scene.Car().GameObject();
  ASSERT_FALSE(scene.Car().IsDead());
  Vector3 where = old->Transform().Position();
  Quaternion heading = old->Transform().Rotation();
  float speed = scene.Platform().Speed();
  // Switched off first, so that finding it on after the selection shows that the selection itself
  // turned it on.
  scene.Steer().SetAiEnabled(false);

  s.Select();

  Player& car = scene.Car();
  EXPECT_NE(&car.GameObject(), old.Get());
  EXPECT_EQ(TemplateName(car.GameObject().Name()), "Mini");
  EXPECT_EQ(old->Tag(), "Untagged") << "at once";
  // Both cars exist at this moment. Had the old one kept its tag until it was removed, this search
  // could return either of them.
  EXPECT_EQ(scene.game.World().FindWithTag("Player"), &car.GameObject());
  Vector3 at = car.Transform().Position();
  // Exact equality is possible because no frame has moved the new car yet. Only the height may
  // differ, as it comes from the new car's own box.
  EXPECT_EQ(at.x, where.x);
  EXPECT_EQ(at.z, where.z);
  // The box's size is in the car's local units, so its half height is multiplied by the scale: a
  // box 0.2 high at scale 0.5 would rest at 0.05.
  float halfHeight = car.GameObject().RequireComponent<engine::BoxCollider>().size.y * 0.5f *
                     car.Transform().LocalScale().y;
  EXPECT_FLOAT_EQ(at.y, halfHeight) << "on the platform by its own height";
  EXPECT_LT(Quaternion::Angle(car.Transform().Rotation(), heading), 0.01f);
  EXPECT_EQ(scene.Platform().Speed(), speed) << "the platform's speed is not touched";
  EXPECT_TRUE(scene.Steer().AiEnabled());
  EXPECT_EQ(scene.Profile().SelectedCar(), 1);
  EXPECT_FALSE(scene.Row().IsActive());
  EXPECT_FALSE(scene.Screens().GetBool("Show Garage"));
  EXPECT_EQ(scene.State(), "Hide Garage");

  scene.game.RunFrames(1);
  EXPECT_EQ(old.Get(), nullptr) << "the old car goes at the end of the frame";
  scene.game.RunFrames(300);
  EXPECT_FALSE(scene.Car().IsDead()) << "the new car drives itself on";
  EXPECT_EQ(scene.State(), "Show Main Menu");
}

TEST(ButtonGarageSelect, AfterACrashTheNewCarStartsAfreshOnTheStartLine) {
  Selecting s;
  GarageScene& scene = s.scene;
  scene.Car().Crash();  // under the autopilot: the platform slows, the HUD is not told
  scene.game.RunFrames(30);
  ASSERT_TRUE(scene.Car().IsDead());
  // Without a platform that has really slowed, the later check that its speed is back at the
  // initial value would prove nothing. The silent engine below serves the restart check in the
  // same way.
  ASSERT_LT(scene.Platform().Speed(), scene.Platform().InitialSpeed());
  ASSERT_FALSE(scene.Audio().IsPlayingSound("Engine"));
  int engineStarts = scene.Audio().TimesPlayed("Engine");
  engine::Ref<engine::GameObject> old = &scene.Car().GameObject();

  s.Select();

  Player& car = scene.Car();
  EXPECT_NE(&car.GameObject(), old.Get());
  Vector3 at = car.Transform().Position();
  EXPECT_EQ(at.x, 0) << "the start place, on the world's negative z axis";
  EXPECT_NEAR(at.z, -0.55f, 1e-3f) << "at the radius of the nearest checkpoint";
  const float height = car.GameObject().RequireComponent<engine::BoxCollider>().size.y;
  EXPECT_FLOAT_EQ(at.y, height * 0.5f * car.Transform().LocalScale().y) << "on its own wheels";
  EXPECT_EQ(scene.Platform().Speed(), scene.Platform().InitialSpeed());
  EXPECT_EQ(scene.Audio().TimesPlayed("Engine"), engineStarts + 1);
  EXPECT_TRUE(scene.Audio().IsPlayingSound("Engine"));
  // The loop flag is checked as well, since an engine sound started to play just once would still
  // pass the line above.
  EXPECT_TRUE(scene.Audio().SoundSource("Engine") && scene.Audio().Sounds().at("Engine").loop);
  EXPECT_TRUE(scene.Steer().AiEnabled());
  EXPECT_EQ(scene.Profile().SelectedCar(), 1);

  scene.game.RunFrames(300);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_FALSE(scene.Car().IsDead()) << "the autopilot drives the new car";
  EXPECT_EQ(scene.Car().GameObject().Transform().Parent(), nullptr);
}

TEST(ButtonGarageSelect, TheCarInUseSelectedAgainIsReplacedByANewOne) {
  GarageScene scene;
  scene.Open();
  engine::Ref<engine::GameObject> old = &scene.Car().GameObject();
  scene.ControlAs<ButtonGarageSelect>().OnTapReleased();
  // The old car is not destroyed before the frame ends, so the two addresses cannot coincide and a
  // difference does mean a new object.
  EXPECT_NE(&scene.Car().GameObject(), old.Get());
  EXPECT_EQ(TemplateName(scene.Car().GameObject().Name()), "Roadster");
  EXPECT_EQ(scene.Profile().SelectedCar(), 0);
  scene.game.RunFrames(1);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(scene.game.World().FindGameObjectsWithTag("Player").size(), 1u);
}

// ---- the back key and the invitation --------------------------------------------------------

TEST(GarageControls, TheBackKeyClosesTheGarageWithoutSelecting) {
  struct Case {
    int focus;
    const char* control;
  } cases[] = {{0, "Select"}, {1, "Buy"}, {2, "Invite"}};
  for (auto [focus, control] : cases) {
    SCOPED_TRACE(control);
    GarageScene scene;
    scene.Open();
    scene.FocusOn(focus);
    ASSERT_EQ(Name(scene.Control()), control);
    engine::GameObject* driving = &scene.Car().GameObject();
    // Escape is down for this one frame; the finger platform lets it go at the next poll, within
    // the frames run below.
    scene.PressBack();
    EXPECT_FALSE(scene.Row().IsActive());
    EXPECT_FALSE(scene.Screens().GetBool("Show Garage"));
    EXPECT_EQ(scene.State(), "Hide Garage");
    EXPECT_EQ(scene.Profile().SelectedCar(), 0);
    EXPECT_EQ(&scene.Car().GameObject(), driving);
    scene.game.RunFrames(GarageScene::ScreenMoveFrames);
    EXPECT_EQ(scene.State(), "Show Main Menu");
    EXPECT_FALSE(scene.game.engine.QuitRequested()) << "the main menu's rule did not fire";
    // Reopened, the garage is where it was left, a locked car too.
    scene.Open();
    EXPECT_EQ(scene.Row().CarInFocusIdx(), focus);
    EXPECT_EQ(Name(scene.Control()), control);
  }
}

TEST(ButtonGarageInvite, ATapOnlyWritesItsLogLine) {
  GarageScene scene;
  scene.Open();
  scene.FocusOn(2);
  // More than the 100 coins the Mini costs, so a control that charged for the car would show in
  // the balance.
  scene.Profile().SetCoins(500);
  engine::GameObject* invite = scene.Control();
  ASSERT_EQ(Name(invite), "Invite");
  // Emptied just before the tap, so the exact comparison below also shows that the frame logs
  // nothing else.
  engine::Log::Clear();
  // Goes through the engine's tap queue rather than straight to the handler, so it needs the
  // following frame to be delivered.
  scene.game.engine.QueueTap(*invite);
  scene.game.RunFrames(1);
  EXPECT_EQ(engine::Log::Recent(), (std::vector<std::string>{"Sending an invitation..."}));
  EXPECT_TRUE(scene.Profile().CarLock()[2]) << "the car stays locked";
  EXPECT_EQ(scene.Profile().Coins(), 500);
  EXPECT_EQ(scene.Control(), invite);
  EXPECT_TRUE(scene.Row().IsActive());
  EXPECT_FALSE(std::filesystem::exists(scene.game.dataPath / "prefs.json"));
}

}  // namespace
}  // namespace whirlix
