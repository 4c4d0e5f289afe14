// The desktop window on SDL's dummy video driver: real SDL events pushed onto SDL's queue reach
// the engine through PollEvents.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/platform/DeviceBridge.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::KeyCode;
using engine::SdlPlatform;
using engine::WindowPlacement;

// Runs a real SdlPlatform inside an Engine: a test pushes events, Poll or RunFrame carries them
// through PollEvents, and the outcome is read back from Input, the engine or the platform. The
// fixture owns the data folder and the engine, the engine owns the platform, and the tests reach
// the platform through a raw pointer that is good only while the engine lives. State carries over
// within a test, so its steps and table rows depend on their order. The plain tests at the end
// check the saved window placement, its fit onto displays and file URIs without opening a window.
class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL chooses its driver when video starts, so this must come before the window is built. The
    // last argument overwrites a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::EngineSettings settings;
    settings.dataDir = dataDir.Path();
    settings.assetRoots = {testing::TestData("engine-world")};
    game = std::make_unique<engine::Engine>(std::move(settings));
    // The engine is built outside this block, so its failure fails the test, while a
    // std::runtime_error from opening the window only skips it.
    try {
      engine::SdlPlatformSettings window;
      window.width = 640;
      window.height = 480;
      // Read from the fixture again because settings has already been moved into the engine.
      window.dataDir = dataDir.Path();
      auto owned = std::make_unique<SdlPlatform>(window);
      // Taken before the move below, which leaves owned empty.
      platform = owned.get();
      game->SetPlatform(std::move(owned));
    } catch (const std::runtime_error& failure) {
      GTEST_SKIP() << failure.what();
    }
  }
  // Ends the engine, and the platform with it, while the data folder still exists for what
  // shutdown writes there. A test that has already reset the engine passes through harmlessly,
  // since resetting an empty pointer does nothing.
  void TearDown() override { game.reset(); }

  // One frame's input step, as the engine runs it.
  void Poll() {
    // Starts the new frame before the events come in, so the down and up edges a test reads after
    // Poll belong to this poll alone.
    game->Input().BeginFrame();
    platform->PollEvents(*game);
  }
  engine::Input& Input() { return game->Input(); }

  // Declared before the engine so that it is destroyed after it.
  testing::TempDir dataDir;
  std::unique_ptr<engine::Engine> game;
  // Not owned; it dangles as soon as game is reset.
  SdlPlatform* platform = nullptr;
};

TEST_F(SdlPlatformTest, KeysReachInput) {
  struct Case {
    const char* sdlName;
    KeyCode key;
  };
  const std::vector<Case> cases = {
      {"Left", KeyCode::LeftArrow},
      {"Right", KeyCode::RightArrow},
      {"Up", KeyCode::UpArrow},
      {"Down", KeyCode::DownArrow},
      {"Escape", KeyCode::Escape},
      {"Return", KeyCode::Return},
      {"Space", KeyCode::Space},
      {"Tab", KeyCode::Tab},
      {"Left Shift", KeyCode::Shift},
      {"A", KeyCode::A},
      {"Z", KeyCode::Z},
      {"M", KeyCode::M},
      {"Pause", KeyCode::Pause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdlName);
    platform->PushKey(c.sdlName, true);
    Poll();
    EXPECT_TRUE(Input().GetKeyDown(c.key));
    EXPECT_TRUE(Input().GetKey(c.key));
    // With no new event, the down edge must be gone after one frame while the key still counts as
    // held.
    Poll();
    EXPECT_FALSE(Input().GetKeyDown(c.key));
    EXPECT_TRUE(Input().GetKey(c.key));
    // The release also leaves nothing held for the next row.
    platform->PushKey(c.sdlName, false);
    Poll();
    EXPECT_TRUE(Input().GetKeyUp(c.key));
    EXPECT_FALSE(Input().GetKey(c.key));
  }
}

