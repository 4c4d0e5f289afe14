// The advert rotation: one singleton for the whole run of the game, providers asked in turn from
// the current index with wrapping, the banner asked for once while it shows, interstitials that
// pause the game's audio only when one is really shown, and the configuration's switch.
// Time is driven by frames of 1/60 s; the desktop bridge's loads take 500 ms (30 frames).

#include "game/ads/Ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/services/DesktopAdverts.h"
#include "game/ads/AdsAdmob.h"
#include "game/ads/Advertising.h"
#include "game/app/Global.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::DesktopAdverts;

// At 60 frames a second 500 ms is 30 frames, and a load asked for between frames is answered in
// the 31st, so running only 30 would still leave it pending.
constexpr int LoadFrames = 31;  // past the default 500 ms load

// A provider of the rotation that serves or refuses, and counts what it was asked.
class Provider final : public AdsBase {
 public:
  bool ShowBanner() override {
    // The ask is counted whether or not it succeeds, so a refusal shows up in the totals too. A
    // refusing provider also ends up not visible.
    ++bannerAsks;
    visible = serves;
    return serves;
  }
  void HideBanner() override { visible = false; }
  bool IsBannerVisible() const override { return visible; }
  bool ShowInterstitial() override {
    ++interstitialAsks;
    return serves;
  }

  bool serves = false;
  bool visible = false;
  int bannerAsks = 0;
  int interstitialAsks = 0;
};

// Counts whole-line matches among the log's recent lines. Repeats add up, which is how the tests
// tell one handler hearing an event from two.
long LogLines(const std::string& line) {
  long count = 0;
  for (const std::string& logged : engine::Log::Recent(engine::Log::Capacity))
    count += logged == line;
  return count;
}

// The line must match to the character: the event's name, " : " and the ad unit's id. An event
// logged with any other message, such as a failure text, is not counted.
std::string EventLine(std::string_view event) {
  return std::string(event) + " : " + AdsAdmob::TestInterstitialUid;
}

bool AudioPaused(testing::TestEngine& game) {
  return engine::Audio::Of(game.engine).Paused();
}

TEST(Ads, OneSingletonOnItsOwnObjectLivesThroughSceneLoads) {
  testing::TestEngine game({}, {testing::StandInAdverts});
  Ads& first = Ads::Instance(game.engine);
  EXPECT_EQ(&Ads::Instance(game.engine), &first);
  game.engine.LoadSceneNow("Splash");  // the splash controller asks for it too
  game.RunFrames(2);
  game.engine.LoadScene("Splash");
  game.RunFrames(1);
  EXPECT_EQ(&Ads::Instance(game.engine), &first) << "the same component after two loads";
  // Comparing addresses alone would miss a second "Ads" object created beside the first by a scene
  // load, so the top-level objects are counted by name as well.
  int objects = 0;
  for (engine::Transform* top : game.World().TopLevelTransforms()) {
    objects += top->GameObject().Name() == "Ads";
  }
  EXPECT_EQ(objects, 1);
  EXPECT_TRUE(first.Enabled());
  // Asserted rather than expected, because the next check indexes the first provider.
  ASSERT_EQ(first.Providers().size(), 1u);
  EXPECT_NE(dynamic_cast<AdsAdmob*>(first.Providers()[0].Get()), nullptr);
  EXPECT_TRUE(DesktopAdverts::Of(game.engine).Initialized()) << "the provider started the bridge";
}

