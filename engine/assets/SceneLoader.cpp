/*
 * Turns parsed asset JSON into live objects, in two passes over one file. ReadObject walks the
 * tree recursively, creating each object, its placement, components and children, while
 * FieldReader fills in plain component values and queues each component together with its JSON.
 * ResolveReferences then visits the queue again to set the references, which may point at objects
 * that appear later in the file. BuildScene and BuildTemplate both run this inside Transactional
 * and share one Build, whose Fail turns a problem into an AssetError that says where it is. The
 * JSON document has to outlive both passes.
 */
#include "engine/assets/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"

namespace engine {
namespace {

using nlohmann::json;

// A short form of a JSON value for messages: `"fast"`, `12`, `an array`.
std::string Describe(const json& value) {
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  std::string text = value.dump();
  // A longer text is cut to 37 characters plus three dots, so at most 40 reach the message.
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Everything the building of one file shares.
struct Build {
  // Named first in each message that Fail makes.
  std::string file;
  World& world;
  Resources& resources;
  const Layers& layers;
  // Decides what a path starting with "/" means in ResolvePath: the whole world for a scene, the
  // template's own root for a template.
  bool isTemplate;
  // The first object ReadObject makes for a template; stays null while a scene is built.
  GameObject* templateRoot = nullptr;
  // Components and their JSON, for the reference pass.
  struct Pending {
    Component* component;
    // Points into the caller's document, so the document must neither change nor go away before
    // ResolveReferences has run.
    const json* node;
  };
  std::vector<Pending> pending;

  // Builds the message from the file, the object's path, the place and the reason. A null object
  // or an empty place is left out, which is how problems that come before any object exists are
  // reported.
  [[noreturn]] void Fail(const GameObject* object, std::string_view where,
                         std::string_view reason) const {
    std::string message = file + ": ";
    if (object) message += "object " + Quote(object->Path()) + ": ";
    if (!where.empty()) message += std::string(where) + ": ";
    throw AssetError(message + std::string(reason));
  }
};

// `fail` has to throw: the code after each check relies on the value having passed it. The same
// holds for ReadNumbers.
float ReadFloat(const json& value, const std::function<void(std::string)>& fail) {
  if (!value.is_number()) fail("expected a number, got " + Describe(value));
  double number = value.get<double>();
  if (!std::isfinite(number)) fail("expected a finite number");
  return static_cast<float>(number);
}

// Accepts minCount to maxCount numbers, both included. Callers index the result without another
// check, so the bounds they pass must cover the elements they use.
std::vector<float> ReadNumbers(const json& value, std::size_t minCount, std::size_t maxCount,
                               const std::function<void(std::string)>& fail) {
  std::string expected = minCount == maxCount
                             ? "an array of " + std::to_string(minCount) + " numbers"
                             : "an array of " + std::to_string(minCount) + " to " +
                                   std::to_string(maxCount) + " numbers";
  if (!value.is_array() || value.size() < minCount || value.size() > maxCount) {
    fail("expected " + expected + ", got " + Describe(value));
  }
  std::vector<float> numbers;
  for (const json& element : value) numbers.push_back(ReadFloat(element, fail));
  return numbers;
}

// Reads a component's fields from its JSON. The first pass sets values (and checks the shape
// of references); the second, once every object exists, sets the references.
class FieldReader final : public FieldVisitor {
 public:
  // A component's Fields is called once with each pass, by two separate readers over the same JSON
  // node.
  enum class Pass { Values, References };

  FieldReader(Build& build, GameObject& owner, std::string where, const json& node, Pass pass)
      : build(build), owner(owner), where(std::move(where)), node(node), pass(pass) {}

  // Names of the members that no field took (other than "type").
  std::vector<std::string> Unused() const {
    std::vector<std::string> unused;
    for (const auto& [key, value] : node.items()) {
      if (key != "type" && !seen.contains(key)) unused.push_back(key);
    }
    return unused;
  }
  const std::vector<std::string>& FieldNames() const { return names; }

  void Visit(std::string_view name, bool& v) override {
    if (const json* value = Take(name)) {
      if (!value->is_boolean()) FailField(name, "expected true or false, got " + Describe(*value));
      v = value->get<bool>();
    }
  }
  void Visit(std::string_view name, int& v) override {
    if (const json* value = Take(name)) {
      if (!value->is_number_integer()) FailField(name, "expected a whole number, got " + Describe(*value));
      // Read into a wider type first, so that 3000000000 is refused as out of range instead of
      // being narrowed to a wrong int.
      long long number = value->get<long long>();
      if (number < INT32_MIN || number > INT32_MAX) FailField(name, "the number is out of range");
      v = static_cast<int>(number);
    }
  }
  void Visit(std::string_view name, float& v) override {
    if (const json* value = Take(name)) v = ReadFloat(*value, Failer(name));
  }
  void Visit(std::string_view name, std::string& v) override {
    if (const json* value = Take(name)) {
      if (!value->is_string()) FailField(name, "expected a string, got " + Describe(*value));
      v = value->get<std::string>();
    }
  }
  void Visit(std::string_view name, Vector2& v) override {
    if (const json* value = Take(name)) {
      auto n = ReadNumbers(*value, 2, 2, Failer(name));
      v = {n[0], n[1]};
    }
  }
  void Visit(std::string_view name, Vector3& v) override {
    if (const json* value = Take(name)) {
      auto n = ReadNumbers(*value, 3, 3, Failer(name));
      v = {n[0], n[1], n[2]};
    }
  }
  void Visit(std::string_view name, Quaternion& v) override {
    if (const json* value = Take(name)) {
      auto n = ReadNumbers(*value, 3, 4, Failer(name));
      // Three numbers are Euler angles. Four are the quaternion's own components, normalized here
      // so that the file need not hold an exact unit length.
      v = n.size() == 3 ? Quaternion::Euler(n[0], n[1], n[2])
                        : Quaternion{n[0], n[1], n[2], n[3]}.Normalized();
    }
  }
  void Visit(std::string_view name, Color& v) override {
    if (const json* value = Take(name)) {
      // A colour is either a hex string or three to four numbers; with three the alpha becomes 1,
      // so [1, 0, 0] is opaque red.
      if (value->is_string()) {
        auto parsed = Color::FromHex(value->get<std::string>());
        if (!parsed) FailField(name, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Describe(*value));
        v = *parsed;
      } else {
        auto n = ReadNumbers(*value, 3, 4, Failer(name));
        v = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
      }
    }
  }
  void Visit(std::string_view name, std::vector<int>& v) override {
    if (const json* value = Take(name)) {
      if (!value->is_array()) FailField(name, "expected an array of whole numbers, got " + Describe(*value));
      // The file's list replaces the component's default list instead of adding to it. An empty
      // array therefore empties the field, while leaving the field out keeps the default.
      v.clear();
      for (const json& e : *value) {
        if (!e.is_number_integer()) FailField(name, "expected whole numbers, got " + Describe(e));
        v.push_back(e.get<int>());
      }
    }
  }
  void Visit(std::string_view name, std::vector<float>& v) override {
    if (const json* value = Take(name)) {
      if (!value->is_array()) FailField(name, "expected an array of numbers, got " + Describe(*value));
      v.clear();
      for (const json& e : *value) v.push_back(ReadFloat(e, Failer(name)));
    }
  }
  void Visit(std::string_view name, std::vector<std::string>& v) override {
    if (const json* value = Take(name)) {
      if (!value->is_array()) FailField(name, "expected an array of strings, got " + Describe(*value));
      v.clear();
      for (const json& e : *value) {
        if (!e.is_string()) FailField(name, "expected strings, got " + Describe(e));
        v.push_back(e.get<std::string>());
      }
    }
  }
  void Visit(std::string_view name, RefSlot& slot) override {
    // Visited in both passes: the first checks only the shape of the JSON, the second finds the
    // target and sets the slot.
    if (const json* value = Take(name, true)) ReadReference(name, *value, slot);
  }
  void Visit(std::string_view name, RefListSlot& slot) override {
    if (const json* value = Take(name, true)) {
      if (!value->is_array()) FailField(name, "expected an array of references, got " + Describe(*value));
      // Sized in the first pass only. The second pass sees the same JSON array, so its indices fit
      // the slots made here.
      if (pass == Pass::Values) slot.Resize(value->size());
      for (std::size_t i = 0; i < value->size(); ++i) {
        ReadReference(std::string(name) + "[" + std::to_string(i) + "]", (*value)[i], slot.At(i));
      }
    }
  }
  // Reads each record with a nested reader of the same pass, because records can hold references
  // as well as plain values. Errors inside a record name the list and the index, as in `field
  // "items"[2]`.
  void Visit(std::string_view name, RecordListSlot& slot) override {
    if (const json* value = Take(name, true)) {
      if (!value->is_array()) FailField(name, "expected an array of objects, got " + Describe(*value));
      if (pass == Pass::Values) slot.Resize(value->size());
      for (std::size_t i = 0; i < value->size(); ++i) {
        const json& element = (*value)[i];
        std::string place = where + ": field " + Quote(name) + "[" + std::to_string(i) + "]";
        if (!element.is_object()) build.Fail(&owner, place, "expected an object, got " + Describe(element));
        FieldReader nested(build, owner, place, element, pass);
        slot.VisitRecord(i, nested);
        // The keys are the same in both passes, so checking them once is enough.
        if (pass == Pass::Values) nested.RejectUnused();
      }
    }
  }

  // Call after Fields. Reports the first unknown member and lists the fields the component or
  // record does have, which makes a misspelt name easy to correct.
  void RejectUnused() const {
    std::vector<std::string> unused = Unused();
    if (unused.empty()) return;
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
    build.Fail(&owner, where, "unknown field " + Quote(unused.front()) +
                                   (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
  }

 private:
  // The member for a field, or null when the file leaves the field at its default. Plain
  // values are read in the first pass only; references (and records, which may hold them) in
  // both.
  const json* Take(std::string_view name, bool holdsReferences = false) {
    // Recorded before either return below: Unused and the list of known fields need every name
    // that was visited, whether or not the file sets it.
    names.emplace_back(name);
    seen.emplace(name);
    if (pass == Pass::References && !holdsReferences) return nullptr;
    auto found = node.find(std::string(name));
    return found == node.end() ? nullptr : &*found;
  }

  [[noreturn]] void FailField(std::string_view name, std::string_view reason) const {
    build.Fail(&owner, where + ": field " + Quote(name), reason);
  }
  // Makes the callback that ReadFloat and ReadNumbers expect. It holds its own copy of the name
  // but also a pointer to this reader, so it must not be kept after the reader is gone.
  std::function<void(std::string)> Failer(std::string_view name) const {
    std::string field(name);
    return [this, field](std::string reason) { FailField(field, reason); };
  }

  // Handles one reference, either a field of its own or an element of a list, in which case `name`
  // carries the index. A JSON null is a valid reference and leaves `target` null.
  void ReadReference(std::string_view name, const json& value, RefSlot& slot) {
    // The object form must have "template" as its only member, so an extra key beside it is an
    // error too.
    bool shapeOk = value.is_null() || value.is_string() ||
                   (value.is_object() && value.size() == 1 && value.contains("template") &&
                    value["template"].is_string());
    if (!shapeOk) {
      FailField(name, "expected a path, {\"template\": NAME} or null, got " + Describe(value));
    }
    // Objects later in the file may not exist yet, so no path is looked up in this pass.
    if (pass == Pass::Values) return;
    GameObject* target = nullptr;
    if (value.is_object()) {
      std::string templateName = value["template"].get<std::string>();
      try {
        // The slot takes a non-const pointer, while LoadTemplate hands out const objects because
        // templates are shared data. Code that follows such a reference should treat the object as
        // read-only.
        target = const_cast<GameObject*>(&build.resources.LoadTemplate(templateName));
      } catch (const AssetError& error) {
        // Wraps the inner message, so the error names both the file that holds the reference and
        // the template that could not be loaded.
        FailField(name, "template " + Quote(templateName) + ": " + error.what());
      }
    } else if (value.is_string()) {
      target = ResolvePath(value.get<std::string>());
      if (!target) FailField(name, "no object at " + Quote(value.get<std::string>()));
    }
    // Set refuses an object that lacks the component type the field refers to.
    if (!slot.Set(target)) {
      FailField(name, "object " + Quote(target->Path()) + " has no " + slot.TypeName() + " component");
    }
  }

  // Three forms: "." is the object that owns the component, a leading "/" starts at the top, and
  // anything else is searched from the owner's transform. Returns null when nothing matches, which
  // the caller reports.
  GameObject* ResolvePath(const std::string& path) const {
    if (path == ".") return &owner;
    if (path.starts_with('/')) {
      if (!build.isTemplate) return build.world.FindPath(path);
      // In a template, "/Root/a" starts at the template's own root.
      std::string_view rest(path);
      rest.remove_prefix(1);
      std::string_view first = rest.substr(0, rest.find('/'));
      // The storage world holds other templates as well, so a path that starts with any other name
      // is refused instead of being looked up there.
      if (!build.templateRoot || first != build.templateRoot->Name()) return nullptr;
      // For "/Car/Wheel" the leading slash goes first, `first` is "Car", and "/Wheel" is left for
      // Find to search below the root.
      rest.remove_prefix(first.size());
      Transform* found = build.templateRoot->Transform().Find(rest);
      return found ? &found->GameObject() : nullptr;
    }
    Transform* found = owner.Transform().Find(path);
    return found ? &found->GameObject() : nullptr;
  }

  Build& build;
  GameObject& owner;
  std::string where;
  const json& node;
  Pass pass;
  std::set<std::string, std::less<>> seen;
  std::vector<std::string> names;
};

// Must agree with the keys that ReadObject and ReadPlacement read, and with the list spelled out
// in ReadObject's error message. A key missing here is rejected before any code can read it.
const std::set<std::string, std::less<>> ObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children",
    "template"};

// Sets only the parts the file gives. An instance of a template therefore keeps the rest of its
// placement, and a plain object keeps its defaults.
void ReadPlacement(Build& build, GameObject& object, const json& node) {
  auto failer = [&](std::string key) {
    return [&build, &object, key](std::string reason) { build.Fail(&object, Quote(key), reason); };
  };
  if (auto it = node.find("position"); it != node.end()) {
    auto n = ReadNumbers(*it, 3, 3, failer("position"));
    object.Transform().SetLocalPosition({n[0], n[1], n[2]});
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    auto n = ReadNumbers(*it, 3, 3, failer("rotation"));
    object.Transform().SetLocalRotation(Quaternion::Euler(n[0], n[1], n[2]));
  }
  if (auto it = node.find("scale"); it != node.end()) {
    auto n = ReadNumbers(*it, 3, 3, failer("scale"));
    object.Transform().SetLocalScale({n[0], n[1], n[2]});
  }
}

// The key must be present, since indexing a const JSON object with a missing key is undefined;
// callers test with contains first. An empty string is refused like a wrong type.
std::string ReadString(Build& build, const GameObject* object, const json& node, const char* key) {
  const json& value = node[key];
  if (!value.is_string() || value.get<std::string>().empty()) {
    build.Fail(object, Quote(key), "expected a non-empty string, got " + Describe(value));
  }
  return value.get<std::string>();
}

void ReadComponents(Build& build, GameObject& object, const json& list) {
  if (!list.is_array()) build.Fail(&object, "\"components\"", "expected an array, got " + Describe(list));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& node = list[i];
    std::string place = "component " + std::to_string(i);
    if (!node.is_object() || !node.contains("type") || !node["type"].is_string()) {
      build.Fail(&object, place, "expected an object with a \"type\" string");
    }
    std::string type = node["type"].get<std::string>();
    std::unique_ptr<Component> component = ComponentRegistry::Create(type);
    if (!component) build.Fail(&object, place, "unknown component type " + Quote(type));
    // Fields are read while the component is still detached, so one with a bad or unknown field
    // never reaches the object. The owner is passed separately because error messages need its
    // path.
    FieldReader reader(build, object, type, node, FieldReader::Pass::Values);
    component->Fields(reader);
    reader.RejectUnused();
    Component& attached = object.Attach(std::move(component));
    // Queues the component for the reference pass, which needs its address and its JSON to stay
    // where they are.
    build.pending.push_back({&attached, &node});
  }
}

// Levels from the top of the world down to `transform` (a top-level object is at 1).
int DepthOf(const Transform* transform) {
  int depth = 0;
  for (; transform; transform = transform->Parent()) ++depth;
  return depth;
}

// Creates one object and everything below it, then returns it. `parent` is null for a top-level
// object. Errors found before the object exists are reported against the parent; later ones name
// the object itself.
GameObject& ReadObject(Build& build, const json& node, Transform* parent) {
  if (!node.is_object()) {
    build.Fail(parent ? &parent->GameObject() : nullptr, "", "expected an object, got " + Describe(node));
  }
  // Children are read by recursion; the cap keeps a hostile file from overflowing the stack.
  if (DepthOf(parent) >= MaxObjectDepth) {
    build.Fail(&parent->GameObject(), "\"children\"",
               "objects nest deeper than " + std::to_string(MaxObjectDepth) + " levels");
  }
  // Checked before anything is created, so a misspelt key is not silently ignored.
  for (const auto& [key, value] : node.items()) {
    if (!ObjectKeys.contains(key)) {
      std::string name = node.contains("name") ? Describe(node["name"]) : "an object";
      build.Fail(parent ? &parent->GameObject() : nullptr, "",
                 "unknown key " + Quote(key) + " in " + name +
                     " (keys: name, tag, layer, active, position, rotation, scale, components, "
                     "children, template)");
    }
  }
  GameObject* object = nullptr;
  if (node.contains("template")) {
    std::string name = ReadString(build, parent ? &parent->GameObject() : nullptr, node, "template");
    const GameObject* original = nullptr;
    try {
      // Loads and caches the template on first use, building it in the storage world. This may run
      // the whole of BuildTemplate before the current object goes on.
      original = &build.resources.LoadTemplate(name);
    } catch (const AssetError& error) {
      build.Fail(parent ? &parent->GameObject() : nullptr, "",
                 "template " + Quote(name) + ": " + error.what());
    }
    object = &build.world.Instantiate(*original, parent);
    // The instance takes the template's own name here, and a "name" in the node replaces it just
    // below. All the other keys are applied on top of the instance in the same way.
    object->SetName(original->Name());
  } else {
    if (!node.contains("name")) {
      build.Fail(parent ? &parent->GameObject() : nullptr, "", "an object without a \"name\"");
    }
    // There is no object to name in a message yet, hence the null.
    object = &build.world.CreateObject(ReadString(build, nullptr, node, "name"), parent);
  }
  if (node.contains("name")) object->SetName(ReadString(build, object, node, "name"));
  // The outermost call gets here before it reads any children, so the root is the object recorded
  // and the nested calls leave it alone.
  if (build.isTemplate && !build.templateRoot) build.templateRoot = object;
  if (node.contains("tag")) object->SetTag(ReadString(build, object, node, "tag"));
  if (node.contains("layer")) {
    std::string layer = ReadString(build, object, node, "layer");
    auto index = build.layers.IndexOf(layer);
    if (!index) build.Fail(object, "\"layer\"", "unknown layer " + Quote(layer));
    object->SetLayer(*index);
  }
  ReadPlacement(build, *object, node);
  if (node.contains("components")) ReadComponents(build, *object, node["components"]);
  if (node.contains("children")) {
    const json& children = node["children"];
    if (!children.is_array()) build.Fail(object, "\"children\"", "expected an array, got " + Describe(children));
    // Children are added below the object, so a node that uses a template can extend the instance
    // with objects of its own.
    for (const json& child : children) ReadObject(build, child, &object->Transform());
  }
  // Applied last, once the object's components and children are in place. Leaving the key out
  // keeps the state the object was created or instantiated with.
  if (node.contains("active")) {
    if (!node["active"].is_boolean()) build.Fail(object, "\"active\"", "expected true or false");
    object->SetActive(node["active"].get<bool>());
  }
  return *object;
}

// Runs after the whole tree has been read, so the order of objects in the file does not limit what
// they can refer to. Loading a template from here uses a separate Build, so the queue being walked
// does not change.
void ResolveReferences(Build& build) {
  for (const Build::Pending& entry : build.pending) {
    std::string type = (*entry.node)["type"].get<std::string>();
    FieldReader reader(build, entry.component->GameObject(), type, *entry.node,
                       FieldReader::Pass::References);
    entry.component->Fields(reader);
  }
}

// Builds with `build.world` in a batch; on any error removes what was built and rethrows.
template <class Body>
void Transactional(Build& build, std::vector<GameObject*>& roots, Body body) {
  build.world.BeginBatch();
  try {
    body();
    ResolveReferences(build);
  } catch (...) {
    // Removal comes before EndBatch, so the objects are already gone when the batch closes.
    for (GameObject* root : roots) build.world.DestroyImmediate(*root);
    build.world.EndBatch();
    throw;
  }
  build.world.EndBatch();
}

}  // namespace

namespace {

// Throws when an array or object opens deeper than MaxAssetJsonDepth. Strings are skipped as
// the parser reads them, so brackets inside them do not count.
void CheckJsonDepth(std::string_view text, std::string_view file) {
  // Done before the parser runs, so a document that nests too deeply is reported with its line and
  // column.
  if (std::optional<JsonPlace> deep = FirstPlaceDeeperThan(text, MaxAssetJsonDepth)) {
    throw AssetError(std::string(file) + ":" + std::to_string(deep->line) + ":" + std::to_string(deep->column) +
                     ": arrays and objects nest deeper than " + std::to_string(MaxAssetJsonDepth) + " levels");
  }
}

}  // namespace

// Parses the text and turns the library's exceptions into AssetError, with the place as
// file:line:column where the parser gives one. Checking what the document contains is left to
// BuildScene and BuildTemplate.
json ParseAssetJson(std::string_view text, std::string_view file) {
  CheckJsonDepth(text, file);
  try {
    return json::parse(text);
  } catch (const json::parse_error& error) {
    // The library counts bytes from 1. The offset counts from 0 and is clamped to the text's size,
    // as an error at the end of the input may point past the last byte.
    std::size_t offset = std::min<std::size_t>(error.byte > 0 ? error.byte - 1 : 0, text.size());
    std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    std::size_t column = lineStart == std::string_view::npos || offset == 0 ? offset + 1 : offset - lineStart;
    std::string reason = error.what();
    // Drops the library's prefix up to the first ": ", which holds its exception id and its own
    // wording of the position.
    if (auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
    throw AssetError(std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column) +
                     ": " + reason);
  } catch (const json::out_of_range& error) {
    // A number too large for a double ("1e999"): the parser gives no position for it.
    std::string reason = error.what();
    // Cuts off the bracketed exception id that the library puts in front of its messages.
    if (auto bracket = reason.find("] "); bracket != std::string::npos) {
      reason = reason.substr(bracket + 2);
    }
    throw AssetError(std::string(file) + ": " + reason);
  }
}

// Returns the scene's top-level objects in file order; the world holds them. The outer shape is
// checked before the batch opens, so a wrong document leaves the world untouched.
std::vector<GameObject*> BuildScene(const json& document, std::string_view file, World& world,
                                    Resources& resources, const Layers& layers) {
  Build build{std::string(file), world, resources, layers, false, nullptr, {}};
  if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
    build.Fail(nullptr, "", "expected an object with an \"objects\" array");
  }
  for (const auto& [key, value] : document.items()) {
    if (key != "objects") build.Fail(nullptr, "", "unknown key " + Quote(key) + " (keys: objects)");
  }
  std::vector<GameObject*> roots;
  Transactional(build, roots, [&] {
    for (const json& node : document["objects"]) {
      // Recorded before its children are read, so that a failure removes it too.
      std::size_t before = world.TopLevelTransforms().size();
      try {
        roots.push_back(&ReadObject(build, node, nullptr));
      } catch (...) {
        // ReadObject returned nothing when it threw, so the partly built object is found by
        // position: whatever joined the top level since `before`. This relies on new top-level
        // objects being added at the end of the list.
        const auto& top = world.TopLevelTransforms();
        for (std::size_t i = before; i < top.size(); ++i) roots.push_back(&top[i]->GameObject());
        throw;
      }
    }
  });
  return roots;
}

// Here the document is itself the root object, without the "objects" array that a scene has. The
// result lives in `storage`, and the caller keeps a reference to it.
GameObject& BuildTemplate(const json& document, std::string_view file, World& storage,
                          Resources& resources, const Layers& layers) {
  Build build{std::string(file), storage, resources, layers, true, nullptr, {}};
  std::vector<GameObject*> roots;
  Transactional(build, roots, [&] {
    std::size_t before = storage.TopLevelTransforms().size();
    try {
      roots.push_back(&ReadObject(build, document, nullptr));
    } catch (...) {
      const auto& top = storage.TopLevelTransforms();
      for (std::size_t i = before; i < top.size(); ++i) roots.push_back(&top[i]->GameObject());
      throw;
    }
  });
  // Reached only on success, when `roots` holds exactly the one object that the body added.
  return *roots.front();
}

}  // namespace engine
