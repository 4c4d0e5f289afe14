#pragma once
// DesktopAdverts: the advert bridge on a desktop, drawn with the engine's own objects.
//
// Index: settings; the bridge; what it shows (for tests and the state dump); the overlay's
// components.
//
// - Banners are plain "Advertisement" panels of their size, placed where they were asked for,
//   appearing once their load completes (after the load delay) unless loads are set to fail.
// - An interstitial becomes ready one load delay after it was asked for (or fails to load) and,
//   once shown, covers the whole screen until its close control is tapped, the back key (Escape)
//   is pressed or the show time has passed. A tap anywhere else on it is a tap on the advert:
//   the player "leaves the game". While it shows it holds the input (Input::Hold): the game
//   hears no keys or touches, as a phone's game hears none under an advert's own activity.
// - Every event reaches the handlers through the engine's event queue, on the frame loop, in a
//   later frame than the call that caused it.
//
// What it draws lives under one top-level object, "Adverts", kept across scene loads, on the
// layer "Adverts" (config/layers.json) and placed far above the game's world, so that only its
// own two cameras show it: the banners' (over the HUD, under the games service's own screens)
// and, while an interstitial is up, the interstitial's (over everything, clearing the screen).
// Both take their taps through the engine's tap router, so nothing beneath a banner or an
// interstitial is tapped through it. A shown banner also takes the presses that begin on it
// from the game (Input::Cover), as a phone's banner view takes the touches that land on it:
// they steer nothing and drag nothing. The overlay is built at the first banner or interstitial
// and its objects work in pixels / PixelsPerUnit, following the screen's size every frame.
//
// Sizes are in density-independent pixels (dp): the screen's shorter side counts 360 dp, the
// width of the commonest phones, so a banner takes the share of the screen it takes on a phone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineModule.h"
#include "engine/core/Object.h"
#include "engine/services/AdvertBridge.h"

namespace engine {

class Config;
class GameObject;

// ---- settings --------------------------------------------------------------------------------

struct DesktopAdvertSettings {
  static constexpr int DefaultLoadMs = 500;
  static constexpr double DefaultShowSeconds = 5;
  static constexpr int DefaultCloseWaitMs = 100;

  // Game time from a load request (banner or interstitial) to its Loaded or FailedToLoad.
  double loadSeconds = DefaultLoadMs / 1000.0;
  // How long a shown interstitial covers the screen unless its close control is tapped first.
  double showSeconds = DefaultShowSeconds;
  // Every load fails ("No fill"): no banner appears and no interstitial becomes ready.
  bool fail = false;
  // Game time from a show to the close control answering the player (a tap, the back key or
  // Return, a pad's east or south): the second press of a back key that left the results, or
  // a double tap, does not also close the advert unseen.
  double closeWaitSeconds = DefaultCloseWaitMs / 1000.0;

  // From the configuration: "ads.load_ms", "ads.show_seconds", "ads.close_wait_ms" and
  // "ads.fail" (e.g.
  // --set ads.fail=1). A negative time is logged and replaced by its default.
  static DesktopAdvertSettings FromConfig(const Config& config);
};

// ---- the bridge ------------------------------------------------------------------------------

class DesktopAdverts final : public EngineModule, public AdvertBridge {
 public:
  static constexpr const char* ObjectName = "Adverts";
  static constexpr const char* LayerName = "Adverts";
  // The reason every failed load gives.
  static constexpr const char* NoFill = "No fill";
  // The dp the screen's shorter side counts.
  static constexpr float ShorterSideDp = 360;
  // The overlay's world units: this many pixels to a unit.
  static constexpr float PixelsPerUnit = 100;

  // Settings from the engine's configuration.
  explicit DesktopAdverts(Engine& engine);
  DesktopAdverts(Engine& engine, DesktopAdvertSettings settings);
  ~DesktopAdverts() override;

  // The engine's desktop bridge, added at the first call.
  static DesktopAdverts& Of(Engine& engine);

  // ---- AdvertBridge ----------------------------------------------------------------------
  void Initialize(const AdProperties& properties) override;
  void ShowBannerRelative(const std::string& adUnitId, AdSize size, AdPosition position,
                          int verticalOffset, const std::string& instanceName) override;
  void RemoveBanner(const std::string& instanceName) override;
  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady() const override { return ready.has_value(); }
  void ShowInterstitial() override;
  bool IsInterstitialShowing() const override { return showing.has_value(); }
  void SubscribeInterstitialEvents(InterstitialHandler handler) override;

