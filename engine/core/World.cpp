#include "engine/core/World.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldCopy.h"

namespace engine {
namespace {

// The names of "a/b/c", skipping empty ones (a leading or doubled slash). A path of up to 16
// Inline names is split without touching the heap: World::Find runs in frames (a menu's focus
// looks its controls up every frame), which must not allocate.
class PathNames {
 public:
  // Cuts at each slash and drops empty pieces, so "/A//B" gives A and B, and "" or "/" gives no
  // names. The names are views into the caller's text, which must outlive this object.
  explicit PathNames(std::string_view path) {
    while (!path.empty()) {
      std::size_t slash = path.find('/');
      std::string_view name = path.substr(0, slash);
      if (!name.empty()) Add(name);
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  }
  std::span<const std::string_view> Names() const {
    return overflow.empty() ? std::span<const std::string_view>(inline_.data(), count)
                            : std::span<const std::string_view>(overflow);
  }

 private:
  static constexpr std::size_t Inline = 16;
  void Add(std::string_view name) {
    if (count < Inline) {
      inline_[count++] = name;
      return;
    }
    // The 17th name moves the first 16 into the vector, so that Names can hand out one contiguous
    // span. From then on count stays at 16 and the vector alone is read.
    if (overflow.empty()) overflow.assign(inline_.begin(), inline_.end());
    overflow.push_back(name);
  }
  std::array<std::string_view, Inline> inline_{};
  std::size_t count = 0;
  std::vector<std::string_view> overflow;
};

// The first object below `from` along `names` (every branch of equal names is tried) that
// passes `accept`.
template <class Accept>
GameObject* MatchBelow(const Transform& from, std::span<const std::string_view> names,
                       const Accept& accept) {
  // Only the last object on the path is put to `accept`; those above it need just the right name.
  if (names.empty()) return accept(from.GameObject()) ? &from.GameObject() : nullptr;
  for (const Transform* child : from.Children()) {
    if (child->GameObject().Name() != names.front()) continue;
    // A failed branch does not end the search: for A/B with two children named A, where the first
    // has no B, the second is tried next.
    if (GameObject* found = MatchBelow(*child, names.subspan(1), accept)) return found;
  }
  return nullptr;
}

template <class Accept>
GameObject* MatchFromTop(const std::vector<Transform*>& topLevel,
                         std::span<const std::string_view> names, const Accept& accept) {
  // An empty path names no object, whereas in MatchBelow running out of names means that the
  // target is reached.
  if (names.empty()) return nullptr;
  for (const Transform* top : topLevel) {
    if (top->GameObject().Name() != names.front()) continue;
    if (GameObject* found = MatchBelow(*top, names.subspan(1), accept)) return found;
  }
  return nullptr;
}

// Parents come before their children, and siblings in list order. The child lists are walked live,
// so `visit` must not add, remove or re-parent objects of the tree.
template <class Visit>
void VisitDepthFirst(const Transform& transform, const Visit& visit) {
  visit(transform.GameObject());
  for (const Transform* child : transform.Children()) VisitDepthFirst(*child, visit);
}

// The object itself is always the first entry; RemoveNow relies on that when it tests the front of
// its list.
void CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
  out.push_back(&object);
  for (const Transform* child : object.Transform().Children()) {
    CollectSubtree(child->GameObject(), out);
  }
}

}  // namespace

World::World(engine::Engine* engine, Kind kind) : engine(engine), kind(kind) {}

World::~World() {
  // Children and components point into each other; drop the lists first so nothing is walked
  // while the objects go.
  topLevel.clear();
  components.clear();
  objects.clear();
}

// For callers that cannot do without an engine; EngineOrNull is the one to ask where null is
// acceptable.
engine::Engine& World::Engine() const {
  if (!engine) throw std::logic_error("this world runs without an engine");
  return *engine;
}

// ---- creating objects ----------------------------------------------------------------------

GameObject& World::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(std::move(name), *this);
  GameObject& created = *object;
  // The map owns the object through a pointer, so `created` stays valid when the map grows and
  // rehashes.
  objects.emplace(&created, std::move(object));
  // Listed at the top before any parent is applied, so SetParent starts from an ordinary top-level
  // transform.
  topLevel.push_back(&created.Transform());
  if (parent) created.Transform().SetParent(parent, false);
  return created;
}

