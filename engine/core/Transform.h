#pragma once
// Transform: an object's placement (local position, rotation and scale relative to its parent)
// and its place in the tree (parent and ordered children).
//
// World placement is derived from the parent chain on demand: world position =
// parent.TransformPoint(localPosition), world rotation = parent rotation * localRotation, and
// the world ("lossy") scale is the component-wise product of the scales up the chain.

#include <string_view>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(engine::GameObject& owner) : owner(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  engine::GameObject& GameObject() const { return *owner; }

  // ---- placement -----------------------------------------------------------------------
  Vector3 LocalPosition() const { return localPosition; }
  void SetLocalPosition(Vector3 value) { localPosition = value; }
  Quaternion LocalRotation() const { return localRotation; }
  void SetLocalRotation(Quaternion value) { localRotation = value; }
  Vector3 LocalScale() const { return localScale; }
  void SetLocalScale(Vector3 value) { localScale = value; }
  Vector3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) { localRotation = Quaternion::Euler(degrees.x, degrees.y, degrees.z); }

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  Quaternion Rotation() const;
  void SetRotation(Quaternion world);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  Vector3 LossyScale() const;

  // Axes of the object in world space.
  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(Rotation()) * world; }

  // Turns the object by `degrees` (x, y, z Euler angles) about its own axes.
  void Rotate(Vector3 degrees);
  // Turns the object by `degrees` about `axis` given in its own (local) space.
  void Rotate(Vector3 axis, float degrees);
  void Translate(Vector3 world) { SetPosition(Position() + world); }

  // ---- tree ----------------------------------------------------------------------------
  Transform* Parent() const { return parent; }
  Transform& Root();
  int ChildCount() const { return static_cast<int>(children.size()); }
  Transform& GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return children; }
  int SiblingIndex() const;
  bool IsChildOf(const Transform& ancestor) const;

  // Moves this object under `newParent` (null: to the top of the world). With
  // `worldPositionStays` the world placement is kept and the local one recomputed; without,
  // the local placement is kept. Refuses a parent inside this object's own subtree.
  void SetParent(Transform* newParent, bool worldPositionStays = true);

  // Walks a path of child names ("a/b/c") below this object, active or not; null if absent.
  Transform* Find(std::string_view path) const;

 private:
  friend class World;
  friend class GameObject;

  engine::GameObject* owner;
  Transform* parent = nullptr;
  std::vector<Transform*> children;
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localScale = Vector3::One();
};

}  // namespace engine
