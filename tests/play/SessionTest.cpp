// Play-through tests of the real program: each test starts build/whirlix as a player or a CI job
// would, with its own data folder, and judges it by its exit status, what it printed and the
// state dump it wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Version.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;
using testing::TestData;

using testing::Finished;
using testing::ReadDump;
using testing::ReadFile;
using testing::WriteFile;

// Runs whirlix in a scratch folder under `sandbox` (see support/Program.h).
Finished RunWhirlix(const TempDir& sandbox, const std::vector<std::string>& arguments,
                    const std::optional<fs::path>& assets = std::nullopt) {
  // The program works in its own "run" folder, so what it writes by relative path stays apart from
  // the data folder, scripts and dumps that the tests put directly in the sandbox.
  return testing::RunWhirlix(sandbox.Path() / "run", arguments, assets);
}

// Runs a headless session of `frames` frames into `dataDir`; answers the final dump.
json PlayHeadless(const TempDir& sandbox, long long frames, const fs::path& dataDir,
                  const std::vector<std::string>& extra = {},
                  const std::optional<fs::path>& assets = std::nullopt) {
  // A test may play twice in one sandbox, as AScriptedQuitEndsTheRunAfterItsFrame does, and both
  // runs then use this one path. Removing the old dump keeps an earlier run's state from being
  // read as this run's.
  fs::path dump = sandbox.Path() / "end.json";
  fs::remove(dump);
  std::vector<std::string> arguments{"--headless", "--frames",       std::to_string(frames),
                                     "--data-dir", dataDir.string(), "--dump-state",
                                     dump.string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  Finished run = RunWhirlix(sandbox, arguments, assets);
  // An ASSERT cannot stand here, because it returns without a value and this function answers a
  // json. A failed run is therefore recorded and the function still goes on to read the dump.
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  return ReadDump(dump);
}

// The lookup uses at(), which throws when "log" is absent; operator[] on a const json must not be
// given a missing key. Any element that is not a string makes get() throw as well.
std::vector<std::string> LogLines(const json& dump) {
  return dump.at("log").get<std::vector<std::string>>();
}

// Counts lines equal to the whole text given, so a longer line that merely contains it adds
// nothing.
long Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// Both texts are compared with whole log lines, so a change in the wording, quotes or spacing of
// the scene loader's message has to be made here too.
constexpr const char* SplashLoaded = "[scene] loading \"Splash\"";
constexpr const char* MainMenuLoaded = "[scene] loading \"MainMenu\"";

// ---- start-up ----------------------------------------------------------------------------------

enum class Kind { Integer, Number, String, Boolean, Object, Array };

// Integer is the stricter of the two number kinds: 60 passes it and 60.0 does not, while Number
// accepts both. Use Integer for counts and Number where the value may carry a fraction.
bool IsKind(const json& value, Kind kind) {
  switch (kind) {
    case Kind::Integer:
      return value.is_number_integer();
    case Kind::Number:
      return value.is_number();
    case Kind::String:
      return value.is_string();
    case Kind::Boolean:
      return value.is_boolean();
    case Kind::Object:
      return value.is_object();
    case Kind::Array:
      return value.is_array();
  }
  // Reached only by a value outside the enumeration. The switch has no default, which lets a
  // compiler warn when a new Kind is added without a case of its own.
  return false;
}

// Checks one long run from four sides: the clock and scene at its end, the presence and kind of
// the dump's members, the agreement between the "car" member and the object list, and the order of
// scene loads in the log. At 1/60 s a frame, 600 frames come to the 10 seconds expected.
TEST(SessionTest, TenSecondsHeadlessEndOnTheMainMenuWithACompleteDump) {
  TempDir sandbox;
  json dump = PlayHeadless(sandbox, 600, sandbox.Path() / "data");

  // value() answers its default when the member is missing, and each default here differs from
  // what is expected, so a missing member fails the comparison instead of throwing.
  EXPECT_EQ(dump.value("frame", -1), 600);
  EXPECT_NEAR(dump.value("time", 0.0), 10.0, 1e-4);
  EXPECT_EQ(dump.value("scene", ""), "MainMenu");

  struct Member {
    const char* pointer;
    Kind kind;
  };
  // The pointers are JSON pointers, so "/audio/music/id" walks down three levels and a missing
  // parent fails the same check as a missing leaf.
  const Member members[] = {
      {"/frame", Kind::Integer},
      {"/time", Kind::Number},
      {"/scene", Kind::String},
      {"/profile", Kind::Object},
      {"/ui/state", Kind::String},
      {"/ui/tag", Kind::String},
      {"/ui/score", Kind::Integer},
      {"/platform/speed", Kind::Number},
      {"/platform/initialSpeed", Kind::Number},
      {"/platform/mph", Kind::Integer},
      {"/car/crashed", Kind::Boolean},
      {"/car/position", Kind::Array},
      {"/car/radius", Kind::Number},
      {"/car/aiEnabled", Kind::Boolean},
      {"/audio/paused", Kind::Boolean},
      {"/audio/pitch", Kind::Number},
      {"/audio/music/id", Kind::String},
      {"/audio/music/playing", Kind::Boolean},
      {"/audio/sources", Kind::Object},
      {"/social/authenticated", Kind::Boolean},
      {"/social/rank", Kind::Integer},
      {"/social/rows", Kind::Array},
      {"/ads/bannerVisible", Kind::Boolean},
      {"/ads/interstitialShowing", Kind::Boolean},
      {"/objects", Kind::Object},
      {"/log", Kind::Array},
  };
  for (const Member& member : members) {
    json::json_pointer pointer(member.pointer);
    // This has to stop the test before the lookup below: dump is not const, and operator[] with a
    // pointer would create the missing member as null instead of failing.
    ASSERT_TRUE(dump.contains(pointer)) << member.pointer;
    EXPECT_TRUE(IsKind(dump[pointer], member.kind)) << member.pointer << " = " << dump[pointer];
  }
  const json& position = dump["car"]["position"];
  EXPECT_EQ(position.size(), 3u);
  for (const json& coordinate : position) EXPECT_TRUE(coordinate.is_number()) << position;
  // The menu's autopilot keeps the car out on the deck, so the radius is not a trivial zero.
  EXPECT_GT(dump["car"]["radius"].get<double>(), 0.1) << dump["car"];
  // The radius is the distance from the vertical axis through the origin, so only x (index 0) and
  // z (index 2) enter and the height is left out. A car at (3, 1, 4) would have to report 5. The
  // comparison is made in floats and allows a few units in the last place.
  EXPECT_FLOAT_EQ(dump["car"]["radius"].get<float>(),
                  std::hypot(position[0].get<float>(), position[2].get<float>()))
      << dump["car"];

  // The speed still equals the initial speed after ten seconds, so time on the menu does not speed
  // the platform up. JSON numbers compare by value, so 50 and 50.0 would both pass.
  EXPECT_EQ(dump["platform"]["speed"], 50.0);
  EXPECT_EQ(dump["platform"]["initialSpeed"], 50.0);
  EXPECT_EQ(dump["platform"]["mph"], 60);

  const json& objects = dump["objects"];
  // The loop below finds the car by its Player component, not by its path. Counting the matches
  // matters: with none, the position comparison inside the loop would never run and the test would
  // pass without it.
  int cars = 0;
  for (const auto& [path, entry] : objects.items()) {
    EXPECT_TRUE(entry.contains("active") && entry["active"].is_boolean()) << path;
    // A hard stop, since the lines below walk through this list and search it.
    ASSERT_TRUE(entry.contains("components") && entry["components"].is_array()) << path;
    for (const json& name : entry["components"]) EXPECT_TRUE(name.is_string()) << path;
    EXPECT_TRUE(!entry.contains("text") || entry["text"].is_string()) << path;
    ASSERT_TRUE(entry.contains("position") && entry["position"].size() == 3) << path;
    // The car's own object reports the same world position as the "car" member.
    const json& components = entry["components"];
    if (std::find(components.begin(), components.end(), "Player") != components.end()) {
      ++cars;
      // An exact comparison of all three coordinates, with no tolerance: both members must be
      // written from the same position at the same moment.
      EXPECT_EQ(entry["position"], position) << path;
    }
  }
  EXPECT_EQ(cars, 1);
  for (const char* path :
       {"/Global", "/Global/AudioMgr", "/Global/ServerData", "/Global/UserData", "/Global/Social",
        "/Global/Utils", "/Ui", "/Base/Platform", "/Base/Platform/Coins"}) {
    ASSERT_TRUE(objects.contains(path)) << path;
    EXPECT_EQ(objects[path]["active"], true) << path;
  }
  EXPECT_EQ(objects["/Base/Platform"]["position"], json::array({0.0, 0.0, 0.0}))
      << "the platform turns about the world origin";
  // The splash scene is gone once the menu is up.
  EXPECT_FALSE(objects.contains("/SplashScreen"));

  std::vector<std::string> log = LogLines(dump);
  // find() answers the first match, so the order is judged on the first load of each scene. Both
  // results must be checked against end() before they are compared, or a missing menu line would
  // still count as coming after the splash.
  auto splash = std::find(log.begin(), log.end(), SplashLoaded);
  auto menu = std::find(log.begin(), log.end(), MainMenuLoaded);
  ASSERT_NE(splash, log.end()) << dump["log"];
  ASSERT_NE(menu, log.end()) << dump["log"];
  EXPECT_LT(splash, menu);
  EXPECT_EQ(Count(log, MainMenuLoaded), 1) << "the menu loads once";
}

TEST(SessionTest, TheMenuLoadsAtTheEndOfTheFrameThatTakesTheSplashPastItsDelay) {
  // The splash counts its delay down by each frame's 1/60 s and loads the menu at the end of the
  // first frame that takes it below zero; reaching zero exactly is not yet enough. With the
  // game's one-second splash that is the 61st frame (index 60); a splash of exactly one frame
  // (1/60 s as the frame clock has it) loads the menu at the end of the second.
  struct Case {
    const char* assets;  // a fixture folder before the game's own, or none
    long long frames;
    const char* scene;
  };
  const Case cases[] = {
      {nullptr, 59, "Splash"},
      {nullptr, 60, "Splash"},
      {nullptr, 61, "MainMenu"},
      {nullptr, 62, "MainMenu"},
      {"play-one-frame-splash", 1, "Splash"},
      {"play-one-frame-splash", 2, "MainMenu"},
  };
  // Each case gets a fresh sandbox and data folder, so nothing saved by one run can reach the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.assets ? c.assets : "assets") + ", --frames " +
                 std::to_string(c.frames));
    TempDir sandbox;
    // Left empty, this means the game's own assets; only the two one-frame cases put a fixture
    // folder before them.
    std::optional<fs::path> assets;
    if (c.assets) assets = TestData(c.assets);
    json dump = PlayHeadless(sandbox, c.frames, sandbox.Path() / "data", {}, assets);
    EXPECT_EQ(dump.value("frame", -1), c.frames);
    EXPECT_EQ(dump.value("scene", ""), c.scene);
    // The expected scene decides the remaining checks: exactly one of the two scenes' objects may
    // be present, and the menu's load line is in the log only once the splash is over. The
    // 62-frame case also shows that the menu is not loaded again on the frame after.
    bool onSplash = std::string(c.scene) == "Splash";
    EXPECT_EQ(dump["objects"].contains("/SplashScreen"), onSplash);
    EXPECT_EQ(dump["objects"].contains("/Base/Platform"), !onSplash);
    EXPECT_EQ(Count(LogLines(dump), MainMenuLoaded), onSplash ? 0 : 1);
  }
}

