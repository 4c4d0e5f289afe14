#pragma once
// Object: the common base of game objects and components, and Ref<T>, the checked reference
// that game code keeps to anything that may be destroyed.
//
// Every object owns a small shared "lifeline". Destroying the object cuts the lifeline, so a
// Ref taken earlier answers "gone" (null) from then on instead of dangling.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class Object;

struct Lifeline {
  Object* target = nullptr;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique within the process; never reused.
  std::uint64_t InstanceId() const { return instanceId; }
  const std::shared_ptr<Lifeline>& GetLifeline() const { return lifeline; }

 protected:
  // Cuts the lifeline: every Ref to this object answers null from now on.
  void CutLifeline();

 private:
  std::uint64_t instanceId;
  std::shared_ptr<Lifeline> lifeline;
};

// Thrown when code dereferences a Ref whose object is gone: a programming mistake.
class DeadReferenceError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : lifeline(object ? object->GetLifeline() : nullptr), cached(object) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : lifeline(other.GetLifeline()), cached(other.Get()) {}

  // The object, or null once it has been destroyed (or if the Ref was never set).
  T* Get() const { return lifeline && lifeline->target ? cached : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }

  // True when the Ref was set to an object that has since been destroyed.
  bool IsGone() const { return lifeline && !lifeline->target; }
  void Reset() {
    lifeline.reset();
    cached = nullptr;
  }
  const std::shared_ptr<Lifeline>& GetLifeline() const { return lifeline; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* Checked() const {
    T* object = Get();
    if (!object) {
      throw DeadReferenceError(IsGone() ? "use of a reference to a destroyed object"
                                        : "use of an empty reference");
    }
    return object;
  }

  std::shared_ptr<Lifeline> lifeline;
  T* cached = nullptr;
};

}  // namespace engine