void World::EndBatch() {
  if (batchDepth == 0) throw std::logic_error("World::EndBatch without BeginBatch");
  // Only the outermost close wakes anything; an inner one just lowers the depth.
  if (--batchDepth > 0) return;
  std::vector<Ref<Component>> waiting;
  // The depth is already 0 here and the member list is empty, so a component attached by one of
  // these Awake calls wakes straight away, or joins a batch of its own, without touching the list
  // being walked.
  waiting.swap(batchWake);
  for (const Ref<Component>& ref : waiting) {
    Component* component = ref.Get();
    // An earlier Awake may have removed, marked or deactivated this one, and a component can be
    // queued twice, by attachment and by WakeTree. One skipped for being inactive is not queued
    // again here; WakeTree finds it when its object is activated.
    if (component && !component->awoken && !component->destroyRequested &&
        component->GameObject().ActiveInHierarchy()) {
      Wake(*component);
    }
  }
}

void World::OnComponentAttached(Component& component) {
  // The slot is the component's index in the list. Removal uses it to null the entry without a
  // search, so whatever moves entries must rewrite it, as SweepComponentList does.
  component.worldSlot = components.size();
  components.push_back(&component);
  // Storage components are listed and can be visited, but they never wake, and so never start or
  // update.
  if (kind == Kind::Storage) return;
  if (batchDepth > 0) {
    batchWake.emplace_back(&component);
  } else if (component.GameObject().ActiveInHierarchy()) {
    Wake(component);
  }
}

void World::Wake(Component& component) {
  // Set before the call, so that an activation inside Awake does not wake the component a second
  // time. Queued before it too, so components woken from within this Awake start after this one.
  component.awoken = true;
  pendingStart.emplace_back(&component);
  component.Awake();
}

bool World::HasSleepingComponents(const GameObject& object) const {
  // Nothing below an inactive object can be active in the hierarchy, so the whole branch is
  // skipped.
  if (!object.ActiveInHierarchy()) return false;
  for (const auto& component : object.components) {
    if (!component->awoken) return true;
  }
  for (const Transform* child : object.Transform().Children()) {
    if (HasSleepingComponents(child->GameObject())) return true;
  }
  return false;
}

void World::WakeTree(GameObject& object) {
  if (kind == Kind::Storage) return;
  // Most activations (a flash, a coin coming back) wake nothing: answer those without
  // allocating.
  if (!HasSleepingComponents(object)) return;
  // Awake may change the tree (destroy, re-parent, activate); walk a snapshot instead.
  std::vector<Ref<Component>> sleeping;
  // Plain pointers are enough here because no callback runs until the sleeping list is complete;
  // that list holds Refs, since each Awake may remove later entries.
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  for (GameObject* member : subtree) {
    if (!member->ActiveInHierarchy()) continue;
    for (const auto& component : member->components) {
      if (!component->awoken) sleeping.emplace_back(component.get());
    }
  }
  // Inside a batch the components join the queue and EndBatch repeats the checks, so their state
  // at closing time decides.
  if (batchDepth > 0) {
    batchWake.insert(batchWake.end(), sleeping.begin(), sleeping.end());
    return;
  }
  for (const Ref<Component>& ref : sleeping) {
    Component* component = ref.Get();
    if (component && !component->awoken && !component->destroyRequested &&
        component->GameObject().ActiveInHierarchy()) {
      Wake(*component);
    }
  }
}

// ---- finding -------------------------------------------------------------------------------

GameObject* World::Find(std::string_view nameOrPath) const {
  auto active = [](const GameObject& object) { return object.ActiveInHierarchy(); };
  PathNames path(nameOrPath);
  std::span<const std::string_view> names = path.Names();
  // This also covers empty text, so front() below has a character to read.
  if (names.empty()) return nullptr;
  if (nameOrPath.front() == '/') return MatchFromTop(topLevel, names, active);
  GameObject* found = nullptr;
  std::span<const std::string_view> rest = names.subspan(1);
  for (const Transform* top : topLevel) {
    VisitDepthFirst(*top, [&](GameObject& object) {
      // Each object with the first name is tried as a starting point, and one without an active
      // match for the rest does not stop the search. Once something is found, the remaining visits
      // in this top-level tree do nothing.
      if (!found && object.Name() == names.front()) found = MatchBelow(object.Transform(), rest, active);
    });
    if (found) break;
  }
  return found;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  ForEachObject([&](GameObject& object) {
    if (!found && object.CompareTag(tag) && object.ActiveInHierarchy()) found = &object;
  });
  return found;
}

