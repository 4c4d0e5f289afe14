#pragma once
// World: the tree of game objects that is running now (the loaded scene plus the objects kept
// across scene loads), and the bookkeeping of its components' life cycle.
//
// Index: creating objects; finding; Instantiate; destroying; scene loads; life cycle (driven
// by the Engine's frame loop); scene settings.
//
// Finding rules:
//   Find("/A/B")  the path from the top of the world;
//   Find("A/B")   that path starting at any depth;
//   Find("Name")  the first object of that name in depth-first world order;
// each answers the first match that is active in the hierarchy. FindWithTag is the first active
// object with that tag. Transform::Find walks children whether active or not, and FindPath
// answers a path from the top whether active or not.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"

namespace engine {

class Engine;

class World {
 public:
  enum class Kind {
    Live,     // components wake, start and run
    Storage,  // the objects of loaded templates: kept as data, their components never run
  };
  // `engine` may be null for a world that runs without a frame loop (tests of the tree).
  explicit World(engine::Engine* engine = nullptr, Kind kind = Kind::Live);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  engine::Engine* EngineOrNull() const { return engine; }
  bool IsStorage() const { return kind == Kind::Storage; }
  engine::Engine& Engine() const;

  // ---- creating objects --------------------------------------------------------------------
  // A new active object, at the top of the world or under `parent` (local placement identity).
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);

  // While a batch is open, components attached to new objects wait; closing the outermost
  // batch wakes (Awake) the whole batch at once, in creation order, so that Awake sees every
  // object of a scene or template copy and every reference between them already set.
  void BeginBatch() { ++batchDepth; }
  void EndBatch();

  // ---- finding -----------------------------------------------------------------------------
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // A path from the top ("/A/B" or "A/B" alike), active or not.
  GameObject* FindPath(std::string_view path) const;
  // The top-level object of that name, active or not.
  GameObject* FindTopLevel(std::string_view name) const;
  // Every object in depth-first world order, active or not.
  void ForEachObject(const std::function<void(GameObject&)>& visit) const;
  template <class T>
  T* FindObjectOfType() const {
    T* found = nullptr;
    ForEachObject([&](GameObject& object) {
      if (!found && object.ActiveInHierarchy()) found = object.GetComponent<T>();
    });
    return found;
  }

  const std::vector<Transform*>& TopLevelTransforms() const { return topLevel; }

  // ---- Instantiate -------------------------------------------------------------------------
  // Deep-copies `original` (a template's object or a live one) with its components' public
  // fields; references that pointed inside the copied tree point inside the copy. The copy is
  // named after the original with the suffix "(Clone)" and is placed at the top of the world,
  // or under `parent` keeping its local placement. Its components wake at once when active.
  GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);

  // ---- destroying --------------------------------------------------------------------------
  // Takes effect at the end of the frame: OnDestroy, then the object, its children and their
  // components are removed and every Ref to them answers null.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // At once. Never call it on the object whose component is running, unless it returns at once.
  void DestroyImmediate(GameObject& object);
  void DestroyImmediate(Component& component);
  // Applies the pending Destroy calls (the frame loop's last step).
  void RemoveDestroyed();

  // ---- scene loads -------------------------------------------------------------------------
  // Keeps the object (its top-level ancestor, with all its children) across scene loads.
  void DontDestroyOnLoad(GameObject& object);
  // Removes every object not kept across loads, at once (the loader then adds the new scene).
  void UnloadSceneObjects();

  // ---- life cycle, driven by the frame loop ------------------------------------------------
  // Start for every component woken since the last call that is enabled and active.
  void RunPendingStarts();
  void RunFixedUpdates();
  void RunUpdates();
  // OnApplicationPause / OnApplicationQuit to every awake component, in creation order.
  void BroadcastPause(bool paused);
  void BroadcastQuit();
  // Every live component, in creation order.
  void ForEachComponent(const std::function<void(Component&)>& visit) const;

  // ---- scene settings ----------------------------------------------------------------------
  Color AmbientLight() const { return ambientLight; }
  void SetAmbientLight(Color value) { ambientLight = value; }

 private:
  friend class GameObject;
  friend class Transform;

  void DetachTopLevel(Transform& transform);
  void AttachTopLevel(Transform& transform);
  void OnComponentAttached(Component& component);
  // Awake for the components below `object` that have not woken and whose objects are active.
  void WakeTree(GameObject& object);
  bool HasSleepingComponents(const GameObject& object) const;
  void Wake(Component& component);
  void MarkDestroyed(GameObject& object);
  void RemoveNow(GameObject& object);
  void RemoveComponentNow(Component& component);
  // Ends the tasks `component` started (it is being removed).
  void EndTasks(Component& component);
  GameObject* FindInSubtree(const Transform& from, std::string_view name) const;
  void SweepComponentList();
  template <class Call>
  void ForEachRunnable(Call call);

  engine::Engine* engine;
  Kind kind;
  // Owns every object of the world; the tree itself lives in the transforms.
  std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> objects;
  std::vector<Transform*> topLevel;
  // Every attached component in creation order; slots of removed ones are null until swept.
  std::vector<Component*> components;
  std::vector<Ref<Component>> pendingStart;
  // RunPendingStarts' list of the components due in a frame, empty between frames and kept for
  // its capacity.
  std::vector<Ref<Component>> startsDue;
  std::vector<Ref<Component>> batchWake;
  std::vector<Ref<GameObject>> destroyQueue;
  std::vector<Ref<Component>> componentDestroyQueue;
  int batchDepth = 0;
  int walkDepth = 0;
  bool needsSweep = false;
  Color ambientLight = {0.2f, 0.2f, 0.2f, 1.0f};
};

}  // namespace engine
