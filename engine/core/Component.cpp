/*
 * Reaches the world, engine and coroutine scheduler through the owning object, so owner must be
 * set before these calls; ClassName alone works without it.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

engine::Transform& Component::Transform() const { return owner->Transform(); }

engine::World& Component::World() const { return owner->World(); }

engine::Engine& Component::Engine() const { return owner->World().Engine(); }

bool Component::IsActiveAndEnabled() const {
  // A destroy request turns this false immediately, before the component is removed.
  return enabled && !destroyRequested && owner->ActiveInHierarchy();
}

std::string Component::ClassName() const { return ComponentTypeNameOf(typeid(*this)); }

void Component::StartCoroutine(Task task) { Engine().Tasks().Start(*this, std::move(task)); }

void Component::StopAllCoroutines() { Engine().Tasks().StopAll(*this); }

}  // namespace engine
