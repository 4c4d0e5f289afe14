#pragma once
// The public fields of a component, as the scene files set them.
//
// A component lists its public fields once, in `Fields(FieldVisitor&)`. The same list serves the
// scene and template loader (JSON in), Instantiate (copy, with references into the copied tree
// remapped to the copy) and the state dump. Supported kinds: bool, int, float, string, the
// maths types, lists of numbers and strings, references to objects or components (Ref<T>),
// lists of references, and lists of plain records that have their own `Fields`.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;
class Component;
class FieldVisitor;

// Type-erased access to one Ref<T> field.
class RefSlot {
 public:
  virtual ~RefSlot() = default;
  // The game object the reference points at (for a component reference, the component's object).
  virtual GameObject* Target() const = 0;
  // Points the reference at `target` (null clears it). For a component reference, takes the
  // first component of the field's type on `target`; answers false when there is none.
  virtual bool Set(GameObject* target) = 0;
  // What the field holds, for error messages: "GameObject" or a component class name.
  virtual std::string TypeName() const = 0;
};

class RefListSlot {
 public:
  virtual ~RefListSlot() = default;
  virtual std::size_t Size() const = 0;
  virtual void Resize(std::size_t size) = 0;
  virtual RefSlot& At(std::size_t index) = 0;
};

class RecordListSlot {
 public:
  virtual ~RecordListSlot() = default;
  virtual std::size_t Size() const = 0;
  virtual void Resize(std::size_t size) = 0;
  virtual void VisitRecord(std::size_t index, FieldVisitor& visitor) = 0;
};

template <class R>
concept FieldRecord = requires(R record, FieldVisitor& visitor) { record.Fields(visitor); };

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Visit(std::string_view name, bool& value) = 0;
  virtual void Visit(std::string_view name, int& value) = 0;
  virtual void Visit(std::string_view name, float& value) = 0;
  virtual void Visit(std::string_view name, std::string& value) = 0;
  virtual void Visit(std::string_view name, Vector2& value) = 0;
  virtual void Visit(std::string_view name, Vector3& value) = 0;
  virtual void Visit(std::string_view name, Quaternion& value) = 0;
  virtual void Visit(std::string_view name, Color& value) = 0;
  virtual void Visit(std::string_view name, std::vector<int>& value) = 0;
  virtual void Visit(std::string_view name, std::vector<float>& value) = 0;
  virtual void Visit(std::string_view name, std::vector<std::string>& value) = 0;
  virtual void Visit(std::string_view name, RefSlot& slot) = 0;
  virtual void Visit(std::string_view name, RefListSlot& slot) = 0;
  virtual void Visit(std::string_view name, RecordListSlot& slot) = 0;

  // What components call: one overload per kind of field.
  template <class T>
  void Field(std::string_view name, T& value);
};

// ---- typed slots behind the Field overloads ------------------------------------------------

std::string ComponentTypeNameOf(const std::type_info& type);
template <class T>
T* FindComponentOn(GameObject& object);

template <class T>
class TypedRefSlot final : public RefSlot {
 public:
  explicit TypedRefSlot(Ref<T>& ref) : ref(ref) {}
  GameObject* Target() const override;
  bool Set(GameObject* target) override;
  std::string TypeName() const override;

 private:
  Ref<T>& ref;
};

template <class T>
class TypedRefListSlot final : public RefListSlot {
 public:
  explicit TypedRefListSlot(std::vector<Ref<T>>& refs) : refs(refs) {}
  std::size_t Size() const override { return refs.size(); }
  void Resize(std::size_t size) override {
    refs.resize(size);
    slots.clear();
  }
  RefSlot& At(std::size_t index) override {
    if (slots.size() != refs.size()) {
      slots.clear();
      for (auto& ref : refs) slots.emplace_back(ref);
    }
    return slots[index];
  }

 private:
  std::vector<Ref<T>>& refs;
  std::vector<TypedRefSlot<T>> slots;
};

template <FieldRecord R>
class TypedRecordListSlot final : public RecordListSlot {
 public:
  explicit TypedRecordListSlot(std::vector<R>& records) : records(records) {}
  std::size_t Size() const override { return records.size(); }
  void Resize(std::size_t size) override { records.resize(size); }
  void VisitRecord(std::size_t index, FieldVisitor& visitor) override {
    records[index].Fields(visitor);
  }

 private:
  std::vector<R>& records;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsRefList : std::false_type {};
template <class T>
struct IsRefList<std::vector<Ref<T>>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsRecordList : std::false_type {};
template <FieldRecord R>
struct IsRecordList<std::vector<R>> : std::true_type {
  using Element = R;
};

template <class T>
void FieldVisitor::Field(std::string_view name, T& value) {
  if constexpr (IsRef<T>::value) {
    TypedRefSlot<typename IsRef<T>::Element> slot(value);
    Visit(name, static_cast<RefSlot&>(slot));
  } else if constexpr (IsRefList<T>::value) {
    TypedRefListSlot<typename IsRefList<T>::Element> slot(value);
    Visit(name, static_cast<RefListSlot&>(slot));
  } else if constexpr (IsRecordList<T>::value) {
    TypedRecordListSlot<typename IsRecordList<T>::Element> slot(value);
    Visit(name, static_cast<RecordListSlot&>(slot));
  } else {
    Visit(name, value);
  }
}

}  // namespace engine