TEST(Ads, ProvidersAreAskedInTurnFromTheCurrentOneAndTheIndexWraps) {
  // In the second row provider 0 refuses, the index moves to 1 and that provider serves, so the
  // asks are 1, 1, 0. When all three refuse, the index goes 0, 1, 2 and is back at 0 after one ask
  // each.
  struct Case {
    std::vector<bool> serving;
    int servedBy;           // the index left on the provider that served (or the start)
    std::vector<int> asks;  // how often each provider was asked
  } cases[] = {
      {{true, false, false}, 0, {1, 0, 0}},
      {{false, true, false}, 1, {1, 1, 0}},
      {{false, false, true}, 2, {1, 1, 1}},
      {{false, false, false}, 0, {1, 1, 1}},  // one round, then it gives up
  };
  for (const Case& c : cases) {
    // A new engine for each row gives a new singleton, so both indexes start from 0 again.
    testing::TestEngine game({}, {testing::StandInAdverts});
    Ads& ads = Ads::Instance(game.engine);
    std::vector<Provider*> providers;
    for (bool serves : c.serving) {
      // The component lives on the object of Ads. The pointers kept here only read its counters,
      // and stay within the life of this row's engine.
      providers.push_back(&ads.GameObject().AddComponent<Provider>());
      providers.back()->serves = serves;
    }
    ads.UseProvidersForTests({providers.begin(), providers.end()});
    std::string label = "served by " + std::to_string(c.servedBy);

    // Banners and interstitials keep separate indexes. Both calls walk the same providers and must
    // stop at the same one, without either moving the other's index.
    ads.ShowBottomBanner();
    ads.ShowInterstitial();
    EXPECT_EQ(ads.BannerIdx(), c.servedBy) << label;
    EXPECT_EQ(ads.InterIdx(), c.servedBy) << label;
    for (std::size_t i = 0; i < providers.size(); ++i) {
      EXPECT_EQ(providers[i]->bannerAsks, c.asks[i]) << label << ", provider " << i;
      EXPECT_EQ(providers[i]->interstitialAsks, c.asks[i]) << label << ", provider " << i;
    }
    // When nobody serves, servedBy is 0 and provider 0 refuses, so this is false in that row as
    // well.
    bool shown = c.serving[c.servedBy];
    EXPECT_EQ(ads.IsBannerVisible(), shown) << label;

    // Hiding moves the rotation on, from the last provider back to the first.
    ads.HideBottomBanner();
    EXPECT_FALSE(ads.IsBannerVisible()) << label;
    // Served by 2, hiding gives (2 + 1) % 3 = 0. With no banner visible, hiding leaves the index
    // where it was.
    EXPECT_EQ(ads.BannerIdx(), shown ? (c.servedBy + 1) % 3 : c.servedBy) << label;
  }
}

TEST(Ads, TheBannerIsAskedForOnceWhileItShowsAndHidingKeepsTheOnlyProviderFirst) {
  testing::TestEngine game({}, {testing::StandInAdverts});
  Ads& ads = Ads::Instance(game.engine);
  DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
  unsigned long long before = bridge.BannerRequests();
  ads.ShowBottomBanner();
  ads.ShowBottomBanner();
  EXPECT_EQ(bridge.BannerRequests(), before + 1) << "the second call sees the banner visible";
  EXPECT_TRUE(ads.IsBannerVisible()) << "visible as soon as it is asked for";
  // Visible here means asked for, not drawn: the bridge has no rectangle to give until the load is
  // answered.
  EXPECT_FALSE(bridge.BannerRect(AdsAdmob::BannerName)) << "while its advert loads";

  game.RunFrames(LoadFrames);
  const engine::Input& screen = game.engine.Input();
  EXPECT_EQ(bridge.BannerRect(AdsAdmob::BannerName),
            DesktopAdverts::Place(engine::AdSize::SmartBanner, engine::AdPosition::BottomCenter, 0,
                                  screen.ScreenWidth(), screen.ScreenHeight()))
      << "a smart banner at the bottom centre";

  ads.HideBottomBanner();
  EXPECT_FALSE(ads.IsBannerVisible());
  // With a single provider the step is (0 + 1) % 1 = 0, so the same one is asked again next time.
  EXPECT_EQ(ads.BannerIdx(), 0) << "advanced and wrapped";
  EXPECT_TRUE(bridge.BannerNames().empty());
  ads.HideBottomBanner();  // none visible: nothing
  EXPECT_EQ(ads.BannerIdx(), 0);
}

