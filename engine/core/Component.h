#pragma once
// Component: the base of everything that gives a game object behaviour.
//
// Life of a component (all calls on the frame-loop thread):
//   Awake            when its object becomes part of the world and is active in the hierarchy
//                    (scene load, Instantiate, AddComponent, or the first activation later);
//   Start            once, at the start of the first frame after Awake, before the first
//                    FixedUpdate or Update;
//   FixedUpdate      every physics step;  Update  every frame;  while active and enabled;
//   OnCollisionEnter / OnCollisionStay / OnTriggerEnter   after each physics step;
//   OnTapReleased    when a tap that began on the object's collider is released over it;
//   OpensKeyboardOnTap  asked by a platform between frames, inside the player's own tap;
//   OnApplicationPause(bool), OnApplicationQuit;
//   OnDestroy        just before the component is removed (end of frame, or at once).

#include <coroutine>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {

class Engine;
class GameObject;
class Transform;
class World;

// What the physics reports about a contact: the other object, its collider's name and tag.
struct Collision {
  Ref<GameObject> other;
  std::string otherName;
  std::string otherTag;
  Vector3 point;
  Vector3 normal;
  Vector3 relativeVelocity;
};

class Collider;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTapReleased() {}
  // A tap on this object now would open the on-screen keyboard (a name field). A browser raises
  // a phone's keyboard only inside the tap's own event, a frame before OnTapReleased runs, so
  // the web platform asks this there. It only reads; default: no.
  virtual bool OpensKeyboardOnTap() const { return false; }
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDestroy() {}

  // The public fields, as scenes and templates set them (see Fields.h). Default: none.
  virtual void Fields(FieldVisitor& /*visitor*/) {}

  engine::GameObject& GameObject() const { return *owner; }
  engine::Transform& Transform() const;
  // The engine that runs this component's world. Only valid for objects in a world (not for
  // the objects of a loaded template).
  engine::Engine& Engine() const;
  engine::World& World() const;

  bool Enabled() const { return enabled; }
  // Destroy was called on it (it goes at the end of the frame).
  bool DestroyRequested() const { return destroyRequested; }
  void SetEnabled(bool value) { enabled = value; }
  // Enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // The class name the component is registered under ("PlatformRotation").
  std::string ClassName() const;

  // Runs a resumable task owned by this component: it runs at once up to its first wait and is
  // then resumed by the frame loop; it ends when this component is destroyed.
  void StartCoroutine(Task task);
  void StopAllCoroutines();

  // Lifecycle bookkeeping, driven by World.
  bool Awoken() const { return awoken; }
  bool Started() const { return started; }

 private:
  friend class World;
  friend class GameObject;
  engine::GameObject* owner = nullptr;
  bool enabled = true;
  bool awoken = false;
  bool started = false;
  bool destroyRequested = false;
  // Where the world keeps it in its creation-order list.
  std::size_t worldSlot = 0;
};

}  // namespace engine
