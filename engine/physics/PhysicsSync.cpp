// Bringing Bullet up to date with the world before each step (and before a raycast): bodies
// and colliders join and leave, their settings and shapes follow the components' fields, and
// objects placed somewhere new by game code are moved there.
//
// Index: removing what is gone; colliders (placement, shapes, poses); bodies (shape, settings,
// joining, poses).

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

constexpr int BoxKind = 0, SphereKind = 1, CylinderKind = 2;
constexpr int OtherKind = 3;  // a collider type of its own: an empty box

Vector3 Abs(Vector3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// The placement of `object`'s origin relative to `body`'s object (one of its ancestors, or
// itself): position in the body's rotated (unscaled) frame, and rotation. Built from local
// placements only, so that it does not wobble with rounding as the body moves.
void RelativePose(const Transform& object, const Transform& body, Vector3& position,
                  Quaternion& rotation) {
  if (&object == &body || !object.Parent()) {
    position = Vector3::Zero();
    rotation = Quaternion::Identity();
    return;
  }
  const Transform& parent = *object.Parent();
  RelativePose(parent, body, position, rotation);
  position = position + rotation * Vector3::Scale(parent.LossyScale(), object.LocalPosition());
  rotation = rotation * object.LocalRotation();
}

// A margin no larger than a quarter of the shape's smallest half-extent (Bullet units).
btScalar MarginFor(const btVector3& halfExtents) {
  btScalar smallest = std::min({halfExtents.x(), halfExtents.y(), halfExtents.z()});
  return std::min<btScalar>(PhysicsTuning::Margin * PhysicsTuning::WorldScale, smallest * 0.25f);
}

// A cylinder as a prism of CylinderSides faces. Bullet's own cylinder shape meets a box lying
// on its flat face through a single GJK point per step, and a car-sized box on a thin wide
// cylinder rocks, sinks and falls through (docs/physics.md). A polyhedron meets a box by face
// clipping: a full, steady contact patch. Clipping uses the prism's own faces, while raycasts
// and GJK add the margin around them; the margin is kept tiny so that both see the cylinder.
std::unique_ptr<btConvexInternalShape> CylinderHull(const btVector3& half) {
  auto hull = std::make_unique<btConvexHullShape>();
  for (int i = 0; i < PhysicsTuning::CylinderSides; ++i) {
    btScalar angle = SIMD_2_PI * btScalar(i) / btScalar(PhysicsTuning::CylinderSides);
    btScalar x = half.x() * std::cos(angle), z = half.z() * std::sin(angle);
    hull->addPoint(btVector3(x, half.y(), z), false);
    hull->addPoint(btVector3(x, -half.y(), z), false);
  }
  hull->recalcLocalAabb();
  hull->setMargin(PhysicsTuning::HullMargin * PhysicsTuning::WorldScale);
  hull->initializePolyhedralFeatures();
  return hull;
}

// A box's faces for Bullet's face clipping, written out: Bullet's own set-up runs a convex hull
// computation, which made a collider whose size animates (a HUD control popping in) cost more
// than the rest of the frame together.
void SetBoxFeatures(btBoxShape& box, const btVector3& half) {
  btConvexPolyhedron polyhedron;
  for (int i = 0; i < 8; ++i) {
    polyhedron.m_vertices.push_back(btVector3((i & 1) ? half.x() : -half.x(),
                                              (i & 2) ? half.y() : -half.y(),
                                              (i & 4) ? half.z() : -half.z()));
  }
  // Each face's corners run counter-clockwise seen from outside; its plane is n.p + d = 0.
  struct Face {
    int corners[4];
    btVector3 normal;
  };
  const Face faces[6] = {
      {{1, 3, 7, 5}, btVector3(1, 0, 0)}, {{0, 4, 6, 2}, btVector3(-1, 0, 0)},
      {{2, 6, 7, 3}, btVector3(0, 1, 0)}, {{0, 1, 5, 4}, btVector3(0, -1, 0)},
      {{4, 5, 7, 6}, btVector3(0, 0, 1)}, {{0, 2, 3, 1}, btVector3(0, 0, -1)},
  };
  for (const Face& face : faces) {
    btFace out;
    for (int corner : face.corners) out.m_indices.push_back(corner);
    out.m_plane[0] = face.normal.x();
    out.m_plane[1] = face.normal.y();
    out.m_plane[2] = face.normal.z();
    out.m_plane[3] = -half.dot(face.normal.absolute());
    polyhedron.m_faces.push_back(out);
  }
  // What btConvexPolyhedron::initialize() works out, known for a box: its three edge
  // directions, its centre, the distance to its nearest face, its extents, and the largest
  // box inside it (itself). initialize() finds that last one by trial, which costs the most.
  polyhedron.m_uniqueEdges.push_back(btVector3(1, 0, 0));
  polyhedron.m_uniqueEdges.push_back(btVector3(0, 1, 0));
  polyhedron.m_uniqueEdges.push_back(btVector3(0, 0, 1));
  polyhedron.m_localCenter.setZero();
  polyhedron.m_radius = half[half.minAxis()];
  polyhedron.m_extents = half;
  polyhedron.mC.setZero();
  polyhedron.mE = half;
  box.setPolyhedralFeatures(polyhedron);
}

btTransform Offset(Vector3 center) {
  return btTransform(btQuaternion::getIdentity(), ToBulletScaled(center));
}

// Bullet's damping (the fraction of velocity lost per second) for a drag given per second:
// each step keeps 1 / (1 + drag * step) of the velocity.
btScalar DampingFor(float drag) {
  if (drag <= 0) return 0;
  constexpr float Step = Time::FixedDeltaTime;
  float kept = std::pow(1.0f / (1.0f + drag * Step), 1.0f / Step);
  return std::clamp(1.0f - kept, 0.0f, 1.0f);
}

void ApplyConstraints(btRigidBody& body, int constraints) {
  auto factor = [&](int bit) { return (constraints & bit) ? btScalar(0) : btScalar(1); };
  using namespace RigidbodyConstraints;
  btVector3 linear(factor(FreezePositionX), factor(FreezePositionY), factor(FreezePositionZ));
  btVector3 angular(factor(FreezeRotationX), factor(FreezeRotationY), factor(FreezeRotationZ));
  if (PhysicsTuning::HoldRotationWhenPositionFrozen && (constraints & FreezePosition)) {
    angular.setZero();
  }
  body.setLinearFactor(linear);
  body.setAngularFactor(angular);
  // Its contacts get friction directions that suit the held axes (HeldBodyFriction).
  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (constraints & FreezePosition) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  body.setCollisionFlags(flags);
  body.setLinearVelocity(body.getLinearVelocity() * linear);
  body.setAngularVelocity(body.getAngularVelocity() * angular);
}

}  // namespace

