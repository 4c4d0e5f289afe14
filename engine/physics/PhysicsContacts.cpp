// Contacts after each step: which pairs of colliders touch (from Bullet's contact manifolds),
// which of them began this step, and the callbacks that tell the components.
//
// A pair touches when one of its contact points is at most TouchDistance apart (Bullet keeps
// points a little beyond contact; counting only penetrating ones flickers). Pairs are keyed by
// the colliders' instance ids, so a pair that keeps touching while Bullet rebuilds its own state
// (a body joining again) is not reported as new.

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

// The velocity of the body `object` is (or carries), at a world point; zero for static things.
btVector3 VelocityAt(const btCollisionObject* object, const btVector3& point) {
  const btRigidBody* body = btRigidBody::upcast(object);
  if (!body) return btVector3(0, 0, 0);
  return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

}  // namespace

void PhysicsWorld::CollectTouches() {
  touches.clear();
  const btScalar touchDistance = PhysicsTuning::TouchDistance * PhysicsTuning::WorldScale;
  int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* objectA = manifold->getBody0();
    const btCollisionObject* objectB = manifold->getBody1();
    for (int j = 0; j < manifold->getNumContacts(); ++j) {
      const btManifoldPoint& point = manifold->getContactPoint(j);
      if (point.getDistance() > touchDistance) continue;
      ColliderState* a = ColliderAt(objectA, point.m_index0);
      ColliderState* b = ColliderAt(objectB, point.m_index1);
      if (!a || !b || a == b || !a->component || !b->component) continue;
      Touch touch;
      touch.order = static_cast<int>(touches.size());
      touch.key = a->id < b->id ? PairKey{a->id, b->id} : PairKey{b->id, a->id};
      touch.a = a;
      touch.b = b;
      touch.point = point.getPositionWorldOnB();
      touch.normal = point.m_normalWorldOnB;
      touch.velocityA = VelocityAt(objectA, touch.point);
      touch.velocityB = VelocityAt(objectB, touch.point);
      touches.push_back(touch);
    }
  }
  // One touch per pair (the first point found), in the order of the colliders' creation.
  // (std::sort with the order found as a tie-break: std::stable_sort would allocate.)
  std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
    return x.key < y.key || (x.key == y.key && x.order < y.order);
  });
  auto last = std::unique(touches.begin(), touches.end(),
                          [](const Touch& x, const Touch& y) { return x.key == y.key; });
  touches.erase(last, touches.end());
}

void PhysicsWorld::DeliverContacts() {
  CollectTouches();
  events.clear();
  touching.clear();
  for (const Touch& touch : touches) {
    touching.push_back(touch.key);
    bool began = !std::binary_search(touchedBefore.begin(), touchedBefore.end(), touch.key);
    QueueEvents(touch, began);
  }
  touchedBefore.swap(touching);  // already sorted: touches are
  // From here on only the events are used: callbacks may change anything, this module included.
  for (const ContactEvent& event : events) Deliver(event);
  events.clear();
}

void PhysicsWorld::QueueEvents(const Touch& touch, bool began) {
  bool trigger = touch.a->trigger || touch.b->trigger;
  if (trigger && !began) return;
  auto kind =
      trigger ? ContactEvent::Kind::TriggerEnter
              : (began ? ContactEvent::Kind::CollisionEnter : ContactEvent::Kind::CollisionStay);
  Vector3 point = FromBulletScaled(touch.point);
  Vector3 normal = FromBulletVector(touch.normal);
  Vector3 velocityA = FromBulletScaled(touch.velocityA),
          velocityB = FromBulletScaled(touch.velocityB);
  auto side = [&](ColliderState& self, ColliderState& other, Vector3 towardSelf, Vector3 velocity) {
    ContactEvent event{kind, self.component, other.component, nullptr, point, towardSelf, velocity};
    if (self.owner) {
      GameObject& bodyObject = self.owner->component->GameObject();
      if (&bodyObject != &self.component->GameObject()) event.bodyObject = &bodyObject;
    }
    events.push_back(std::move(event));
  };
  side(*touch.a, *touch.b, normal, velocityA - velocityB);
  side(*touch.b, *touch.a, -normal, velocityB - velocityA);
}

void PhysicsWorld::Deliver(const ContactEvent& event) {
  Collider* self = event.self.Get();
  Collider* other = event.other.Get();
  if (!self || !other) return;
  receivers.clear();
  for (const auto& component : self->GameObject().Components())
    receivers.emplace_back(component.get());
  if (GameObject* bodyObject = event.bodyObject.Get()) {
    for (const auto& component : bodyObject->Components()) receivers.emplace_back(component.get());
  }
  Collision collision;
  if (event.kind != ContactEvent::Kind::TriggerEnter) {
    GameObject& otherObject = other->GameObject();
    collision = Collision{&otherObject, otherObject.Name(), otherObject.Tag(),
                          event.point,  event.normal,       event.relativeVelocity};
  }
  for (const Ref<Component>& ref : receivers) {
    Component* component = ref.Get();
    if (!component || !component->Started() || !component->IsActiveAndEnabled()) continue;
    switch (event.kind) {
      case ContactEvent::Kind::CollisionEnter:
        component->OnCollisionEnter(collision);
        break;
      case ContactEvent::Kind::CollisionStay:
        component->OnCollisionStay(collision);
        break;
      case ContactEvent::Kind::TriggerEnter:
        // The other collider may have gone in an earlier callback.
        if (Collider* target = event.other.Get()) component->OnTriggerEnter(*target);
        break;
    }
  }
}

}  // namespace engine