TEST_F(SdlPlatformTest, MouseGivesThePointerInPixels) {
  const float height = static_cast<float>(platform->DrawableHeight());
  // Events are in window units, 640 across, but Input reports drawable pixels, so a high-density
  // display gives a scale above 1. The y axis turns over too: at scale 1 and 480 high, a click at
  // (100, 40) from the top left reads as (100, 440) from the bottom left.
  const float scale = static_cast<float>(platform->DrawableWidth()) / 640.0f;
  platform->PushMouseButton({100, 40}, true);
  Poll();
  EXPECT_TRUE(Input().GetMouseButtonDown());
  EXPECT_TRUE(Input().GetMouseButton());
  EXPECT_EQ(Input().MousePosition(), engine::Vector2(100 * scale, height - 40 * scale));

  platform->PushMouseMotion({200, 300});
  Poll();
  EXPECT_FALSE(Input().GetMouseButtonDown());
  EXPECT_TRUE(Input().GetMouseButton());
  EXPECT_EQ(Input().MousePosition(), engine::Vector2(200 * scale, height - 300 * scale));

  // The release carries its own position, which must move the pointer without a motion event
  // before it.
  platform->PushMouseButton({210, 310}, false);
  Poll();
  EXPECT_TRUE(Input().GetMouseButtonUp());
  EXPECT_FALSE(Input().GetMouseButton());
  EXPECT_EQ(Input().MousePosition(), engine::Vector2(210 * scale, height - 310 * scale));
}

TEST_F(SdlPlatformTest, FirstFingerIsThePointerAndEveryOtherATouchOfItsOwn) {
  const float width = static_cast<float>(platform->DrawableWidth());
  const float height = static_cast<float>(platform->DrawableHeight());
  // Each touch as (finger, x from the left) in the input's order.
  auto touches = [&] {
    // Fingers are pushed with SDL's ids and with positions as fractions of the window, while
    // Touches gives small numbers counted from 0 and pixels.
    std::vector<std::pair<int, float>> seen;
    for (const engine::Touch& touch : Input().Touches()) seen.emplace_back(touch.fingerId, touch.position.x);
    return seen;
  };
  using Seen = std::vector<std::pair<int, float>>;
  platform->PushFinger(7, {0.25f, 0.25f}, "down");
  // Both fingers land in one poll: 7 came first, so it becomes the pointer and touch 0, and 8
  // becomes touch 1.
  platform->PushFinger(8, {0.75f, 0.9f}, "down");  // the other thumb
  Poll();
  EXPECT_TRUE(Input().GetMouseButtonDown());
  EXPECT_EQ(Input().MousePosition(), engine::Vector2(0.25f * width, height - 0.25f * height));
  EXPECT_EQ(touches(), (Seen{{0, 0.25f * width}, {1, 0.75f * width}}));
  // The pointer lifts while the other thumb stays down; a third finger takes the first free number.
  platform->PushFinger(7, {0.3f, 0.5f}, "up");
  // A lifted finger stays in the list for the frame it lifts, at the place where it lifted, so
  // both touches are still seen here.
  Poll();
  EXPECT_TRUE(Input().GetMouseButtonUp());
  EXPECT_EQ(Input().MousePosition(), engine::Vector2(0.3f * width, 0.5f * height));
  EXPECT_EQ(touches(), (Seen{{0, 0.3f * width}, {1, 0.75f * width}}));
  // Number 0 is free again by this frame, so finger 9 takes it and becomes the pointer, although
  // finger 8 has been down longer.
  platform->PushFinger(9, {0.5f, 0.5f}, "down");
  Poll();
  EXPECT_TRUE(Input().GetMouseButtonDown()) << "the first finger down while none is the pointer";
  platform->PushFinger(8, {0.8f, 0.9f}, "up");
  Poll();
  EXPECT_EQ(touches(), (Seen{{1, 0.8f * width}, {0, 0.5f * width}})) << "in the order they came down";
  // One more frame drops the lifted finger 8 and leaves only finger 9, still numbered 0.
  Poll();
  EXPECT_EQ(touches(), (Seen{{0, 0.5f * width}}));
}

