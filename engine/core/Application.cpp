/*
 * Answers from the engine's own state: quitting and the data folder are forwarded to it, the
 * platform is fixed at compile time, and web addresses pass a check before reaching the system.
 */
#include "engine/core/Application.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

RuntimePlatform Application::Platform() const {
#ifdef __ANDROID__
  return RuntimePlatform::Android;
#else
  return RuntimePlatform::LinuxPlayer;
#endif
}

void Application::Quit() { engine.RequestQuit(); }

bool Application::IsQuitting() const { return engine.QuitRequested(); }

const std::filesystem::path& Application::PersistentDataPath() const { return engine.DataDir(); }

void Application::OpenURL(std::string_view url) {
  if (!IsOpenableAddress(url)) {
    Log::Warning("app", "not opening " + std::string(url) +
                            ": only http, https and mailto addresses are opened");
    return;
  }
  Log::Info("app", "open URL: " + std::string(url));
  // Engine::Platform() may be null, and then the log line above is the call's only effect.
  if (engine.Platform()) engine.Platform()->OpenURL(url);
}

}  // namespace engine