  // ---- what it shows -----------------------------------------------------------------------
  // A rectangle of the screen in pixels from the bottom left.
  struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
  };
  // Where the banner of that name shows now; none while it loads, after a failed load, or when
  // there is no such banner.
  std::optional<PixelRect> BannerRect(std::string_view instanceName) const;
  // Some shown banner lies under that point (pixels from the bottom left).
  bool BannerAt(float x, float y) const;
  // The names of the banners asked for and not removed (loaded or not), in the order asked.
  std::vector<std::string> BannerNames() const;
  // Banners asked for so far (ShowBannerRelative calls).
  unsigned long long BannerRequests() const { return requests; }
  bool Initialized() const { return initialized; }
  const AdProperties& Properties() const { return properties; }
  std::size_t Subscriptions() const { return handlers.size(); }
  // Interstitial loads asked for and not yet answered.
  int LoadsPending() const { return loadsPending; }
  const DesktopAdvertSettings& Settings() const { return settings; }

  // Pixels per dp on a screen of that size.
  static float Density(int screenWidth, int screenHeight);
  // Where a banner of that size goes on a screen of that size.
  static PixelRect Place(AdSize size, AdPosition position, int verticalOffsetDp, int screenWidth,
                         int screenHeight);

  // ---- the player's taps on the interstitial (its components call these) ------------------
  // The cover goes at once and the input is let go at the end of the frame; Closed follows in
  // the next frame.
  void CloseInterstitial();
  // The close control answers the player: an interstitial shows and its close wait is over.
  bool CloseAnswers() const;
  // The player closes it (its close control tapped, or a key): CloseInterstitial once the close
  // control answers; nothing before.
  void CloseByPlayer();
  // The advert itself: LeftApplication follows in the next frame; the advert stays up.
  void TapInterstitial();
  // Lays the overlay out for the screen's size when it has changed (the overlay, every frame).
  void FollowScreen();

  // ---- EngineModule ------------------------------------------------------------------------
  // Adds "adverts": the banners (name, ad unit, whether shown, where) and the interstitial's
  // state.
  void Dump(Engine& engine, nlohmann::ordered_json& dump) override;

 private:
  struct Banner {
    std::string name;
    std::string adUnitId;
    AdSize size = AdSize::SmartBanner;
    AdPosition position = AdPosition::BottomCenter;
    int verticalOffset = 0;
    // Bumped at every request, so that the completion of a replaced request does nothing.
    unsigned long long request = 0;
    bool loaded = false;
    Ref<GameObject> object;
  };

  Banner* FindBanner(std::string_view name);
  const Banner* FindBanner(std::string_view name) const;
  void CompleteBannerLoad(const std::string& name, unsigned long long request);
  void CompleteInterstitialLoad(const std::string& adUnitId);
  // Calls every handler now (from an event being delivered).
  void Raise(std::string_view eventName, const std::string& message);
  // Raises the event in the next frame's delivery step.
  void RaiseLater(std::string_view eventName, std::string message);
  void CloseAfterShowTime(unsigned long long shown);

  // ---- the overlay (DesktopAdvertsView.cpp) ----------------------------------------------
  GameObject& Overlay();
  void BuildBanner(Banner& banner);
  void BuildCover();
  void LayOut();
  void LayOutBanner(Banner& banner);
  void LayOutCover();
  void UpdateBannerCamera();
  int OverlayLayer();

  Engine& engine;
  DesktopAdvertSettings settings;
  bool initialized = false;
  AdProperties properties;
  std::vector<Banner> banners;
  unsigned long long requests = 0;
  std::vector<InterstitialHandler> handlers;
  int loadsPending = 0;
  // The ad unit of the ready interstitial, and of the one showing.
  std::optional<std::string> ready;
  std::optional<std::string> showing;
  unsigned long long shows = 0;
  // Game time when the showing interstitial went up.
  double shownAt = 0;
  Ref<GameObject> overlay;
  Ref<GameObject> bannerCamera;
  Ref<GameObject> cover;
  std::optional<int> layer;
  int laidOutWidth = 0, laidOutHeight = 0;
};

// ---- the overlay's components ----------------------------------------------------------------

// On "Adverts": keeps the overlay laid out for the screen.
class DesktopAdvertsOverlay final : public Component {
 public:
  void Update() override;
};

// The interstitial's close control; the back key (Escape, a pad's east) and Return (a pad's
// south) close it too, once it answers. With the keyboard or a pad in use, its child "Focus",
// a gold frame, shows that the keys reach it.
class DesktopAdvertClose final : public Component {
 public:
  void Update() override;
  void OnTapReleased() override;
};

// The interstitial's advert, under the close control.
class DesktopAdvertBody final : public Component {
 public:
  void OnTapReleased() override;
};

}  // namespace engine