TEST_F(SdlPlatformTest, WindowEventsPauseResumeAndQuit) {
  struct Case {
    const char* event;
    bool paused, visible;
  };
  // Out of focus the game pauses in view; minimised or hidden it also draws nothing.
  const std::vector<Case> cases = {{"focus-lost", true, true}, {"focus-gained", false, true},
                                   {"minimized", true, false}, {"focus-gained", false, false},
                                   {"restored", false, true},  {"hidden", true, false},
                                   {"shown", false, true}};
  // All rows act on the same window. Focus gained while minimised lifts the pause but leaves the
  // window invisible, and only the restored event brings it back into view.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    platform->PushWindowEvent(c.event);
    Poll();
    EXPECT_EQ(game->Paused(), c.paused);
    EXPECT_EQ(platform->Visible(), c.visible);
  }
  // The game's own pause (a player's) outlasts the focus going and coming back.
  game->SetGamePaused(true);
  for (const char* event : {"focus-lost", "focus-gained", "exposed"}) {
    platform->PushWindowEvent(event);
    Poll();
    EXPECT_TRUE(game->Paused()) << event;
  }
  // The focus pause has already ended with focus-gained, so lifting the player's pause must leave
  // the game running at once.
  game->SetGamePaused(false);
  EXPECT_FALSE(game->Paused());
  EXPECT_FALSE(game->QuitRequested());
  platform->PushWindowEvent("close");
  Poll();
  EXPECT_TRUE(game->QuitRequested());
}

// Paused in view, a frame draws only when the picture must change: the window uncovered or
// resized, the game asking (its pause screen changed), or the screenshot key (the renderer takes
// the picture as it draws). Running, every frame draws.
TEST_F(SdlPlatformTest, APausedWindowDrawsOnlyWhenThePictureMustChange) {
  // Counts the frames that reach rendering, which is how the test tells a drawn frame from a
  // skipped one.
  struct DrawCounter final : engine::EngineModule {
    int draws = 0;
    void Render(engine::Engine&) override { ++draws; }
  };
  // The engine takes ownership, so the counter stays valid as long as the engine does. The cast
  // holds because the module just added is a DrawCounter.
  auto& counter = static_cast<DrawCounter&>(game->AddModule(std::make_unique<DrawCounter>()));
  struct Case {
    const char* what;
    std::function<void()> act;
    int draws;
  };
  const std::vector<Case> cases = {
      {"running", [] {}, 1},
      {"focus lost", [&] { platform->PushWindowEvent("focus-lost"); }, 0},
      {"still out of focus", [] {}, 0},
      {"uncovered", [&] { platform->PushWindowEvent("exposed"); }, 1},
      {"resized", [&] { platform->PushWindowEvent("resized", 800, 600); }, 1},
      {"the game asks", [&] { game->RequestRedraw(); }, 1},
      {"the screenshot key", [&] { platform->PushKey("F12", true); }, 1},
      {"nothing since", [&] { platform->PushKey("F12", false); }, 0},
      {"focus back", [&] { platform->PushWindowEvent("focus-gained"); }, 1},
      {"running on", [] {}, 1},
  };
  // The rows run in order, and everything from the lost focus up to the return of focus happens
  // while paused. A redraw is used up by the frame that draws it, so each reason needs its own
  // row, and releasing F12 must not cause another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before the action so that the count covers only the frame that follows.
    counter.draws = 0;
    c.act();
    // A whole frame rather than Poll, because it both takes in the pushed event and decides
    // whether to draw.
    game->RunFrame();
    EXPECT_EQ(counter.draws, c.draws);
    EXPECT_EQ(game->FrameDrawn(), c.draws == 1);
  }
}

