/*
 * Turns the engine's pointer-returning lookups into references, so callers need no null check; a
 * failed lookup throws std::logic_error instead.
 */
#include "game/util/SceneLookup.h"

#include <stdexcept>
#include <string>

namespace whirlix {

// who goes only into the message; it has no part in the search.
engine::GameObject& RequireObject(engine::World& world, std::string_view path,
                                  std::string_view who) {
  engine::GameObject* object = world.Find(path);
  if (!object) {
    throw std::logic_error(std::string(who) + ": the scene has no active object \"" +
                           std::string(path) + "\"");
  }
  return *object;
}

engine::GameObject& RequireTagged(engine::World& world, std::string_view tag,
                                  std::string_view who) {
  engine::GameObject* object = world.FindWithTag(tag);
  if (!object) {
    throw std::logic_error(std::string(who) + ": the scene has no active object tagged \"" +
                           std::string(tag) + "\"");
  }
  return *object;
}

// Needs no who: the message gives the parent's path, which tells where the search began.
engine::GameObject& RequireChild(const engine::GameObject& parent, std::string_view path) {
  engine::Transform* child = parent.Transform().Find(path);
  if (!child) {
    throw std::logic_error("object \"" + parent.Path() + "\" has no child \"" + std::string(path) +
                           "\"");
  }
  return child->GameObject();
}

}  // namespace whirlix