// ---- removing what is gone -------------------------------------------------------------------

void PhysicsWorld::RemoveGone() {
  for (auto& body : bodies) {
    if (body->component) continue;
    for (auto& collider : colliders) {
      if (collider->owner == body.get()) UnplaceCollider(*collider);
    }
    LeaveBody(*body);
  }
  std::erase_if(bodies, [](const auto& body) { return !body->component; });
  for (auto& collider : colliders) {
    if (collider->component) continue;
    UnplaceCollider(*collider);
    // A body's compound shape may still refer to it until the body is rebuilt.
    retired.push_back(std::move(collider->shape));
  }
  std::erase_if(colliders, [](const auto& collider) { return !collider->component; });
}

void PhysicsWorld::Sync() {
  RemoveGone();
  if (refilterAll) {
    for (auto& body : bodies) body->readd = true;
    for (auto& collider : colliders) {
      if (collider->placement == ColliderState::Placement::Standalone) LeaveCollider(*collider);
    }
  }
  if (refilterAll) {
    for (auto& group : groups) {
      if (group->object && group->object->getBroadphaseHandle()) {
        world->removeCollisionObject(group->object.get());
      }
    }
  }
  if (anchorsStale || GameObject::TreeRevision() != anchorsRevision) FindAnchors();
  for (auto& collider : colliders) SyncCollider(*collider);
  for (auto& body : bodies) SyncBody(*body);
  SyncGroups();
  retired.clear();
  refilterAll = false;
  gravityChanged = false;
}