// The result is in depth-first world order, and empty when nothing matches. It holds plain
// pointers, which do not turn null when an object is removed.
std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  ForEachObject([&](GameObject& object) {
    if (object.CompareTag(tag) && object.ActiveInHierarchy()) found.push_back(&object);
  });
  return found;
}

GameObject* World::FindPath(std::string_view path) const {
  auto any = [](const GameObject&) { return true; };
  PathNames names(path);
  return MatchFromTop(topLevel, names.Names(), any);
}

// The name is compared whole, so a slash in it is not treated as a separator.
GameObject* World::FindTopLevel(std::string_view name) const {
  for (Transform* top : topLevel) {
    if (top->GameObject().Name() == name) return &top->GameObject();
  }
  return nullptr;
}

void World::ForEachObject(const std::function<void(GameObject&)>& visit) const {
  for (const Transform* top : topLevel) VisitDepthFirst(*top, visit);
}

// ---- Instantiate ---------------------------------------------------------------------------

namespace {

// Copies the objects of `original`'s tree under `parent` (null: top level), recording which
// copy stands for which original.
struct TreeCopy {
  // Originals and their copies, in depth-first order (so component order is deterministic).
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  // CopyFields looks originals up here to point references inside the tree at their copies.
  std::unordered_map<const GameObject*, GameObject*> copyOf;
};

// Copies objects only, parents before children; Instantiate adds the components afterwards. The
// copies stay active for now, whatever the originals are.
GameObject& CopyTree(World& world, const GameObject& original, Transform* parent, TreeCopy& copies) {
  GameObject& copy = world.CreateObject(original.Name(), parent);
  copies.pairs.emplace_back(&original, &copy);
  copies.copyOf.emplace(&original, &copy);
  copy.SetTag(original.Tag());
  copy.SetLayer(original.Layer());
  copy.Transform().SetLocalPosition(original.Transform().LocalPosition());
  copy.Transform().SetLocalRotation(original.Transform().LocalRotation());
  copy.Transform().SetLocalScale(original.Transform().LocalScale());
  for (const Transform* child : original.Transform().Children()) {
    CopyTree(world, child->GameObject(), &copy.Transform(), copies);
  }
  return copy;
}

}  // namespace

GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
  // A failed copy leaves the batch as it found it: an outer batch (a scene being built) still
  // closes, and the components it was holding still wake then.
  const int depthFound = batchDepth;
  const std::size_t wakesFound = batchWake.size();
  BeginBatch();
  TreeCopy copies;
  GameObject* root = nullptr;
  try {
    root = &CopyTree(*this, original, parent, copies);
    root->SetName(original.Name() + "(Clone)");
    // Components after the whole tree exists, so references inside it can be remapped; the
    // active flags last, so that nothing wakes before its fields are set.
    // Every component exists before any field is copied: a reference to a component on a
    // later object of the tree must find its copy.
    std::vector<std::pair<Component*, Component*>> made;
    for (const auto& [from, to] : copies.pairs) {
      for (const auto& component : from->Components()) {
        if (component->destroyRequested) continue;
        std::unique_ptr<Component> fresh = ComponentRegistry::Create(component->ClassName());
        if (!fresh) {
          throw std::logic_error("cannot copy \"" + from->Path() + "\": component class " +
                                 component->ClassName() + " is not registered");
        }
        fresh->SetEnabled(component->Enabled());
        made.emplace_back(component.get(), &to->Attach(std::move(fresh)));
      }
    }
    for (auto [from, to] : made) CopyFields(*from, *to, copies.copyOf);
    for (const auto& [from, to] : copies.pairs) to->activeSelf = from->ActiveSelf();
    root->RefreshActive(true);
  } catch (...) {
    if (root) RemoveNow(*root);
    batchDepth = depthFound;
    if (batchWake.size() > wakesFound)
      batchWake.erase(batchWake.begin() + static_cast<std::ptrdiff_t>(wakesFound), batchWake.end());
    throw;
  }
  EndBatch();
  return *root;
}

