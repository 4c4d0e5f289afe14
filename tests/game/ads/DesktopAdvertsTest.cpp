// The desktop advert bridge on the real engine and frame loop: events that arrive through the
// frame loop once their delay has passed (never inside the call), loads that fail when told to,
// an interstitial that covers the screen and takes every tap and key from the game until its close
// control is tapped, the back key is pressed or its time is up, and banners drawn where they are
// asked for.
//
// Frames last 1/60 s. A request made between frames counts its delay from the start of the last
// frame run, so a load of 500 ms asked for before the first frame answers in the 31st.

#include "engine/services/DesktopAdverts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/render/gl/GlRenderer.h"
#include "support/OffscreenGl.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::AdEvents;
using engine::AdPosition;
using engine::AdSize;
using engine::DesktopAdverts;
using Event = std::pair<std::string, std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr const char* Unit = "ca-app-pub-0000000000000000/0000000000";

// Every interstitial event the bridge raises, in order.
struct Heard {
  std::vector<Event> events;
  engine::InterstitialHandler Handler() {
    return [this](const std::string& name, const std::string& message) {
      events.emplace_back(name, message);
    };
  }
};

Event E(std::string_view name, std::string message = Unit) {
  return {std::string(name), message};
}

// Asks for an interstitial (with no load delay configured it is ready in the next frame), runs
// that frame and shows it; `heard` hears its events.
DesktopAdverts& ShowCover(testing::TestEngine& game, Heard& heard) {
  DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
  bridge.SubscribeInterstitialEvents(heard.Handler());
  bridge.LoadInterstitial(Unit);
  game.RunFrames(1);
  bridge.ShowInterstitial();
  return bridge;
}

// An engine whose input comes from a script (taps and presses at given frames).
void Script(testing::TestEngine& game, const std::string& text) {
  engine::ParsedScript parsed = engine::ParseScript(text);
  ASSERT_TRUE(parsed.Ok()) << parsed.error->reason;
  game.engine.SetPlatform(
      std::make_unique<engine::HeadlessPlatform>(engine::ScriptCursor(std::move(parsed.commands))));
}

// A control of the game under the adverts: a camera on the default layer and a screen-wide
// collider that counts its taps.
struct TapCounter final : engine::Component {
  void OnTapReleased() override { ++taps; }
  int taps = 0;
};

TapCounter& GameControl(testing::TestEngine& game) {
  engine::GameObject& view = game.World().CreateObject("GameView");
  view.Transform().SetPosition({0, 0, -10});
  auto& camera = view.AddComponent<engine::Camera>();
  camera.orthographic = true;
  camera.cullingMask = {"Default"};
  engine::GameObject& control = game.World().CreateObject("Control");
  control.AddComponent<engine::BoxCollider>().size = {100, 100, 0.1f};
  return control.AddComponent<TapCounter>();
}

TEST(DesktopAdverts, EventsArriveThroughTheFrameLoopOnceTheLoadDelayHasPassed) {
  struct Case {
    int loadMs;
    int frames;  // the frame (counting from 1) whose delivery step answers
  } cases[] = {{0, 1}, {500, 31}, {1000, 61}};
  for (const Case& c : cases) {
    testing::TestEngine game({}, {{"ads.load_ms", std::to_string(c.loadMs)}});
    DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
    Heard heard;
    bridge.SubscribeInterstitialEvents(heard.Handler());
    bridge.LoadInterstitial(Unit);
    EXPECT_TRUE(heard.events.empty()) << "never inside the call; " << c.loadMs << " ms";
    game.RunFrames(c.frames - 1);
    EXPECT_TRUE(heard.events.empty()) << c.loadMs << " ms";
    EXPECT_FALSE(bridge.IsInterstitialReady()) << c.loadMs << " ms";
    game.RunFrames(1);
    EXPECT_EQ(heard.events, std::vector<Event>{E(AdEvents::Loaded)}) << c.loadMs << " ms";
    EXPECT_TRUE(bridge.IsInterstitialReady()) << c.loadMs << " ms";

    bridge.ShowInterstitial();
    EXPECT_TRUE(bridge.IsInterstitialShowing()) << "the cover is up at once";
    EXPECT_FALSE(bridge.IsInterstitialReady()) << "a shown interstitial is used up";
    EXPECT_EQ(heard.events.size(), 1u) << "opened in the next frame, not in the call";
    game.RunFrames(1);
    EXPECT_EQ(heard.events.back(), E(AdEvents::Opened)) << c.loadMs << " ms";
  }
}

