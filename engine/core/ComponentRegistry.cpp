/*
 * Maps component names to factories and types back to names, so objects can be created from text
 * and described in it. Add fills both tables; Create and Contains search by name, NameOf by type.
 * Nothing here locks, so registration must not overlap with lookups on other threads.
 */
#include "engine/core/ComponentRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {
namespace {

struct Entry {
  std::type_index type;
  ComponentRegistry::Factory factory;
};

struct Tables {
  std::map<std::string, Entry, std::less<>> byName;
  std::unordered_map<std::type_index, std::string> byType;
};

// Built on first use, so static initialisers may register in any order.
Tables& Registry() {
  static Tables tables;
  return tables;
}

std::string Demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : type.name();
  // The demangler allocates with malloc; result already holds a copy, and freeing null is
  // harmless.
  std::free(name);
  return result;
}

}  // namespace

void ComponentRegistry::Add(std::string name, const std::type_info& type, Factory factory) {
  Tables& tables = Registry();
  auto found = tables.byName.find(name);
  if (found != tables.byName.end()) {
    // Repeating the same pair is harmless and keeps the first factory.
    if (found->second.type == std::type_index(type)) return;
    throw std::logic_error("component name \"" + name + "\" is registered twice (" +
                           Demangled(type) + ")");
  }
  // Copies the name before the next line moves it. A type added under a second name keeps its
  // first one in NameOf.
  tables.byType.emplace(type, name);
  tables.byName.emplace(std::move(name), Entry{type, std::move(factory)});
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  const Tables& tables = Registry();
  auto found = tables.byName.find(name);
  return found == tables.byName.end() ? nullptr : found->second.factory();
}

bool ComponentRegistry::Contains(std::string_view name) {
  return Registry().byName.contains(name);
}

std::string ComponentRegistry::NameOf(const std::type_info& type) {
  const Tables& tables = Registry();
  auto found = tables.byType.find(type);
  return found == tables.byType.end() ? std::string() : found->second;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : Registry().byName) names.push_back(name);
  return names;
}

std::string ComponentTypeNameOf(const std::type_info& type) {
  std::string name = ComponentRegistry::NameOf(type);
  return name.empty() ? Demangled(type) : name;
}

}  // namespace engine
