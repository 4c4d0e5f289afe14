#pragma once
// HudCanvas: on the object that carries the privacy page as its child "PrivacyPolicy".
// OnClickClosePrivacyPolicy, for the page's close control, closes the page and brings the
// banner and the HUD back.
//
// It also fits the HUD to the screen. The HUD is laid out for a screen as high as its camera's
// orthographicSize; a taller one (a phone held upright) shows more above and below. Every frame
// the objects named in `topEdge` keep their distance from the screen's top edge, those in
// `bottomEdge` theirs from the bottom edge, and those and the ones in `clearOfBanner` are
// lifted where needed so that nothing of them (their quads and boxes) lies under the space a
// bottom banner advert takes while one shows. Paths are below "/Ui".

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace whirlix {

class HudCanvas final : public engine::Component {
 public:
  void OnClickClosePrivacyPolicy();
  // The camera that draws the HUD (on "/Ui" or its child "Camera"): switched off, it takes no
  // taps, which is how the privacy page keeps the HUD's controls from answering beneath it.
  static engine::Camera& HudCamera(engine::World& world);

  // HUD units between a control's lowest edge and the banner's top.
  static constexpr float BannerGap = 0.08f;
  // The top of the space a bottom banner takes on a screen of that size, in HUD units from
  // the HUD's centre, for a HUD camera that shows `halfHeight` above and below it.
  static float BannerTop(int screenWidth, int screenHeight, float halfHeight);
  // The same while the adverts show a bottom banner (counted from its request, loaded or not,
  // so the HUD does not jump when it appears); with none, the screen's bottom edge
  // (-halfHeight): the HUD has the whole screen.
  static float BannerTop(engine::Engine& engine, int screenWidth, int screenHeight,
                         float halfHeight);

  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("topEdge", topEdge);
    visitor.Field("bottomEdge", bottomEdge);
    visitor.Field("clearOfBanner", clearOfBanner);
  }
  void Start() override;
  void Update() override;

  std::vector<std::string> topEdge, bottomEdge, clearOfBanner;

 private:
  enum class Pin { Top, Bottom, Clear };
  struct Pinned {
    engine::Ref<engine::GameObject> object;
    Pin pin;
    float designY;  // its local y as laid out
    float below;    // how far its lowest quad reaches below its origin, in HUD units
  };
  std::vector<Pinned> pinned;
  engine::Ref<engine::Camera> camera;  // the HUD's, found at Start
};

}  // namespace whirlix
