#include "Jvm.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace whirlix::testing {
namespace {

std::mutex outputLock;
std::string& Output() {
  // A function-local static is built at the first call, so the text exists whenever the VM first
  // prints.
  static std::string output;
  return output;
}

extern "C" jint JNICALL CaptureVmOutput(FILE* stream, const char* format, va_list args) {
  char buffer[4096];
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length <= 0) return length;
  // vsnprintf answers the untruncated length, so it is capped at what the buffer holds: a
  // 5000-byte message keeps 4095 bytes, the last place being the terminator.
  std::string text(buffer,
                   std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
  std::fputs(text.c_str(), stream);
  // VM threads may print at the same time as the test reads, so the shared text is touched only
  // under the lock.
  std::lock_guard<std::mutex> hold(outputLock);
  Output() += text;
  return length;
}

JavaVM* StartVm() {
  std::string classPath = "-Djava.class.path=" WHIRLIX_STANDIN_BOOT;
  std::string options[] = {classPath, "-Xcheck:jni",      "-Xrs",
                           "-Xmx64m", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1"};
  std::vector<JavaVMOption> vmOptions;
  // Each option points into the strings of the array above, which must therefore stay alive and
  // unchanged until JNI_CreateJavaVM returns. The loop takes references, as a copy's characters
  // would be gone after each turn.
  for (std::string& option : options) vmOptions.push_back({option.data(), nullptr});
  // For the option named "vfprintf" the VM reads the second member as a function pointer and sends
  // its messages there.
  vmOptions.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&CaptureVmOutput)});
  JavaVMInitArgs init{};
  init.version = JNI_VERSION_1_8;
  init.nOptions = static_cast<jint>(vmOptions.size());
  init.options = vmOptions.data();
  // An option the VM does not know makes the start fail instead of being skipped unnoticed.
  init.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  void* env = nullptr;
  if (JNI_CreateJavaVM(&vm, &env, &init) != JNI_OK) {
    throw std::runtime_error("the Java VM did not start");
  }
  return vm;
}

// Throws the pending exception, if any, as a failure of the test's own JNI.
void Check(JNIEnv& env, const std::string& what) {
  if (!env.ExceptionCheck()) return;
  // Describe comes before clear, because the exception's message and stack trace can no longer be
  // printed afterwards.
  env.ExceptionDescribe();
  env.ExceptionClear();
  throw std::runtime_error("the test's JNI call failed: " + what);
}

jclass Harness(JNIEnv& env) {
  // With no Java caller on the stack, FindClass uses the system class loader, which searches the
  // class path given in StartVm. The result is a local reference that lives in the caller's frame.
  jclass harness = env.FindClass("standin/Harness");
  Check(env, "standin.Harness");
  return harness;
}

jstring Text(JNIEnv& env, const std::string& text) {
  // Only plain text goes this way; NewStringUTF's modified UTF-8 matches UTF-8 there.
  jstring made = env.NewStringUTF(text.c_str());
  Check(env, "a string");
  return made;
}

// Calls a static void method of standin.Harness taking strings.
template <class... Strings>
void HarnessCall(const char* method, const char* signature, const Strings&... args) {
  JNIEnv& env = JvmEnv();
  // The thread does not return to Java between calls, so local references would pile up; popping
  // the frame frees the class and the strings together.
  env.PushLocalFrame(16);
  jclass harness = Harness(env);
  jmethodID id = env.GetStaticMethodID(harness, method, signature);
  Check(env, method);
  // Each argument becomes a jstring. The call is variadic, so the compiler cannot check that their
  // number fits the signature.
  env.CallStaticVoidMethod(harness, id, Text(env, args)...);
  Check(env, method);
  env.PopLocalFrame(nullptr);
}

}  // namespace

JavaVM& Jvm() {
  // Initialised once even with several threads; if StartVm throws, the next call tries again.
  static JavaVM* vm = StartVm();
  return *vm;
}

JNIEnv& JvmEnv() {
  void* env = nullptr;
  // GetEnv fails on a thread that is not attached to the VM, so these helpers need the thread that
  // started it or an attached one.
  if (Jvm().GetEnv(&env, JNI_VERSION_1_8) != JNI_OK) throw std::runtime_error("no JNI env");
  return *static_cast<JNIEnv*>(env);
}

std::string TakeJvmOutput() {
  std::lock_guard<std::mutex> hold(outputLock);
  return std::exchange(Output(), {});
}

void StandIns::Reset() {
  HarnessCall("reset", "()V");
}

