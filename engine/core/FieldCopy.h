#pragma once
// Copies the public fields (Fields.h) of one component onto another of the same class, as
// Instantiate does. A reference to an object that `remap` lists is pointed at that object's
// copy; any other reference is kept as it is.

#include <unordered_map>

namespace engine {

class Component;
class GameObject;

void CopyFields(Component& from, Component& to,
                const std::unordered_map<const GameObject*, GameObject*>& remap);

}  // namespace engine