// ---- colliders -------------------------------------------------------------------------------

void PhysicsWorld::SyncCollider(ColliderState& state) {
  Collider& collider = *state.component;
  if (!collider.IsActiveAndEnabled()) {
    UnplaceCollider(state);
    return;
  }
  Rigidbody* attached = collider.AttachedRigidbody();
  BodyState* owner = attached && attached->IsActiveAndEnabled() ? attached->state : nullptr;
  auto placement = !collider.isTrigger && owner ? ColliderState::Placement::Part
                                                : ColliderState::Placement::Standalone;
  // A static collider below another object's collider rides it (a child of one compound).
  if (!owner && state.anchor) placement = ColliderState::Placement::Rider;
  int layer = collider.GameObject().Layer();
  bool reshaped = RebuildShape(state, collider);
  bool replace = placement != state.placement || owner != state.owner ||
                 collider.isTrigger != state.trigger || layer != state.layer;
  if (placement == ColliderState::Placement::Rider) {
    const GroupState* group = state.group;
    replace = replace || group->anchor.Get() != state.anchor.Get() ||
              group->friction != collider.friction || group->bounciness != collider.bounciness;
    if (replace) {
      UnplaceCollider(state);
      state.trigger = collider.isTrigger;
      state.layer = layer;
      JoinGroup(state, GroupFor(state, collider));
    } else if (reshaped) {
      state.group->membersChanged = true;
    }
    PoseRider(state, collider);
    return;
  }
  if (!replace && reshaped && placement == ColliderState::Placement::Standalone && state.object &&
      state.object->getBroadphaseHandle()) {
    // Only the size changed (a control scaling in): the new shape goes in where the collider
    // stands, and Bullet forgets the pairs it made with the old one. Leaving and joining the
    // world every step of an animation cost as much again as the rest of the frame.
    state.object->setCollisionShape(state.shape.get());
    world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
        state.object->getBroadphaseHandle(), world->getDispatcher());
    reshaped = false;
  }
  if (replace || (reshaped && placement == ColliderState::Placement::Standalone)) {
    UnplaceCollider(state);
    state.trigger = collider.isTrigger;
    state.layer = layer;
    PlaceCollider(state, placement, owner);
  } else if (reshaped) {
    owner->partsChanged = true;
  }
  PoseCollider(state, collider);
  if (state.placement != ColliderState::Placement::Standalone) return;
  if (!state.object->getBroadphaseHandle()) JoinCollider(state);
  state.object->setFriction(collider.friction);
  state.object->setRestitution(collider.bounciness);
}

void PhysicsWorld::PlaceCollider(ColliderState& state, ColliderState::Placement placement,
                                 BodyState* owner) {
  state.placement = placement;
  state.owner = owner;
  state.posed = false;
  anchorsStale = true;
  if (placement == ColliderState::Placement::Part) {
    owner->parts.push_back(&state);
    owner->partsChanged = true;
  } else if (!state.object) {
    // It joins the Bullet world once it is posed (SyncCollider).
    state.object = std::make_unique<btCollisionObject>();
  }
}

void PhysicsWorld::UnplaceCollider(ColliderState& state) {
  if (state.placement == ColliderState::Placement::None) return;
  if (state.placement == ColliderState::Placement::Part) {
    std::erase(state.owner->parts, &state);
    state.owner->partsChanged = true;
  } else if (state.placement == ColliderState::Placement::Standalone) {
    LeaveCollider(state);
  } else {
    LeaveGroup(state);
  }
  // What a collider rides depends on which objects have colliders taking part.
  anchorsStale = true;
  state.placement = ColliderState::Placement::None;
  state.owner = nullptr;
}