GameObject& World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent) {
  // Placed before it wakes, so that Awake sees where it is.
  const int depthFound = batchDepth;
  BeginBatch();
  GameObject* copy = nullptr;
  try {
    copy = &Instantiate(original, parent);
  } catch (...) {
    batchDepth = depthFound;
    throw;
  }
  copy->Transform().SetPosition(position);
  copy->Transform().SetRotation(rotation);
  EndBatch();
  return *copy;
}

// ---- destroying ----------------------------------------------------------------------------

void World::MarkDestroyed(GameObject& object) {
  object.destroyRequested = true;
  for (const auto& component : object.components) component->destroyRequested = true;
  for (const Transform* child : object.Transform().Children()) MarkDestroyed(child->GameObject());
}

void World::Destroy(GameObject& object) {
  // Marking a parent marks its children, so destroying a child afterwards queues nothing more. In
  // the opposite order both are queued, and the child is removed first.
  if (object.destroyRequested) return;
  MarkDestroyed(object);
  destroyQueue.emplace_back(&object);
}

void World::Destroy(Component& component) {
  if (component.destroyRequested) return;
  component.destroyRequested = true;
  componentDestroyQueue.emplace_back(&component);
}

// Works on an object that is already queued too; RemoveDestroyed later finds its Ref null and
// skips it.
void World::DestroyImmediate(GameObject& object) {
  MarkDestroyed(object);
  RemoveNow(object);
}

void World::DestroyImmediate(Component& component) {
  component.destroyRequested = true;
  RemoveComponentNow(component);
}

void World::RemoveNow(GameObject& object) {
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  std::vector<Ref<GameObject>> refs(subtree.begin(), subtree.end());
  // OnDestroy may remove (or add) objects and components of this subtree: call it from a list
  // taken before the first call.
  std::vector<Ref<Component>> awake;
  for (GameObject* member : subtree) {
    for (const auto& component : member->components) {
      if (component->awoken) awake.emplace_back(component.get());
    }
  }
  for (const Ref<Component>& ref : awake) {
    if (Component* component = ref.Get()) component->OnDestroy();
  }
  // OnDestroy may have removed it already.
  if (!refs.front()) return;
  Transform& transform = object.Transform();
  if (transform.Parent()) {
    std::erase(transform.Parent()->children, &transform);
    transform.parent = nullptr;
  } else {
    DetachTopLevel(transform);
  }
  GameObject::NoteTreeChanged();
  for (const Ref<GameObject>& ref : refs) {
    GameObject* member = ref.Get();
    if (!member) continue;
    for (const auto& component : member->components) {
      components[component->worldSlot] = nullptr;
      needsSweep = true;
      EndTasks(*component);
    }
  }
  for (const Ref<GameObject>& ref : refs) {
    if (GameObject* member = ref.Get()) {
      member->transform.children.clear();
      objects.erase(member);
    }
  }
}

void World::RemoveComponentNow(Component& component) {
  Ref<Component> ref(&component);
  if (component.awoken) component.OnDestroy();
  // OnDestroy may itself have removed this component, and then nothing of it may be touched.
  if (!ref) return;
  components[component.worldSlot] = nullptr;
  needsSweep = true;
  EndTasks(component);
  auto& list = component.owner->components;
  // This frees the component, so `component` must not be used after it.
  std::erase_if(list, [&](const std::unique_ptr<Component>& held) { return held.get() == &component; });
}

void World::EndTasks(Component& component) {
  // A task's frame may refer to its owner: it goes now, while the owner is still whole, rather
  // than at the next resume pass.
  if (engine) engine->Tasks().StopAll(component);
}

void World::RemoveDestroyed() {
  // OnDestroy may ask for more removals; they happen in this same pass.
  while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
    std::vector<Ref<Component>> doomedComponents;
    // Requests made by OnDestroy land in the emptied member queue and are taken by the next round
    // of the outer loop.
    doomedComponents.swap(componentDestroyQueue);
    for (const Ref<Component>& ref : doomedComponents) {
      if (Component* component = ref.Get()) RemoveComponentNow(*component);
    }
    std::vector<Ref<GameObject>> doomed;
    doomed.swap(destroyQueue);
    for (const Ref<GameObject>& ref : doomed) {
      if (GameObject* object = ref.Get()) RemoveNow(*object);
    }
  }
  // A sweep shifts entries, which would make a running walk skip components, so it waits until no
  // walk is open.
  if (needsSweep && walkDepth == 0) SweepComponentList();
}

