/*
 * Keeps only local placement and works out world values by walking up the parents on each call, so
 * a change to an ancestor shows at once in its descendants. The world setters run the other way,
 * turning a world value into a local one through the parent. SetParent joins the two halves: it
 * reads the world placement, moves the object between child lists (the world holds the list of
 * parentless objects), restores the placement through the new parent, then refreshes the active
 * state and wakes what became active.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Division that leaves a zero-scaled axis at zero instead of producing infinities.
float SafeDivide(float value, float by) { return std::fabs(by) < 1e-12f ? 0.0f : value / by; }

}  // namespace

Vector3 Transform::Position() const { return parent ? parent->TransformPoint(localPosition) : localPosition; }

void Transform::SetPosition(Vector3 world) {
  localPosition = parent ? parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::Rotation() const {
  return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quaternion world) {
  // Solves world = parent rotation * local for local, so the inverse has to stand on the left.
  localRotation = parent ? Quaternion::Inverse(parent->Rotation()) * world : world;
}

Vector3 Transform::LossyScale() const {
  return parent ? Vector3::Scale(parent->LossyScale(), localScale) : localScale;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  return Position() + Rotation() * Vector3::Scale(LossyScale(), local);
}

// Undoes TransformPoint in reverse order: position, rotation, then scale. An axis with zero scale
// gives 0, so a point does not survive the round trip there.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 unrotated = Quaternion::Inverse(Rotation()) * (world - Position());
  Vector3 scale = LossyScale();
  return {SafeDivide(unrotated.x, scale.x), SafeDivide(unrotated.y, scale.y), SafeDivide(unrotated.z, scale.z)};
}

void Transform::Rotate(Vector3 degrees) {
  // Multiplying on the right makes the turn happen about the object's own axes rather than its
  // parent's.
  localRotation = localRotation * Quaternion::Euler(degrees.x, degrees.y, degrees.z);
}

void Transform::Rotate(Vector3 axis, float degrees) {
  localRotation = localRotation * Quaternion::AngleAxis(degrees, axis);
}

Transform& Transform::Root() {
  Transform* top = this;
  while (top->parent) top = top->parent;
  return *top;
}

Transform& Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) {
    throw std::out_of_range("object \"" + owner->Name() + "\" has no child " + std::to_string(index) +
                            " (it has " + std::to_string(ChildCount()) + ")");
  }
  return *children[static_cast<std::size_t>(index)];
}

int Transform::SiblingIndex() const {
  // The index is found by a linear search on each call; -1 means the list does not hold this
  // object.
  const auto& siblings = parent ? parent->children : owner->World().TopLevelTransforms();
  auto found = std::find(siblings.begin(), siblings.end(), this);
  return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent) {
    if (t == &ancestor) return true;
  }
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent) return;
  // IsChildOf counts the object itself, so this also refuses making it its own parent.
  if (newParent && newParent->IsChildOf(*this)) {
    throw std::logic_error("cannot move object \"" + owner->Name() + "\" under \"" +
                           newParent->owner->Name() + "\", which is inside it");
  }
  // Read before relinking, because these values depend on the old parent chain.
  Vector3 worldPosition = Position();
  Quaternion worldRotation = Rotation();
  Vector3 worldScale = LossyScale();

  engine::World* world = owner->WorldOrNull();
  // Taken before the move so that the last step can tell a fresh activation from an object that
  // was already active.
  const bool wasActive = owner->ActiveInHierarchy();
  if (parent) {
    std::erase(parent->children, this);
  } else if (world) {
    world->DetachTopLevel(*this);
  }
  parent = newParent;
  if (parent) {
    parent->children.push_back(this);
  } else if (world) {
    world->AttachTopLevel(*this);
  }

  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    // World scale 6 under a parent of scale 2 gives local 3; under a parent of scale 0 it gives 0.
    Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
    localScale = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                  SafeDivide(worldScale.z, parentScale.z)};
  }
  engine::GameObject::NoteTreeChanged();
  owner->RefreshActive();
  // Leaving an inactive parent activates the object: it wakes as SetActive(true) would wake it.
  if (world && !wasActive && owner->ActiveInHierarchy()) world->WakeTree(*owner);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    // For "a/b", name is "a" and path becomes "b"; without a slash the rest is the last name.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty names are skipped, so "/a//b" equals "a/b", and an empty path returns this object.
    if (name.empty()) continue;
    const Transform* next = nullptr;
    for (const Transform* child : current->children) {
      // The first child with the name is taken for good: a later sibling of the same name is not
      // tried if the rest of the path fails.
      if (child->owner->Name() == name) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

}  // namespace engine
