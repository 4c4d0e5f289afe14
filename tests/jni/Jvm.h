#pragma once
// The test process's Java VM: started at the first use, with the stand-in Android classes on its
// class path and JNI's own checks on (-Xcheck:jni), whose complaints are caught so that a test
// can fail on them. A process holds one VM for its whole life, so every JVM test is in this one
// executable.
//
// The helpers here talk plain JNI, apart from the bridge under test: they set the stand-ins up
// and read back the journal of what the stand-ins were asked.

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/jni/JniBridge.h"

namespace whirlix::testing {

JavaVM& Jvm();
JNIEnv& JvmEnv();
// What the VM wrote since the last call (warnings, -Xcheck:jni's complaints); taken.
std::string TakeJvmOutput();

// The stand-ins of tests/jni/java, through standin.Harness.
class StandIns {
 public:
  // Every stand-in back to Android's values, the journal empty.
  static void Reset();
  // A new activity of the app's class loader on a device of that UI mode type (a global
  // reference, deleted by the caller, or held for the test).
  static jobject NewGameActivity(int uiModeType = NormalMode);
  // The app's file provider: its authority, and the folder of its one root.
  static void ProvideFiles(const std::string& authority, const std::string& root);
  static void SetStatic(const std::string& className, const std::string& field,
                        const std::string& text);
  static void SetStaticNull(const std::string& className, const std::string& field);
  static void StoreSecure(const std::string& name, const std::string& value);
  // Sets the public String field `field` of an activity (null when `text` is null).
  static void SetActivityField(jobject activity, const char* field, const char* text);
  // What the stand-ins were asked since the last call, one line a call; taken.
  static std::vector<std::string> Journal();

  static constexpr int NormalMode = 1;
  static constexpr int TelevisionMode = 4;
  static constexpr int WatchMode = 6;
};

// A bridge whose current activity is `activity` (a global reference the caller keeps), counting
// how often it is asked for.
std::unique_ptr<engine::JniBridge> BridgeTo(jobject activity, int* asked = nullptr);

// Each JVM test starts from fresh stand-ins with a game activity, and ends with nothing said
// by the VM's checks.
class JvmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  jobject activity = nullptr;
};

}  // namespace whirlix::testing
