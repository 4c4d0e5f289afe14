#pragma once
// Application services the game asks of the device: frame rate, screen sleep, which platform
// it runs on, quitting, the data folder and opening web addresses.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Engine;

enum class RuntimePlatform { LinuxPlayer, Android };

class Application {
 public:
  // SleepTimeout values: the screen never dims, or the device's own setting.
  static constexpr int SleepTimeoutNever = -1;
  static constexpr int SleepTimeoutSystemSetting = -2;

  explicit Application(Engine& engine) : engine(engine) {}

  // Frames per second the loop aims for; -1 (the default) means as fast as the display allows.
  int TargetFrameRate() const { return targetFrameRate; }
  void SetTargetFrameRate(int framesPerSecond) { targetFrameRate = framesPerSecond; }
  // Seconds of no input before the screen dims, or one of the SleepTimeout values.
  int SleepTimeout() const { return sleepTimeout; }
  void SetSleepTimeout(int value) { sleepTimeout = value; }

  RuntimePlatform Platform() const;
  // Ends the game after the current frame (the quit notifications run first).
  void Quit();
  bool IsQuitting() const;
  // Where the game keeps its files (the data folder).
  const std::filesystem::path& PersistentDataPath() const;
  // Hands a web address to the system's handler (headless runs log it instead).
  void OpenURL(std::string_view url);

 private:
  Engine& engine;
  int targetFrameRate = -1;
  int sleepTimeout = SleepTimeoutSystemSetting;
};

}  // namespace engine
