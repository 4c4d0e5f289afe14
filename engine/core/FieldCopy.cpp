/*
 * Copies a component's fields in two passes over the same field list: Capture reads the source's
 * values into a queue, then Apply takes them off the front and writes them to the destination. The
 * queue is all that links the passes, so a value's position decides which field receives it, and
 * names serve only the error message. References travel as plain GameObject pointers and are
 * translated through `remap` only when they are written.
 */
#include "engine/core/FieldCopy.h"

#include <deque>
#include <stdexcept>
#include <variant>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// One field's value, captured in visiting order. Both components list the same fields in the
// same order (they are of one class), so the second visit takes the values back in order.
using Value = std::variant<bool, int, float, std::string, Vector2, Vector3, Quaternion, Color,
                           std::vector<int>, std::vector<float>, std::vector<std::string>,
                           GameObject*, std::vector<GameObject*>, std::size_t>;

class Capture final : public FieldVisitor {
 public:
  std::deque<Value> values;

  void Visit(std::string_view, bool& v) override { values.emplace_back(v); }
  void Visit(std::string_view, int& v) override { values.emplace_back(v); }
  void Visit(std::string_view, float& v) override { values.emplace_back(v); }
  void Visit(std::string_view, std::string& v) override { values.emplace_back(v); }
  void Visit(std::string_view, Vector2& v) override { values.emplace_back(v); }
  void Visit(std::string_view, Vector3& v) override { values.emplace_back(v); }
  void Visit(std::string_view, Quaternion& v) override { values.emplace_back(v); }
  void Visit(std::string_view, Color& v) override { values.emplace_back(v); }
  void Visit(std::string_view, std::vector<int>& v) override { values.emplace_back(v); }
  void Visit(std::string_view, std::vector<float>& v) override { values.emplace_back(v); }
  void Visit(std::string_view, std::vector<std::string>& v) override { values.emplace_back(v); }
  // An empty reference is queued as null, so it still holds its place. A component reference is
  // reduced to its object, and Apply's Set looks the component up again by type.
  void Visit(std::string_view, RefSlot& slot) override { values.emplace_back(slot.Target()); }
  void Visit(std::string_view, RefListSlot& slot) override {
    std::vector<GameObject*> targets;
    for (std::size_t i = 0; i < slot.Size(); ++i) targets.push_back(slot.At(i).Target());
    values.emplace_back(std::move(targets));
  }
  // The record count goes in ahead of the records' own fields, so Apply knows the size before it
  // visits them. Two records of an int and a bool queue 2, int, bool, int, bool.
  void Visit(std::string_view, RecordListSlot& slot) override {
    values.emplace_back(slot.Size());
    for (std::size_t i = 0; i < slot.Size(); ++i) slot.VisitRecord(i, *this);
  }
};

class Apply final : public FieldVisitor {
 public:
  Apply(std::deque<Value>& values, const std::unordered_map<const GameObject*, GameObject*>& remap)
      : values(values), remap(remap) {}

  void Visit(std::string_view name, bool& v) override { v = Take<bool>(name); }
  void Visit(std::string_view name, int& v) override { v = Take<int>(name); }
  void Visit(std::string_view name, float& v) override { v = Take<float>(name); }
  void Visit(std::string_view name, std::string& v) override { v = Take<std::string>(name); }
  void Visit(std::string_view name, Vector2& v) override { v = Take<Vector2>(name); }
  void Visit(std::string_view name, Vector3& v) override { v = Take<Vector3>(name); }
  void Visit(std::string_view name, Quaternion& v) override { v = Take<Quaternion>(name); }
  void Visit(std::string_view name, Color& v) override { v = Take<Color>(name); }
  void Visit(std::string_view name, std::vector<int>& v) override { v = Take<std::vector<int>>(name); }
  void Visit(std::string_view name, std::vector<float>& v) override {
    v = Take<std::vector<float>>(name);
  }
  void Visit(std::string_view name, std::vector<std::string>& v) override {
    v = Take<std::vector<std::string>>(name);
  }
  void Visit(std::string_view name, RefSlot& slot) override { slot.Set(Mapped(Take<GameObject*>(name))); }
  void Visit(std::string_view name, RefListSlot& slot) override {
    auto targets = Take<std::vector<GameObject*>>(name);
    // Resizing has to come before At, whose slots refer to the list's elements, and a resize may
    // move those.
    slot.Resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) slot.At(i).Set(Mapped(targets[i]));
  }
  void Visit(std::string_view name, RecordListSlot& slot) override {
    std::size_t size = Take<std::size_t>(name);
    slot.Resize(size);
    for (std::size_t i = 0; i < size; ++i) slot.VisitRecord(i, *this);
  }

 private:
  template <class T>
  T Take(std::string_view name) {
    // An empty queue or another type at the front means the two visits are out of step, so the
    // copy stops before a value lands in the wrong field. Only the type is compared, not the name.
    if (values.empty() || !std::holds_alternative<T>(values.front())) {
      throw std::logic_error("copying field \"" + std::string(name) +
                             "\": the component lists its fields differently on each visit");
    }
    T value = std::move(std::get<T>(values.front()));
    values.pop_front();
    return value;
  }
  // With a remap of A to A2, a reference to A becomes A2 and one to an unlisted B stays B. The
  // pointer is only a lookup key here and is not followed.
  GameObject* Mapped(GameObject* target) const {
    auto found = remap.find(target);
    return found == remap.end() ? target : found->second;
  }

  std::deque<Value>& values;
  const std::unordered_map<const GameObject*, GameObject*>& remap;
};

}  // namespace

// Capture must finish before Apply starts, because Apply works directly on its queue and empties
// it. `from` is not const since visitors take fields by mutable reference, though Capture only
// reads them.
void CopyFields(Component& from, Component& to,
                const std::unordered_map<const GameObject*, GameObject*>& remap) {
  Capture capture;
  from.Fields(capture);
  Apply apply(capture.values, remap);
  to.Fields(apply);
}

}  // namespace engine
