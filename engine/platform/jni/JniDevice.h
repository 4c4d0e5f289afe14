#pragma once
// JniDevice: the device bridge of Android, through the Java bridge. Each operation makes the
// same Java calls, in the same order, that the game would make in Java, and reads every Android
// constant (Intent.ACTION_SEND, Settings.Secure.ANDROID_ID, Configuration.UI_MODE_TYPE_TELEVISION
// ...) from its class at each call, so nothing of Android's is written into the game.
//
// The image share hands the receiving app a content:// address from the app's file provider
// (androidx.core.content.FileProvider, authority `share.FileProviderAuthority` of the game's
// configuration) with the read-permission grant on the intent: Android refuses to let an intent
// carry a file:// address of the app's private folder (FileUriExposedException, from Android 7).
//
// The app's native glue adds it (Attach) before the game's first frame; tests do the same with
// stand-in Android classes on an embedded VM.

#include <memory>
#include <optional>
#include <string>

#include "engine/platform/DeviceBridge.h"
#include "engine/platform/JavaBridge.h"

namespace engine {

class JniDevice final : public DeviceBridge {
 public:
  static constexpr std::string_view ChooserTitle = "Share via";
  static constexpr std::string_view AuthorityKey = "share.FileProviderAuthority";

  JniDevice(Engine& engine, std::unique_ptr<JavaBridge> java);

  // Makes this the engine's device bridge. Throws std::logic_error when the engine has one
  // already (someone asked DeviceBridge::Of before the glue ran, and got the desktop's).
  static JniDevice& Attach(Engine& engine, std::unique_ptr<JavaBridge> java);

  // Intent(); setType("text/plain"); setAction(ACTION_SEND); putExtra(EXTRA_SUBJECT, subject);
  // putExtra(EXTRA_TEXT, text); the activity's startActivity(intent).
  void ShareText(std::string_view subject, std::string_view text) override;
  // Intent(); setType("image/" + fileType); setAction(ACTION_SEND);
  // putExtra(EXTRA_SUBJECT, subject); putExtra(EXTRA_TEXT, text);
  // FileProvider.getUriForFile(activity, authority, new File(absoluteName));
  // putExtra(EXTRA_STREAM, uri); addFlags(FLAG_GRANT_READ_URI_PERMISSION);
  // Intent.createChooser(intent, "Share via"); the activity's startActivity(chooser).
  void ShareImage(std::string_view subject, std::string_view text, std::string_view absoluteName,
                  std::string_view fileType) override;

  // Settings.Secure.getString(activity.getContentResolver(), Settings.Secure.ANDROID_ID); a
  // failure is logged in one line and answers none.
  std::optional<std::string> UniqueDeviceId() override;
  // activity.getSystemService(Context.UI_MODE_SERVICE).getCurrentModeType() ==
  // Configuration.UI_MODE_TYPE_TELEVISION. A failed Java call is thrown (JavaError).
  bool IsTelevision() override;
  // activity.moveTaskToBack(true); a failure is logged.
  void ReturnToSystem() override;

  JavaBridge& Java() { return *java; }

 private:
  Engine& engine;
  std::unique_ptr<JavaBridge> java;
};

}  // namespace engine
