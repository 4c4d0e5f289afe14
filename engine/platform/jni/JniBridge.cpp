/*
 * Carries calls from C++ into Java by asking Java's reflection which members a class has, choosing
 * one for the given arguments, and calling it through its JNI id. A call gets the thread's
 * environment, opens a local frame, lets Choose pick a member, converts the arguments, makes the
 * call and turns the answer into a C++ value or a wrapped global reference. Anything that outlives
 * the call must be copied or made global before the frame closes. The reflection ids are looked up
 * once in the constructor and shared by all later operations. Java exceptions are cleared and
 * rethrown as JavaError.
 */
#include "engine/platform/jni/JniBridge.h"

// Index: environments and references; checked exceptions; text; the reflection ids; choosing an
// overload; the bridge's operations.

#include <utility>
#include <vector>

#include "engine/platform/jni/JniText.h"

namespace engine {
namespace {

constexpr jint JniVersion = JNI_VERSION_1_6;
// java.lang.reflect.Modifier.STATIC.
constexpr jint StaticModifier = 0x0008;
// Local references one bridge call asks room for at the start; loops free theirs as they go.
constexpr jint FrameCapacity = 32;

// ---- environments and references ------------------------------------------------------------

JNIEnv* EnvOf(JavaVM& vm) {
  void* env = nullptr;
  jint got = vm.GetEnv(&env, JniVersion);
  if (got == JNI_OK) return static_cast<JNIEnv*>(env);
  // Only a detached thread can be helped by attaching it. Any other result, such as a JNI version
  // the VM does not support, is reported as null.
  if (got != JNI_EDETACHED) return nullptr;
#ifdef __ANDROID__
  // Android's jni.h declares the out parameter as JNIEnv**, the JDK's as void**, so each needs a
  // variable of its own type.
  JNIEnv* attached = nullptr;
  if (vm.AttachCurrentThreadAsDaemon(&attached, nullptr) != JNI_OK) return nullptr;
  return attached;
#else
  if (vm.AttachCurrentThreadAsDaemon(&env, nullptr) != JNI_OK) return nullptr;
  return static_cast<JNIEnv*>(env);
#endif
}

// A global reference, released when the last JavaObject or JavaClass that holds it goes.
class JniHandle final : public JavaHandle {
 public:
  JniHandle(JavaVM& vm, jobject global) : vm(vm), global(global) {}
  ~JniHandle() override {
    // The last holder may go on any thread, so the environment is fetched here, attaching the
    // thread if needed. Without an environment the reference is simply left to the VM.
    if (JNIEnv* env = EnvOf(vm)) env->DeleteGlobalRef(global);
  }
  // A copy would delete the same global reference a second time.
  JniHandle(const JniHandle&) = delete;
  JniHandle& operator=(const JniHandle&) = delete;

  // The VM is kept rather than a JNIEnv, because an environment is valid only on its own thread.
  // The handle may outlive the bridge that made it, but not the VM.
  JavaVM& vm;
  jobject global;
};

// A local reference deleted at the end of its scope, for loops that would otherwise fill the
// call's local frame.
template <class T = jobject>
class Local {
 public:
  Local(JNIEnv& env, T ref) : env(&env), ref(ref) {}
  // Emptying the source leaves its destructor nothing to delete. Choose relies on this when its
  // vector of Local grows and moves its elements.
  Local(Local&& other) noexcept : env(other.env), ref(std::exchange(other.ref, nullptr)) {}
  Local& operator=(Local&&) = delete;
  ~Local() {
    if (ref) env->DeleteLocalRef(ref);
  }
  T Get() const { return ref; }

