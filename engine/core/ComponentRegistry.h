#pragma once
// The component registry: every component class that scenes and templates may name, by the name
// they use ("PlatformRotation"). Scenes name components only through it, Instantiate copies
// components through it, and the state dump reports class names from it.
//
// The engine registers its own components in RegisterEngineComponents(); the game registers
// its own in one function called once at start-up, before the first scene loads.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  static void Register(std::string name) {
    Add(std::move(name), typeid(T), [] { return std::unique_ptr<Component>(new T()); });
  }
  // Registering a second class under a name that is taken is a programming mistake and throws;
  // registering the same class under the same name again is allowed and does nothing.
  static void Add(std::string name, const std::type_info& type, Factory factory);

  // A new component of the class registered under `name`, or null when none is.
  static std::unique_ptr<Component> Create(std::string_view name);
  static bool Contains(std::string_view name);
  // The registered name of a class; empty when the class is not registered.
  static std::string NameOf(const std::type_info& type);
  // Every registered name, sorted, for error messages.
  static std::vector<std::string> Names();
};

// The registered name of a class, or its C++ name when it is not registered.
std::string ComponentTypeNameOf(const std::type_info& type);

// Registers the engine's own components (text meshes and the like). Safe to call repeatedly.
void RegisterEngineComponents();

}  // namespace engine