// ---- scripts -------------------------------------------------------------------------------

TEST(SessionTest, TheSameScriptGivesByteIdenticalDumps) {
  // Both attempts share one sandbox on purpose. The paths of the data folder and the dumps are
  // then the same text in both runs, so a path that finds its way into the output cannot make them
  // differ.
  TempDir sandbox;
  fs::path dataDir = sandbox.Path() / "data";
  fs::path mid = sandbox.Path() / "mid.json";
  fs::path end = sandbox.Path() / "end.json";
  fs::path script = sandbox.Path() / "drive.txt";
  WriteFile(script,
            "# steer, poke the screen, lose focus for a moment\n"
            "5 pause\n"
            "7 resume\n"
            "20 keydown Left\n"
            "40 keyup Left\n"
            "70 press 640 360\n"
            "75 move 700.5 300.25\n"
            "80 release 700.5 300.25\n"
            "90 keydown r\n"
            "91 keyup R\n"
            "100 dump \"" +
                mid.string() +
                "\"\n"
                "120 tap /Ui/Menu/Title\n"
                "130 keydown Right\n"
                "150 pause\n"
                "160 resume\n"
                "170 keyup Right\n");
  // The arguments are put together here and not through PlayHeadless, because that helper answers
  // parsed JSON and this test compares the files' raw bytes.
  std::vector<std::string> arguments{"--headless",    "--frames",       "200",
                                     "--data-dir",    dataDir.string(), "--script",
                                     script.string(), "--dump-state",   end.string()};
  struct Outcome {
    std::string mid, end, log;
  };
  std::vector<Outcome> outcomes;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Without the data folder the second attempt starts as the first did, with no profile or log
    // left over. Removing both dumps makes sure that each text read below was written by its own
    // attempt; an old file would match itself.
    fs::remove_all(dataDir);
    fs::remove(mid);
    fs::remove(end);
    Finished run = RunWhirlix(sandbox, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    outcomes.push_back({ReadFile(mid), ReadFile(end), ReadFile(dataDir / "whirlix.log")});
  }
  // Two empty texts would also be equal, so the dumps must hold something before their equality
  // means anything.
  ASSERT_FALSE(outcomes[0].mid.empty());
  ASSERT_FALSE(outcomes[0].end.empty());
  EXPECT_EQ(outcomes[0].mid, outcomes[1].mid);
  EXPECT_EQ(outcomes[0].end, outcomes[1].end);
  // The log's lines are the same but for their time stamps.
  const std::regex stamp(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
  // The pattern takes a stamp only at the start of the text or just after a newline, and "$1" puts
  // that newline back. The lines therefore stay separate, and a time written in the middle of a
  // line is still compared.
  EXPECT_EQ(std::regex_replace(outcomes[0].log, stamp, "$1"), std::regex_replace(outcomes[1].log, stamp, "$1"));

  // The mid-run dump is written once the frame the script names is complete (frames 0 to 100
  // have run), the final one after the whole run; "frame" counts the frames run.
  json midDump = json::parse(outcomes[0].mid);
  json endDump = json::parse(outcomes[0].end);
  // Frames are numbered from 0, so the dump named at frame 100 comes when 101 frames have run. The
  // final dump counts the 200 asked for.
  EXPECT_EQ(midDump["frame"], 101);
  EXPECT_EQ(midDump["scene"], "MainMenu");
  EXPECT_EQ(endDump["frame"], 200);
  EXPECT_EQ(endDump["scene"], "MainMenu");
}

// The quit run is compared with an unscripted run of the same length, which shows that the
// script's quit and one-frame pause leave no other trace in the members compared.
TEST(SessionTest, AScriptedQuitEndsTheRunAfterItsFrame) {
  TempDir sandbox;
  fs::path script = sandbox.Path() / "quit.txt";
  // Out of frame order on purpose. The pause on the way holds the game for its one frame: no
  // game time passes in it, and nothing else that shows changes.
  WriteFile(script, "10 quit\n3 pause\n4 resume\n30 keydown Left\n");
  json quitDump =
      PlayHeadless(sandbox, 600, sandbox.Path() / "data", {"--script", script.string()});
  // Frame 10 is completed before the program stops, and frames 0 to 10 make 11. The keydown at
  // frame 30 is never reached, and the 600 asked for is only an upper limit.
  EXPECT_EQ(quitDump["frame"], 11);
  EXPECT_EQ(quitDump["scene"], "Splash");

  // The same data folder, as it was: the log names it.
  fs::remove_all(sandbox.Path() / "data");
  // This run writes its dump to the same path as the first. That is harmless, since quitDump was
  // already parsed into memory.
  json plainDump = PlayHeadless(sandbox, 11, sandbox.Path() / "data");
  for (const char* member : {"frame", "scene", "objects", "log", "audio", "ads"}) {
    EXPECT_EQ(quitDump[member], plainDump[member]) << member;
  }
  // Eleven frames take 11/60 s in the plain run. The quit run spent frame 3 paused, so its clock
  // shows 10/60 s although its frame count is the same.
  EXPECT_NEAR(quitDump["time"].get<double>(), plainDump["time"].get<double>() - 1.0 / 60, 1e-6);
}

// The pause at frame 141 comes while the game is already paused, and a single resume at 150
// follows the two. This pins that the program still ends normally, with the menu's platform active
// and at its usual speed.
TEST(SessionTest, ScriptedPauseAndResumeLeaveTheMenuRunning) {
  TempDir sandbox;
  fs::path script = sandbox.Path() / "focus.txt";
  WriteFile(script, "100 pause\n130 resume\n140 pause\n141 pause\n150 resume\n170 quit\n");
  // --frames is only a backstop: the script's quit ends the run long before.
  Finished run =
      RunWhirlix(sandbox, {"--headless", "--frames", "600", "--data-dir",
                           (sandbox.Path() / "data").string(), "--script", script.string(),
                           "--dump-state", (sandbox.Path() / "end.json").string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  // The run is started directly and not through PlayHeadless because the error stream is needed
  // here: repeated pauses must not print even a warning.
  EXPECT_EQ(run.errors, "");
  json dump = ReadDump(sandbox.Path() / "end.json");
  // Paused frames count as frames run. The script spends 30 and then 10 frames paused, and the
  // quit at frame 170 still gives 171.
  EXPECT_EQ(dump["frame"], 171);
  EXPECT_EQ(dump["scene"], "MainMenu");
  EXPECT_EQ(dump["platform"]["speed"], 50.0);
  EXPECT_EQ(dump["objects"]["/Base/Platform"]["active"], true);
}

// ---- bad input -----------------------------------------------------------------------------

TEST(SessionTest, ABadScriptLineStopsTheProgramBeforeTheFirstFrame) {
  struct Case {
    const char* name;
    const char* line;
    const char* reason;
  };
  // Each reason is a fragment looked for anywhere in the error text, so the message around it may
  // change freely.
  const Case cases[] = {
      {"unknown command", "12 keydwn Left", "unknown command \"keydwn\""},
      {"frame not a number", "x5 quit", "\"x5\" is not a whole number"},
      {"negative frame", "-1 quit", "negative"},
      {"missing path", "5 tap", "missing PATH"},
      {"missing coordinate", "5 press 10", "missing Y"},
      {"extra argument", "5 pause now", "pause"},
      {"unknown key", "5 keydown Banana", "unknown key \"Banana\""},
      {"unterminated quote", "5 dump \"end.json", "quote"},
  };
  // Good lines stand before and after the bad one. The keydown at frame 0 could run at once if
  // lines were carried out as they were read, so the missing data folder shows that the whole
  // script is checked first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir sandbox;
    fs::path script = sandbox.Path() / "bad.txt";
    fs::path dataDir = sandbox.Path() / "data";
    fs::path dump = sandbox.Path() / "end.json";
    // The bad line is the third: the comment counts as a line.
    WriteFile(script, "# warm up\n0 keydown Left\n" + std::string(c.line) + "\n20 quit\n");
    Finished run =
        RunWhirlix(sandbox, {"--headless", "--frames", "30", "--data-dir", dataDir.string(),
                             "--script", script.string(), "--dump-state", dump.string()});
    // Status 2 marks a refused script or command line, apart from the status 1 that the broken
    // scene files below end with.
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_NE(run.errors.find(script.string() + ":3: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(dump));
    EXPECT_FALSE(fs::exists(dataDir)) << "nothing runs, so not even the data folder is made";
  }
}

TEST(SessionTest, ABadCommandLineIsRefusedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;  // what the message must name
  };
  // The "--screenshot" case is well formed in itself; what is refused is its use together with the
  // "--headless" that every case here is given.
  const Case cases[] = {
      {{"--fram", "600"}, "--fram"},
      {{"--frames", "abc"}, "\"abc\""},
      {{"--frames"}, "--frames"},
      {{"--window", "big"}, "--window"},
      {{"--screenshot", "end.png"}, "--screenshot"},
      {{"stray"}, "stray"},
      {{"--script", "/nonexistent/drive.txt"}, "cannot read script"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.arguments) line += word + " ";
    SCOPED_TRACE(line);
    TempDir sandbox;
    fs::path dataDir = sandbox.Path() / "data";
    fs::path dump = sandbox.Path() / "end.json";
    std::vector<std::string> arguments{"--headless", "--data-dir", dataDir.string(), "--dump-state",
                                       dump.string()};
    // The faulty words must come last. A lone "--frames" is an error because nothing follows it;
    // placed earlier, it would have the next option after it.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    Finished run = RunWhirlix(sandbox, arguments);
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
    // The complaint belongs on the error stream alone, so a script that captures the output gets
    // nothing.
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(fs::exists(dump));
    EXPECT_FALSE(fs::exists(dataDir));
  }
}

TEST(SessionTest, ABrokenSceneFileIsAGameErrorThatNamesTheFileAndThePlace) {
  struct Case {
    const char* fixture;
    const char* place;  // a regular expression
  };
  const Case cases[] = {
      {"play-bad-scene", R"(scenes/Splash\.json:5:[0-9]+: .*syntax error)"},
      {"play-unknown-component",
       R"(scenes/Splash\.json: object "/SplashScreen/Title": .*unknown component type "SpinningLogo")"},
      {"play-wrong-field",
       R"(scenes/Splash\.json: object "/SplashScreen": HudSplashScreen: field "loadGameAfterSec": expected a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir sandbox;
    fs::path dump = sandbox.Path() / "end.json";
    Finished run = RunWhirlix(sandbox,
                              {"--headless", "--frames", "120", "--data-dir",
                               (sandbox.Path() / "data").string(), "--dump-state", dump.string()},
                              TestData(c.fixture));
    // Checked apart from the exit status, so that a program killed on the bad file is reported as
    // such and not only as a wrong status.
    EXPECT_EQ(run.killedBy, 0) << run.Describe();
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    // The search accepts a match anywhere in the errors, so the folder printed before "scenes/"
    // does not matter.
    EXPECT_TRUE(std::regex_search(run.errors, std::regex(c.place))) << run.errors;
  }
}

// With no display and no headless option there is nobody to see the window: the game says so
// and stops, rather than running unseen at full speed.
TEST(SessionTest, AWindowWithNoDisplayIsAnErrorThatSaysWhatToDo) {
  // Calls the shared helper directly, because the wrapper above has no parameter for the list of
  // environment variables. The nullopt only fills the assets' place and leaves the game's own in
  // use.
  TempDir sandbox;
  Finished run = testing::RunWhirlix(sandbox.Path() / "run",
                                     {"--frames", "600", "--data-dir", (sandbox.Path() / "data").string()},
                                     std::nullopt, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  EXPECT_EQ(run.killedBy, 0) << run.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_NE(run.errors.find("no display"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("--headless"), std::string::npos) << run.errors;
}

TEST(SessionTest, HelpListsEveryOptionAndRunsNothing) {
  TempDir sandbox;
  fs::path dataDir = sandbox.Path() / "data";
  // The other options are valid and would start a run by themselves. With "--help" last, the test
  // shows that it wins over options already read.
  Finished run = RunWhirlix(
      sandbox, {"--headless", "--frames", "10", "--data-dir", dataDir.string(), "--help"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.errors, "");
  for (const char* option :
       {"--data-dir", "--headless", "--render-offscreen", "--set", "--frames", "--script",
        "--dump-state", "--screenshot", "--window", "--fullscreen", "--help", "--version"}) {
    // Two spaces before the name and one after pick out the option's own entry in the list. A
    // mention inside another option's description, with a single space before it, does not count.
    EXPECT_NE(run.output.find("  " + std::string(option) + " "), std::string::npos) << option;
  }
  EXPECT_FALSE(fs::exists(dataDir));
}

TEST(SessionTest, VersionPrintsTheVersionAndRunsNothing) {
  TempDir sandbox;
  fs::path dataDir = sandbox.Path() / "data";
  Finished run = RunWhirlix(sandbox, {"--headless", "--data-dir", dataDir.string(), "--version"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  // The whole output is compared, so one extra line or a missing newline fails. The version is
  // taken from the engine's constant, so a new release needs no change here.
  EXPECT_EQ(run.output, std::string("whirlix ") + engine::GameVersion + "\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(fs::exists(dataDir));
}

}  // namespace
}  // namespace whirlix