 private:
  JNIEnv* env;
  T ref;
};

// Every local reference made during one bridge call is freed when the call ends.
class LocalFrame {
 public:
  explicit LocalFrame(JNIEnv& env) : env(env) {
    // A failed push leaves an OutOfMemoryError pending, which is cleared because the C++ exception
    // replaces it. As the constructor throws, the destructor does not run and no frame is popped
    // that was never pushed.
    if (env.PushLocalFrame(FrameCapacity) != 0) {
      env.ExceptionClear();
      throw JavaError("the Java VM has no room for a call's local references");
    }
  }
  // Passing null carries no reference out to the enclosing frame. Runs on a thrown JavaError too,
  // so pushes and pops stay paired.
  ~LocalFrame() { env.PopLocalFrame(nullptr); }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv& env;
};

// ---- checked exceptions ------------------------------------------------------------------------

// The text of a pending Java exception (its toString()), which is cleared; empty when none is
// pending.
std::string TakePending(JNIEnv& env) {
  if (!env.ExceptionCheck()) return {};
  // The throwable is fetched before the clear, which would lose it, and the clear comes before the
  // lookups below, since JNI forbids most calls while an exception is pending.
  jthrowable thrown = env.ExceptionOccurred();
  env.ExceptionClear();
  std::string text = "a Java exception";
  jclass objectClass = env.FindClass("java/lang/Object");
  jmethodID toString =
      objectClass ? env.GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
  if (toString) {
    auto description = static_cast<jstring>(env.CallObjectMethod(thrown, toString));
    // toString() is Java code and may itself throw or answer null; the fallback text then stands.
    if (!env.ExceptionCheck() && description) {
      text = ReadJavaString(env, description);
      env.DeleteLocalRef(description);
    }
  }
  // Drops whatever the lookup or toString() raised, so the caller gets the environment back with
  // nothing pending.
  env.ExceptionClear();
  if (objectClass) env.DeleteLocalRef(objectClass);
  env.DeleteLocalRef(thrown);
  return text;
}

// After every JNI call that can raise a Java exception: a raised one is cleared and thrown as a
// JavaError about `what`.
void Check(JNIEnv& env, std::string_view what) {
  if (!env.ExceptionCheck()) return;
  std::string text = TakePending(env);
  // For example, `what` "a.B.run" and a toString() of "java.lang.IllegalStateException: closed"
  // give "a.B.run: java.lang.IllegalStateException: closed".
  throw JavaError(std::string(what) + ": " + text);
}

}  // namespace

// ---- the reflection ids ------------------------------------------------------------------------

// What the bridge asks of java.lang.Class and java.lang.reflect, looked up once.
struct JniBridge::Reflection {
  // The classes are global references, since they must outlast the constructor's local frame;
  // Release deletes them. Method ids are not references and need no release.
  jclass classClass = nullptr, stringClass = nullptr;
  jclass booleanType = nullptr, intType = nullptr, voidType = nullptr;
  jmethodID getMethods = nullptr, getConstructors = nullptr, getField = nullptr;
  jmethodID className = nullptr, isPrimitive = nullptr, getClassLoader = nullptr;
  jmethodID forName = nullptr;
  // These three come from Executable, the common base of Method and Constructor, so Choose can use
  // the same ids for both.
  jmethodID memberName = nullptr, parameterTypes = nullptr, memberModifiers = nullptr;
  jmethodID returnType = nullptr, isBridge = nullptr;
  jmethodID fieldType = nullptr, fieldModifiers = nullptr;