TEST(Ads, WithNoInterstitialReadyNothingIsShownAndNothingPaused) {
  // Four ways to have no interstitial ready. They differ in whether a load is asked for, whether
  // it gets the frames to finish, whether it fails, and whether its result has been used up.
  enum class Before { Nothing, StillLoading, LoadFailed, OneShownAlready };
  struct Case {
    Before before;
    const char* label;
  } cases[] = {{Before::Nothing, "never asked for"},
               {Before::StillLoading, "still loading"},
               {Before::LoadFailed, "failed to load"},
               {Before::OneShownAlready, "the one loaded was shown"}};
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> settings = {testing::StandInAdverts};
    if (c.before == Before::LoadFailed) settings.emplace_back("ads.fail", "1");
    testing::TestEngine game({}, settings);
    Ads& ads = Ads::Instance(game.engine);
    DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
    if (c.before != Before::Nothing) ads.CacheInterstitial();
    // Only the still-loading case skips these frames. The two frames run at the end of the test
    // stay far short of the 31 its load needs, so it remains pending throughout.
    if (c.before != Before::StillLoading) game.RunFrames(LoadFrames);
    if (c.before == Before::OneShownAlready) {
      ads.ShowInterstitial();
      bridge.CloseInterstitial();
      // Lets the closed event arrive, so the audio is playing again before the second attempt is
      // judged.
      game.RunFrames(2);
    }
    // The case that has already shown one has logged an opened line, so the later check compares
    // with this count instead of zero.
    long opened = LogLines(EventLine(engine::AdEvents::Opened));

    ads.ShowInterstitial();
    EXPECT_FALSE(bridge.IsInterstitialShowing()) << c.label;
    EXPECT_FALSE(AudioPaused(game)) << c.label;
    EXPECT_EQ(ads.InterIdx(), 0) << c.label;
    // Opened arrives through the frame loop, not inside the call, so the checks are repeated after
    // two frames to catch a late event.
    game.RunFrames(2);
    EXPECT_EQ(LogLines(EventLine(engine::AdEvents::Opened)), opened) << c.label;
    EXPECT_FALSE(AudioPaused(game)) << c.label;
  }
}

TEST(Ads, AShownInterstitialPausesTheGamesAudioUntilTheBridgeReportsItClosed) {
  testing::TestEngine game({}, {testing::StandInAdverts});
  Ads& ads = Ads::Instance(game.engine);
  DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
  ads.CacheInterstitial();
  game.RunFrames(LoadFrames);
  ASSERT_TRUE(bridge.IsInterstitialReady());
  EXPECT_EQ(LogLines(EventLine(engine::AdEvents::Loaded)), 1);

  ads.ShowInterstitial();
  EXPECT_TRUE(bridge.IsInterstitialShowing());
  // The pause takes effect inside the call, before any frame has delivered the opened event.
  EXPECT_TRUE(AudioPaused(game)) << "music and effects hold";
  game.RunFrames(60);
  EXPECT_TRUE(AudioPaused(game));
  EXPECT_EQ(LogLines(EventLine(engine::AdEvents::Opened)), 1);
  bridge.CloseInterstitial();
  // Closing takes the cover down, but the audio resumes only on the closed event, which the next
  // frame delivers.
  EXPECT_TRUE(AudioPaused(game)) << "until the closed event arrives";
  game.RunFrames(1);
  EXPECT_EQ(LogLines(EventLine(engine::AdEvents::Closed)), 1);
  EXPECT_FALSE(AudioPaused(game)) << "the audio plays on";
  EXPECT_EQ(ads.InterstitialRequests(), 1);
}

// While none is ready, each call both starts a load and adds a handler. Two loads answered to two
// handlers make 2 x 2 = 4 loaded lines. The single show then gives one opened and one closed
// event, each logged twice, and hearing closed twice still leaves the audio playing.
TEST(Ads, TwoLoadsBeforeOneIsReadyDoubleTheSubscription) {
  testing::TestEngine game({}, {testing::StandInAdverts});
  Ads& ads = Ads::Instance(game.engine);
  DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
  ads.CacheInterstitial();
  ads.CacheInterstitial();
  EXPECT_EQ(bridge.LoadsPending(), 2) << "two loads";
  EXPECT_EQ(bridge.Subscriptions(), 2u);
  game.RunFrames(LoadFrames);
  EXPECT_EQ(LogLines(EventLine(engine::AdEvents::Loaded)), 4) << "two answers, each heard twice";
  ads.CacheInterstitial();
  EXPECT_EQ(bridge.Subscriptions(), 2u) << "one is ready: nothing is asked";

  ads.ShowInterstitial();
  // This frame delivers the opened event before the close is asked for.
  game.RunFrames(1);
  bridge.CloseInterstitial();
  game.RunFrames(1);
  EXPECT_EQ(LogLines(EventLine(engine::AdEvents::Opened)), 2);
  EXPECT_EQ(LogLines(EventLine(engine::AdEvents::Closed)), 2);
  EXPECT_FALSE(AudioPaused(game));
}

