#pragma once
// Physics: the engine module that simulates rigid bodies and colliders (over Bullet; see
// docs/physics.md for its rules and the settings chosen for the game's small scale).
//
// The game adds it once: engine.AddModule(std::make_unique<Physics>()). Every physics step
// (0.02 s, right after every component's FixedUpdate) it
//   1. brings the simulation up to date with the world: bodies and colliders whose components
//      are awake, enabled and active take part, the others leave; objects that game code (or a
//      moving parent) placed somewhere new are moved there;
//   2. simulates one step;
//   3. writes the placements of dynamic bodies back to their objects' transforms;
//   4. reports contacts: OnCollisionEnter on the first step two colliders touch,
//      OnCollisionStay on every later step they still touch, OnTriggerEnter once when a pair
//      with a trigger begins to touch. Each goes to the started, enabled components of the
//      collider's object and, when it is another object, of its body's object. Callbacks are
//      delivered after the step from a snapshot: they may destroy, move, reparent or change
//      bodies freely; the simulation sees the changes at the next step.

#include <limits>
#include <memory>
#include <optional>

#include "engine/core/EngineModule.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CollisionMatrix.h"

namespace engine {

class Collider;
class Engine;
class Rigidbody;
class PhysicsWorld;

struct RaycastHit {
  Collider* collider = nullptr;  // keep a Ref<Collider> to hold on to it across frames
  Vector3 point;                 // world space
  Vector3 normal;                // of the surface hit, unit length
  float distance = 0;            // from the ray's origin, world units
};

class Physics final : public EngineModule {
 public:
  Physics();
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The engine's physics module; throws std::logic_error when the engine has none.
  static Physics& Of(Engine& engine);

  // The first collider along the ray within `maxDistance` (world units) whose object's layer is
  // in `layerMask` (bit n: layer n); triggers count unless `hitTriggers` is false. `direction`
  // need not be unit length. The world is brought up to date first, so objects placed since the
  // last step are hit where they are now.
  std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    int layerMask = ~0, bool hitTriggers = true);

  // Metres per second squared; (0, -9.81, 0) by default.
  Vector3 Gravity() const;
  void SetGravity(Vector3 value);

  // Which layers meet (from config/layers.json, see CollisionMatrix.h). Changes apply from the
  // next step.
  bool LayersMeet(int a, int b) const;
  void SetLayersMeet(int a, int b, bool meet);

  // ---- EngineModule ----------------------------------------------------------------------
  void PhysicsStep(Engine& engine, float step) override;

 private:
  friend class Rigidbody;
  friend class Collider;
  // Called by the components' Awake: they take part from the next step.
  void Track(Rigidbody& body);
  void Track(Collider& collider);

  std::unique_ptr<PhysicsWorld> world;
};

}  // namespace engine
