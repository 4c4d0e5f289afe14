// The physics module: the Bullet world, one step, raycasts, and which pairs Bullet considers.

#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

// Friction and bounciness of a contact: the average of the two surfaces' values.
btScalar Average(btScalar a, btScalar b) {
  return (a + b) / 2;
}
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return Average(a->getFriction(), b->getFriction());
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return Average(a->getRestitution(), b->getRestitution());
}

// Friction for a body held along some world axis (the car, held at x = 0; such a body is also
// held from turning, see ApplyConstraints). Bullet's solver does not know that the body cannot
// move along the held axis. On a surface that slides past along it (the turning platform under
// the car) friction along the slip saturates, and the part of it that should stop the body's
// free motion fights itself and stops nothing. So these contacts get one fixed friction
// direction, across the held axis in the contact plane. And a turning surface moves differently
// under each corner of the body, pulling the corners opposite ways; a held body cannot turn, so
// the pulls only jitter and drift it. Its friction is measured against the surface's velocity
// under the body's centre instead (Bullet's "contact motion" of the point).
bool HeldBodyFriction(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                      const btCollisionObjectWrapper* b, int, int) {
  for (const btCollisionObjectWrapper* side : {a, b}) {
    const btRigidBody* body = btRigidBody::upcast(side->getCollisionObject());
    if (!body || body->isStaticOrKinematicObject()) continue;
    const btVector3& factor = body->getLinearFactor();
    const btVector3& normal = point.m_normalWorldOnB;
    for (int axis = 0; axis < 3; ++axis) {
      if (factor[axis] != 0) continue;
      btVector3 held(0, 0, 0);
      held[axis] = 1;
      btVector3 along = held - normal * normal.dot(held);  // the held axis in the contact plane
      if (along.length2() < btScalar(1e-6)) continue;
      along.normalize();
      point.m_lateralFrictionDir1 = normal.cross(along).normalized();
      point.m_lateralFrictionDir2 = along;
      point.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      const btCollisionObjectWrapper* otherSide = side == a ? b : a;
      if (const btRigidBody* other = btRigidBody::upcast(otherSide->getCollisionObject())) {
        btVector3 at = side == a ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
        btVector3 pivot = other->getCenterOfMassPosition();
        btVector3 under = other->getVelocityInLocalPoint(at - pivot);
        btVector3 centre = other->getVelocityInLocalPoint(body->getCenterOfMassPosition() - pivot);
        // The solver's slip is (velocity of a - velocity of b) along the direction.
        btScalar twist = (under - centre).dot(point.m_lateralFrictionDir1);
        point.m_contactMotion1 = side == a ? -twist : twist;
      }
      return true;
    }
  }
  return true;
}

}  // namespace

// ---- the world -------------------------------------------------------------------------------

// Bullet's world, with each body's speed limit (Rigidbody::maxSpeed) applied between solving
// the contacts and moving the bodies.
class SpeedLimitedWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      const auto* entry = static_cast<const PhysicsEntry*>(body->getUserPointer());
      if (!entry || entry->kind != PhysicsEntry::Kind::Body) continue;
      const btScalar limit = static_cast<const BodyState*>(entry)->maxSpeed;
      const btVector3 velocity = body->getLinearVelocity();
      if (limit > 0 && velocity.length2() > limit * limit) {
        body->setLinearVelocity(velocity * (limit / velocity.length()));
      }
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  }
};

PhysicsWorld::PhysicsWorld() {
  // Bullet combines surfaces through process-wide hooks; every world of ours uses the same.
  gCalculateCombinedFrictionCallback = AverageFriction;
  gCalculateCombinedRestitutionCallback = AverageRestitution;
  gContactAddedCallback = HeldBodyFriction;
  configuration = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<SpeedLimitedWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                              configuration.get());
  world->getPairCache()->setOverlapFilterCallback(this);
  world->setGravity(ToBulletScaled(gravity));
  btContactSolverInfo& info = world->getSolverInfo();
  info.m_numIterations = PhysicsTuning::SolverIterations;
  // Lets HeldBodyFriction choose the friction direction of a held body's contacts.
  info.m_solverMode |= SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
}