bool PhysicsWorld::RebuildShape(ColliderState& state, const Collider& collider) {
  // A component's type never changes: cast once, not on every step.
  if (state.componentKind < 0) {
    state.componentKind = dynamic_cast<const BoxCollider*>(&collider)        ? BoxKind
                          : dynamic_cast<const SphereCollider*>(&collider)   ? SphereKind
                          : dynamic_cast<const CylinderCollider*>(&collider) ? CylinderKind
                                                                             : OtherKind;
  }
  const Vector3 lossy = collider.Transform().LossyScale();
  Vector3 scale = Abs(lossy);
  int kind = BoxKind;
  Vector3 size;
  if (state.componentKind == SphereKind) {
    auto& sphere = static_cast<const SphereCollider&>(collider);
    kind = SphereKind;
    float r = std::fabs(sphere.radius) * std::max({scale.x, scale.y, scale.z});
    size = {r, r, r};
  } else if (state.componentKind == CylinderKind) {
    auto& cylinder = static_cast<const CylinderCollider&>(collider);
    kind = CylinderKind;
    float r = std::fabs(cylinder.radius) * std::max(scale.x, scale.z);
    size = {r, std::fabs(cylinder.height) * scale.y, r};
  } else if (state.componentKind == BoxKind) {
    size = Vector3::Scale(scale, Abs(static_cast<const BoxCollider&>(collider).size));
  }
  Vector3 center = Vector3::Scale(lossy, collider.center);
  bool centerMoved = center != state.shapeCenter;
  state.shapeCenter = center;
  if (kind == state.shapeKind && size == state.shapeSize) {
    if (centerMoved) state.posed = false;
    return false;
  }
  state.shapeKind = kind;
  state.shapeSize = size;
  state.posed = false;
  // Bullet may still refer to the old shape until the collider or its body joins again.
  if (state.shape) retired.push_back(std::move(state.shape));
  constexpr float Smallest = 1e-4f;  // world units; a zero size would upset Bullet
  btVector3 extents = ToBulletScaled(Vector3::Max(size, {Smallest, Smallest, Smallest}));
  if (kind == SphereKind) {
    state.shape = std::make_unique<btSphereShape>(extents.x());
  } else if (kind == CylinderKind) {
    state.shape = CylinderHull(btVector3(extents.x(), extents.y() / 2, extents.z()));
  } else {
    btVector3 half = extents / 2;
    auto box = std::make_unique<btBoxShape>(half);
    box->setMargin(MarginFor(half));
    // Face clipping against other polyhedra (a cylinder's hull) gives whole contact patches.
    SetBoxFeatures(*box, box->getHalfExtentsWithMargin());
    state.shape = std::move(box);
  }
  return true;
}

void PhysicsWorld::PoseCollider(ColliderState& state, const Collider& collider) {
  const Transform& transform = collider.Transform();
  if (state.placement == ColliderState::Placement::Part) {
    Vector3 position;
    Quaternion rotation;
    RelativePose(transform, state.owner->component->Transform(), position, rotation);
    if (state.posed && position == state.syncedPosition && rotation == state.syncedRotation) return;
    state.syncedPosition = position;
    state.syncedRotation = rotation;
    state.posed = true;
    state.owner->partsChanged = true;
    return;
  }
  if (state.placement != ColliderState::Placement::Standalone) return;
  Vector3 position = transform.Position();
  Quaternion rotation = transform.Rotation();
  if (state.posed && position == state.syncedPosition && rotation == state.syncedRotation) return;
  state.syncedPosition = position;
  state.syncedRotation = rotation;
  state.posed = true;
  btTransform pose = ToBulletPose(position, rotation) * Offset(state.shapeCenter);
  state.object->setWorldTransform(pose);
  state.object->setInterpolationWorldTransform(pose);
  if (state.object->getBroadphaseHandle()) world->updateSingleAabb(state.object.get());
}

