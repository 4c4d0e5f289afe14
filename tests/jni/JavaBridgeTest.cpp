// The Java bridge over JNI on a real VM: classes by name (the app's through its activity's
// loader), constructors and overloads chosen as Java's compiler chooses them, static fields and
// methods, text in and out, null, Java exceptions, wrong kinds, and no references left behind.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Jvm.h"
#include "engine/platform/jni/JniText.h"

namespace whirlix::testing {
namespace {

using engine::JavaClass;
using engine::JavaError;
using engine::JavaObject;

class JavaBridge : public JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    java = BridgeTo(activity, &activityAsked);
  }
  void TearDown() override {
    java.reset();
    JvmTest::TearDown();
  }
  JavaClass Probe() { return java->Class("standin.Probe"); }

  // The message of the JavaError that `call` throws; fails the test when it throws none.
  template <class Call>
  std::string ErrorOf(Call call) {
    try {
      call();
    } catch (const JavaError& error) {
      return error.what();
    }
    ADD_FAILURE() << "no JavaError";
    return {};
  }

  int activityAsked = 0;
  std::unique_ptr<engine::JniBridge> java;
};

TEST_F(JavaBridge, FindsClassesByTheirJavaNames) {
  EXPECT_EQ(java->Class("android.provider.Settings$Secure").Name(),
            "android.provider.Settings$Secure");
  JavaObject intent = java->Class("android.content.Intent").New();
  EXPECT_EQ(intent.ClassName(), "android.content.Intent");
  std::string missing = ErrorOf([&] { java->Class("android.content.NoSuchThing"); });
  EXPECT_NE(missing.find("no Java class android.content.NoSuchThing"), std::string::npos)
      << missing;
  // Nothing stays pending after a failure: the next call works.
  EXPECT_EQ(Probe().GetStatic<int>("count"), 7);
}

TEST_F(JavaBridge, TheAppsOwnClassesComeThroughTheActivitysLoader) {
  // androidx is the app's, not the system's: only the activity's class loader has it.
  JavaClass provider = java->Class("androidx.core.content.FileProvider");
  EXPECT_EQ(provider.GetStatic<std::string>("authority"), "");
  EXPECT_EQ(java->CurrentActivity().ClassName(), "com.whirlix.game.GameActivity");
  auto withoutActivity = BridgeTo(nullptr);
  std::string error =
      ErrorOf([&] { withoutActivity->Class("androidx.core.content.FileProvider"); });
  EXPECT_NE(error.find("no Java class androidx.core.content.FileProvider"), std::string::npos)
      << error;
}

TEST_F(JavaBridge, TheCurrentActivityIsAskedForAtEachCall) {
  JavaObject first = java->CurrentActivity();
  JavaObject second = java->CurrentActivity();
  EXPECT_EQ(activityAsked, 2);
  EXPECT_EQ(first.Call<std::string>("toString"), second.Call<std::string>("toString"));
  EXPECT_TRUE(BridgeTo(nullptr)->CurrentActivity().IsNull());
}

TEST_F(JavaBridge, ChoosesOverloadsAsJavasCompilerDoes) {
  JavaObject probe = Probe().New();
  JavaObject parcel = java->Class("standin.Parcel").New();
  JavaObject intent = java->Class("android.content.Intent").New();
  struct Case {
    const char* what;
    std::string chosen;
  };
  Case cases[] = {
      {"text", probe.Call<std::string>("which", "x")},
      {"an int", probe.Call<std::string>("which", 5)},
      {"a bool", probe.Call<std::string>("which", true)},
      {"a Parcelable", probe.Call<std::string>("which", parcel)},
      {"an Intent, Parcelable and Cloneable", probe.Call<std::string>("which", intent)},
      {"another object", probe.Call<std::string>("which", probe)},
      {"an inherited method", probe.Call<std::string>("inherited")},
  };
  const char* expected[] = {"String",     "int",    "boolean",      "Parcelable",
                            "Parcelable", "Object", "from the base"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].chosen, expected[i]) << cases[i].what;
  }
  // A covariant override has a bridge method beside it; the call is not ambiguous.
  EXPECT_EQ(probe.Call<JavaObject>("self").Call<std::string>("name"), "plain");
  struct Constructor {
    JavaObject made;
    const char* name;
  } constructors[] = {
      {Probe().New(), "plain"}, {Probe().New("given"), "given"}, {Probe().New(3), "number 3"}};
  for (const Constructor& c : constructors) EXPECT_EQ(c.made.Call<std::string>("name"), c.name);
}

