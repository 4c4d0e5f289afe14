#pragma once
// AdvertBridge: the engine's advert service — a banner placed relative to the screen, and a
// full-screen interstitial that is loaded, tested for readiness, shown and reported through
// named events.
//
// Index: sizes and positions; the interstitial events; the bridge; finding the engine's one.
//
// One bridge serves an engine: the one added as a module, or else the desktop one
// (DesktopAdverts), added at the first call of Of(). Every event reaches its handlers on the
// frame loop, in a later frame than the call that caused it (never inside that call), as an
// event name and a message.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class Engine;

// ---- sizes and positions ---------------------------------------------------------------------

// The standard advert sizes, in density-independent pixels (dp). A smart banner is as wide as
// the screen, and 32, 50 or 90 dp high for screens up to 400 dp high, up to 720 dp, and taller.
enum class AdSize { Banner, LargeBanner, MediumRectangle, FullBanner, Leaderboard, SmartBanner };

// Where a banner sits on the screen: three rows of three, from the top left (in this order).
enum class AdPosition {
  TopLeft,
  TopCenter,
  TopRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

// Settings handed to the bridge at initialisation (name → value); empty: the bridge's defaults.
using AdProperties = std::map<std::string, std::string, std::less<>>;

// ---- the interstitial events -----------------------------------------------------------------

// The names the interstitial events arrive under, as the mobile advert bridges raise them.
struct AdEvents {
  // An interstitial finished loading and is ready; the message is its ad unit id.
  static constexpr std::string_view Loaded = "OnAdLoaded";
  // A load failed; the message says why ("No fill").
  static constexpr std::string_view FailedToLoad = "OnAdFailedToLoad";
  // The interstitial covers the screen; the message is its ad unit id.
  static constexpr std::string_view Opened = "OnAdOpened";
  // The interstitial was closed and the game shows again; the message is its ad unit id.
  static constexpr std::string_view Closed = "OnAdClosed";
  // The player tapped the advert, which takes them out of the game (to the advertiser's page);
  // the message is its ad unit id.
  static constexpr std::string_view LeftApplication = "OnAdLeftApplication";
};

using InterstitialHandler =
    std::function<void(const std::string& eventName, const std::string& message)>;

// ---- the bridge ------------------------------------------------------------------------------

class AdvertBridge {
 public:
  virtual ~AdvertBridge() = default;

  // The engine's bridge: the module that is one, or the desktop bridge, added at the first call.
  static AdvertBridge& Of(Engine& engine);
  // The engine's bridge if one was made; never makes one.
  static AdvertBridge* Find(const Engine& engine);

  // Starts the service with these settings (empty: its defaults). Repeating it is harmless.
  virtual void Initialize(const AdProperties& properties) = 0;

  // ---- banners ---------------------------------------------------------------------------
  // Loads and shows a banner of the ad unit `adUnitId` at `position`, moved `verticalOffset`
  // dp away from the screen edge it is placed at (down from a middle position). The banner is
  // known by `instanceName`: showing another under the same name replaces it. It appears once
  // its advert has loaded; one that fails to load shows nothing.
  virtual void ShowBannerRelative(const std::string& adUnitId, AdSize size, AdPosition position,
                                  int verticalOffset, const std::string& instanceName) = 0;
  // Removes the banner of that name (loaded or not); no banner of that name: nothing.
  virtual void RemoveBanner(const std::string& instanceName) = 0;

  // ---- the interstitial ------------------------------------------------------------------
  // Starts loading an interstitial of the ad unit `adUnitId`. Every request ends in its own
  // Loaded or FailedToLoad event.
  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  // A loaded interstitial waits to be shown. Showing one uses it up.
  virtual bool IsInterstitialReady() const = 0;
  // Covers the screen with the ready interstitial until the player closes it; with none ready,
  // nothing happens.
  virtual void ShowInterstitial() = 0;
  // An interstitial covers the screen now: from ShowInterstitial until it is closed (its Opened
  // and Closed events follow each of those in a later frame).
  virtual bool IsInterstitialShowing() const = 0;
  // Every interstitial event from now on goes to `handler` too. Subscribing the same handler
  // twice makes it receive every event twice.
  virtual void SubscribeInterstitialEvents(InterstitialHandler handler) = 0;
};

}  // namespace engine
