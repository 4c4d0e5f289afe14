#include "engine/platform/headless/HeadlessPlatform.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/TapRouter.h"
#include "engine/render/Graphics.h"

namespace engine {

HeadlessPlatform::HeadlessPlatform(ScriptCursor script) : script(std::move(script)) {}

float HeadlessPlatform::FrameDuration(Engine&) { return Time::HeadlessDeltaTime; }

void HeadlessPlatform::OpenURL(std::string_view) {
  // Headless runs never leave the process; the engine has logged the address.
}

void HeadlessPlatform::PollEvents(Engine& engine) {
  Input& input = engine.Input();
  for (Vector2 point : tapsToRelease) input.SetPointer(point, false);
  tapsToRelease.clear();
  for (const ScriptCommand& command : script.Due(engine.Time().FrameCount())) Apply(engine, command);
}

void HeadlessPlatform::Apply(Engine& engine, const ScriptCommand& command) {
  Input& input = engine.Input();
  std::string where = "line " + std::to_string(command.line) + ": ";
  switch (command.action) {
    case ScriptAction::Tap: {
      // Pressed where the object shows, released there in the next frame: the taps reach it
      // through the cameras and colliders, as a finger's would.
      GameObject* target = engine.World().Find(command.argument);
      if (!target) {
        Log::Warning("script", where + "tap: no active object \"" + command.argument + "\"");
        return;
      }
      TapRouter* router = engine.GetModule<TapRouter>();
      std::optional<Vector2> point = router ? router->TapPointOf(engine, *target) : std::nullopt;
      if (!point) {
        Log::Warning("script", where + "tap: no camera shows a collider of \"" + command.argument + "\"");
        return;
      }
      // A tap picks a control as a desktop click would; press, move and release touch.
      input.ReportDevice(InputDevice::Mouse);
      input.SetPointer(*point, true);
      tapsToRelease.push_back(*point);
      return;
    }
    case ScriptAction::Press:
      // A scripted run is desktop-like until it touches the screen.
      input.ReportDevice(InputDevice::Touch);
      input.SetPointer({command.x, command.y}, true);
      return;
    case ScriptAction::Move:
      input.SetPointer({command.x, command.y}, input.Unheld().GetMouseButton());
      return;
    case ScriptAction::Release: input.SetPointer({command.x, command.y}, false); return;
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp:
      if (command.action == ScriptAction::KeyDown) input.ReportDevice(InputDevice::Keyboard);
      input.SetKey(KeyFromName(command.argument), command.action == ScriptAction::KeyDown);
      return;
    case ScriptAction::Text: input.TypeText(command.argument); return;
    case ScriptAction::Pause: engine.SetPaused(true); return;
    case ScriptAction::Resume: engine.SetPaused(false); return;
    case ScriptAction::Dump: engine.RequestDump(command.argument); return;
    case ScriptAction::Screenshot:
      if (GraphicsDevice* device = Graphics::Of(engine).Device()) {
        device->RequestScreenshot(command.argument);
        engine.RequestRedraw();  // a paused window draws the frame to be taken
      } else {
        Log::Warning("script", where + "screenshot: nothing is drawn in a headless run");
      }
      return;
    case ScriptAction::Quit: engine.RequestQuit(); return;
  }
}

}  // namespace engine
