// The objects the desktop advert bridge draws with: the overlay, its banners and the
// interstitial's cover, and their layout for the screen's size.

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/services/DesktopAdverts.h"

namespace engine {
namespace {

// Far above the game's world (the games service's own screens lie far below it); the cover
// stands beside the banners, out of the banner camera's view.
constexpr Vector3 OverlayPlace{0, 2000, 0};
// Relative to the overlay's root, so the cover stands at (1000, 2000, 0) in the world. At 100
// pixels to a unit that is 100000 pixels to the side of the banners.
constexpr Vector3 CoverPlace{1000, 0, 0};
// Over the HUD and the privacy page, under the games service's own screens.
constexpr float BannerDepth = 900;
// Over everything.
constexpr float CoverDepth = 3000;

constexpr Color BannerFace{0.945f, 0.953f, 0.957f, 1};
constexpr Color BannerEdge{0.855f, 0.863f, 0.878f, 1};
constexpr Color MutedInk{0.373f, 0.388f, 0.408f, 1};
constexpr Color DarkInk{0.125f, 0.129f, 0.141f, 1};
constexpr Color Backdrop{0.067f, 0.094f, 0.153f, 1};
constexpr Color CloseFace{0.235f, 0.251f, 0.263f, 1};
// The HUD's focus frame's gold (#FFD23F), around the close control.
constexpr Color FocusGold{1, 0.824f, 0.247f, 1};
// dp of the focus frame on each side of the close control.
constexpr float FocusDp = 4;

constexpr const char* AdvertText = "Advertisement";
constexpr const char* CloseText = "\xC3\x97";  // U+00D7 multiplication sign

// Sizes of the cover, in dp.
constexpr float CardWidthDp = 520, CardHeightDp = 320, CardMarginDp = 24;
// An upper limit: LayOutCover also holds the title to an eighth of the card's width.
constexpr float TitleDp = 36;
constexpr float CloseDp = 36, CloseMarginDp = 12;
// The banner's text: at most this high, and at most 0.42 of the banner's height.
constexpr float BannerTextDp = 20;

// Overlay calls this before it adds the first of these components, and again if the overlay has to
// be rebuilt.
void Register() {
  ComponentRegistry::Register<DesktopAdvertsOverlay>("DesktopAdvertsOverlay");
  ComponentRegistry::Register<DesktopAdvertClose>("DesktopAdvertClose");
  ComponentRegistry::Register<DesktopAdvertBody>("DesktopAdvertBody");
}

// Leaves the quad's size to the layout methods, which set it in units whenever the screen changes.
// Being unlit, the colour does not depend on the scene's lights.
MeshRenderer& Quad(GameObject& object, Color color) {
  auto& quad = object.AddComponent<MeshRenderer>();
  quad.mesh = "Quad";
  Material& look = quad.OwnMaterial();
  look.mainColor = color;
  look.unlit = true;
  return quad;
}

// The text is anchored at its middle, so the layout can place it by its object's centre. Its
// characterSize is also left to the layout.
TextMesh& Text(GameObject& object, std::string text, Color color) {
  auto& mesh = object.AddComponent<TextMesh>();
  mesh.SetText(std::move(text));
  mesh.SetColor(color);
  mesh.anchor = "MiddleCenter";
  return mesh;
}

// The mask holds one layer, so whatever the camera is to show must be on that layer. The view's
// size is not set here: FitCamera has to follow.
Camera& PixelCamera(GameObject& object, float depth, const std::string& layerName) {
  auto& camera = object.AddComponent<Camera>();
  camera.orthographic = true;
  camera.depth = depth;
  camera.cullingMask = {layerName};
  return camera;
}

// The camera shows the screen at PixelsPerUnit, centred on its parent.
void FitCamera(GameObject* object, int screenHeight) {
  // Null before the overlay is built, since the layout methods pass on whatever their reference or
  // lookup gives.
  if (!object) return;
  if (auto* camera = object->GetComponent<Camera>()) {
    // An orthographic size is half the visible height: 1920 pixels give 1920 / 200 = 9.6, a view
    // 19.2 units high. The minimum of 1 keeps the size above zero when the screen's height is
    // zero.
    camera->orthographicSize = std::max(1, screenHeight) / (2 * DesktopAdverts::PixelsPerUnit);
  }
}

// Null when there is no such child. The build and layout methods dereference the result unchecked,
// so the names they look up must stay the same as those the objects were created with.
GameObject* ChildOf(GameObject& parent, std::string_view name) {
  Transform* child = parent.Transform().Find(name);
  return child ? &child->GameObject() : nullptr;
}

}  // namespace

// ---- building --------------------------------------------------------------------------------

int DesktopAdverts::OverlayLayer() {
  // The index is looked up once and kept, the fallback included, so the warning below is logged
  // once.
  if (layer) return *layer;
  if (auto index = engine.Layers().IndexOf(LayerName)) {
    layer = *index;
  } else {
    Log::Warning("ads", std::string("config/layers.json has no layer \"") + LayerName +
                            "\": the adverts are drawn on \"" + engine.Layers().NameOf(0) + "\"");
    layer = 0;
  }
  return *layer;
}

namespace {

// The layer is set on each object explicitly, because the advert cameras draw by layer. The place
// is relative to the parent.
GameObject& Child(World& world, GameObject& parent, const char* name, int layer, Vector3 place) {
  GameObject& child = world.CreateObject(name, &parent.Transform());
  child.SetLayer(layer);
  child.Transform().SetLocalPosition(place);
  return child;
}

}  // namespace

GameObject& DesktopAdverts::Overlay() {
  // Builds only when the reference gives no object, so banners and the cover share one root.
  if (GameObject* existing = overlay.Get()) return *existing;
  Register();
  World& world = engine.World();
  int onLayer = OverlayLayer();
  std::string layerName = engine.Layers().NameOf(onLayer);
  GameObject& root = world.CreateObject(ObjectName);
  root.SetLayer(onLayer);
  root.Transform().SetPosition(OverlayPlace);
  world.DontDestroyOnLoad(root);
  root.AddComponent<DesktopAdvertsOverlay>();

  GameObject& holder = Child(world, root, "Banners", onLayer, {0, 0, 0});
  GameObject& camera = Child(world, holder, "Camera", onLayer, {0, 0, -10});
  // Clearing only depth keeps the picture already drawn, so the game stays visible around the
  // banners.
  PixelCamera(camera, BannerDepth, layerName).clearDepthOnly = true;
  // Off until UpdateBannerCamera finds a loaded banner.
  camera.SetActive(false);
  overlay = &root;
  bannerCamera = &camera;
  // No real screen measures 0 by 0, so the next FollowScreen lays everything out, the banner
  // camera included.
  laidOutWidth = laidOutHeight = 0;
  return root;
}

void DesktopAdverts::BuildBanner(Banner& banner) {
  GameObject& root = Overlay();
  World& world = engine.World();
  int onLayer = OverlayLayer();
  GameObject& holder = *ChildOf(root, "Banners");
  GameObject& object = Child(world, holder, banner.name.c_str(), onLayer, {0, 0, 0});
  Text(object, AdvertText, MutedInk);
  object.AddComponent<BoxCollider>();
  // The banner camera sits at z -10, so a larger z is farther away: the text at 0 lies before the
  // face at 0.2, and the face before the edge at 0.3.
  Quad(Child(world, object, "Face", onLayer, {0, 0, 0.2f}), BannerFace);
  Quad(Child(world, object, "Edge", onLayer, {0, 0, 0.3f}), BannerEdge);
  banner.object = &object;
  // Must come after the reference is set, since LayOutBanner returns at once for a banner without
  // an object.
  LayOutBanner(banner);
}

void DesktopAdverts::BuildCover() {
  GameObject& root = Overlay();
  World& world = engine.World();
  int onLayer = OverlayLayer();
  GameObject& holder = Child(world, root, "Interstitial", onLayer, CoverPlace);
  Camera& camera = PixelCamera(Child(world, holder, "Camera", onLayer, {0, 0, -10}), CoverDepth,
                               engine.Layers().NameOf(onLayer));
  // Unlike the banner camera, this one clears colour too, so the backdrop fills the screen around
  // the card.
  camera.clearColor = Backdrop;

  // The advert takes every tap that misses the close control.
  GameObject& advert = Child(world, holder, "Advert", onLayer, {0, 0, 0.5f});
  // Sized to the whole screen in LayOutCover, not to the card, so a tap on the backdrop counts as
  // a tap on the advert.
  advert.AddComponent<BoxCollider>();
  advert.AddComponent<DesktopAdvertBody>();
  Quad(Child(world, advert, "Card", onLayer, {0, 0, 0.2f}), BannerFace);
  // A plain card: the player is shown no advert unit's id, which means nothing to them.
  Text(Child(world, advert, "Title", onLayer, {0, 0, 0}), AdvertText, DarkInk);

  // Nearer the camera than the advert (z -0.5 against 0.5), so it lies in front where their
  // colliders overlap. LayOutCover sets the same z again and must keep it.
  GameObject& close = Child(world, holder, "Close", onLayer, {0, 0, -0.5f});
  Text(close, CloseText, Color::White());
  close.AddComponent<BoxCollider>();
  close.AddComponent<DesktopAdvertClose>();
  Quad(Child(world, close, "Face", onLayer, {0, 0, 0.2f}), CloseFace);
  GameObject& focus = Child(world, close, "Focus", onLayer, {0, 0, 0.3f});
  Quad(focus, FocusGold);
  // Hidden until DesktopAdvertClose::Update finds keys in use and the control answering.
  focus.SetActive(false);
  cover = &holder;
  LayOutCover();
}

// ---- layout ----------------------------------------------------------------------------------

void DesktopAdverts::FollowScreen() {
  const Input& input = engine.Input();
  // Called every frame, so the layout is redone only when the width or height differs from the
  // last one laid out.
  if (input.ScreenWidth() == laidOutWidth && input.ScreenHeight() == laidOutHeight) return;
  LayOut();
}

void DesktopAdverts::LayOut() {
  const Input& input = engine.Input();
  laidOutWidth = input.ScreenWidth();
  laidOutHeight = input.ScreenHeight();
  FitCamera(bannerCamera.Get(), laidOutHeight);
  for (Banner& banner : banners) LayOutBanner(banner);
  LayOutCover();
}

void DesktopAdverts::LayOutBanner(Banner& banner) {
  GameObject* object = banner.object.Get();
  // A banner that has not been built has nothing to lay out; BuildBanner lays it out later.
  if (!object) return;
  const Input& input = engine.Input();
  int width = input.ScreenWidth(), height = input.ScreenHeight();
  FitCamera(bannerCamera.Get(), height);
  PixelRect rect = Place(banner.size, banner.position, banner.verticalOffset, width, height);
  float edge = Density(width, height);  // 1 dp above and below
  constexpr float Unit = 1 / PixelsPerUnit;
  // Turns a rectangle measured from the bottom left into a centre measured from the screen's
  // middle. On a 1080 by 1920 screen, a rectangle at (60, 0) of 960 by 150 pixels gives x = 60 +
  // 480 - 540 = 0 and y = 75 - 960 = -885 pixels, or -8.85 units.
  object->Transform().SetLocalPosition({(rect.x + rect.width / 2 - width / 2.0f) * Unit,
                                        (rect.y + rect.height / 2 - height / 2.0f) * Unit, 0});
  // With 3 pixels to a dp and a banner 150 pixels high, this takes the smaller of 63 and 60
  // pixels: 0.6 units.
  object->GetComponent<TextMesh>()->characterSize =
      std::min(0.42f * rect.height, BannerTextDp * edge) * Unit;
  object->GetComponent<BoxCollider>()->size = {rect.width * Unit, rect.height * Unit, 0.1f};
  ChildOf(*object, "Face")->GetComponent<MeshRenderer>()->size = {rect.width * Unit,
                                                                  rect.height * Unit, 1};
  // Taller than the face but no wider, so it shows as a line above and below and not at the sides:
  // 150 pixels become 156 at 3 pixels to a dp.
  ChildOf(*object, "Edge")->GetComponent<MeshRenderer>()->size = {
      rect.width * Unit, (rect.height + 2 * edge) * Unit, 1};
}

void DesktopAdverts::LayOutCover() {
  GameObject* holder = cover.Get();
  if (!holder) return;
  const Input& input = engine.Input();
  auto width = static_cast<float>(input.ScreenWidth());
  auto height = static_cast<float>(input.ScreenHeight());
  // World units per dp: 3 pixels to a dp make 0.03.
  float dp = Density(input.ScreenWidth(), input.ScreenHeight()) / PixelsPerUnit;
  float screenWidth = width / PixelsPerUnit, screenHeight = height / PixelsPerUnit;
  FitCamera(ChildOf(*holder, "Camera"), input.ScreenHeight());

  GameObject& advert = *ChildOf(*holder, "Advert");
  advert.GetComponent<BoxCollider>()->size = {screenWidth, screenHeight, 0.1f};
  // The card shrinks to keep its margins on a narrow screen. At 1080 by 1920 the width is the
  // smaller of 15.6 and 10.8 - 1.44 = 9.36 units, while the height keeps its full 9.6.
  float cardWidth = std::min(CardWidthDp * dp, screenWidth - 2 * CardMarginDp * dp);
  float cardHeight = std::min(CardHeightDp * dp, screenHeight - 2 * CardMarginDp * dp);
  ChildOf(advert, "Card")->GetComponent<MeshRenderer>()->size = {cardWidth, cardHeight, 1};
  GameObject& title = *ChildOf(advert, "Title");
  title.GetComponent<TextMesh>()->characterSize = std::min(TitleDp * dp, cardWidth / 8);
  title.Transform().SetLocalPosition({0, 0, 0});

  GameObject& close = *ChildOf(*holder, "Close");
  float side = CloseDp * dp, margin = CloseMarginDp * dp;
  // The top right corner, less the margin and half the side: at 1080 by 1920, x = 5.4 - 0.36 -
  // 0.54 = 4.5 and y = 9.6 - 0.9 = 8.7.
  close.Transform().SetLocalPosition(
      {screenWidth / 2 - margin - side / 2, screenHeight / 2 - margin - side / 2, -0.5f});
  close.GetComponent<TextMesh>()->characterSize = side * 0.8f;
  close.GetComponent<BoxCollider>()->size = {side, side, 0.1f};
  ChildOf(close, "Face")->GetComponent<MeshRenderer>()->size = {side, side, 1};
  const float framed = side + 2 * FocusDp * dp;
  // Sized even while hidden, so the frame already fits when Update switches it on.
  ChildOf(close, "Focus")->GetComponent<MeshRenderer>()->size = {framed, framed, 1};
}

// Goes by the loaded flags, not by the banners' objects, so it has to be called after a flag
// changes or a banner leaves the list.
void DesktopAdverts::UpdateBannerCamera() {
  GameObject* camera = bannerCamera.Get();
  if (!camera) return;
  bool anyShown = std::any_of(banners.begin(), banners.end(),
                              [](const Banner& banner) { return banner.loaded; });
  camera->SetActive(anyShown);
}

// ---- the overlay's components ----------------------------------------------------------------

void DesktopAdvertsOverlay::Update() {
  if (auto* bridge = Engine().GetModule<DesktopAdverts>()) bridge->FollowScreen();
}

void DesktopAdvertClose::Update() {
  auto* bridge = Engine().GetModule<DesktopAdverts>();
  if (!bridge) return;
  // The input as it is: the interstitial holds it from the game.
  const UnheldInput input = Engine().Input().Unheld();
  const InputDevice device = Engine().Input().LastDevice();
  // A touch or the mouse as the last device hides the frame again.
  const bool keys = device == InputDevice::Keyboard || device == InputDevice::Gamepad;
  if (auto* focus = Transform().Find("Focus"))
    focus->GameObject().SetActive(keys && bridge->CloseAnswers());
  // No check of the close wait is needed here: CloseByPlayer ignores a press that comes too early.
  if (input.GetKeyDown(KeyCode::Escape) || input.GetKeyDown(KeyCode::Return))
    bridge->CloseByPlayer();
}

// Takes the same path as the keys, so the close wait holds for taps too.
void DesktopAdvertClose::OnTapReleased() {
  if (auto* bridge = Engine().GetModule<DesktopAdverts>()) bridge->CloseByPlayer();
}

void DesktopAdvertBody::OnTapReleased() {
  if (auto* bridge = Engine().GetModule<DesktopAdverts>()) bridge->TapInterstitial();
}

}  // namespace engine