void PhysicsWorld::JoinCollider(ColliderState& state) {
  btCollisionObject& object = *state.object;
  object.setCollisionShape(state.shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (state.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object.setCollisionFlags(flags);
  object.setUserPointer(static_cast<PhysicsEntry*>(&state));
  world->addCollisionObject(&object, btBroadphaseProxy::DefaultFilter,
                            btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::LeaveCollider(ColliderState& state) {
  if (state.object && state.object->getBroadphaseHandle()) {
    world->removeCollisionObject(state.object.get());
  }
}

// ---- bodies ----------------------------------------------------------------------------------

void PhysicsWorld::SyncBody(BodyState& state) {
  Rigidbody& component = *state.component;
  if (!component.IsActiveAndEnabled()) {
    LeaveBody(state);
    return;
  }
  if (!state.body) {
    state.shape = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, state.shape.get());
    state.body = std::make_unique<btRigidBody>(info);
    state.body->setUserPointer(static_cast<PhysicsEntry*>(&state));
    state.body->setFlags(state.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    state.body->setActivationState(DISABLE_DEACTIVATION);
  }
  // Bullet keeps per-pair state that refers to the shapes: the body leaves before its shape is
  // rebuilt and joins again.
  if (state.partsChanged) {
    LeaveBody(state);
    RebuildCompound(state);
  }
  int layer = component.GameObject().Layer();
  if (layer != state.layer) {
    state.layer = layer;
    state.readd = true;
  }
  ApplyBodySettings(state, component);
  if (state.readd) LeaveBody(state);
  state.readd = false;
  if (!state.inWorld) {
    JoinBody(state);
  } else {
    PoseBody(state, component);
  }
}

void PhysicsWorld::RebuildCompound(BodyState& state) {
  auto shape = std::make_unique<btCompoundShape>(true, static_cast<int>(state.parts.size()));
  for (ColliderState* part : state.parts) {
    btTransform local(ToBulletRotation(part->syncedRotation), ToBulletScaled(part->syncedPosition));
    shape->addChildShape(local * Offset(part->shapeCenter), part->shape.get());
  }
  shape->setMargin(PhysicsTuning::Margin * PhysicsTuning::WorldScale);
  state.body->setCollisionShape(shape.get());
  state.shape = std::move(shape);
  state.partsChanged = false;
  state.mass = -1;  // the inertia follows the shape
}

void PhysicsWorld::ApplyBodySettings(BodyState& state, const Rigidbody& component) {
  btRigidBody& body = *state.body;
  float mass = std::max(component.mass, PhysicsTuning::MinMass);
  bool kinematic = component.isKinematic;
  if (kinematic != state.kinematic || mass != state.mass) {
    if (kinematic != state.kinematic) {
      state.readd = true;  // the pairs a body meets depend on it (see needBroadphaseCollision)
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      // No velocity from the switch itself: the next move starts from here.
      body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) {
      body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(0, btVector3(0, 0, 0));
    } else {
      body.setCollisionFlags(flags);
      btVector3 inertia;
      if (state.parts.empty()) {
        btSphereShape(PhysicsTuning::ShapelessRadius * PhysicsTuning::WorldScale)
            .calculateLocalInertia(mass, inertia);
      } else {
        state.shape->calculateLocalInertia(mass, inertia);
      }
      body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
    state.kinematic = kinematic;
    state.mass = mass;
    state.constraints = -1;
  }
  if (component.drag != state.drag || component.angularDrag != state.angularDrag) {
    state.drag = component.drag;
    state.angularDrag = component.angularDrag;
    body.setDamping(DampingFor(component.drag), DampingFor(component.angularDrag));
  }
  state.maxSpeed = component.maxSpeed > 0 ? component.maxSpeed * PhysicsTuning::WorldScale : 0;
  if (component.constraints != state.constraints) {
    state.constraints = component.constraints;
    ApplyConstraints(body, component.constraints);
  }
  if (component.useGravity != state.useGravity || gravityChanged || !state.gravitySet) {
    state.useGravity = component.useGravity;
    state.gravitySet = true;
    body.setGravity(component.useGravity ? ToBulletScaled(gravity) : btVector3(0, 0, 0));
  }
  if (!state.parts.empty()) {
    const Collider& first = *state.parts.front()->component;
    body.setFriction(first.friction);
    body.setRestitution(first.bounciness);
  }
}

void PhysicsWorld::JoinBody(BodyState& state) {
  Rigidbody& component = *state.component;
  btRigidBody& body = *state.body;
  const Transform& transform = component.Transform();
  state.syncedPosition = transform.Position();
  state.syncedRotation = transform.Rotation();
  btTransform pose = ToBulletPose(state.syncedPosition, state.syncedRotation);
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  if (!state.kinematic) {
    body.setLinearVelocity(ToBulletScaled(component.velocity) * body.getLinearFactor());
    body.setAngularVelocity(ToBulletVector(component.angularVelocity) * body.getAngularFactor());
    body.setInterpolationLinearVelocity(body.getLinearVelocity());
    body.setInterpolationAngularVelocity(body.getAngularVelocity());
    if (component.pendingForce != Vector3::Zero()) {
      body.applyCentralForce(ToBulletScaled(component.pendingForce));
    }
  }
  component.pendingForce = Vector3::Zero();
  world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  body.setActivationState(DISABLE_DEACTIVATION);
  state.inWorld = true;
}

void PhysicsWorld::LeaveBody(BodyState& state) {
  if (!state.inWorld) return;
  if (Rigidbody* component = state.component.Get()) {
    component->velocity = FromBulletScaled(state.body->getLinearVelocity());
    component->angularVelocity = FromBulletVector(state.body->getAngularVelocity());
  }
  world->removeRigidBody(state.body.get());
  state.inWorld = false;
}

void PhysicsWorld::PoseBody(BodyState& state, const Rigidbody& component) {
  const Transform& transform = component.Transform();
  Vector3 position = transform.Position();
  Quaternion rotation = transform.Rotation();
  if (position == state.syncedPosition && rotation == state.syncedRotation) return;
  btRigidBody& body = *state.body;
  btTransform pose = ToBulletPose(position, rotation);
  body.setWorldTransform(pose);
  // A kinematic body keeps its last step's placement as the start of this move, from which
  // Bullet gives it the velocity the move implies (so it carries and pushes what it meets);
  // a jump too far for one step is a teleport.
  bool jump = Vector3::Distance(position, state.syncedPosition) > PhysicsTuning::TeleportDistance ||
              Quaternion::Angle(rotation, state.syncedRotation) > PhysicsTuning::TeleportDegrees;
  if (!state.kinematic || jump) body.setInterpolationWorldTransform(pose);
  state.syncedPosition = position;
  state.syncedRotation = rotation;
  world->updateSingleAabb(&body);
}

}  // namespace engine

namespace engine {

// ---- riders ----------------------------------------------------------------------------------
// A static collider whose object lies below another object with a collider (the barriers, coins
// and checkpoints below the platform's own collider) rides the outermost such ancestor: it is a
// child of a compound shape placed where that ancestor is, shared with the other riders of the
// ancestor that have the same trigger flag, layer, friction and bounciness. A step that turns
// the platform moves that one collision object, not one per collider; a rider that moves under
// its anchor only moves its child of the compound.

void PhysicsWorld::FindAnchors() {
  anchorsStale = false;
  anchorsRevision = GameObject::TreeRevision();
  carriers.clear();
  for (auto& state : colliders) {
    if (state->component && state->component->IsActiveAndEnabled()) {
      carriers.push_back(&state->component->GameObject());
    }
  }
  // Sorted for the look-ups below; only whether an object is in it counts.
  std::sort(carriers.begin(), carriers.end());
  for (auto& state : colliders) {
    GameObject* anchor = nullptr;
    if (Collider* collider = state->component.Get()) {
      for (Transform* at = collider->Transform().Parent(); at; at = at->Parent()) {
        if (std::binary_search(carriers.begin(), carriers.end(), &at->GameObject())) {
          anchor = &at->GameObject();
        }
      }
    }
    state->anchor = anchor;
  }
}

GroupState& PhysicsWorld::GroupFor(const ColliderState& state, const Collider& collider) {
  for (auto& group : groups) {
    if (group->anchor.Get() == state.anchor.Get() && group->trigger == state.trigger &&
        group->layer == state.layer && group->friction == collider.friction &&
        group->bounciness == collider.bounciness) {
      return *group;
    }
  }
  auto made = std::make_unique<GroupState>();
  made->anchor = state.anchor;
  made->trigger = state.trigger;
  made->layer = state.layer;
  made->friction = collider.friction;
  made->bounciness = collider.bounciness;
  groups.push_back(std::move(made));
  return *groups.back();
}

void PhysicsWorld::JoinGroup(ColliderState& state, GroupState& group) {
  state.placement = ColliderState::Placement::Rider;
  state.owner = nullptr;
  state.group = &group;
  state.posed = false;
  group.members.push_back(&state);
  group.membersChanged = true;
  anchorsStale = true;
}

void PhysicsWorld::LeaveGroup(ColliderState& state) {
  std::erase(state.group->members, &state);
  state.group->membersChanged = true;
  state.group = nullptr;
  state.childIndex = -1;
}

void PhysicsWorld::PoseRider(ColliderState& state, const Collider& collider) {
  GroupState& group = *state.group;
  Vector3 position;
  Quaternion rotation;
  RelativePose(collider.Transform(), group.anchor->Transform(), position, rotation);
  if (state.posed && position == state.syncedPosition && rotation == state.syncedRotation) return;
  state.syncedPosition = position;
  state.syncedRotation = rotation;
  state.posed = true;
  if (group.membersChanged || state.childIndex < 0) return;  // the rebuild places it
  btTransform local(ToBulletRotation(rotation), ToBulletScaled(position));
  // The compound's bounds are worked out once for all its moved children (SyncGroups).
  group.shape->updateChildTransform(state.childIndex, local * Offset(state.shapeCenter), false);
  group.childMoved = true;
}

void PhysicsWorld::SyncGroups() {
  for (auto& group : groups) {
    if (group->members.empty() || !group->anchor) {
      if (group->object && group->object->getBroadphaseHandle()) {
        world->removeCollisionObject(group->object.get());
      }
      continue;
    }
    if (group->membersChanged) {
      RebuildGroup(*group);
    } else if (group->childMoved) {
      group->shape->recalculateLocalAabb();
    }
    PoseGroup(*group);
  }
  std::erase_if(groups, [this](const std::unique_ptr<GroupState>& group) {
    if (!group->members.empty() && group->anchor) return false;
    for (ColliderState* member : group->members) {
      member->group = nullptr;  // (an anchor gone with members left: they are placed again)
      member->placement = ColliderState::Placement::None;
    }
    if (group->shape) retired.push_back(std::move(group->shape));
    return true;
  });
}

void PhysicsWorld::RebuildGroup(GroupState& group) {
  auto shape = std::make_unique<btCompoundShape>(true, static_cast<int>(group.members.size()));
  int index = 0;
  for (ColliderState* member : group.members) {
    member->childIndex = index++;
    btTransform local(ToBulletRotation(member->syncedRotation),
                      ToBulletScaled(member->syncedPosition));
    shape->addChildShape(local * Offset(member->shapeCenter), member->shape.get());
  }
  shape->setMargin(PhysicsTuning::Margin * PhysicsTuning::WorldScale);
  if (!group.object) {
    group.object = std::make_unique<btCollisionObject>();
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (group.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    group.object->setCollisionFlags(flags);
    group.object->setUserPointer(static_cast<PhysicsEntry*>(&group));
    group.object->setFriction(group.friction);
    group.object->setRestitution(group.bounciness);
  }
  group.object->setCollisionShape(shape.get());
  if (btBroadphaseProxy* proxy = group.object->getBroadphaseHandle()) {
    // Bullet forgets the pairs it made with the old compound (their per-child state).
    world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
        proxy, world->getDispatcher());
  }
  if (group.shape) retired.push_back(std::move(group.shape));
  group.shape = std::move(shape);
  group.membersChanged = false;
  group.childMoved = true;  // its bounds changed
}

void PhysicsWorld::PoseGroup(GroupState& group) {
  const Transform& anchor = group.anchor->Transform();
  Vector3 position = anchor.Position();
  Quaternion rotation = anchor.Rotation();
  const bool moved =
      !group.posed || position != group.syncedPosition || rotation != group.syncedRotation;
  if (moved) {
    group.syncedPosition = position;
    group.syncedRotation = rotation;
    group.posed = true;
    btTransform pose = ToBulletPose(position, rotation);
    group.object->setWorldTransform(pose);
    group.object->setInterpolationWorldTransform(pose);
  }
  if (!group.object->getBroadphaseHandle()) {
    world->addCollisionObject(group.object.get(), btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
  } else if (moved || group.childMoved) {
    world->updateSingleAabb(group.object.get());
  }
  group.childMoved = false;
}

}  // namespace engine
