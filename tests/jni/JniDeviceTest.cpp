// The Android device bridge on a real VM with stand-in Android classes: the two share intents
// call by call, the device id (and its failure), television or phone, the back key on the main
// menu, and the constants read from their classes at each call. The journal of the stand-ins
// shows every call with the overload chosen and its arguments, in order.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Jvm.h"
#include "engine/core/Log.h"
#include "engine/platform/jni/JniDevice.h"
#include "game/flow/FlowScene.h"
#include "game/share/ButtonShare.h"
#include "game/util/GameHelper.h"
#include "support/TestEngine.h"

namespace whirlix::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* Store = "https://play.google.com/store/apps/details?id=com.whirlix.game";
// The device asks the provider for this name by itself; no test hands it to a share call. It has
// to match what the device uses, or getUriForFile throws.
constexpr const char* Authority = "com.whirlix.game.fileprovider";

// A game engine whose device is the JNI one, on the fixture's game activity, with the app's file
// provider serving the engine's data folder.
class JniDevice : public JvmTest {
 protected:
  // The base set-up runs first, since the activity comes from the fixture below this one.
  // Attaching follows before anything can ask the engine for its device, because a later attach
  // throws.
  void SetUp() override {
    JvmTest::SetUp();
    device = &engine::JniDevice::Attach(game.engine, BridgeTo(activity));
    StandIns::ProvideFiles(Authority, game.dataPath.string());
    photo = (game.dataPath / "Whirlix.png").string();
  }

  TestEngine game;
  // A plain pointer, filled in during SetUp because attaching needs the activity. The fixture does
  // not delete it.
  engine::JniDevice* device = nullptr;
  std::string photo;
};

std::string Quote(const std::string& text) {
  return "\"" + text + "\"";
}

// What the stand-in activity's startActivity shows of the share intent it was given.
std::string SendIntent(const std::string& name, const std::string& type, int flags,
                       const std::string& extras) {
  return name + "{action=\"android.intent.action.SEND\" type=" + Quote(type) +
         " flags=" + std::to_string(flags) + " extras={" + extras + "}}";
}

// The intent goes straight to startActivity with flags 0: plain text carries no file, so there is
// no permission to grant.
TEST_F(JniDevice, TheTextShareIsBuiltStepByStepAndStartedWithoutAChooser) {
  device->ShareText("Whirlix", Store);
  Lines expected = {
      "new Intent#1()",
      "Intent#1.setType(String \"text/plain\")",
      "Intent#1.setAction(String \"android.intent.action.SEND\")",
      "Intent#1.putExtra(String \"android.intent.extra.SUBJECT\", String \"Whirlix\")",
      "Intent#1.putExtra(String \"android.intent.extra.TEXT\", String " + Quote(Store) + ")",
      "Activity#1.startActivity(" +
          SendIntent("Intent#1", "text/plain", 0,
                     "android.intent.extra.SUBJECT=\"Whirlix\", android.intent.extra.TEXT=" +
                         Quote(Store)) +
          ")",
  };
  // Comparing the whole list also fails on an extra call, not just on a missing or reordered one.
  EXPECT_EQ(StandIns::Journal(), expected);
}

// Another app cannot open a path in the game's own folder, so the file travels as a content
// address with a read grant. The grant (flag 1) sits on the inner intent, and the chooser wraps
// that intent as its INTENT extra with flags 0 of its own.
TEST_F(JniDevice, TheImageShareGrantsTheProvidersAddressThroughTheChooser) {
  device->ShareImage("Whirlix", Store, photo, "png");
  std::string uri = std::string("content://") + Authority + "/files/Whirlix.png";
  std::string extras =
      "android.intent.extra.STREAM=" + uri +
      ", android.intent.extra.SUBJECT=\"Whirlix\", android.intent.extra.TEXT=" + Quote(Store);
  Lines expected = {
      "new Intent#1()",
      "Intent#1.setType(String \"image/png\")",
      "Intent#1.setAction(String \"android.intent.action.SEND\")",
      "Intent#1.putExtra(String \"android.intent.extra.SUBJECT\", String \"Whirlix\")",
      "Intent#1.putExtra(String \"android.intent.extra.TEXT\", String " + Quote(Store) + ")",
      "FileProvider.getUriForFile(Activity#1, String " + Quote(Authority) + ", File " +
          Quote(photo) + ") = " + uri,
      "Intent#1.putExtra(String \"android.intent.extra.STREAM\", Parcelable " + uri + ")",
      "Intent#1.addFlags(int 1)",
      "Intent.createChooser(Intent#1, CharSequence \"Share via\") = Intent#2",
      "Activity#1.startActivity(Intent#2{action=\"android.intent.action.CHOOSER\" type=null "
      "flags=0 extras={android.intent.extra.INTENT=" +
          SendIntent("Intent#1", "image/png", 1, extras) +
          ", android.intent.extra.TITLE=\"Share via\"}})",
  };
  EXPECT_EQ(StandIns::Journal(), expected);
}

