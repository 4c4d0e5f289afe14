/*
 * Simulates an advert service inside the engine, with no network behind it. A request records its
 * state and posts a callback to the engine's event queue, and the callback finishes the load or
 * closes the interstitial after the configured delay. Banners live in a list keyed by name, while
 * the interstitial is one slot that passes from ready to showing to empty. Because callbacks can
 * arrive after the state has moved on, banner requests and interstitial shows are numbered, and a
 * callback with an old number does nothing. Input is covered where loaded banners lie and held
 * while the interstitial shows.
 */
#include "engine/services/DesktopAdverts.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Config.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Width and height in dp of the fixed sizes.
struct SizeDp {
  float width, height;
};

SizeDp FixedSize(AdSize size) {
  switch (size) {
    case AdSize::Banner:
      return {320, 50};
    case AdSize::LargeBanner:
      return {320, 100};
    case AdSize::MediumRectangle:
      return {300, 250};
    case AdSize::FullBanner:
      return {468, 60};
    case AdSize::Leaderboard:
      return {728, 90};
    case AdSize::SmartBanner:
      // Has no fixed size: Place works it out from the screen and ignores the zeros returned
      // below.
      break;
  }
  return {0, 0};
}

// A smart banner's height for a screen of that height, both in dp.
float SmartBannerHeightDp(float screenHeightDp) {
  if (screenHeightDp <= 400) return 32;
  if (screenHeightDp <= 720) return 50;
  return 90;
}

