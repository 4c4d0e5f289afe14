/*
 * Keeps a tree node's active state, components and path. SetActive changes the object's own flag,
 * RefreshActive carries the result down the subtree, and only then is the world asked to wake it.
 * Attach takes ownership of a component and reports it to the world.
 */
#include "engine/core/GameObject.h"

#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(std::string name, engine::World& world)
    : name(std::move(name)), world(&world), transform(*this) {}

GameObject::~GameObject() {
  // Components go first, while their object is still whole.
  components.clear();
}

bool GameObject::IsTemplate() const { return world->IsStorage(); }

void GameObject::RefreshActive(bool wholeTree) {
  const engine::Transform* parent = transform.Parent();
  const bool value = activeSelf && (!parent || parent->GameObject().activeInHierarchy);
  // Below an object whose answer did not change, nothing changes either.
  if (value == activeInHierarchy && !wholeTree) return;
  // Stored before the loop, because each child reads its parent's activeInHierarchy.
  activeInHierarchy = value;
  for (engine::Transform* child : transform.Children()) child->GameObject().RefreshActive(wholeTree);
}

void GameObject::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  RefreshActive();
  // An object switched on under an inactive parent stays inactive in the hierarchy, so nothing
  // wakes yet.
  if (value && activeInHierarchy) world->WakeTree(*this);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  if (!component) throw std::invalid_argument("GameObject::Attach: no component given");
  component->owner = this;
  // Moving the unique_ptr leaves the component at its address, so this reference stays valid.
  Component& attached = *component;
  components.push_back(std::move(component));
  world->OnComponentAttached(attached);
  return attached;
}

std::string GameObject::Path() const {
  std::string path;
  for (const engine::Transform* t = &transform; t; t = t->Parent()) {
    // Walking upwards, each name goes in front: "/Platform" becomes "/Base/Platform".
    path.insert(0, "/" + t->GameObject().Name());
  }
  return path;
}

void GameObject::ThrowMissingComponent(const std::type_info& type) const {
  throw std::logic_error("object \"" + Path() + "\" has no " + ComponentTypeNameOf(type) +
                         " component");
}

}  // namespace engine
