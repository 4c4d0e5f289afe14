#pragma once
// HeadlessPlatform: runs the game with no window, on fixed 1/60 s frames, with its input read
// from a script (Script.h). The same script gives the same run, frame for frame.

#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/Script.h"

namespace engine {

class GameObject;

class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(ScriptCursor script = {});

  void PollEvents(Engine& engine) override;
  float FrameDuration(Engine& engine) override;
  void OpenURL(std::string_view url) override;
  bool FixedFrames() const override { return true; }

 private:
  void Apply(Engine& engine, const ScriptCommand& command);

  ScriptCursor script;
  // Screen points (top-left pixels) of taps pressed in the previous frame, released in this one.
  std::vector<Vector2> tapsToRelease;
};

}  // namespace engine
