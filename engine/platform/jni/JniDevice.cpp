/*
 * Serves the game's device requests on Android, such as sharing, reading the device id and going
 * to the background, by driving the Android API through a JavaBridge. Each request looks up its
 * classes and the current activity anew, so nothing from Java is kept between calls. Attach has to
 * run before the engine has a DeviceBridge. Reading the id and leaving for the background log
 * their failures; the other requests let them reach the caller.
 */
#include "engine/platform/jni/JniDevice.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// The parts that both shares begin with: Intent(), setType, setAction(ACTION_SEND),
// putExtra(EXTRA_SUBJECT, subject), putExtra(EXTRA_TEXT, text). setType, setAction and putExtra
// answer the intent itself, which is not needed.
JavaObject NewSendIntent(const JavaClass& intentClass, std::string_view type,
                         std::string_view subject, std::string_view text) {
  JavaObject intent = intentClass.New();
  intent.Call("setType", type);
  // The names of actions and extras are read from Intent's own constants, so a missing one shows
  // as a JavaError.
  intent.Call("setAction", intentClass.GetStatic<std::string>("ACTION_SEND"));
  intent.Call("putExtra", intentClass.GetStatic<std::string>("EXTRA_SUBJECT"), subject);
  intent.Call("putExtra", intentClass.GetStatic<std::string>("EXTRA_TEXT"), text);
  return intent;
}

}  // namespace

JniDevice::JniDevice(Engine& engine, std::unique_ptr<JavaBridge> java)
    : engine(engine), java(std::move(java)) {
  // `this->` is needed: the parameter of the same name has been moved from and is null here.
  if (!this->java) throw std::logic_error("JniDevice needs a Java bridge");
}

JniDevice& JniDevice::Attach(Engine& engine, std::unique_ptr<JavaBridge> java) {
  if (engine.GetModule<DeviceBridge>()) {
    throw std::logic_error(
        "the engine has a device bridge already: attach the JNI one before anything asks "
        "DeviceBridge::Of");
  }
  auto device = std::make_unique<JniDevice>(engine, std::move(java));
  // The engine takes ownership, so the returned reference is good for as long as the engine keeps
  // the module.
  return static_cast<JniDevice&>(engine.AddModule(std::move(device)));
}

void JniDevice::ShareText(std::string_view subject, std::string_view text) {
  JavaClass intentClass = java->Class("android.content.Intent");
  JavaObject intent = NewSendIntent(intentClass, "text/plain", subject, text);
  java->CurrentActivity().Call("startActivity", intent);
}

void JniDevice::ShareImage(std::string_view subject, std::string_view text,
                           std::string_view absoluteName, std::string_view fileType) {
  JavaClass intentClass = java->Class("android.content.Intent");
  // A `fileType` of "png" gives the MIME type "image/png".
  JavaObject intent = NewSendIntent(intentClass, "image/" + std::string(fileType), subject, text);
  std::string authority = engine.Config().GetString(AuthorityKey);
  // Checked before any file or activity is touched, so a missing setting fails with a clear
  // message.
  if (authority.empty()) {
    throw std::logic_error("the configuration has no " + std::string(AuthorityKey) +
                           ": the image share needs the app's file provider authority");
  }
  JavaObject activity = java->CurrentActivity();
  JavaObject file = java->Class("java.io.File").New(absoluteName);
  // FileProvider turns the path into a content URI that other apps can open. It refuses files
  // outside the directories the app declared for it.
  JavaObject uri = java->Class("androidx.core.content.FileProvider")
                       .CallStatic<JavaObject>("getUriForFile", activity, authority, file);
  intent.Call("putExtra", intentClass.GetStatic<std::string>("EXTRA_STREAM"), uri);
  // The receiving app may read that one address, for as long as its activity lives.
  intent.Call("addFlags", intentClass.GetStatic<int>("FLAG_GRANT_READ_URI_PERMISSION"));
  JavaObject chooser = intentClass.CallStatic<JavaObject>("createChooser", intent, ChooserTitle);
  // The chooser wraps the finished intent, so the extras and the flag must be set before
  // createChooser.
  activity.Call("startActivity", chooser);
}

std::optional<std::string> JniDevice::UniqueDeviceId() {
  try {
    JavaObject activity = java->CurrentActivity();
    JavaObject resolver = activity.Call<JavaObject>("getContentResolver");
    JavaClass secure = java->Class("android.provider.Settings$Secure");
    // Asking for an optional lets a null from Java come back as no id instead of an error.
    return secure.CallStatic<std::optional<std::string>>(
        "getString", resolver, secure.GetStatic<std::string>("ANDROID_ID"));
  } catch (const std::exception& failure) {
    Log::Warning("device", std::string("the device id cannot be read: ") + failure.what());
    return std::nullopt;
  }
}

bool JniDevice::IsTelevision() {
  JavaObject activity = java->CurrentActivity();
  std::string service =
      java->Class("android.content.Context").GetStatic<std::string>("UI_MODE_SERVICE");
  JavaObject uiMode = activity.Call<JavaObject>("getSystemService", service);
  // The mode is compared with Configuration's constant, read from the class like the others.
  int modeType = uiMode.Call<int>("getCurrentModeType");
  int television =
      java->Class("android.content.res.Configuration").GetStatic<int>("UI_MODE_TYPE_TELEVISION");
  return modeType == television;
}

void JniDevice::ReturnToSystem() {
  try {
    // True lets the move work even if this activity is not the root of its task.
    java->CurrentActivity().Call("moveTaskToBack", true);
  } catch (const std::exception& failure) {
    Log::Error("device", std::string("the game cannot go to the background: ") + failure.what());
  }
}

}  // namespace engine
