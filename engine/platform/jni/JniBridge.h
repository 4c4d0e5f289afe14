#pragma once
// JniBridge: the Java bridge over JNI, for a Java VM that runs beside the game — Android's, or
// an embedded one in tests.
//
// Methods, constructors and fields are found through Java's own reflection (Class.getMethods,
// getConstructors, getField), so overloads are chosen from what the class really has; the chosen
// member is then called through its JNI id. Every JNI call that can raise an exception is
// checked, and a raised one is cleared and thrown as a JavaError carrying its toString(). Local
// references live only for the duration of one bridge call (a local frame), so a thread that
// never returns to Java, as the game's does, does not pile them up.
//
// Classes are looked up first with JNI's FindClass and then, failing that, through the class
// loader of the current activity's class: on Android, FindClass from a thread that the app's
// native code made sees the system's classes only, and the app's own (androidx.*) are found
// through the app's loader.
//
// The calling thread is attached to the VM if it is not yet (as a daemon, so it never holds the
// VM up at exit); the frame-loop thread is the only caller.

#include <jni.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/JavaBridge.h"

namespace engine {

class JniBridge final : public JavaBridge {
 public:
  // Where the current activity comes from: the app's native glue on a device (SDL's
  // SDL_AndroidGetActivity), a stand-in in tests. It answers a local reference, which the bridge
  // deletes, or null.
  using ActivitySource = std::function<jobject(JNIEnv& env)>;

  JniBridge(JavaVM& vm, ActivitySource activity);
  ~JniBridge() override;
  JniBridge(const JniBridge&) = delete;
  JniBridge& operator=(const JniBridge&) = delete;

  JavaClass Class(std::string_view name) override;
  JavaObject CurrentActivity() override;

  JavaObject NewObject(const JavaClass& type, std::span<const JavaValue> args) override;
  JavaValue CallMethod(const JavaObject& target, std::string_view method,
                       std::span<const JavaValue> args) override;
  JavaValue CallStaticMethod(const JavaClass& type, std::string_view method,
                             std::span<const JavaValue> args) override;
  JavaValue GetStaticField(const JavaClass& type, std::string_view field) override;
  std::string ClassNameOf(const JavaObject& object) override;

  // The JNI side of a handle this bridge made (a global reference).
  static jobject Ref(const JavaHandle* handle);
  // The JNI environment of the calling thread, attaching it when it is not yet.
  JNIEnv& Env();
  // A JavaObject for a Java object the caller holds (a new global reference is taken; the
  // caller keeps its own).
  JavaObject Wrap(jobject object);

  // The ids of java.lang.Class and java.lang.reflect the bridge works with (JniBridge.cpp).
  struct Reflection;

 private:
  JavaValue Invoke(jobject target, jclass type, std::string_view typeName, std::string_view method,
                   std::span<const JavaValue> args);

  JavaVM& vm;
  ActivitySource activity;
  std::unique_ptr<Reflection> reflection;
};

}  // namespace engine