jobject StandIns::NewGameActivity(int uiModeType) {
  JNIEnv& env = JvmEnv();
  env.PushLocalFrame(16);
  jclass harness = Harness(env);
  jmethodID id = env.GetStaticMethodID(harness, "newGameActivity",
                                       "(Ljava/lang/String;I)Landroid/app/Activity;");
  Check(env, "newGameActivity");
  jobject made =
      env.CallStaticObjectMethod(harness, id, Text(env, WHIRLIX_STANDIN_APP), uiModeType);
  Check(env, "newGameActivity");
  // The global reference must be made before the pop, which ends the life of the local one.
  jobject global = env.NewGlobalRef(made);
  env.PopLocalFrame(nullptr);
  return global;
}

void StandIns::ProvideFiles(const std::string& authority, const std::string& root) {
  HarnessCall("provideFiles", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
              std::string(WHIRLIX_STANDIN_APP), authority, root);
}

void StandIns::SetStatic(const std::string& className, const std::string& field,
                         const std::string& text) {
  HarnessCall("setStatic", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", className,
              field, text);
}

void StandIns::SetStaticNull(const std::string& className, const std::string& field) {
  JNIEnv& env = JvmEnv();
  env.PushLocalFrame(16);
  jclass harness = Harness(env);
  jmethodID id = env.GetStaticMethodID(harness, "setStatic",
                                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
  Check(env, "setStatic");
  // Null cannot pass through HarnessCall, whose arguments are turned into strings, so the call is
  // spelt out here.
  env.CallStaticVoidMethod(harness, id, Text(env, className), Text(env, field), nullptr);
  Check(env, "setStatic");
  env.PopLocalFrame(nullptr);
}

void StandIns::StoreSecure(const std::string& name, const std::string& value) {
  HarnessCall("storeSecure", "(Ljava/lang/String;Ljava/lang/String;)V", name, value);
}

void StandIns::SetActivityField(jobject activity, const char* field, const char* text) {
  JNIEnv& env = JvmEnv();
  env.PushLocalFrame(16);
  jclass type = env.FindClass("android/app/Activity");
  Check(env, "android.app.Activity");
  jfieldID id = env.GetFieldID(type, field, "Ljava/lang/String;");
  Check(env, field);
  env.SetObjectField(activity, id, text ? Text(env, text) : nullptr);
  env.PopLocalFrame(nullptr);
}

std::vector<std::string> StandIns::Journal() {
  JNIEnv& env = JvmEnv();
  env.PushLocalFrame(16);
  jclass journal = env.FindClass("standin/Journal");
  Check(env, "standin.Journal");
  jmethodID take = env.GetStaticMethodID(journal, "take", "()[B");
  Check(env, "Journal.take");
  auto bytes = static_cast<jbyteArray>(env.CallStaticObjectMethod(journal, take));
  Check(env, "Journal.take");
  std::string text(static_cast<std::size_t>(env.GetArrayLength(bytes)), '\0');
  env.GetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                         reinterpret_cast<jbyte*>(text.data()));
  Check(env, "the journal's bytes");
  env.PopLocalFrame(nullptr);
  std::vector<std::string> lines;
  // Without this, an empty journal would come back as one empty line.
  if (text.empty()) return lines;
  std::size_t start = 0;
  // For "a", newline, "b" the loop finds the newline at 1, stores "a" and moves start to 2; the
  // "b" left over is added after the loop.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::unique_ptr<engine::JniBridge> BridgeTo(jobject activity, int* asked) {
  // Both pointers are captured as they are, so the activity reference and the counter must outlive
  // the bridge. Each request gets a new local reference, leaving the caller's global one alone,
  // and is counted even when there is no activity.
  return std::make_unique<engine::JniBridge>(Jvm(), [activity, asked](JNIEnv& env) -> jobject {
    if (asked) ++*asked;
    return activity ? env.NewLocalRef(activity) : nullptr;
  });
}

void JvmTest::SetUp() {
  Jvm();
  TakeJvmOutput();  // what the VM says while it starts is no test's
  // Output from here on, including that of these two calls, counts against the test.
  StandIns::Reset();
  activity = StandIns::NewGameActivity();
}

void JvmTest::TearDown() {
  // Deleted before the output is taken, so a complaint about this call is caught too. The activity
  // is null when SetUp failed early.
  if (activity) JvmEnv().DeleteGlobalRef(activity);
  EXPECT_EQ(TakeJvmOutput(), "") << "the Java VM's checks complained";
}

}  // namespace whirlix::testing