TEST(Ads, TheConfigurationCanTurnEveryAdvertOffThroughTheSwitchAndPlayersSeeNoneByDefault) {
  // No advert network serves a desktop or a browser: unless asked for, no stand-in shows.
  const std::vector<std::vector<std::pair<std::string, std::string>>> settings = {
      {{"ads.enabled", "false"}}, {}};
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting.empty() ? "by default" : "ads.enabled=false");
    testing::TestEngine game({}, setting);
    Ads& ads = Ads::Instance(game.engine);
    DesktopAdverts& bridge = DesktopAdverts::Of(game.engine);
    EXPECT_FALSE(ads.Enabled());
    ads.ShowBottomBanner();
    ads.CacheInterstitial();
    // Long enough for a load to be answered, so one that got past the switch would show up as
    // ready below.
    game.RunFrames(LoadFrames);
    ads.ShowInterstitial();
    EXPECT_FALSE(ads.IsBannerVisible());
    EXPECT_EQ(bridge.BannerRequests(), 0u);
    EXPECT_EQ(bridge.Subscriptions(), 0u);
    EXPECT_FALSE(bridge.IsInterstitialReady());
    EXPECT_FALSE(bridge.IsInterstitialShowing());
    EXPECT_FALSE(AudioPaused(game));
    // Ads has an Enabled of its own that hides the base class's, so the qualified name is needed
    // to read the component's flag.
    EXPECT_TRUE(ads.engine::Component::Enabled()) << "the component itself still runs";

    // Switched on again: a fresh provider list with a new AdMob provider.
    ads.SetEnabled(true);
    EXPECT_TRUE(ads.Enabled());
    ASSERT_EQ(ads.Providers().size(), 1u);
    // The provider list holds only the new one, but the provider made at the start is still a
    // component on the object, so two are found there.
    int admobs = 0;
    for (const auto& component : ads.GameObject().Components()) {
      admobs += dynamic_cast<AdsAdmob*>(component.get()) != nullptr;
    }
    EXPECT_EQ(admobs, 2);
    ads.ShowBottomBanner();
    EXPECT_EQ(bridge.BannerRequests(), 1u);
    EXPECT_TRUE(ads.IsBannerVisible());
    // Switching off also takes down the banner that is already showing, rather than only refusing
    // later requests.
    ads.SetEnabled(false);
    EXPECT_FALSE(ads.IsBannerVisible());
    EXPECT_TRUE(bridge.BannerNames().empty()) << "switched off, the banner goes";
  }
}

TEST(Advertising, InitKeepsTheRootAndCopiesTheComponentsFlag) {
  for (bool enabled : {true, false}) {
    testing::TestEngine game;
    Global& root = game.World().CreateObject("Global").AddComponent<Global>();
    auto& advertising = game.World().CreateObject("Advertising").AddComponent<Advertising>();
    EXPECT_TRUE(advertising.Enabled()) << "on at first";
    // Set before Init, which reads this flag and copies it into the advertising switch.
    advertising.engine::Component::SetEnabled(enabled);
    advertising.Init(root);
    EXPECT_EQ(advertising.Root(), &root);
    EXPECT_EQ(advertising.Enabled(), enabled);
    // The copy is made once and in one direction: flipping the switch afterwards must leave the
    // component's own flag as it was.
    advertising.SetEnabled(!enabled);
    EXPECT_EQ(advertising.Enabled(), !enabled);
    EXPECT_EQ(advertising.engine::Component::Enabled(), enabled) << "a switch of its own";
  }
}

}  // namespace
}  // namespace whirlix