PhysicsWorld::~PhysicsWorld() {
  // Out of the Bullet world first, and the components forget their state.
  for (auto& body : bodies) {
    LeaveBody(*body);
    if (body->component) body->raw->state = nullptr;
  }
  for (auto& collider : colliders) {
    LeaveCollider(*collider);
    if (collider->component) collider->raw->state = nullptr;
  }
  for (auto& group : groups) {
    if (group->object && group->object->getBroadphaseHandle()) {
      world->removeCollisionObject(group->object.get());
    }
  }
  world.reset();
  groups.clear();
  bodies.clear();
  colliders.clear();
}

void PhysicsWorld::Bind(Engine& bound) {
  if (engine) return;
  engine = &bound;
  matrix = CollisionMatrix::FromLayers(bound.Layers());
  for (const MatrixEdit& edit : matrixEdits) matrix.Set(edit.a, edit.b, edit.meet);
}

void PhysicsWorld::Track(Rigidbody& component) {
  if (component.state) return;
  if (Engine* owner = component.World().EngineOrNull()) Bind(*owner);
  auto state = std::make_unique<BodyState>();
  state->component = &component;
  state->raw = &component;
  component.state = state.get();
  bodies.push_back(std::move(state));
}

void PhysicsWorld::Track(Collider& component) {
  if (component.state) return;
  if (Engine* owner = component.World().EngineOrNull()) Bind(*owner);
  auto state = std::make_unique<ColliderState>();
  state->component = &component;
  state->raw = &component;
  state->id = component.InstanceId();
  component.state = state.get();
  colliders.push_back(std::move(state));
}

void PhysicsWorld::TrackAwake(Engine& bound) {
  scanned = true;
  bound.World().ForEachComponent([&](Component& component) {
    if (!component.Awoken()) return;
    if (auto* body = dynamic_cast<Rigidbody*>(&component)) Track(*body);
    if (auto* collider = dynamic_cast<Collider*>(&component)) Track(*collider);
  });
}

void PhysicsWorld::Step(float step) {
  // Exactly one Bullet step of exactly the engine's step (Bullet's own default is 1/60 s).
  world->stepSimulation(step, 1, step);
}

void PhysicsWorld::WriteBack() {
  for (auto& state : bodies) {
    if (!state->inWorld || state->kinematic) continue;
    Rigidbody* component = state->component.Get();
    if (!component) continue;
    const btTransform& pose = state->body->getWorldTransform();
    Vector3 position = FromBulletScaled(pose.getOrigin());
    Quaternion rotation = FromBulletRotation(pose.getRotation());
    if (position == state->syncedPosition && rotation == state->syncedRotation) continue;
    engine::Transform& transform = component->Transform();
    transform.SetPosition(position);
    transform.SetRotation(rotation);
    // What the transform answers now (through its parents) is what the next step compares.
    state->syncedPosition = transform.Position();
    state->syncedRotation = transform.Rotation();
  }
}

// ---- which pairs meet ------------------------------------------------------------------------

namespace {

struct Side {
  const PhysicsEntry* entry = nullptr;
  const BodyState* body = nullptr;  // the body it is or belongs to
  bool trigger = false;
  bool dynamicBody = false;  // it is a dynamic body's own collision object
  int layer = 0;
};

Side SideOf(const btBroadphaseProxy* proxy) {
  Side side;
  auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  side.entry = object ? static_cast<const PhysicsEntry*>(object->getUserPointer()) : nullptr;
  if (!side.entry) return side;
  if (side.entry->kind == PhysicsEntry::Kind::Body) {
    side.body = static_cast<const BodyState*>(side.entry);
    side.dynamicBody = side.body->Dynamic();
    side.layer = side.body->layer;
  } else if (side.entry->kind == PhysicsEntry::Kind::Group) {
    auto* group = static_cast<const GroupState*>(side.entry);
    side.trigger = group->trigger;
    side.layer = group->layer;
  } else {
    auto* collider = static_cast<const ColliderState*>(side.entry);
    side.body = collider->owner;
    side.trigger = collider->trigger;
    side.layer = collider->layer;
  }
  return side;
}

}  // namespace

bool PhysicsWorld::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  Side one = SideOf(a), two = SideOf(b);
  if (!one.entry || !two.entry) return false;
  if (one.body && one.body == two.body) return false;  // a body's own colliders
  for (const Side* side : {&one, &two}) {
    if (side->entry->kind == PhysicsEntry::Kind::Body && side->body->parts.empty()) return false;
  }
  if (one.trigger || two.trigger) {
    // A trigger hears of bodies (dynamic or kinematic) and of the colliders bodies carry.
    if (!one.body && !two.body) return false;
  } else if (!one.dynamicBody && !two.dynamicBody) {
    return false;  // static and kinematic things do not collide with each other
  }
  return matrix.Meets(one.layer, two.layer);
}