// Closes the gaps and keeps creation order: with slots A, null, C the list becomes A, C and C's
// slot goes from 2 to 1.
void World::SweepComponentList() {
  std::erase(components, nullptr);
  for (std::size_t i = 0; i < components.size(); ++i) components[i]->worldSlot = i;
  std::erase_if(pendingStart, [](const Ref<Component>& ref) { return !ref; });
  needsSweep = false;
}

// ---- scene loads ---------------------------------------------------------------------------

void World::DontDestroyOnLoad(GameObject& object) {
  // UnloadSceneObjects reads the flag on top-level objects only, so it has to be set on the root.
  object.Transform().Root().GameObject().keepAcrossLoads = true;
}

void World::UnloadSceneObjects() {
  // Collected first because each removal edits topLevel, and held as Refs because one object's
  // OnDestroy may remove another.
  std::vector<Ref<GameObject>> leaving;
  for (Transform* top : topLevel) {
    if (!top->GameObject().keepAcrossLoads) leaving.emplace_back(&top->GameObject());
  }
  for (const Ref<GameObject>& ref : leaving) {
    if (GameObject* object = ref.Get()) DestroyImmediate(*object);
  }
  // The same value a new world begins with, so a scene that sets no light does not inherit the
  // last one's.
  ambientLight = {0.2f, 0.2f, 0.2f, 1.0f};
  if (needsSweep && walkDepth == 0) SweepComponentList();
}

void World::DetachTopLevel(Transform& transform) { std::erase(topLevel, &transform); }

// Appended, so a transform that moves to the top becomes last in world order, which decides
// between equal names in Find.
void World::AttachTopLevel(Transform& transform) { topLevel.push_back(&transform); }

// ---- life cycle ----------------------------------------------------------------------------

void World::RunPendingStarts() {
  // Components that stay inactive (a ramp's later stages) wait in the list frame after frame:
  // the list due now takes the buffer kept from the last frame, and pendingStart the one it
  // gave up, so neither regrows. A Start() that runs the starts again finds no kept buffer and
  // uses a new one.
  std::vector<Ref<Component>> due = std::move(startsDue);
  due.clear();
  due.swap(pendingStart);
  for (const Ref<Component>& ref : due) {
    Component* component = ref.Get();
    if (!component || component->started || component->destroyRequested) continue;
    if (!component->IsActiveAndEnabled()) {
      pendingStart.push_back(ref);  // starts once it is enabled and active
      continue;
    }
    component->started = true;
    component->Start();
  }
  due.clear();
  startsDue = std::move(due);
}

template <class Call>
void World::ForEachRunnable(Call call) {
  // An open walk holds back the sweep. The walk goes by index and rereads the size, so the list
  // may grow or get null slots under it.
  ++walkDepth;
  try {
    // Components added during the walk are not started yet and are skipped by the test below.
    for (std::size_t i = 0; i < components.size(); ++i) {
      Component* component = components[i];
      if (component && component->started && component->IsActiveAndEnabled()) call(*component);
    }
  } catch (...) {
    // Without this, an exception from a component would leave the depth raised and no later sweep
    // would run.
    --walkDepth;
    throw;
  }
  --walkDepth;
}

void World::RunFixedUpdates() {
  ForEachRunnable([](Component& component) { component.FixedUpdate(); });
}

void World::RunUpdates() {
  ForEachRunnable([](Component& component) { component.Update(); });
}

// Being awake is enough here: disabled components and those on inactive objects are told as well,
// unlike in the update walks.
void World::BroadcastPause(bool paused) {
  ForEachComponent([&](Component& component) {
    if (component.awoken) component.OnApplicationPause(paused);
  });
}

void World::BroadcastQuit() {
  ForEachComponent([](Component& component) {
    if (component.awoken) component.OnApplicationQuit();
  });
}

// Also visits components that have not woken, so callers that need awake ones test for that
// themselves. Those attached during the walk are reached too, since the size is read again at each
// step.
void World::ForEachComponent(const std::function<void(Component&)>& visit) const {
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component* component = components[i];
    if (component && !component->destroyRequested) visit(*component);
  }
}

}  // namespace engine