const char* SizeName(AdSize size) {
  switch (size) {
    case AdSize::Banner:
      return "Banner";
    case AdSize::LargeBanner:
      return "LargeBanner";
    case AdSize::MediumRectangle:
      return "MediumRectangle";
    case AdSize::FullBanner:
      return "FullBanner";
    case AdSize::Leaderboard:
      return "Leaderboard";
    case AdSize::SmartBanner:
      return "SmartBanner";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

// A time in seconds from a setting in `scale` seconds (0.001 for milliseconds); a negative one is
// logged and replaced by `fallback` (seconds).
double SecondsSetting(const Config& config, const char* key, double scale, double fallback) {
  // The fallback goes into the setting's own unit for the lookup and the result comes back to
  // seconds: with scale 0.001, a fallback of 0.5 is looked up as 500 and returns as 0.5.
  double value = config.GetDouble(key, fallback / scale) * scale;
  // Zero is accepted and means no delay. NaN fails this comparison too, so it also ends in the
  // fallback.
  if (value >= 0) return value;
  char line[120];
  std::snprintf(line, sizeof line, "%s is negative; using %g", key, fallback / scale);
  Log::Warning("ads", line);
  return fallback;
}

}  // namespace

// ---- settings --------------------------------------------------------------------------------

DesktopAdvertSettings DesktopAdvertSettings::FromConfig(const Config& config) {
  DesktopAdvertSettings settings;
  settings.loadSeconds = SecondsSetting(config, "ads.load_ms", 0.001, DefaultLoadMs / 1000.0);
  settings.showSeconds = SecondsSetting(config, "ads.show_seconds", 1, DefaultShowSeconds);
  settings.closeWaitSeconds =
      SecondsSetting(config, "ads.close_wait_ms", 0.001, DefaultCloseWaitMs / 1000.0);
  settings.fail = config.GetBool("ads.fail", false);
  return settings;
}

// ---- finding the engine's bridge -------------------------------------------------------------

AdvertBridge& AdvertBridge::Of(Engine& engine) {
  // Looked up by the interface first, so a bridge of another kind is found. DesktopAdverts::Of
  // looks only for its own type and would add a second bridge beside it.
  if (AdvertBridge* bridge = Find(engine)) return *bridge;
  return DesktopAdverts::Of(engine);
}

AdvertBridge* AdvertBridge::Find(const Engine& engine) {
  return engine.GetModule<AdvertBridge>();
}

DesktopAdverts& DesktopAdverts::Of(Engine& engine) {
  if (auto* bridge = engine.GetModule<DesktopAdverts>()) return *bridge;
  return static_cast<DesktopAdverts&>(engine.AddModule(std::make_unique<DesktopAdverts>(engine)));
}

DesktopAdverts::DesktopAdverts(Engine& engine)
    : DesktopAdverts(engine, DesktopAdvertSettings::FromConfig(engine.Config())) {}

DesktopAdverts::DesktopAdverts(Engine& engine, DesktopAdvertSettings settings)
    : engine(engine), settings(settings) {}

// The engine's input outlives its modules.
DesktopAdverts::~DesktopAdverts() {
  // The hold belongs to a showing interstitial and the cover to the banners; both are keyed by
  // this object. The cover's callback captures `this`, so it must be gone before the object is.
  engine.Input().Release(this);
  engine.Input().Uncover(this);
}

void DesktopAdverts::Initialize(const AdProperties& given) {
  initialized = true;
  // Merges into what earlier calls gave: {a: 1, b: 2} followed by {b: 3} leaves a = 1 and b = 3.
  for (const auto& [name, value] : given) properties[name] = value;
  char line[160];
  std::snprintf(line, sizeof line,
                "desktop adverts ready: loads take %g ms%s, interstitials close after %g s",
                settings.loadSeconds * 1000, settings.fail ? " and fail" : "",
                settings.showSeconds);
  Log::Info("ads", line);
}

// ---- banners ---------------------------------------------------------------------------------

DesktopAdverts::Banner* DesktopAdverts::FindBanner(std::string_view name) {
  auto found = std::find_if(banners.begin(), banners.end(),
                            [&](const Banner& banner) { return banner.name == name; });
  // Points into `banners`, so use it only until the list next changes.
  return found == banners.end() ? nullptr : &*found;
}

const DesktopAdverts::Banner* DesktopAdverts::FindBanner(std::string_view name) const {
  // The search changes nothing, and its result goes out as a pointer to const again.
  return const_cast<DesktopAdverts*>(this)->FindBanner(name);
}

void DesktopAdverts::ShowBannerRelative(const std::string& adUnitId, AdSize size,
                                        AdPosition position, int verticalOffset,
                                        const std::string& instanceName) {
  // An entry of the same name is reused, which keeps names unique in the list.
  Banner* banner = FindBanner(instanceName);
  if (banner) {
    if (GameObject* shown = banner->object.Get()) engine.World().Destroy(*shown);
    banner->object.Reset();
    // Until the new advert loads, BannerRect has no rectangle for it, so it takes no presses.
    banner->loaded = false;
  } else {
    banner = &banners.emplace_back();
    banner->name = instanceName;
  }
  banner->adUnitId = adUnitId;
  banner->size = size;
  banner->position = position;
  banner->verticalOffset = verticalOffset;
  // The counter is shared by all banners, so a number is not reused even when a name is removed
  // and shown again. If "top" is requested as 1 and again as 2, the first callback finds 2 in the
  // entry and leaves it alone.
  banner->request = ++requests;
  Log::Info("ads",
            "banner \"" + instanceName + "\" (" + SizeName(size) + ", " + adUnitId + ") loading");
  // Carries the name and number rather than the pointer, as the entry may be gone when the load
  // completes.
  engine.Events().Post(
      [this, name = instanceName, request = banner->request] { CompleteBannerLoad(name, request); },
      settings.loadSeconds);
}

void DesktopAdverts::CompleteBannerLoad(const std::string& name, unsigned long long request) {
  Banner* banner = FindBanner(name);
  if (!banner || banner->request != request) return;  // removed or asked for again since
  // A failed banner stays in the list unloaded: BannerNames and Dump still report it, but it has
  // no rectangle.
  if (settings.fail) {
    Log::Info("ads", "banner \"" + name + "\" failed to load: " + NoFill);
    return;
  }
  banner->loaded = true;
  BuildBanner(*banner);
  // The banners take the presses that land on them; where they are is worked out at each press,
  // so the screen's size is always the current one.
  engine.Input().Cover(this, [this](Vector2 point) { return BannerAt(point.x, point.y); });
  UpdateBannerCamera();
}

void DesktopAdverts::RemoveBanner(const std::string& instanceName) {
  auto found = std::find_if(banners.begin(), banners.end(),
                            [&](const Banner& banner) { return banner.name == instanceName; });
  if (found == banners.end()) return;
  if (GameObject* shown = found->object.Get()) engine.World().Destroy(*shown);
  // A load still pending will find no entry of this name and stop. The input cover can stay, since
  // BannerAt matches loaded banners only.
  banners.erase(found);
  UpdateBannerCamera();
}

std::optional<DesktopAdverts::PixelRect> DesktopAdverts::BannerRect(
    std::string_view instanceName) const {
  const Banner* banner = FindBanner(instanceName);
  if (!banner || !banner->loaded) return std::nullopt;
  const Input& input = engine.Input();
  return Place(banner->size, banner->position, banner->verticalOffset, input.ScreenWidth(),
               input.ScreenHeight());
}

bool DesktopAdverts::BannerAt(float x, float y) const {
  return std::any_of(banners.begin(), banners.end(), [&](const Banner& banner) {
    std::optional<PixelRect> rect = BannerRect(banner.name);
    // The left and bottom edges count as inside, the right and top ones do not, so banners that
    // touch never both claim a point.
    return rect && x >= rect->x && x < rect->x + rect->width && y >= rect->y &&
           y < rect->y + rect->height;
  });
}

std::vector<std::string> DesktopAdverts::BannerNames() const {
  std::vector<std::string> names;
  for (const Banner& banner : banners) names.push_back(banner.name);
  return names;
}

float DesktopAdverts::Density(int screenWidth, int screenHeight) {
  int shorter = std::min(screenWidth, screenHeight);
  // Pixels per dp, with the shorter side taken as ShorterSideDp, so turning the screen leaves it
  // unchanged. A screen without size gives 1, which keeps Place from dividing by zero.
  return shorter > 0 ? static_cast<float>(shorter) / ShorterSideDp : 1.0f;
}

DesktopAdverts::PixelRect DesktopAdverts::Place(AdSize size, AdPosition position,
                                                int verticalOffsetDp, int screenWidth,
                                                int screenHeight) {
  float density = Density(screenWidth, screenHeight);
  auto width = static_cast<float>(screenWidth), height = static_cast<float>(screenHeight);
  SizeDp dp = FixedSize(size);
  PixelRect rect;
  if (size == AdSize::SmartBanner) {
    rect.width = width;
    // The height class is chosen in dp, then scaled back: 800 pixels at density 2 are 400 dp,
    // giving a banner of 32 dp, or 64 pixels.
    rect.height = SmartBannerHeightDp(height / density) * density;
  } else {
    rect.width = dp.width * density;
    rect.height = dp.height * density;
  }
  auto index = static_cast<int>(position);
  // Relies on the order of AdPosition: BottomCenter is 7, so column 1 and row 2.
  int column = index % 3, row = index / 3;  // row 0 is the top
  rect.x = column == 0 ? 0 : column == 1 ? (width - rect.width) / 2 : width - rect.width;
  float offset = static_cast<float>(verticalOffsetDp) * density;
  // y grows upwards from the bottom edge, so the offset is subtracted except in the bottom row. On
  // a screen 1000 high, a banner of 100 with offset 20 gets y = 880, 430 or 20.
  rect.y = row == 0   ? height - rect.height - offset
           : row == 1 ? (height - rect.height) / 2 - offset
                      : offset;
  return rect;
}

// ---- the interstitial ------------------------------------------------------------------------

void DesktopAdverts::LoadInterstitial(const std::string& adUnitId) {
  // A count, as several loads may be under way at once.
  ++loadsPending;
  Log::Info("ads", "interstitial (" + adUnitId + ") loading");
  engine.Events().Post([this, adUnitId] { CompleteInterstitialLoad(adUnitId); },
                       settings.loadSeconds);
}

void DesktopAdverts::CompleteInterstitialLoad(const std::string& adUnitId) {
  --loadsPending;
  if (settings.fail) {
    // Raised directly, because this already runs from the event queue and not inside the caller's
    // LoadInterstitial.
    Raise(AdEvents::FailedToLoad, NoFill);
    return;
  }
  // Set before the event, so a handler may show the interstitial from within Loaded. There is one
  // slot: a second load finishing before a show replaces the first.
  ready = adUnitId;
  Raise(AdEvents::Loaded, adUnitId);
}

void DesktopAdverts::ShowInterstitial() {
  if (showing) {
    Log::Warning("ads", "an interstitial is already showing");
    return;
  }
  if (!ready) {
    Log::Warning("ads", "no interstitial is ready to show");
    return;
  }
  showing = std::move(ready);
  // A moved-from optional still has a value, so without this the used interstitial would go on
  // counting as ready.
  ready.reset();
  shownAt = engine.Time().TimeSinceStart();
  BuildCover();
  engine.Input().Hold(this);
  RaiseLater(AdEvents::Opened, *showing);
  unsigned long long shown = ++shows;
  engine.Events().Post([this, shown] { CloseAfterShowTime(shown); }, settings.showSeconds);
}

void DesktopAdverts::CloseAfterShowTime(unsigned long long shown) {
  // Skips a timer whose show has ended. With 10 seconds to show, if the first is closed at 6 and a
  // second opens at 8, the timer due at 10 carries 1 against 2, and the second runs until 18.
  if (showing && shown == shows) CloseInterstitial();
}

void DesktopAdverts::CloseInterstitial() {
  if (!showing) return;
  // Taken out before the reset, which destroys the stored id that the Closed event needs.
  std::string adUnitId = std::move(*showing);
  showing.reset();
  if (GameObject* shown = cover.Get()) engine.World().Destroy(*shown);
  cover.Reset();
  engine.Input().Release(this);
  RaiseLater(AdEvents::Closed, std::move(adUnitId));
}

bool DesktopAdverts::CloseAnswers() const {
  // Measured to the end of the current frame, as a task's wait is.
  const double elapsed = engine.Time().TimeSinceStart() + engine.Time().DeltaTime() - shownAt;
  // The small tolerance keeps rounding in the summed frame times from costing an extra frame when
  // the wait is exactly over.
  return showing && elapsed + 1e-6 >= settings.closeWaitSeconds;
}

void DesktopAdverts::CloseByPlayer() {
  // A press that comes too early is dropped, not remembered.
  if (CloseAnswers()) CloseInterstitial();
}

void DesktopAdverts::TapInterstitial() {
  // The interstitial stays open; only the event is sent.
  if (showing) RaiseLater(AdEvents::LeftApplication, *showing);
}

void DesktopAdverts::SubscribeInterstitialEvents(InterstitialHandler handler) {
  handlers.push_back(std::move(handler));
}

void DesktopAdverts::Raise(std::string_view eventName, const std::string& message) {
  std::string name(eventName);
  // By index: a handler may subscribe another one, which hears the next event.
  for (std::size_t i = 0, count = handlers.size(); i < count; ++i) {
    // Copied because a subscription made during the call may move the stored functions. The count
    // is fixed beforehand, so with two handlers a third added now is not called in this round.
    InterstitialHandler handler = handlers[i];
    handler(name, message);
  }
}

void DesktopAdverts::RaiseLater(std::string_view eventName, std::string message) {
  // The callback owns its name and message, since the caller's may be gone by then. Handlers are
  // looked up on delivery, so one subscribed in between hears this event too.
  engine.Events().Post([this, name = std::string(eventName), message = std::move(message)] {
    Raise(name, message);
  });
}

// ---- state dump ------------------------------------------------------------------------------

void DesktopAdverts::Dump(Engine& /*engine*/, nlohmann::ordered_json& dump) {
  nlohmann::ordered_json shown = nlohmann::ordered_json::array();
  for (const Banner& banner : banners) {
    nlohmann::ordered_json entry = {{"name", banner.name},
                                    {"adUnitId", banner.adUnitId},
                                    {"size", SizeName(banner.size)},
                                    {"shown", banner.loaded}};
    // Only a loaded banner has a rectangle, so the entry is absent for one that is loading or
    // failed.
    if (auto rect = BannerRect(banner.name)) {
      entry["rect"] = {rect->x, rect->y, rect->width, rect->height};
    }
    shown.push_back(std::move(entry));
  }
  dump["adverts"] = {{"initialized", initialized},
                     {"banners", std::move(shown)},
                     {"interstitialLoading", loadsPending},
                     {"interstitialReady", ready.has_value()},
                     {"interstitialShowing", showing.has_value()},
                     {"subscriptions", handlers.size()}};
}

}  // namespace engine