// The file type is appended to "image/" unchecked, so an empty one gives "image/" and the share
// still goes ahead.
TEST_F(JniDevice, TheImageTypeIsWhateverTheFileTypeSays) {
  for (const char* fileType : {"png", "jpeg", ""}) {
    StandIns::Reset();
    device->ShareImage("Whirlix", Store, photo, fileType);
    Lines journal = StandIns::Journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[1], "Intent#1.setType(String \"image/" + std::string(fileType) + "\")");
  }
}

// The first row asks for a file outside the served folder, the second for a good file while only
// some other authority is registered. Either way the Java exception leaves ShareImage as a
// JavaError.
TEST_F(JniDevice, AFileTheProviderDoesNotServeEndsTheShareBeforeAnythingStarts) {
  struct Case {
    std::string file, authority, says;
  } cases[] = {
      {"/etc/hostname", Authority, "Failed to find configured root that contains /etc/hostname"},
      {photo, "com.example.other", "Couldn't find meta-data for provider with authority"},
  };
  for (const Case& c : cases) {
    // Takes the place of the registration made in SetUp; were that one still in force, the second
    // row would succeed.
    StandIns::ProvideFiles(c.authority, game.dataPath.string());
    try {
      device->ShareImage("Whirlix", Store, c.file, "png");
      ADD_FAILURE() << "the share of " << c.file << " went through";
    } catch (const engine::JavaError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    Lines journal = StandIns::Journal();
    ASSERT_FALSE(journal.empty());
    // The failed lookup being the last line proves that neither the chooser nor startActivity was
    // reached.
    EXPECT_NE(journal.back().find("FileProvider.getUriForFile("), std::string::npos)
        << journal.back();
    EXPECT_NE(journal.back().find(") throws"), std::string::npos) << journal.back();
  }
}

TEST_F(JniDevice, TheShareButtonSendsTheRadarPhotoItWrote) {
  game.engine.LoadSceneNow("MainMenu");
  game.RunFrames(1);
  ButtonShare& button = game.World().CreateObject("ShareButton").AddComponent<ButtonShare>();
  game.RunFrames(1);
  // Reading the journal also empties it, so this drops whatever the scene and the button did on
  // the way here. The numbers given to objects carry on.
  StandIns::Journal();
  // Writing the picture and sharing it both happen inside this call: no frame runs before the
  // checks.
  button.OnTapReleased();
  EXPECT_TRUE(std::filesystem::exists(photo));
  Lines journal = StandIns::Journal();
  // The same ten calls as an image share made directly: the address lookup is at index 5 and the
  // start at index 9.
  ASSERT_EQ(journal.size(), 10u);
  EXPECT_EQ(journal[5], "FileProvider.getUriForFile(Activity#1, String " + Quote(Authority) +
                            ", File " + Quote(photo) + ") = content://" + Authority +
                            "/files/Whirlix.png");
  // rfind from position 0 matches only at the very start, so this is a test for a prefix.
  EXPECT_EQ(journal[9].rfind(
                "Activity#1.startActivity(Intent#2{action=\"android.intent.action.CHOOSER\"", 0),
            0u)
      << journal[9];
}

TEST_F(JniDevice, EveryConstantIsReadFromItsClassAtEachCall) {
  // One share before the constants change, so that a value remembered from a first use would show
  // up below as the old one. It also uses up Intent#1, which is why the next share builds
  // Intent#2.
  device->ShareText("s", "t");
  StandIns::Journal();
  // Values are given as text even for int fields: "64" arrives in addFlags as the int 64.
  struct Change {
    const char* className;
    const char* field;
    const char* value;
  } changes[] = {
      {"android.content.Intent", "ACTION_SEND", "x.SEND"},
      {"android.content.Intent", "EXTRA_SUBJECT", "x.SUBJECT"},
      {"android.content.Intent", "EXTRA_TEXT", "x.TEXT"},
      {"android.content.Intent", "EXTRA_STREAM", "x.STREAM"},
      {"android.content.Intent", "FLAG_GRANT_READ_URI_PERMISSION", "64"},
      {"android.provider.Settings$Secure", "ANDROID_ID", "x_id"},
      {"android.content.Context", "UI_MODE_SERVICE", "x.uimode"},
      {"android.content.res.Configuration", "UI_MODE_TYPE_TELEVISION", "1"},
  };
  for (const Change& c : changes) StandIns::SetStatic(c.className, c.field, c.value);
  // The id is stored under the new key because the device looks it up by whatever ANDROID_ID holds
  // at that moment.
  StandIns::StoreSecure("x_id", "new id");

  device->ShareImage("s", "t", photo, "png");
  Lines share = StandIns::Journal();
  ASSERT_EQ(share.size(), 10u);
  EXPECT_EQ(share[2], "Intent#2.setAction(String \"x.SEND\")");
  EXPECT_EQ(share[3], "Intent#2.putExtra(String \"x.SUBJECT\", String \"s\")");
  EXPECT_EQ(share[4], "Intent#2.putExtra(String \"x.TEXT\", String \"t\")");
  EXPECT_EQ(share[6].rfind("Intent#2.putExtra(String \"x.STREAM\", Parcelable ", 0), 0u)
      << share[6];
  EXPECT_EQ(share[7], "Intent#2.addFlags(int 64)");

  EXPECT_EQ(device->UniqueDeviceId(), "new id");
  // The activity's mode is the normal one, 1, and the television constant was just set to 1, so
  // the comparison now holds.
  EXPECT_TRUE(device->IsTelevision()) << "a phone, once television reads as the normal mode";
  Lines asked = StandIns::Journal();
  // Two calls for the id, getting the resolver and then the string, and two for television,
  // getting the service and then its mode.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[1], "Settings.Secure.getString(ContentResolver#1, String \"x_id\") = \"new id\"");
  EXPECT_EQ(asked[2], "Activity#1.getSystemService(String \"x.uimode\") = UiModeManager#1");
}

// The watch row matters: it shows that the mode is compared with television itself, not merely
// found to differ from a phone's.
TEST_F(JniDevice, ATelevisionIsOneWhoseUiModeIsTheTelevisionOne) {
  struct Case {
    int modeType;
    bool television;
  } cases[] = {{StandIns::TelevisionMode, true},
               {StandIns::NormalMode, false},
               {StandIns::WatchMode, false}};
  for (const Case& c : cases) {
    // Clears the numbering, so each round's own activity is Activity#1 in the expected lines.
    StandIns::Reset();
    jobject device = StandIns::NewGameActivity(c.modeType);
    // Each round needs a new engine, since a device has to be attached before the engine is first
    // asked for one.
    TestEngine phone;
    engine::JniDevice::Attach(phone.engine, BridgeTo(device));
    EXPECT_EQ(GameHelper::IsAndroidTV(phone.engine), c.television) << c.modeType;
    Lines expected = {
        "Activity#1.getSystemService(String \"uimode\") = UiModeManager#1",
        "UiModeManager#1.getCurrentModeType() = " + std::to_string(c.modeType),
    };
    EXPECT_EQ(StandIns::Journal(), expected);
    // A global reference lives until it is deleted, and this one belongs to the round that made
    // the activity.
    JvmEnv().DeleteGlobalRef(device);
  }
}

// Unlike the device id, which turns a Java failure into no answer and a log line, this question
// lets the JavaError through, so callers must be ready for it.
TEST_F(JniDevice, AFailedJavaCallOfTheTelevisionQuestionReachesTheCaller) {
  StandIns::SetActivityField(activity, "refusal", "not now");
  try {
    GameHelper::IsAndroidTV(game.engine);
    ADD_FAILURE() << "no JavaError";
  } catch (const engine::JavaError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("getSystemService: java.lang.IllegalStateException: not now"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(JniDevice, TheDeviceIdIsTheSecureAndroidId) {
  engine::Log::Clear();
  EXPECT_EQ(GameHelper::GetUniqueDeviceId(game.engine), "9774d56d682e549c");
  Lines expected = {
      "Activity#1.getContentResolver() = ContentResolver#1",
      "Settings.Secure.getString(ContentResolver#1, String \"android_id\") = \"9774d56d682e549c\"",
  };
  EXPECT_EQ(StandIns::Journal(), expected);
  EXPECT_TRUE(engine::Log::Recent().empty());
  // The platform number is 1 with this device too, just as on the desktop.
  EXPECT_EQ(GameHelper::GetPlatformId(game.engine), 1);
}

// Two ways to have no id, told apart only by the log: a Java exception leaves one line with its
// cause, while a null from the settings leaves none. The caller gets an empty optional for both.
TEST_F(JniDevice, AnUnreadableDeviceIdAnswersNoneWithOneLogLine) {
  StandIns::SetStatic("android.provider.Settings$Secure", "refusal", "no access to android_id");
  engine::Log::Clear();
  EXPECT_EQ(GameHelper::GetUniqueDeviceId(game.engine), std::nullopt);
  std::vector<std::string> log = engine::Log::Recent();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[device] the device id cannot be read: "), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("java.lang.SecurityException: no access to android_id"), std::string::npos)
      << log[0];
  // No id stored at all is no failure: none, and nothing logged.
  StandIns::SetStaticNull("android.provider.Settings$Secure", "refusal");
  // Points the lookup at a key with nothing stored under it, so getString answers null instead of
  // throwing.
  StandIns::SetStatic("android.provider.Settings$Secure", "ANDROID_ID", "unset");
  // Drops the line logged by the first half, which would otherwise fail the check for an empty
  // log.
  engine::Log::Clear();
  EXPECT_EQ(GameHelper::GetUniqueDeviceId(game.engine), std::nullopt);
  EXPECT_TRUE(engine::Log::Recent().empty());
}

TEST_F(JniDevice, AttachingComesBeforeAnyoneAsksForADevice) {
  TestEngine other;
  engine::DeviceBridge::Of(other.engine);  // the desktop one
  // The first request settles which device an engine has, so attaching afterwards is refused with
  // a logic_error instead of replacing one that callers may already hold.
  EXPECT_THROW(engine::JniDevice::Attach(other.engine, BridgeTo(activity)), std::logic_error);
}

// ---- the back key ----------------------------------------------------------------------------

class BackKey : public JvmTest {};

// Only the main menu hands the key to the activity. From the garage and the results the activity
// gets no call at all, and in no row does the key quit the game.
TEST_F(BackKey, OnTheMainMenuItSendsTheTaskToTheBackAndTheGameGoesOn) {
  struct Case {
    const char* state;
    Lines journal;
  } cases[] = {{"Show Main Menu", {"Activity#1.moveTaskToBack(boolean true)"}},
               {"Show Garage", {}},
               {"Show Results", {}}};
  for (const Case& c : cases) {
    FlowScene scene;
    engine::JniDevice::Attach(scene.game.engine, BridgeTo(activity));
    scene.Screens().Play(c.state);
    // Discards any calls made while reaching the state, so that what remains comes from the key
    // press alone.
    StandIns::Journal();
    scene.PressBack();
    EXPECT_EQ(StandIns::Journal(), c.journal) << c.state;
    EXPECT_FALSE(scene.game.engine.Application().IsQuitting()) << c.state;
  }
}

// The exception stops inside the device: PressBack returns normally and the cause goes to the log.
// No state is played first, so the scene's starting state is one where the key sends the game to
// the background.
TEST_F(BackKey, ARefusalIsLoggedAndTheGameGoesOn) {
  StandIns::SetActivityField(activity, "refusal", "the task is locked");
  FlowScene scene;
  engine::JniDevice::Attach(scene.game.engine, BridgeTo(activity));
  // Cleared after the scene is built, since start-up may log lines of its own and exactly one is
  // expected.
  engine::Log::Clear();
  scene.PressBack();
  std::vector<std::string> log = engine::Log::Recent();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[device] the game cannot go to the background: "), std::string::npos)
      << log[0];
  EXPECT_NE(log[0].find("IllegalStateException: the task is locked"), std::string::npos) << log[0];
  EXPECT_FALSE(scene.game.engine.Application().IsQuitting());
}

}  // namespace
}  // namespace whirlix::testing