// A gamepad plugged in during play steers with its d-pad or left stick (past a dead zone),
// presses with south, goes back with east and holds the Pause key with start (the game pauses a
// run on it, and nothing else); unplugged, it lets go.
TEST_F(SdlPlatformTest, AGamepadPluggedInSteersPressesAndPauses) {
  platform->AttachTestGamepad();
  // Lets the platform take up the pad before the first row moves its stick.
  Poll();
  using engine::KeyCode;
  struct Case {
    const char* what;
    std::function<void()> act;
    // The keys expected to be held after the row: ret is Return, and paused is the Pause key, not
    // a paused game.
    bool left, right, ret, escape, paused;
  };
  // The pad keeps its state between rows, so the d-pad still holds right in the south row until
  // the next row lets it go. The stick rows place the edge of the dead zone between 0.18 and 0.73.
  const std::vector<Case> cases = {
      {"stick a little left: the dead zone", [&] { platform->SetTestGamepadStick(-0.18f); }, false, false, false, false, false},
      {"stick left", [&] { platform->SetTestGamepadStick(-0.73f); }, true, false, false, false, false},
      {"stick back", [&] { platform->SetTestGamepadStick(0.0f); }, false, false, false, false, false},
      {"d-pad right", [&] { platform->SetTestGamepadButton("dpad-right", true); }, false, true, false, false, false},
      {"south", [&] { platform->SetTestGamepadButton("south", true); }, false, true, true, false, false},
      {"d-pad and south let go, east", [&] {
         platform->SetTestGamepadButton("dpad-right", false);
         platform->SetTestGamepadButton("south", false);
         platform->SetTestGamepadButton("east", true);
       }, false, false, false, true, false},
      {"start", [&] {
         platform->SetTestGamepadButton("east", false);
         platform->SetTestGamepadButton("start", true);
       }, false, false, false, false, true},
      {"start let go", [&] { platform->SetTestGamepadButton("start", false); }, false, false, false, false, false},
      {"stick right, then unplugged", [&] {
         platform->SetTestGamepadStick(0.92f);
         // Polled inside the action to prove that the arrow was held before the pad went;
         // otherwise the row would also pass if the stick had never registered. A failed ASSERT
         // leaves only this lambda, so the checks in the loop still run.
         Poll();
         ASSERT_TRUE(Input().GetKey(KeyCode::RightArrow));
         platform->DetachTestGamepad();
       }, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    Poll();
    EXPECT_EQ(Input().GetKey(KeyCode::LeftArrow), c.left);
    EXPECT_EQ(Input().GetKey(KeyCode::RightArrow), c.right);
    EXPECT_EQ(Input().GetKey(KeyCode::Return), c.ret);
    EXPECT_EQ(Input().GetKey(KeyCode::Escape), c.escape);
    EXPECT_EQ(Input().GetKey(KeyCode::Pause), c.paused);
    EXPECT_FALSE(game->Paused()) << "the platform pauses nothing of its own";
  }
}

// The keyboard's arrow and a pad's held together: letting go of one keeps the other.
TEST_F(SdlPlatformTest, TheKeyboardAndAGamepadSteerTogether) {
  platform->AttachTestGamepad();
  Poll();
  platform->PushKey("Left", true);
  platform->SetTestGamepadButton("dpad-left", true);
  Poll();
  // Key and pad both hold the same LeftArrow, so a single pressed flag would be cleared here. The
  // arrow may go up only when the last of them lets go.
  platform->SetTestGamepadButton("dpad-left", false);
  Poll();
  EXPECT_TRUE(Input().GetKey(engine::KeyCode::LeftArrow)) << "the key is still held";
  platform->PushKey("Left", false);
  Poll();
  EXPECT_FALSE(Input().GetKey(engine::KeyCode::LeftArrow));
}

TEST_F(SdlPlatformTest, QuitEventRequestsQuit) {
  platform->PushQuit();
  Poll();
  EXPECT_TRUE(game->QuitRequested());
}

TEST_F(SdlPlatformTest, TextGoesToTheOpenKeyboardOnly) {
  // With no keyboard open, typed text is dropped rather than kept for the next one.
  platform->PushTextInput("x");
  Poll();
  EXPECT_EQ(Input().KeyboardText(), "");

  // The keyboard opens with text already in it, and typing adds to its end.
  Input().OpenKeyboard("Ab");
  Poll();  // text input starts with the keyboard
  platform->PushTextInput("c");
  platform->PushTextInput("\xc3\xa9");  // é
  Poll();
  EXPECT_EQ(Input().KeyboardText(), "Abc\xc3\xa9");
  // The é is two bytes in UTF-8, and Backspace must remove both, or the text would end in half a
  // character.
  platform->PushKey("Backspace", true);
  Poll();
  EXPECT_EQ(Input().KeyboardText(), "Abc");

  // Both events arrive in one poll and are handled in order: Return closes the keyboard, so the z
  // after it finds none open.
  platform->PushKey("Return", true);
  platform->PushTextInput("z");  // after Return closed the keyboard
  Poll();
  EXPECT_TRUE(Input().KeyboardDone());
  // The Return that ended the typing belongs to the keyboard; if Input reported it too, the game
  // would take it as a press of its own.
  EXPECT_FALSE(Input().GetKeyDown(KeyCode::Return));
  EXPECT_EQ(Input().KeyboardText(), "Abc");
}

TEST_F(SdlPlatformTest, F11TogglesFullscreen) {
  EXPECT_FALSE(platform->Fullscreen());
  // Press and release arrive in one poll. Only the press may toggle, or the two would cancel out,
  // and Input still sees the key go up.
  platform->PushKey("F11", true);
  platform->PushKey("F11", false);
  Poll();
  EXPECT_TRUE(platform->Fullscreen());
  EXPECT_TRUE(Input().GetKeyUp(KeyCode::F11));
  platform->PushKey("F11", true);
  Poll();
  EXPECT_FALSE(platform->Fullscreen());
  // The fullscreen size never becomes the windowed one.
  EXPECT_EQ(platform->Placement().width, 640);
  EXPECT_EQ(platform->Placement().height, 480);
}

TEST_F(SdlPlatformTest, PlacementIsRememberedAtShutdown) {
  // Path and placement are read now because the reset below destroys the platform.
  const std::filesystem::path file = platform->PlacementFile();
  const WindowPlacement before = platform->Placement();
  EXPECT_EQ(before.width, 640);
  EXPECT_EQ(before.height, 480);
  // Destroying the engine takes the platform with it, and that is when the placement file is
  // written.
  game.reset();
  const std::optional<WindowPlacement> saved = engine::LoadWindowPlacement(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, before);

  // The next window opens where the last one was, unless a size is asked for (--window).
  engine::SdlPlatformSettings window;
  window.dataDir = dataDir.Path();
  {
    // Scoped so that this window is closed before the next one opens.
    SdlPlatform next(window);
    EXPECT_EQ(next.Placement(), before);
  }
  window.width = 800;
  window.height = 600;
  // Makes the size win over the saved 640 by 480. SetUp gives a size without it, which holds there
  // because a fresh folder has no saved placement.
  window.sizeGiven = true;
  SdlPlatform asked(window);
  EXPECT_EQ(asked.Placement().width, 800);
  EXPECT_EQ(asked.Placement().height, 600);
}

TEST(WindowPlacementFile, RoundTripsAndRejectsBadFiles) {
  testing::TempDir folder;
  const std::filesystem::path file = folder.Path() / "window.json";
  // A missing file gives an empty result, not an exception.
  EXPECT_FALSE(engine::LoadWindowPlacement(file));  // none yet

  // Fields are x, y, width, height and fullscreen. A negative position is allowed, x and y may
  // both be absent, and 1 and 16384 are the smallest and largest sizes accepted.
  const std::vector<WindowPlacement> good = {{10, -20, 800, 600, false},
                                             {std::nullopt, std::nullopt, 1, 16384, true}};
  for (const WindowPlacement& placement : good) {
    ASSERT_TRUE(engine::SaveWindowPlacement(file, placement));
    // An empty result compares unequal to a placement, so this also catches a failed load.
    EXPECT_EQ(engine::LoadWindowPlacement(file), placement);
  }

  // These break the syntax, the top-level object, or a single rule: both sizes present, whole
  // numbers from 1 to 16384 (16385 is one too many), x and y given together as numbers, and
  // fullscreen a boolean.
  const std::vector<std::string> bad = {
      "",
      "{",
      "[]",
      R"({"height": 600})",
      R"({"width": 0, "height": 600})",
      R"({"width": 800, "height": 16385})",
      R"({"width": 800.5, "height": 600})",
      R"({"width": "800", "height": 600})",
      R"({"x": 5, "width": 800, "height": 600})",
      R"({"x": 5, "y": "top", "width": 800, "height": 600})",
      R"({"width": 800, "height": 600, "fullscreen": 1})",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is loaded.
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(engine::LoadWindowPlacement(file));
  }
}

TEST(WindowPlacementFit, AWindowComesBackOntoAConnectedDisplay) {
  using engine::DisplayArea;
  const std::vector<DisplayArea> one = {{0, 0, 1920, 1080}};
  // The second display covers x from 1920 to 3199, so a window saved at x 2000 is on it but off
  // the first.
  const std::vector<DisplayArea> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    std::vector<DisplayArea> displays;
    // Centring halves the space left over: 1024 by 768 on 1920 by 1080 goes to (1920 - 1024) / 2 =
    // 448 and (1080 - 768) / 2 = 156. The window at x -1230 is 1280 wide, so 50 pixels still show
    // and it stays put. Empty braces stand for an absent x or y.
    WindowPlacement saved, expected;
  } cases[] = {
      {"on screen: kept", one, {100, 200, 1280, 720}, {100, 200, 1280, 720}},
      {"on the second display: kept", two, {2000, 100, 1024, 768}, {2000, 100, 1024, 768}},
      {"its display is gone: centred", one, {2000, 100, 1024, 768}, {448, 156, 1024, 768}},
      {"title bar above the screen: centred", one, {100, -500, 1280, 720}, {320, 180, 1280, 720}},
      {"mostly off the left edge, grip still shows: kept", one, {-1230, 40, 1280, 720}, {-1230, 40, 1280, 720}},
      {"larger than its display: shrunk", one, {0, 0, 2560, 1440}, {0, 0, 1920, 1080}},
      {"no place remembered: the system places it", one, {{}, {}, 1280, 720}, {{}, {}, 1280, 720}},
      {"no display known: as saved", {}, {5000, 5000, 800, 600}, {5000, 5000, 800, 600}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::FitOnDisplays(c.saved, c.displays), c.expected) << c.what;
  }
}

