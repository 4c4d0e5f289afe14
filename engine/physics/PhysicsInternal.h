#pragma once
// The physics module's own state over Bullet: the world, and what it keeps for each body and
// collider. Only the module's .cpp files include this (it brings in Bullet's headers).
//
// Index: settings and units; conversions; the state of a body and of a collider; the world.
//
// Units. Game code works in world units (metres); Bullet works in its own units, WorldScale
// times larger, because the game's objects (a car 0.1 long, a platform 1 in radius) are far
// below the sizes Bullet is tuned for. Positions, lengths, linear velocities, gravity, forces
// and impulses are scaled on the way in and out; masses, angles, angular velocities and times
// are not.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CollisionMatrix.h"

namespace engine {

class Collider;
class Component;
class Engine;
class GameObject;
class Rigidbody;
struct RaycastHit;

// ---- settings and units ------------------------------------------------------------------------
// Why these values: docs/physics.md.
namespace PhysicsTuning {
// Bullet units per world unit.
inline constexpr float WorldScale = 10;
// Collision margin of boxes (at most a quarter of their smallest half-size), in world units:
// 5 % of a car's height.
inline constexpr float Margin = 0.0025f;
inline constexpr int SolverIterations = 10;
// A cylinder collider is a prism of this many sides (see CylinderHull in PhysicsSync.cpp); at a
// radius of 1 its flat sides lie about 2 mm inside the circle.
inline constexpr int CylinderSides = 48;
// The margin of a cylinder's prism, in world units (see CylinderHull).
inline constexpr float HullMargin = 1e-4f;
// A contact point counts as touching at this distance or closer, in world units.
inline constexpr float TouchDistance = 1e-3f;
// A kinematic body moved further than this in one step (world units or degrees) was teleported:
// it keeps no velocity from the jump.
inline constexpr float TeleportDistance = 0.5f;
inline constexpr float TeleportDegrees = 45;
// A body whose position is frozen along any axis keeps its rotation too (see docs/physics.md).
inline constexpr bool HoldRotationWhenPositionFrozen = true;
// Bodies lighter than this (kilograms) weigh this much.
inline constexpr float MinMass = 1e-4f;
// The inertia of a body that has no solid collider: a sphere of this radius (world units).
inline constexpr float ShapelessRadius = 0.05f;
}  // namespace PhysicsTuning

// ---- conversions --------------------------------------------------------------------------------
inline btVector3 ToBulletScaled(Vector3 v) {
  return btVector3(v.x, v.y, v.z) * PhysicsTuning::WorldScale;
}
inline Vector3 FromBulletScaled(const btVector3& v) {
  // Divided rather than multiplied by the inverse, so that a value goes in and out unchanged.
  float s = PhysicsTuning::WorldScale;
  return {v.x() / s, v.y() / s, v.z() / s};
}
inline btVector3 ToBulletVector(Vector3 v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBulletVector(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBulletRotation(Quaternion q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBulletRotation(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBulletPose(Vector3 position, Quaternion rotation) {
  return btTransform(ToBulletRotation(rotation), ToBulletScaled(position));
}

// ---- the state of a body and of a collider ----------------------------------------------------
// What a Bullet collision object stands for: its user pointer points at one of these.
struct PhysicsEntry {
  enum class Kind { Body, Collider, Group };
  explicit PhysicsEntry(Kind kind) : kind(kind) {}
  Kind kind;
};

struct ColliderState;
struct GroupState;

struct BodyState : PhysicsEntry {
  BodyState() : PhysicsEntry(Kind::Body) {}
  Ref<Rigidbody> component;
  Rigidbody* raw = nullptr;  // to clear its handle when the module goes first
  std::unique_ptr<btCompoundShape> shape;
  std::unique_ptr<btRigidBody> body;
  // Its solid colliders, in the order of the compound shape's children.
  std::vector<ColliderState*> parts;
  bool inWorld = false;
  bool partsChanged = true;  // the compound shape must be rebuilt
  bool readd = false;        // leave and join the Bullet world again (filtering changed)
  // Values last given to Bullet, compared with the component's fields every step.
  float mass = -1, drag = -1, angularDrag = -1;
  float maxSpeed = 0;  // Bullet units per second; 0 for none
  bool useGravity = true, kinematic = false, gravitySet = false;
  int constraints = -1;
  int layer = 0;
  // The world placement of the object as the physics last saw or wrote it.
  Vector3 syncedPosition;
  Quaternion syncedRotation;

  bool Dynamic() const { return !kinematic; }
};

struct ColliderState : PhysicsEntry {
  ColliderState() : PhysicsEntry(Kind::Collider) {}
  // Part: a child of its body's compound shape. Standalone: a collision object of its own.
  // Rider: a child of its group's compound (see GroupState).
  enum class Placement { None, Part, Standalone, Rider };

  Ref<Collider> component;
  Collider* raw = nullptr;
  std::unique_ptr<btConvexInternalShape> shape;
  // The collision object of a standalone collider (static, or a trigger).
  std::unique_ptr<btCollisionObject> object;
  Placement placement = Placement::None;
  // A part's body, or the body a standalone trigger belongs to; null for static colliders.
  BodyState* owner = nullptr;
  // A rider's group, and the object it rides (found by FindAnchors; null: it stands alone).
  GroupState* group = nullptr;
  Ref<GameObject> anchor;
  int childIndex = -1;  // a rider's child of its group's compound
  bool trigger = false;
  int layer = 0;
  std::uint64_t id = 0;  // the component's instance id, for contact keys
  // What the shape was built from: kind, dimensions and centre in world units.
  int shapeKind = -1;
  int componentKind = -1;  // the collider's type (box, sphere, cylinder), found once
  Vector3 shapeSize;
  Vector3 shapeCenter;
  // A standalone collider's world placement as last synced; a part's placement relative to its
  // body's object; a rider's relative to the object it rides.
  Vector3 syncedPosition;
  Quaternion syncedRotation;
  bool posed = false;
};

// The static colliders that ride one moving object (the platform's barriers, coins and
// checkpoints): the children of one compound shape in one collision object, placed where that
// object is. A step that turns the platform moves one broadphase proxy instead of one per
// collider. Its members share everything Bullet keeps per collision object: the trigger flag,
// the layer (for filtering), friction and bounciness.
struct GroupState : PhysicsEntry {
  GroupState() : PhysicsEntry(Kind::Group) {}
  Ref<GameObject> anchor;
  bool trigger = false;
  int layer = 0;
  float friction = 0, bounciness = 0;
  // In the order of the compound shape's children.
  std::vector<ColliderState*> members;
  std::unique_ptr<btCompoundShape> shape;
  std::unique_ptr<btCollisionObject> object;
  bool membersChanged = true;  // the compound shape must be rebuilt
  bool childMoved = false;     // a member's pose changed: the compound's bounds follow
  // The anchor's world placement as last given to Bullet.
  Vector3 syncedPosition;
  Quaternion syncedRotation;
  bool posed = false;
};

// ---- the world ----------------------------------------------------------------------------------
class PhysicsWorld : public btOverlapFilterCallback {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // Binds the world to the engine that runs it (layers, the collision matrix); once.
  void Bind(Engine& engine);
  void Track(Rigidbody& body);
  void Track(Collider& collider);
  // Components that woke before the module was added.
  void TrackAwake(Engine& engine);

  // Brings Bullet up to date with the game's objects: joins, leaves, settings, placements.
  void Sync();
  void Step(float step);
  // Writes dynamic bodies' placements back to their objects.
  void WriteBack();
  // Walks the contact manifolds and delivers the step's contact callbacks.
  void DeliverContacts();
  std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                    int layerMask, bool hitTriggers);

  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

  // The collider that a contact point or ray hit on `object` stands for (`index`: the child of
  // a compound shape, -1 for none).
  static ColliderState* ColliderAt(const btCollisionObject* object, int index);

  CollisionMatrix matrix;
  struct MatrixEdit {
    int a, b;
    bool meet;
  };
  std::vector<MatrixEdit> matrixEdits;
  Vector3 gravity = {0, -9.81f, 0};
  bool gravityChanged = true;
  bool refilterAll = false;  // the matrix changed: every pair is filtered again
  Engine* engine = nullptr;
  bool scanned = false;

  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;  // a SpeedLimitedWorld

  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<GroupState>> groups;
  // What the riders' anchors were found from: the tree's revision, and whether a collider or
  // body joined, left or changed its placement since (FindAnchors).
  std::uint64_t anchorsRevision = ~std::uint64_t{0};
  bool anchorsStale = true;
  std::vector<const GameObject*> carriers;  // FindAnchors' objects with a collider, sorted
  // Shapes replaced during a sync, kept until Bullet no longer refers to them.
  std::vector<std::unique_ptr<btCollisionShape>> retired;

 private:
  // Sync, in parts (PhysicsSync.cpp).
  void SyncBody(BodyState& state);
  void SyncCollider(ColliderState& state);
  void PlaceCollider(ColliderState& state, ColliderState::Placement placement, BodyState* owner);
  void UnplaceCollider(ColliderState& state);
  bool RebuildShape(ColliderState& state, const Collider& collider);
  void RebuildCompound(BodyState& state);
  void ApplyBodySettings(BodyState& state, const Rigidbody& body);
  void JoinBody(BodyState& state);
  void LeaveBody(BodyState& state);
  void JoinCollider(ColliderState& state);
  void LeaveCollider(ColliderState& state);
  void PoseBody(BodyState& state, const Rigidbody& body);
  void PoseCollider(ColliderState& state, const Collider& collider);
  void RemoveGone();
  // Riders (PhysicsGroups.cpp).
  void FindAnchors();
  GroupState& GroupFor(const ColliderState& state, const Collider& collider);
  void JoinGroup(ColliderState& state, GroupState& group);
  void LeaveGroup(ColliderState& state);
  void PoseRider(ColliderState& state, const Collider& collider);
  void SyncGroups();
  void RebuildGroup(GroupState& group);
  void PoseGroup(GroupState& group);

  // Contacts (PhysicsContacts.cpp).
  struct PairKey {
    std::uint64_t a, b;
    auto operator<=>(const PairKey&) const = default;
  };
  struct Touch {
    PairKey key;
    int order;  // in the manifolds' walk
    ColliderState* a;
    ColliderState* b;
    btVector3 point, normal;  // the normal points from b towards a
    btVector3 velocityA, velocityB;
  };
  // One side's callback, kept by reference: callbacks may destroy anything.
  struct ContactEvent {
    enum class Kind { CollisionEnter, CollisionStay, TriggerEnter };
    Kind kind;
    Ref<Collider> self;
    Ref<Collider> other;
    // The object of self's body when it is not self's own object (it hears about it too).
    Ref<GameObject> bodyObject;
    Vector3 point, normal, relativeVelocity;
  };
  void CollectTouches();
  void QueueEvents(const Touch& touch, bool began);
  void Deliver(const ContactEvent& event);
  std::vector<Touch> touches;
  std::vector<PairKey> touching, touchedBefore;
  std::vector<ContactEvent> events;
  std::vector<Ref<Component>> receivers;
};

}  // namespace engine