  explicit Reflection(JNIEnv& env) {
    LocalFrame frame(env);
    auto type = [&](const char* name) {
      jclass found = env.FindClass(name);
      Check(env, std::string("the Java VM's class ") + name);
      return found;
    };
    auto method = [&](jclass of, const char* name, const char* signature) {
      jmethodID id = env.GetMethodID(of, name, signature);
      Check(env, std::string("the Java VM's reflection method ") + name);
      return id;
    };
    auto global = [&](jobject local) { return static_cast<jclass>(env.NewGlobalRef(local)); };
    // FindClass cannot find primitive types, so their class objects are read from the static TYPE
    // field of the box class: java.lang.Integer.TYPE is the class of int.
    auto primitive = [&](const char* box) {
      jclass boxClass = type(box);
      jfieldID field = env.GetStaticFieldID(boxClass, "TYPE", "Ljava/lang/Class;");
      Check(env, std::string(box) + ".TYPE");
      return global(env.GetStaticObjectField(boxClass, field));
    };
    jclass localClass = type("java/lang/Class");
    jclass executable = type("java/lang/reflect/Executable");
    jclass methodClass = type("java/lang/reflect/Method");
    jclass fieldClass = type("java/lang/reflect/Field");
    getMethods = method(localClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    getConstructors = method(localClass, "getConstructors", "()[Ljava/lang/reflect/Constructor;");
    getField = method(localClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    className = method(localClass, "getName", "()Ljava/lang/String;");
    isPrimitive = method(localClass, "isPrimitive", "()Z");
    getClassLoader = method(localClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    forName = env.GetStaticMethodID(
        localClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    Check(env, "the Java VM's Class.forName");
    memberName = method(executable, "getName", "()Ljava/lang/String;");
    parameterTypes = method(executable, "getParameterTypes", "()[Ljava/lang/Class;");
    memberModifiers = method(executable, "getModifiers", "()I");
    returnType = method(methodClass, "getReturnType", "()Ljava/lang/Class;");
    isBridge = method(methodClass, "isBridge", "()Z");
    fieldType = method(fieldClass, "getType", "()Ljava/lang/Class;");
    fieldModifiers = method(fieldClass, "getModifiers", "()I");
    classClass = global(localClass);
    stringClass = global(type("java/lang/String"));
    booleanType = primitive("java/lang/Boolean");
    intType = primitive("java/lang/Integer");
    voidType = primitive("java/lang/Void");
  }

  // Takes the environment from its caller because this struct keeps none; a destructor could not
  // ask for one.
  void Release(JNIEnv& env) {
    for (jclass ref : {classClass, stringClass, booleanType, intType, voidType}) {
      if (ref) env.DeleteGlobalRef(ref);
    }
  }

  std::string NameOf(JNIEnv& env, jclass type) const {
    // The name is held in a Local because this also runs inside loops. The check comes before the
    // text is read, as the reference is of no use after an exception.
    Local<jstring> name(env, static_cast<jstring>(env.CallObjectMethod(type, className)));
    Check(env, "Class.getName");
    return ReadJavaString(env, name.Get());
  }

  bool IsPrimitive(JNIEnv& env, jclass type) const {
    // The result means nothing if the call raised an exception, so it is compared only after the
    // check.
    jboolean primitive = env.CallBooleanMethod(type, isPrimitive);
    Check(env, "Class.isPrimitive");
    return primitive == JNI_TRUE;
  }
};

namespace {

// ---- choosing an overload ----------------------------------------------------------------------

using Reflection = JniBridge::Reflection;
// Instance and Static also decide how the modifiers are tested in Choose; Constructor skips the
// tests of name, modifiers and bridge methods.
enum class MemberKind { Instance, Static, Constructor };
// How a Java type comes back to C++. Other stands for the primitives besides void, boolean and
// int, such as long or double, which are refused. A boxed java.lang.Integer is an Object.
enum class Answer { Void, Boolean, Int, Text, Object, Other };

// A reflected method or constructor with its parameter types. All are local references owned by
// the call's frame, so a Member must not be kept beyond it.
struct Member {
  jobject member;
  std::vector<jclass> parameters;
};

// Whether a parameter of type `parameter` takes `arg` as Java would, without boxing.
bool Accepts(JNIEnv& env, const Reflection& reflection, jclass parameter, const JavaValue& arg) {
  // The cases follow the order of JavaValue's alternatives: no value, bool, int, text, object. A
  // change of that order must be made here too.
  switch (arg.index()) {
    case 0:
      // No value is passed as Java's null, which any reference type takes and no primitive does.
      return !reflection.IsPrimitive(env, parameter);
    case 1:
      // Only the primitive itself matches: a bool fits neither java.lang.Boolean nor Object, and
      // the same holds for int below.
      return env.IsSameObject(parameter, reflection.booleanType) == JNI_TRUE;
    case 2:
      return env.IsSameObject(parameter, reflection.intType) == JNI_TRUE;
    case 3:
      // Text fits String and whatever String converts to, such as CharSequence or Object.
      return env.IsAssignableFrom(reflection.stringClass, parameter) == JNI_TRUE;
    default:
      // The object's runtime class is tested, not the type it was declared with in Java.
      return env.IsInstanceOf(JniBridge::Ref(std::get<JavaObject>(arg).Handle()), parameter) ==
             JNI_TRUE;
  }
}

// `a` is at least as specific as `b` when each of its parameter types converts to b's.
bool AtLeastAsSpecific(JNIEnv& env, const Member& a, const Member& b) {
  // Both members have as many parameters as the call has arguments, because Choose drops the
  // others first; b's list is indexed without a check on that ground. Without parameters the
  // answer is true.
  for (std::size_t i = 0; i < a.parameters.size(); ++i) {
    if (env.IsAssignableFrom(a.parameters[i], b.parameters[i]) != JNI_TRUE) return false;
  }
  return true;
}

std::string DescribeArguments(JNIEnv& env, const Reflection& reflection,
                              std::span<const JavaValue> args) {
  std::string text = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    // Objects are named by their runtime class, the one Accepts tested, so the error text shows
    // why an overload did not fit.
    if (auto* object = std::get_if<JavaObject>(&args[i])) {
      Local<jclass> type(env, env.GetObjectClass(JniBridge::Ref(object->Handle())));
      text += "a " + reflection.NameOf(env, type.Get());
    } else {
      text += JavaKindName(args[i]);
    }
  }
  return text + ")";
}

// The member of the call's local frame that Java's compiler would pick for `args`: of the public
// members named `name` (constructors: every public one) of the right kind that take the
// arguments, the one at least as specific as every other. Bridge methods that javac adds for
// covariant answers are left out; they duplicate a real one.
Member Choose(JNIEnv& env, const Reflection& reflection, jclass type, std::string_view typeName,
              std::string_view name, std::span<const JavaValue> args, MemberKind kind) {
  bool constructors = kind == MemberKind::Constructor;
  std::string what =
      std::string(typeName) + (constructors ? "'s constructors" : "." + std::string(name));
  // getMethods also lists inherited public methods, so a method declared in a base class is found
  // through the derived one.
  Local<jobjectArray> members(
      env, static_cast<jobjectArray>(env.CallObjectMethod(
               type, constructors ? reflection.getConstructors : reflection.getMethods)));
  Check(env, what);
  std::vector<Member> fits;
  jsize count = env.GetArrayLength(members.Get());
  for (jsize i = 0; i < count; ++i) {
    // A class can have far more methods than the frame has room for, so each pass frees its own
    // references, also when it leaves by `continue`.
    Local<jobject> member(env, env.GetObjectArrayElement(members.Get(), i));
    Check(env, what);
    if (!constructors) {
      Local<jstring> memberName(
          env, static_cast<jstring>(env.CallObjectMethod(member.Get(), reflection.memberName)));
      Check(env, what);
      // The name is compared first, so the further calls into Java are made only for members that
      // bear it.
      if (ReadJavaString(env, memberName.Get()) != name) continue;
      jint modifiers = env.CallIntMethod(member.Get(), reflection.memberModifiers);
      Check(env, what);
      // Both sides are reduced to a bool. A public static method has modifiers 0x0009; masked with
      // 0x0008 that is nonzero, so it passes for Static and is dropped for Instance.
      if (((modifiers & StaticModifier) != 0) != (kind == MemberKind::Static)) continue;
      jboolean bridgeMethod = env.CallBooleanMethod(member.Get(), reflection.isBridge);
      Check(env, what);
      if (bridgeMethod == JNI_TRUE) continue;
    }
    Local<jobjectArray> parameters(env, static_cast<jobjectArray>(env.CallObjectMethod(
                                            member.Get(), reflection.parameterTypes)));
    Check(env, what);
    // A varargs parameter counts as the one array it is: a method taking (String, Object...) is
    // considered only for two arguments, and they are never gathered into an array.
    if (env.GetArrayLength(parameters.Get()) != static_cast<jsize>(args.size())) continue;
    // Held as Local so that the types of a rejected member are freed at once. The loop stops at
    // the first argument that does not fit.
    std::vector<Local<jclass>> types;
    bool takes = true;
    for (std::size_t p = 0; p < args.size() && takes; ++p) {
      types.emplace_back(env, static_cast<jclass>(env.GetObjectArrayElement(
                                  parameters.Get(), static_cast<jsize>(p))));
      Check(env, what);
      takes = Accepts(env, reflection, types.back().Get(), args[p]);
    }
    if (!takes) continue;
    // Kept for the comparison below: new references that live until the call's frame ends.
    if (env.EnsureLocalCapacity(static_cast<jint>(args.size()) + 1) != 0) Check(env, what);
    // `member` and `types` delete their own references at the end of this pass, so a kept fit
    // needs new ones.
    Member fit{env.NewLocalRef(member.Get()), {}};
    for (const auto& parameterType : types) {
      fit.parameters.push_back(static_cast<jclass>(env.NewLocalRef(parameterType.Get())));
    }
    fits.push_back(std::move(fit));
  }
  // For text, overloads taking Object and String both fit; String converts to Object but not the
  // reverse, so String wins. Each candidate is also compared with itself, which holds, so a single
  // fit wins at once. If two have equal parameter lists, the first is returned.
  for (const Member& candidate : fits) {
    bool best = true;
    for (const Member& other : fits) best = best && AtLeastAsSpecific(env, candidate, other);
    if (best) return candidate;
  }
  std::string described = DescribeArguments(env, reflection, args);
  if (fits.empty()) {
    std::string nothing = constructors ? "no public constructor of " + std::string(typeName)
                          : kind == MemberKind::Static ? "no public static method " + what
                                                       : "no public method " + what;
    throw JavaError(nothing + " takes " + described);
  }
  // Reached when no fit beats the rest: text given to overloads taking CharSequence and Comparable
  // fits both, and neither type converts to the other.
  throw JavaError(what + " has several overloads that take " + described +
                  " and none is the most specific");
}

Answer AnswerOf(JNIEnv& env, const Reflection& reflection, jclass type) {
  // The supported primitives are ruled out before the general primitive test, which would call
  // them Other. The match is exact: a method declared to return CharSequence gives Object, even
  // when it answers a String.
  if (env.IsSameObject(type, reflection.voidType)) return Answer::Void;
  if (env.IsSameObject(type, reflection.booleanType)) return Answer::Boolean;
  if (env.IsSameObject(type, reflection.intType)) return Answer::Int;
  if (env.IsSameObject(type, reflection.stringClass)) return Answer::Text;
  return reflection.IsPrimitive(env, type) ? Answer::Other : Answer::Object;
}

// The arguments as JNI takes them; text becomes new strings of the call's frame.
std::vector<jvalue> Arguments(JNIEnv& env, std::span<const JavaValue> args) {
  std::vector<jvalue> values(args.size());
  if (env.EnsureLocalCapacity(static_cast<jint>(args.size())) != 0) Check(env, "arguments");
  for (std::size_t i = 0; i < args.size(); ++i) {
    jvalue& value = values[i];
    // A jvalue is a union, so this makes null the default. An argument without a value matches
    // none of the tests below and goes to Java as null.
    value.l = nullptr;
    if (auto* flag = std::get_if<bool>(&args[i])) value.z = *flag ? JNI_TRUE : JNI_FALSE;
    if (auto* number = std::get_if<int>(&args[i])) value.i = *number;
    if (auto* text = std::get_if<std::string>(&args[i])) value.l = NewJavaString(env, *text);
    // The handle's global reference is lent for the call; nothing here deletes it.
    if (auto* object = std::get_if<JavaObject>(&args[i]))
      value.l = JniBridge::Ref(object->Handle());
  }
  return values;
}

}  // namespace

// ---- the bridge's operations ------------------------------------------------------------------

JniBridge::JniBridge(JavaVM& vm, ActivitySource activity) : vm(vm), activity(std::move(activity)) {
  // Throws if the thread cannot be attached or a lookup fails, so a finished bridge has its ids.
  // Env() reads `vm`, which is set before this body runs.
  reflection = std::make_unique<Reflection>(Env());
}

JniBridge::~JniBridge() {
  if (JNIEnv* env = EnvOf(vm)) reflection->Release(*env);
}

jobject JniBridge::Ref(const JavaHandle* handle) {
  // The cast also gives null for a null handle, so both that and another bridge's handle end in
  // the JavaError.
  auto* jni = dynamic_cast<const JniHandle*>(handle);
  if (!jni) throw JavaError("a Java object that no JNI bridge made");
  return jni->global;
}

JNIEnv& JniBridge::Env() {
  JNIEnv* env = EnvOf(vm);
  if (!env) throw JavaError("this thread cannot be attached to the Java VM");
  return *env;
}

JavaObject JniBridge::Wrap(jobject object) {
  // Java's null becomes a null JavaObject, with no global reference taken.
  if (!object) return JavaObject();
  jobject global = Env().NewGlobalRef(object);
  if (!global) throw JavaError("the Java VM has no room for another global reference");
  return MakeObject(std::make_shared<JniHandle>(vm, global));
}

JavaClass JniBridge::Class(std::string_view name) {
  JNIEnv& env = Env();
  LocalFrame frame(env);
  std::string slashed(name);
  // FindClass wants slashes between packages, while the `$` of a nested class stays:
  // "android.provider.Settings$Secure" becomes "android/provider/Settings$Secure".
  for (char& c : slashed) {
    if (c == '.') c = '/';
  }
  jclass found = env.FindClass(slashed.c_str());
  // The failed lookup's exception has to be cleared before the second attempt makes JNI calls. Its
  // text is kept for the final error.
  std::string why = TakePending(env);
  if (!found) {
    // The app's own classes, through the loader of the activity's class.
    jobject current = activity ? activity(env) : nullptr;
    Check(env, "the current activity");
    if (current) {
      Local<jclass> activityClass(env, env.GetObjectClass(current));
      jobject loader = env.CallObjectMethod(activityClass.Get(), reflection->getClassLoader);
      Check(env, "the activity's class loader");
      // Class.forName takes the dotted name, so the original is passed and not `slashed`.
      jstring dotted = NewJavaString(env, name);
      found = static_cast<jclass>(env.CallStaticObjectMethod(
          reflection->classClass, reflection->forName, dotted, JNI_TRUE, loader));
      // The second failure is added to the first so that the error tells both. On success `why` is
      // not used.
      why += "; through the activity's class loader: " + TakePending(env);
    }
  }
  if (!found) throw JavaError("no Java class " + std::string(name) + " (" + why + ")");
  // `found` is freed with the frame, while a JavaClass may be kept for later calls.
  jobject global = env.NewGlobalRef(found);
  if (!global) throw JavaError("the Java VM has no room for another global reference");
  return MakeClass(std::make_shared<JniHandle>(vm, global), std::string(name));
}

JavaObject JniBridge::CurrentActivity() {
  JNIEnv& env = Env();
  LocalFrame frame(env);
  jobject current = activity ? activity(env) : nullptr;
  Check(env, "the current activity");
  // Wrap takes its own global reference; the source's local one goes with the frame. Without an
  // activity the result is a null JavaObject.
  return Wrap(current);
}

JavaObject JniBridge::NewObject(const JavaClass& type, std::span<const JavaValue> args) {
  JNIEnv& env = Env();
  LocalFrame frame(env);
  auto typeRef = static_cast<jclass>(Ref(&type.Handle()));
  // The member name is empty because Choose does not look at it for constructors.
  Member chosen = Choose(env, *reflection, typeRef, type.Name(), {}, args, MemberKind::Constructor);
  jmethodID id = env.FromReflectedMethod(chosen.member);
  Check(env, "new " + type.Name());
  std::vector<jvalue> values = Arguments(env, args);
  jobject made = env.NewObjectA(typeRef, id, values.data());
  Check(env, "new " + type.Name());
  return Wrap(made);
}

JavaValue JniBridge::CallMethod(const JavaObject& target, std::string_view method,
                                std::span<const JavaValue> args) {
  if (target.IsNull()) throw JavaError("cannot call " + std::string(method) + " on Java's null");
  JNIEnv& env = Env();
  LocalFrame frame(env);
  jobject object = Ref(target.Handle());
  // The runtime class is searched, so methods that the declared type lacks can be called too.
  jclass type = env.GetObjectClass(object);
  return Invoke(object, type, reflection->NameOf(env, type), method, args);
}

JavaValue JniBridge::CallStaticMethod(const JavaClass& type, std::string_view method,
                                      std::span<const JavaValue> args) {
  JNIEnv& env = Env();
  LocalFrame frame(env);
  // The null target tells Invoke that the call is static.
  return Invoke(nullptr, static_cast<jclass>(Ref(&type.Handle())), type.Name(), method, args);
}

// One call of a chosen method, inside the caller's local frame. A null `target` is a static call.
JavaValue JniBridge::Invoke(jobject target, jclass type, std::string_view typeName,
                            std::string_view method, std::span<const JavaValue> args) {
  JNIEnv& env = Env();
  std::string what = std::string(typeName) + "." + std::string(method);
  bool isStatic = target == nullptr;
  Member chosen = Choose(env, *reflection, type, typeName, method, args,
                         isStatic ? MemberKind::Static : MemberKind::Instance);
  jmethodID id = env.FromReflectedMethod(chosen.member);
  Check(env, what);
  // JNI has a separate call function for each kind of result, so the return type must be known
  // before the call.
  auto returns = static_cast<jclass>(env.CallObjectMethod(chosen.member, reflection->returnType));
  Check(env, what);
  Answer answer = AnswerOf(env, *reflection, returns);
  // Refused before the call, so a method whose answer cannot be carried has no effects.
  if (answer == Answer::Other) {
    throw JavaError(what + " answers a " + reflection->NameOf(env, returns) +
                    ", which the bridge does not carry");
  }
  std::vector<jvalue> values = Arguments(env, args);
  const jvalue* argv = values.data();
  switch (answer) {
    case Answer::Void:
      if (isStatic)
        env.CallStaticVoidMethodA(type, id, argv);
      else
        env.CallVoidMethodA(target, id, argv);
      Check(env, what);
      return {};
    case Answer::Boolean: {
      jboolean flag = isStatic ? env.CallStaticBooleanMethodA(type, id, argv)
                               : env.CallBooleanMethodA(target, id, argv);
      Check(env, what);
      return flag == JNI_TRUE;
    }
    case Answer::Int: {
      jint number = isStatic ? env.CallStaticIntMethodA(type, id, argv)
                             : env.CallIntMethodA(target, id, argv);
      Check(env, what);
      return static_cast<int>(number);
    }
    default: {
      jobject result = isStatic ? env.CallStaticObjectMethodA(type, id, argv)
                                : env.CallObjectMethodA(target, id, argv);
      Check(env, what);
      // A null answer becomes an empty JavaValue, for text as for objects.
      if (!result) return {};
      // Text is copied and objects are wrapped while the caller's frame still holds `result`.
      if (answer == Answer::Text) return ReadJavaString(env, static_cast<jstring>(result));
      return Wrap(result);
    }
  }
}

JavaValue JniBridge::GetStaticField(const JavaClass& type, std::string_view field) {
  JNIEnv& env = Env();
  LocalFrame frame(env);
  std::string what = type.Name() + "." + std::string(field);
  auto typeRef = static_cast<jclass>(Ref(&type.Handle()));
  // getField finds public fields, inherited ones included, and raises NoSuchFieldException for
  // others; the check turns that into the message.
  jobject member = env.CallObjectMethod(typeRef, reflection->getField, NewJavaString(env, field));
  Check(env, "no public field " + what);
  jint modifiers = env.CallIntMethod(member, reflection->fieldModifiers);
  Check(env, what);
  // Must come before the reads below, since JNI's static getters may not be given an instance
  // field's id.
  if ((modifiers & StaticModifier) == 0) throw JavaError(what + " is not a static field");
  auto fieldType = static_cast<jclass>(env.CallObjectMethod(member, reflection->fieldType));
  Check(env, what);
  jfieldID id = env.FromReflectedField(member);
  Check(env, what);
  switch (AnswerOf(env, *reflection, fieldType)) {
    case Answer::Boolean:
      return env.GetStaticBooleanField(typeRef, id) == JNI_TRUE;
    case Answer::Int:
      return static_cast<int>(env.GetStaticIntField(typeRef, id));
    case Answer::Text: {
      auto text = static_cast<jstring>(env.GetStaticObjectField(typeRef, id));
      if (!text) return {};
      return ReadJavaString(env, text);
    }
    case Answer::Object:
      return Wrap(env.GetStaticObjectField(typeRef, id));
    default:
      throw JavaError(what + " is a " + reflection->NameOf(env, fieldType) +
                      ", which the bridge does not carry");
  }
}

std::string JniBridge::ClassNameOf(const JavaObject& object) {
  if (object.IsNull()) throw JavaError("Java's null has no class");
  JNIEnv& env = Env();
  LocalFrame frame(env);
  // As in CallMethod, this is the object's runtime class, which may be a subclass of the type Java
  // declared.
  jclass type = env.GetObjectClass(Ref(object.Handle()));
  return reflection->NameOf(env, type);
}

}  // namespace engine
