#pragma once
// Camera: a view of the world. The renderer draws every active camera each frame in the order
// of their depth (lowest first), each showing the layers of its culling mask, into the screen
// or into its render target.
//
// Screen points are pixels from the bottom left, as Input reports them.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/ScreenInsets.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class RenderTexture;

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
};

class Camera final : public Component {
 public:
  void Fields(FieldVisitor& visitor) override {
    visitor.Field("depth", depth);
    visitor.Field("fieldOfView", fieldOfView);
    visitor.Field("orthographic", orthographic);
    visitor.Field("orthographicSize", orthographicSize);
    visitor.Field("nearClipPlane", nearClipPlane);
    visitor.Field("farClipPlane", farClipPlane);
    visitor.Field("cullingMask", cullingMask);
    visitor.Field("clearColor", clearColor);
    visitor.Field("clearDepthOnly", clearDepthOnly);
    visitor.Field("viewport", viewport);
    visitor.Field("minHalfWidth", minHalfWidth);
    visitor.Field("fitSafeArea", fitSafeArea);
  }

  // An orthographic view's extent in the camera's units, about its axis (x right, y up).
  struct OrthographicBounds {
    float left, right, bottom, top;
  };

  // Half the height an orthographic view shows at that aspect (width / height): orthographicSize,
  // grown when needed so that the view is at least minHalfWidth wide on each side.
  float OrthographicHalfHeight(float aspect) const;
  // What an orthographic camera shows on a view of that size (pixels) whose edges give up those
  // insets: the whole view, and the part of it clear of the insets. With fitSafeArea the
  // orthographic size (and minHalfWidth) fit the safe part, centred on the camera's axis, and
  // the whole view reaches beyond it; otherwise the whole view is as without insets.
  OrthographicBounds OrthographicView(float viewWidth, float viewHeight,
                                      ScreenInsets insets = {}) const;
  OrthographicBounds OrthographicSafeView(float viewWidth, float viewHeight,
                                          ScreenInsets insets = {}) const;

  // The ray from the camera through a screen point, for a screen of that size in pixels.
  // `insets` are the screen's (Input::SafeInsets); a camera with a viewport ignores them.
  Ray ScreenPointToRay(Vector2 screenPoint, int screenWidth, int screenHeight,
                       ScreenInsets insets = {}) const;
  // Where a world point shows on a screen of that size: pixels from the bottom left, and the
  // distance in front of the camera as z (negative behind it).
  Vector3 WorldToScreenPoint(Vector3 world, int screenWidth, int screenHeight,
                             ScreenInsets insets = {}) const;
  // The view is off its axis: fitSafeArea with insets on a camera without a viewport.
  bool OffCentre(ScreenInsets insets) const {
    return orthographic && fitSafeArea && !insets.None() && viewport.size() != 4;
  }
  // Whether the layer (an index of config/layers.json) is drawn by this camera, given the
  // layer names of the world.
  bool DrawsLayer(const std::string& layerName) const;

  // Drawn in ascending depth; a later camera draws over an earlier one.
  float depth = 0;
  float fieldOfView = 60;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  float nearClipPlane = 0.01f;
  float farClipPlane = 100;
  // Names of the layers drawn; empty draws every layer.
  std::vector<std::string> cullingMask;
  Color clearColor = {0.1f, 0.1f, 0.15f, 1};
  bool clearDepthOnly = false;
  // The part of the screen drawn into, as fractions: x, y, width, height... from the bottom
  // left; empty means the whole screen.
  std::vector<float> viewport;
  // Orthographic views: the least half-width shown, so that a narrow (portrait) screen still
  // shows everything a landscape one does; 0 keeps orthographicSize at every aspect.
  float minHalfWidth = 0;
  // Orthographic views drawn over the whole screen (the HUD): lay out for the screen's safe
  // area, so that what stays within the design size stays clear of a notch or a home bar.
  bool fitSafeArea = false;

  // Where the camera draws: null for the screen, or an off-screen render target (not owned;
  // the Graphics pool keeps it). A camera with a target draws into it and takes no taps.
  RenderTexture* targetTexture = nullptr;
};

}  // namespace engine