TEST_F(SdlPlatformTest, SharesPutTheTextOnTheClipboard) {
  engine::DeviceBridge& device = engine::DeviceBridge::Of(*game);
  device.ShareText("Whirlix", "https://example.com/store?id=1");
  // Only the text is copied; the title is left out.
  EXPECT_EQ(platform->ClipboardText(), "https://example.com/store?id=1");
  // The photo opens in the desktop's viewer; the dummy driver has none, which is logged only.
  device.ShareImage("Whirlix", "second text", (dataDir.Path() / "Whirlix.png").string(), "png");
  EXPECT_EQ(platform->ClipboardText(), "second text");
}

TEST(FileUri, EncodesEverythingButThePlainCharacters) {
  struct Case {
    const char* path;
    const char* uri;
  };
  // Slashes stay as they are, and other special characters become percent signs with upper-case
  // hex, byte by byte: é is C3 A9 in UTF-8, so it gives %C3%A9. The percent sign itself becomes
  // %25, or a path containing one would decode to something else.
  for (const Case& c : {Case{"/home/ann/Whirlix.png", "file:///home/ann/Whirlix.png"},
                        Case{"/a b/c#d?e", "file:///a%20b/c%23d%3Fe"},
                        Case{"/x/\xc3\xa9t\xc3\xa9", "file:///x/%C3%A9t%C3%A9"},
                        Case{"/q/\"'%", "file:///q/%22%27%25"}}) {
    EXPECT_EQ(engine::FileUri(c.path), c.uri) << c.path;
  }
}

}  // namespace
}  // namespace whirlix::enginetest
