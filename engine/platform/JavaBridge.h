#pragma once
// JavaBridge: calls into the Java side of an Android app from C++ — classes by name, objects,
// their constructors and public methods, public static methods and fields, and the activity the
// game runs in. The JNI implementation lives in engine/platform/jni/; this header knows nothing
// of JNI, so engine code above it stays the same wherever it is built.
//
//   JavaClass intentClass = java.Class("android.content.Intent");
//   JavaObject intent = intentClass.New();
//   intent.Call("setAction", intentClass.GetStatic<std::string>("ACTION_SEND"));
//   java.CurrentActivity().Call("startActivity", intent);
//
// Values cross as none (Java's null), bool (boolean), int (int), UTF-8 text (java.lang.String)
// and objects. A method is chosen among its public overloads the way Java's compiler would choose
// it for arguments of exactly these types: text fits String, CharSequence or Object, an object
// fits its class, superclasses and interfaces, and of several that fit the most specific wins.
// A method declared to answer String answers text (none for null); any other object type
// answers a JavaObject. Every failure — no such class, method or field, no overload that fits,
// two that fit equally, or an exception thrown by the Java code — is thrown as a JavaError and
// leaves nothing pending on the Java side.
//
// Frame-loop thread only. A JavaObject or JavaClass is used only while its bridge lives.

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace engine {

class JavaBridge;

// What an implementation holds for one Java object or class (a JNI global reference); it is
// released when the last JavaObject or JavaClass holding it goes.
class JavaHandle {
 public:
  virtual ~JavaHandle() = default;
};

// A failed Java call, lookup or conversion; what() says which call and why.
class JavaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JavaObject;
using JavaValue = std::variant<std::monostate, bool, int, std::string, JavaObject>;

// A reference to a Java object; a default-made one stands for Java's null. Copies share it.
class JavaObject {
 public:
  JavaObject() = default;

  bool IsNull() const { return handle == nullptr; }
  // The object's class as Java names it ("android.content.Intent"); throws for null.
  std::string ClassName() const;
  // A public instance method. R is void (the answer, if any, is dropped), bool, int,
  // std::string, std::optional<std::string> (none for null) or JavaObject.
  template <class R = void, class... Args>
  R Call(std::string_view method, const Args&... args) const;

  JavaBridge* Bridge() const { return bridge; }
  const JavaHandle* Handle() const { return handle.get(); }

 private:
  friend class JavaBridge;
  JavaObject(JavaBridge& bridge, std::shared_ptr<const JavaHandle> handle)
      : bridge(&bridge), handle(std::move(handle)) {}

  JavaBridge* bridge = nullptr;
  std::shared_ptr<const JavaHandle> handle;
};

// A Java class found by name.
class JavaClass {
 public:
  // Its name as given to JavaBridge::Class ("android.provider.Settings$Secure").
  const std::string& Name() const { return name; }
  // An object made by a public constructor.
  template <class... Args>
  JavaObject New(const Args&... args) const;
  // A public static method; R as for JavaObject::Call.
  template <class R = void, class... Args>
  R CallStatic(std::string_view method, const Args&... args) const;
  // The value of a public static field, read now: R is bool, int, std::string,
  // std::optional<std::string> or JavaObject.
  template <class R>
  R GetStatic(std::string_view field) const;

  JavaBridge& Bridge() const { return *bridge; }
  const JavaHandle& Handle() const { return *handle; }

 private:
  friend class JavaBridge;
  JavaClass(JavaBridge& bridge, std::shared_ptr<const JavaHandle> handle, std::string name)
      : bridge(&bridge), handle(std::move(handle)), name(std::move(name)) {}

  JavaBridge* bridge;
  std::shared_ptr<const JavaHandle> handle;
  std::string name;
};

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;

  // A class by its Java name, nested classes after a '$' ("android.provider.Settings$Secure").
  virtual JavaClass Class(std::string_view name) = 0;
  // The activity the game runs in, asked for afresh at each call (an activity can be made
  // anew while the game runs); null when there is none.
  virtual JavaObject CurrentActivity() = 0;

  // The untyped operations under JavaClass and JavaObject.
  virtual JavaObject NewObject(const JavaClass& type, std::span<const JavaValue> args) = 0;
  virtual JavaValue CallMethod(const JavaObject& target, std::string_view method,
                               std::span<const JavaValue> args) = 0;
  virtual JavaValue CallStaticMethod(const JavaClass& type, std::string_view method,
                                     std::span<const JavaValue> args) = 0;
  virtual JavaValue GetStaticField(const JavaClass& type, std::string_view field) = 0;
  virtual std::string ClassNameOf(const JavaObject& object) = 0;

 protected:
  // Implementations hand out their handles through these.
  JavaObject MakeObject(std::shared_ptr<const JavaHandle> handle) {
    return JavaObject(*this, std::move(handle));
  }
  JavaClass MakeClass(std::shared_ptr<const JavaHandle> handle, std::string name) {
    return JavaClass(*this, std::move(handle), std::move(name));
  }
};

