#pragma once
// GameObject: a node of the world tree. It has a name, a tag (default "Untagged"), a layer
// (an index into the layers of assets/config/layers.json), its own active flag, a transform and
// an ordered list of components.
//
// Objects are created and owned by a World: the running one, or for the objects of a loaded
// template a storage world where they never run. Game code holds them through Ref<GameObject>.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

class GameObject final : public Object {
 public:
  // Objects are made by World::CreateObject.
  GameObject(std::string name, engine::World& world);
  ~GameObject() override;

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  const std::string& Tag() const { return tag; }
  void SetTag(std::string value) { tag = std::move(value); }
  bool CompareTag(std::string_view value) const { return tag == value; }
  int Layer() const { return layer; }
  void SetLayer(int value) { layer = value; }

  // Its own flag, and whether it and every ancestor are active. The second is kept up to date
  // for the whole subtree whenever a flag or a parent changes (RefreshActive), so asking it is
  // O(1): a frame asks it about two thousand times.
  bool ActiveSelf() const { return activeSelf; }
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  // Activating an object wakes (Awake) the components below it that have not woken yet.
  void SetActive(bool value);

  engine::Transform& Transform() { return transform; }
  const engine::Transform& Transform() const { return transform; }

  engine::World& World() const { return *world; }
  engine::World* WorldOrNull() const { return world; }
  // True for the objects of a loaded template, which are data and never run.
  bool IsTemplate() const;
  bool DestroyRequested() const { return destroyRequested; }
  // Kept alive across scene loads (only for top-level objects; children go with their root).
  bool KeepsAcrossLoads() const { return keepAcrossLoads; }

  // ---- components ------------------------------------------------------------------------
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    Attach(std::move(component));
    return added;
  }
  // Adds a component made elsewhere (the loader builds them from the registry).
  Component& Attach(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (const auto& component : components) {
      if (component->destroyRequested) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : components) {
      if (auto* typed = dynamic_cast<T*>(component.get()); typed && !component->destroyRequested) found.push_back(typed);
    }
    return found;
  }
  // Depth-first over this object and its descendants (active or not).
  template <class T>
  std::vector<T*> GetComponentsInChildren() const {
    std::vector<T*> found;
    CollectInChildren<T>(*this, found);
    return found;
  }
  template <class T>
  T* GetComponentInChildren() const {
    auto all = GetComponentsInChildren<T>();
    return all.empty() ? nullptr : all.front();
  }
  // Like GetComponent, but a missing component is a fault of the scene: throws a message that
  // names the object and the component.
  template <class T>
  T& RequireComponent() const {
    if (T* found = GetComponent<T>()) return *found;
    ThrowMissingComponent(typeid(T));
  }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

  // The path from the top of the world, as Find("/...") takes it: "/Base/Platform".
  std::string Path() const;

  // Counts every change of an object's parent or removal of an object, in any world: what
  // caches something about the tree (the physics, which object a collider rides) compares it.
  static std::uint64_t TreeRevision() { return treeRevision.load(std::memory_order_relaxed); }

 private:
  friend class World;
  friend class Transform;
  template <class T>
  static void CollectInChildren(const GameObject& object, std::vector<T*>& found) {
    for (T* typed : object.GetComponents<T>()) found.push_back(typed);
    for (const engine::Transform* child : object.transform.Children()) CollectInChildren<T>(child->GameObject(), found);
  }
  [[noreturn]] void ThrowMissingComponent(const std::type_info& type) const;
  // Works out ActiveInHierarchy again from the own flag and the parent's, and for the children
  // when it changed; `wholeTree` goes through every descendant even where nothing changed (the
  // flags of a copied tree are set without it).
  void RefreshActive(bool wholeTree = false);
  static void NoteTreeChanged() { treeRevision.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<std::uint64_t> treeRevision{0};

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool activeSelf = true;
  bool activeInHierarchy = true;  // activeSelf and the parent's activeInHierarchy
  bool destroyRequested = false;
  bool keepAcrossLoads = false;
  engine::World* world;
  engine::Transform transform;
  std::vector<std::unique_ptr<Component>> components;
};

// ---- definitions that need GameObject complete ---------------------------------------------

template <class T>
GameObject* TypedRefSlot<T>::Target() const {
  T* target = ref.Get();
  if (!target) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return target;
  } else {
    return &target->GameObject();
  }
}

template <class T>
bool TypedRefSlot<T>::Set(GameObject* target) {
  if (!target) {
    ref.Reset();
    return true;
  }
  if constexpr (std::is_same_v<T, GameObject>) {
    ref = Ref<T>(target);
    return true;
  } else {
    T* component = target->GetComponent<T>();
    ref = Ref<T>(component);
    return component != nullptr;
  }
}

template <class T>
std::string TypedRefSlot<T>::TypeName() const {
  if constexpr (std::is_same_v<T, GameObject>) {
    return "GameObject";
  } else {
    return ComponentTypeNameOf(typeid(T));
  }
}

}  // namespace engine