ColliderState* PhysicsWorld::ColliderAt(const btCollisionObject* object, int index) {
  auto* entry = object ? static_cast<PhysicsEntry*>(object->getUserPointer()) : nullptr;
  if (!entry) return nullptr;
  if (entry->kind == PhysicsEntry::Kind::Collider) return static_cast<ColliderState*>(entry);
  if (entry->kind == PhysicsEntry::Kind::Group) {
    // A rider: the child of the group's compound that was hit.
    auto* group = static_cast<GroupState*>(entry);
    if (index < 0 || index >= static_cast<int>(group->members.size())) return nullptr;
    return group->members[static_cast<std::size_t>(index)];
  }
  auto* body = static_cast<BodyState*>(entry);
  if (body->parts.empty()) return nullptr;
  if (index >= 0 && index < static_cast<int>(body->parts.size())) {
    return body->parts[static_cast<std::size_t>(index)];
  }
  return body->parts.front();
}

// ---- raycasts --------------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsWorld::Raycast(Vector3 origin, Vector3 direction,
                                                float maxDistance, int layerMask,
                                                bool hitTriggers) {
  Vector3 unit = direction.Normalized();
  if (unit == Vector3::Zero() || !(maxDistance > 0)) return std::nullopt;
  Sync();
  // Bullet needs an end point: "infinite" rays stop at a distance far beyond any scene.
  constexpr float Farthest = 1e4f;
  float length = std::min(maxDistance, Farthest);

  struct Closest : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int layerMask = ~0;
    bool hitTriggers = true;
    ColliderState* hit = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
      int index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* collider = ColliderAt(result.m_collisionObject, index);
      if (!collider || !collider->component) return m_closestHitFraction;
      if (!hitTriggers && collider->trigger) return m_closestHitFraction;
      int layer = collider->component->GameObject().Layer();
      if (layer >= 0 && layer < 32 && !((static_cast<unsigned>(layerMask) >> layer) & 1u)) {
        return m_closestHitFraction;
      }
      hit = collider;
      return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
  };
  btVector3 from = ToBulletScaled(origin);
  btVector3 to = ToBulletScaled(origin + unit * length);
  Closest callback(from, to);
  callback.layerMask = layerMask;
  callback.hitTriggers = hitTriggers;
  world->rayTest(from, to, callback);
  if (!callback.hit) return std::nullopt;
  RaycastHit hit;
  hit.collider = callback.hit->component.Get();
  hit.point = FromBulletScaled(callback.m_hitPointWorld);
  hit.normal = FromBulletVector(callback.m_hitNormalWorld.normalized());
  hit.distance = callback.m_closestHitFraction * length;
  return hit;
}

// ---- the module ------------------------------------------------------------------------------

Physics::Physics() : world(std::make_unique<PhysicsWorld>()) {}

Physics::~Physics() = default;

Physics& Physics::Of(Engine& engine) {
  if (Physics* physics = engine.GetModule<Physics>()) return *physics;
  throw std::logic_error(
      "the engine has no Physics module: add it at start-up with "
      "engine.AddModule(std::make_unique<engine::Physics>())");
}

void Physics::Track(Rigidbody& body) {
  world->Track(body);
}

void Physics::Track(Collider& collider) {
  world->Track(collider);
}

std::optional<RaycastHit> Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                           int layerMask, bool hitTriggers) {
  return world->Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}

Vector3 Physics::Gravity() const {
  return world->gravity;
}

void Physics::SetGravity(Vector3 value) {
  world->gravity = value;
  world->gravityChanged = true;
}

bool Physics::LayersMeet(int a, int b) const {
  return world->matrix.Meets(a, b);
}

void Physics::SetLayersMeet(int a, int b, bool meet) {
  world->matrix.Set(a, b, meet);
  world->matrixEdits.push_back({a, b, meet});  // kept over the layers file once it is read
  world->refilterAll = true;
}

void Physics::PhysicsStep(Engine& engine, float step) {
  world->Bind(engine);
  if (!world->scanned) world->TrackAwake(engine);
  world->Sync();
  world->Step(step);
  world->WriteBack();
  world->DeliverContacts();
}

}  // namespace engine