// ---- conversions between C++ values and JavaValue ------------------------------------------

// bool stays bool, other integers become int, anything that reads as text becomes text,
// JavaObject stays itself, and nullptr and a null JavaObject are Java's null.
template <class T>
JavaValue ToJava(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return std::monostate{};
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<int>(value);
  } else if constexpr (std::is_same_v<T, JavaObject>) {
    if (value.IsNull()) return std::monostate{};
    return value;
  } else {
    static_assert(std::is_convertible_v<const T&, std::string_view>,
                  "a Java argument is a bool, an int, text, a JavaObject or nullptr");
    return std::string(std::string_view(value));
  }
}

// Names the kind of a value for error messages: "none", "a boolean", "an int", "text", "an object".
std::string_view JavaKindName(const JavaValue& value);

// The answer of `what` (a call or field, for the message) as R; throws JavaError when it is of
// another kind.
template <class R>
R FromJava(JavaValue value, std::string_view what) {
  auto wrongKind = [&](std::string_view wanted) {
    return JavaError(std::string(what) + " answered " + std::string(JavaKindName(value)) +
                     ", not " + std::string(wanted));
  };
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, bool>) {
    if (auto* flag = std::get_if<bool>(&value)) return *flag;
    throw wrongKind("a boolean");
  } else if constexpr (std::is_same_v<R, int>) {
    if (auto* number = std::get_if<int>(&value)) return *number;
    throw wrongKind("an int");
  } else if constexpr (std::is_same_v<R, std::string>) {
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    throw wrongKind("text");
  } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    throw wrongKind("text or none");
  } else {
    static_assert(std::is_same_v<R, JavaObject>,
                  "a Java answer is void, bool, int, std::string, std::optional<std::string> "
                  "or JavaObject");
    if (auto* object = std::get_if<JavaObject>(&value)) return std::move(*object);
    if (std::holds_alternative<std::monostate>(value)) return JavaObject();
    throw wrongKind("an object");
  }
}

// ---- the typed calls -------------------------------------------------------------------------

inline std::string JavaObject::ClassName() const {
  if (IsNull()) throw JavaError("Java's null has no class");
  return bridge->ClassNameOf(*this);
}

template <class R, class... Args>
R JavaObject::Call(std::string_view method, const Args&... args) const {
  if (IsNull()) throw JavaError("cannot call " + std::string(method) + " on Java's null");
  const JavaValue values[] = {JavaValue(), ToJava(args)...};
  return FromJava<R>(
      bridge->CallMethod(*this, method, std::span<const JavaValue>(values).subspan(1)), method);
}

template <class... Args>
JavaObject JavaClass::New(const Args&... args) const {
  const JavaValue values[] = {JavaValue(), ToJava(args)...};
  return bridge->NewObject(*this, std::span<const JavaValue>(values).subspan(1));
}

template <class R, class... Args>
R JavaClass::CallStatic(std::string_view method, const Args&... args) const {
  const JavaValue values[] = {JavaValue(), ToJava(args)...};
  return FromJava<R>(
      bridge->CallStaticMethod(*this, method, std::span<const JavaValue>(values).subspan(1)),
      name + "." + std::string(method));
}

template <class R>
R JavaClass::GetStatic(std::string_view field) const {
  return FromJava<R>(bridge->GetStaticField(*this, field), name + "." + std::string(field));
}

}  // namespace engine
