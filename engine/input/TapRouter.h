#pragma once
// TapRouter: turns pointer presses and releases into taps. A press picks the collider under the
// pointer through the cameras, topmost (highest depth) first: the first camera whose ray hits
// a collider it draws wins. A release over the same collider is a tap on its object
// (OnTapReleased); a release anywhere else taps nothing. Inactive objects are never picked.
//
// It also answers where an object shows on the screen, so that a script's `tap PATH` presses
// and releases the pointer there, through the same path as a finger.

#include <optional>

#include "engine/core/EngineModule.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"

namespace engine {

class Camera;
class Collider;
class GameObject;

class TapRouter final : public EngineModule {
 public:
  void RouteTaps(Engine& engine) override;

  // The collider under a screen point (pixels from the bottom left), or null.
  Collider* Pick(Engine& engine, Vector2 screenPoint) const;
  // Where the centre of the object's collider shows through the topmost camera that draws it
  // and picks it there, in pixels from the top left (as scripts and windows give pointers);
  // none when it has no collider or no camera shows it.
  std::optional<Vector2> TapPointOf(Engine& engine, const GameObject& object) const;

 private:
  Ref<Collider> pressed;
};

}  // namespace engine