TEST(DesktopAdverts, WithTheFailSettingEveryLoadFails) {
  testing::TestEngine game({}, {{"ads.fail", "1"}});
  DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
  Heard heard;
  bridge.SubscribeInterstitialEvents(heard.Handler());
  bridge.LoadInterstitial(Unit);
  bridge.ShowBannerRelative(Unit, AdSize::SmartBanner, AdPosition::BottomCenter, 0, "banner");
  game.RunFrames(31);
  EXPECT_EQ(heard.events, std::vector<Event>{E(AdEvents::FailedToLoad, DesktopAdverts::NoFill)});
  EXPECT_FALSE(bridge.IsInterstitialReady());
  EXPECT_FALSE(bridge.BannerRect("banner")) << "a banner that failed shows nothing";
  EXPECT_EQ(bridge.BannerNames(), std::vector<std::string>{"banner"}) << "still asked for";
  bridge.ShowInterstitial();
  EXPECT_FALSE(bridge.IsInterstitialShowing());
  EXPECT_EQ(game.World().Find("/Adverts/Banners/banner"), nullptr);
}

TEST(DesktopAdverts, TheCoverTakesEveryTapUntilItsCloseControlIsTapped) {
  testing::TestEngine game({}, {{"ads.load_ms", "0"}});
  // Frame 10: a press on the advert; 20: the close control; 30: the game's control again.
  Script(game,
         "10 press 300 300\n11 release 300 300\n20 tap /Adverts/Interstitial/Close\n"
         "30 press 300 300\n31 release 300 300\n");
  TapCounter& control = GameControl(game);
  Heard heard;
  DesktopAdverts& bridge = ShowCover(game, heard);
  // A plain card: the player reads "Advertisement" and the close mark, never the ad unit.
  std::vector<std::string> texts;
  for (const engine::TextMesh* text :
       game.World().Find("/Adverts/Interstitial")->GetComponentsInChildren<engine::TextMesh>()) {
    texts.push_back(text->Text());
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Advertisement", "\u00d7"}));
  game.RunFrames(11);  // to the end of frame 11
  EXPECT_EQ(control.taps, 0) << "the advert lies over the game";
  EXPECT_TRUE(bridge.IsInterstitialShowing()) << "a tap on the advert leaves it up";
  game.RunFrames(1);
  EXPECT_EQ(heard.events.back(), E(AdEvents::LeftApplication));

  game.RunFrames(9);  // to the end of frame 21, the close control's release
  EXPECT_FALSE(bridge.IsInterstitialShowing());
  EXPECT_NE(heard.events.back(), E(AdEvents::Closed)) << "closed is raised in the next frame";
  game.RunFrames(1);
  EXPECT_EQ(heard.events, (std::vector<Event>{E(AdEvents::Loaded), E(AdEvents::Opened),
                                              E(AdEvents::LeftApplication), E(AdEvents::Closed)}));
  EXPECT_EQ(game.World().FindPath("/Adverts/Interstitial"), nullptr) << "the cover is gone";
  game.RunFrames(10);
  EXPECT_EQ(control.taps, 1) << "the game takes taps again";
}

// A component of the game that reads the keys and touches every frame, as the back controls and
// the steering do.
struct GameReader final : engine::Component {
  void Update() override {
    const engine::Input& input = Engine().Input();
    backKeys += input.GetKeyDown(engine::KeyCode::Escape);
    pressed += input.AnyKey() || input.TouchCount() > 0 || input.GetMouseButton();
  }
  int backKeys = 0;
  int pressed = 0;  // frames in which something was pressed
};

TEST(DesktopAdverts, TheCoverHoldsTheGamesKeysAndTouchesAndTheBackKeyClosesIt) {
  // Closed in frame 8 by the back key, or by a tap on its close control (released in frame 9).
  for (std::string close : {"keydown Escape", "tap /Adverts/Interstitial/Close"}) {
    testing::TestEngine game({}, {{"ads.load_ms", "0"}});
    Script(game, "2 keydown Right\n3 press 300 300\n4 release 300 300\n5 keyup Right\n8 " +
                     close + "\n9 keyup Escape\n12 keydown Escape\n13 keyup Escape\n");
    auto& reader = game.World().CreateObject("Game").AddComponent<GameReader>();
    Heard heard;
    DesktopAdverts& bridge = ShowCover(game, heard);
    game.RunFrames(7);  // to the end of frame 7
    EXPECT_TRUE(bridge.IsInterstitialShowing()) << close;
    EXPECT_EQ(reader.pressed, 0) << "neither the arrow nor the touch: " << close;

    game.RunFrames(3);  // to the end of frame 10
    EXPECT_FALSE(bridge.IsInterstitialShowing()) << close;
    EXPECT_EQ(heard.events, (std::vector<Event>{E(AdEvents::Loaded), E(AdEvents::Opened),
                                                E(AdEvents::LeftApplication), E(AdEvents::Closed)}))
        << close;
    EXPECT_EQ(reader.backKeys, 0) << "the key that closed the advert is its own: " << close;
    game.RunFrames(3);
    EXPECT_EQ(reader.backKeys, 1) << "the game hears the back key again: " << close;
    EXPECT_EQ(reader.pressed, 1) << close;
  }
}

// The close control answers the player only once its wait is over, by a tap, the back key
// (a pad's east) or Return (a pad's south) alike: a press before does nothing. With the keys in
// use, its gold focus frame shows once it answers.
TEST(DesktopAdverts, TheCloseControlAnswersTapsAndKeysAfterTheSameWait) {
  struct Case {
    std::string press, release;
    bool focusShown;  // at frame 35, with the device the press used
  };
  const std::vector<Case> cases = {
      {"keydown Escape", "keyup Escape", true},
      {"keydown Return", "keyup Return", true},
      {"tap /Adverts/Interstitial/Close", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    // A wait of half a second: 30 frames from the show, which comes after frame 0.
    testing::TestEngine game({}, {{"ads.load_ms", "0"}, {"ads.close_wait_ms", "500"}});
    const std::string release = c.release.empty() ? "" : "11 " + c.release + "\n";
    const std::string releaseAgain = c.release.empty() ? "" : "41 " + c.release + "\n";
    Script(game, "10 " + c.press + "\n" + release + "40 " + c.press + "\n" + releaseAgain);
    Heard heard;
    DesktopAdverts& bridge = ShowCover(game, heard);
    game.RunFrames(20);  // to the end of frame 20
    EXPECT_TRUE(bridge.IsInterstitialShowing()) << "pressed before the wait was over";
    engine::GameObject* focus = game.World().FindPath("/Adverts/Interstitial/Close/Focus");
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(focus->ActiveSelf()) << "no focus on a control that does not answer yet";
    game.RunFrames(15);  // to the end of frame 35
    ASSERT_TRUE(bridge.IsInterstitialShowing());
    if (c.focusShown) {
      EXPECT_TRUE(focus->ActiveSelf()) << "the keys reach the close control";
    }
    game.RunFrames(8);  // to the end of frame 43
    EXPECT_FALSE(bridge.IsInterstitialShowing()) << "pressed once the wait was over";
    EXPECT_EQ(heard.events.back(), E(AdEvents::Closed));
  }
}

TEST(DesktopAdverts, TheCoverClosesByItselfOnceItsTimeIsUp) {
  for (double seconds : {1.0, 2.5}) {
    testing::TestEngine game({},
                             {{"ads.load_ms", "0"}, {"ads.show_seconds", std::to_string(seconds)}});
    Heard heard;
    DesktopAdverts& bridge = ShowCover(game, heard);
    int frames = static_cast<int>(seconds * 60);
    game.RunFrames(frames - 1);
    EXPECT_TRUE(bridge.IsInterstitialShowing()) << seconds << " s";
    EXPECT_TRUE(game.engine.Input().Held()) << seconds << " s";
    ASSERT_NE(game.World().Find("/Adverts/Interstitial/Close"), nullptr) << seconds << " s";
    game.RunFrames(1);
    EXPECT_FALSE(bridge.IsInterstitialShowing()) << seconds << " s";
    game.RunFrames(1);
    EXPECT_EQ(heard.events.back(), E(AdEvents::Closed)) << seconds << " s";
    EXPECT_EQ(heard.events.size(), 3u) << seconds << " s";
    EXPECT_FALSE(game.engine.Input().Held()) << "the input is let go too; " << seconds << " s";
  }
}

TEST(DesktopAdverts, BannersGoWhereTheyAreAsked) {
  struct Case {
    AdSize size;
    AdPosition position;
    int offset;  // dp
    int width, height;
    DesktopAdverts::PixelRect rect;
  } cases[] = {
      // 360 dp across the shorter side: 2 pixels a dp on 1280 x 720 (360 dp high: 32 dp).
      {AdSize::SmartBanner, AdPosition::BottomCenter, 0, 1280, 720, {0, 0, 1280, 64}},
      {AdSize::SmartBanner, AdPosition::TopCenter, 0, 1280, 720, {0, 656, 1280, 64}},
      // 3 pixels a dp on 1080 x 2340 (780 dp high: 90 dp).
      {AdSize::SmartBanner, AdPosition::BottomCenter, 0, 1080, 2340, {0, 0, 1080, 270}},
      // 1 pixel a dp on 360 x 640 (640 dp high: 50 dp).
      {AdSize::SmartBanner, AdPosition::BottomLeft, 10, 360, 640, {0, 10, 360, 50}},
      {AdSize::Banner, AdPosition::TopLeft, 0, 640, 360, {0, 310, 320, 50}},
      {AdSize::Banner, AdPosition::TopRight, 5, 640, 360, {320, 305, 320, 50}},
      {AdSize::Banner, AdPosition::MiddleCenter, 20, 640, 360, {160, 135, 320, 50}},
      {AdSize::MediumRectangle, AdPosition::BottomRight, 0, 720, 1280, {120, 0, 600, 500}},
  };
  for (const Case& c : cases) {
    std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                        std::to_string(static_cast<int>(c.position));
    EXPECT_EQ(DesktopAdverts::Place(c.size, c.position, c.offset, c.width, c.height), c.rect)
        << label;
  }

  // Asked for on the bridge: shown there once loaded, and kept through a scene load.
  testing::TestEngine game({}, {testing::StandInAdverts});
  DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
  bridge.ShowBannerRelative(Unit, AdSize::Banner, AdPosition::TopRight, 5, "top");
  bridge.ShowBannerRelative(Unit, AdSize::SmartBanner, AdPosition::BottomCenter, 0, "bottom");
  game.RunFrames(31);
  EXPECT_EQ(bridge.BannerRect("top"), (DesktopAdverts::PixelRect{640, 610, 640, 100}));
  EXPECT_EQ(bridge.BannerRect("bottom"), (DesktopAdverts::PixelRect{0, 0, 1280, 64}));
  game.engine.LoadSceneNow("Splash");
  game.RunFrames(1);
  engine::GameObject* drawn = game.World().Find("/Adverts/Banners/bottom");
  ASSERT_NE(drawn, nullptr) << "kept across the load";
  EXPECT_EQ(drawn->RequireComponent<engine::TextMesh>().Text(), "Advertisement");
  bridge.RemoveBanner("top");
  EXPECT_FALSE(bridge.BannerRect("top"));
  EXPECT_EQ(bridge.BannerNames(), (std::vector<std::string>{"bottom", "defaultBanner"}))
      << "the splash screen has asked for the game's own banner";
}

// ---- drawn -----------------------------------------------------------------------------------

bool Near(engine::Color a, engine::Color b) {
  return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f && std::abs(a.b - b.b) < 0.03f;
}

TEST(DesktopAdverts, TheBannerIsDrawnInItsPlaceAndTheCoverOverEverything) {
  std::string why;
  auto context = testing::OffscreenGl(360, 360, why);
  if (!context) GTEST_SKIP() << why;
  testing::TestEngine game({}, {{"ads.load_ms", "0"}});
  game.engine.Input().SetScreenSize(360, 360);
  auto& renderer = static_cast<engine::GlRenderer&>(
      game.engine.AddModule(std::make_unique<engine::GlRenderer>()));
  engine::GameObject& view = game.World().CreateObject("GameView");
  auto& camera = view.AddComponent<engine::Camera>();
  camera.clearColor = {0, 0, 1, 1};  // the game's picture: all blue
  camera.cullingMask = {"Default"};

  DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
  // 1 pixel a dp: a 320 x 50 banner at the top left, 10 dp down.
  bridge.ShowBannerRelative(Unit, AdSize::Banner, AdPosition::TopLeft, 10, "banner");
  bridge.LoadInterstitial(Unit);
  game.RunFrames(2);
  engine::PixelImage frame = renderer.ReadPixels();
  const engine::Color panel{0.945f, 0.953f, 0.957f, 1}, blue{0, 0, 1, 1};
  EXPECT_TRUE(Near(frame.Pixel(5, 325), panel)) << "inside, by its left end";
  EXPECT_TRUE(Near(frame.Pixel(315, 303), panel)) << "inside, by its right end";
  EXPECT_TRUE(Near(frame.Pixel(330, 325), blue)) << "right of it";
  EXPECT_TRUE(Near(frame.Pixel(5, 355), blue)) << "above it: the 10 dp";
  EXPECT_TRUE(Near(frame.Pixel(5, 290), blue)) << "below it";

  bridge.ShowInterstitial();
  game.RunFrames(1);
  frame = renderer.ReadPixels();
  for (auto [x, y] : {std::pair{2, 2}, {357, 2}, {2, 357}, {5, 325}}) {
    EXPECT_FALSE(Near(frame.Pixel(x, y), blue)) << x << ", " << y;
    EXPECT_FALSE(Near(frame.Pixel(x, y), panel)) << "the backdrop covers the banner: " << x;
  }
}

}  // namespace
}  // namespace whirlix