TEST_F(JavaBridge, RefusesCallsThatFitNoOverloadOrSeveral) {
  JavaObject probe = Probe().New();
  struct Case {
    std::string error;
    const char* says;
  } cases[] = {
      {ErrorOf([&] { probe.Call<std::string>("pair", "a", "b"); }),
       "standin.Probe.pair has several overloads that take (text, text)"},
      {ErrorOf([&] { probe.Call<std::string>("which", nullptr); }),
       "standin.Probe.which has several overloads that take (none)"},
      {ErrorOf([&] { probe.Call("which", 1, 2); }),
       "no public method standin.Probe.which takes (an int, an int)"},
      {ErrorOf([&] { probe.Call("noSuchMethod"); }),
       "no public method standin.Probe.noSuchMethod takes ()"},
      {ErrorOf([&] { Probe().CallStatic<std::string>("secret"); }),
       "no public static method standin.Probe.secret"},
      {ErrorOf([&] { Probe().CallStatic<std::string>("name"); }),
       "no public static method standin.Probe.name"},
      {ErrorOf([&] { Probe().New(probe); }),
       "no public constructor of standin.Probe takes (a standin.Probe)"},
      {ErrorOf([&] { probe.Call<int>("wide"); }), "standin.Probe.wide answers a long"},
      {ErrorOf([&] { probe.Call<int>("name"); }), "name answered text, not an int"},
      {ErrorOf([&] { Probe().GetStatic<int>("hidden"); }), "no public field standin.Probe.hidden"},
      {ErrorOf([&] { Probe().GetStatic<std::string>("own"); }),
       "standin.Probe.own is not a static field"},
      {ErrorOf([&] { Probe().GetStatic<int>("wide"); }), "standin.Probe.wide is a long"},
      {ErrorOf([&] { JavaObject().Call("toString"); }), "cannot call toString on Java's null"},
  };
  for (const Case& c : cases) EXPECT_NE(c.error.find(c.says), std::string::npos) << c.error;
  EXPECT_EQ(probe.Call<std::string>("name"), "plain") << "nothing is left pending";
}

TEST_F(JavaBridge, ReadsStaticFieldsAndCallsStaticMethods) {
  JavaClass probe = Probe();
  EXPECT_EQ(probe.GetStatic<int>("count"), 7);
  EXPECT_TRUE(probe.GetStatic<bool>("flag"));
  EXPECT_EQ(probe.GetStatic<std::string>("text"), "Zoë 🚗 見");
  EXPECT_EQ(probe.GetStatic<std::optional<std::string>>("none"), std::nullopt);
  EXPECT_EQ(probe.GetStatic<JavaObject>("shared").Call<std::string>("name"), "shared");
  EXPECT_EQ(probe.CallStatic<int>("add", 2, 40), 42);
  EXPECT_FALSE(probe.CallStatic<bool>("not", true));
  EXPECT_EQ(
      probe.CallStatic<std::string>("join", "a", 1, false, probe.GetStatic<JavaObject>("shared")),
      "a|1|false|Probe shared");
  // Declared to answer Object: an object, even when it is a String at run time.
  EXPECT_EQ(probe.CallStatic<JavaObject>("asObject", "s").ClassName(), "java.lang.String");
}

TEST_F(JavaBridge, NullCrossesBothWays) {
  JavaClass probe = Probe();
  EXPECT_EQ(probe.CallStatic<std::optional<std::string>>("nothing"), std::nullopt);
  EXPECT_TRUE(probe.CallStatic<JavaObject>("asObject", nullptr).IsNull());
  EXPECT_TRUE(probe.CallStatic<bool>("isNull", nullptr));
  EXPECT_TRUE(probe.CallStatic<bool>("isNull", JavaObject()));
  EXPECT_FALSE(probe.CallStatic<bool>("isNull", ""));
  std::string error = ErrorOf([&] { probe.CallStatic<std::string>("nothing"); });
  EXPECT_NE(error.find("answered none, not text"), std::string::npos) << error;
}

TEST_F(JavaBridge, TextCrossesUnchanged) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"Whirlix", "Whirlix"},
      {"Zoë Ünal, 見る", "Zoë Ünal, 見る"},
      {"car 🚗 and 🏁", "car 🚗 and 🏁"},  // outside the Basic Multilingual Plane
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},  // not UTF-8: U+FFFD
      {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Probe().CallStatic<std::string>("echo", c.in), c.out) << c.in;
  }
  EXPECT_EQ(engine::Utf16ToUtf8(u"lone \xD800 half"), "lone \xef\xbf\xbd half");
  EXPECT_EQ(engine::Utf8ToUtf16("\xc0\xaf"), u"\xFFFD\xFFFD") << "an overlong form is no UTF-8";
}

TEST_F(JavaBridge, JavaExceptionsAreThrownAsJavaErrorsAndCleared) {
  JavaObject probe = Probe().New();
  std::string error = ErrorOf([&] { probe.Call("fail", "the wheel came off"); });
  EXPECT_NE(error.find("standin.Probe.fail: java.lang.IllegalStateException: the wheel came off"),
            std::string::npos)
      << error;
  EXPECT_EQ(probe.Call<std::string>("name"), "plain");
}

TEST_F(JavaBridge, ManyCallsLeaveNoReferencesBehind) {
  // The test's thread never returns to Java, as the game's does not: a reference a call left
  // behind would pile up, and the VM's checks (-Xcheck:jni) would say so at teardown.
  JavaClass probe = Probe();
  JavaObject object = probe.New("kept");
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(object.Call<std::string>("which", "x"), "String");
    ASSERT_EQ(probe.CallStatic<std::string>("echo", "é"), "é");
    ASSERT_EQ(probe.GetStatic<int>("count"), 7);
    ASSERT_EQ(java->CurrentActivity().ClassName(), "com.whirlix.game.GameActivity");
    ASSERT_EQ(probe.New(i).Call<std::string>("name"), "number " + std::to_string(i));
  }
  // An object the bridge made is the VM's to collect once the last JavaObject on it goes.
  JavaClass harness = java->Class("standin.Harness");
  JavaObject watched = probe.New("watched");
  harness.CallStatic("watch", watched.Call<JavaObject>("self"));
  EXPECT_FALSE(harness.CallStatic<bool>("collected"));
  watched = JavaObject();
  EXPECT_TRUE(harness.CallStatic<bool>("collected"));
}

}  // namespace
}  // namespace whirlix::testing
