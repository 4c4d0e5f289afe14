#pragma once
// Finding what the game's components need in the scene. Every object and component they look
// up is part of the scene's contract: a missing one is a fault of the scene, so these throw a
// message that names what is missing and who asked for it.

#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace whirlix {

// The object at that path (as World::Find takes it) or of that name.
engine::GameObject& RequireObject(engine::World& world, std::string_view path,
                                  std::string_view who);
// The first active object with that tag.
engine::GameObject& RequireTagged(engine::World& world, std::string_view tag, std::string_view who);
// The object at a path of child names below `parent`, active or not.
engine::GameObject& RequireChild(const engine::GameObject& parent, std::string_view path);

// The component T of the object at that path.
template <class T>
T& RequireAt(engine::World& world, std::string_view path, std::string_view who) {
  return RequireObject(world, path, who).RequireComponent<T>();
}

}  // namespace whirlix
