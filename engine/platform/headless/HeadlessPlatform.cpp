#include "engine/platform/headless/HeadlessPlatform.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

HeadlessPlatform::HeadlessPlatform(ScriptCursor script) : script(std::move(script)) {}

float HeadlessPlatform::FrameDuration(Engine&) { return Time::HeadlessDeltaTime; }

void HeadlessPlatform::OpenURL(std::string_view) {
  // Headless runs never leave the process; the engine has logged the address.
}

void HeadlessPlatform::PollEvents(Engine& engine) {
  Input& input = engine.Input();
  Vector2 centre{input.ScreenWidth() * 0.5f, input.ScreenHeight() * 0.5f};
  std::vector<Ref<GameObject>> releasing;
  releasing.swap(tapsToRelease);
  for (const Ref<GameObject>& target : releasing) {
    input.SetPointer(centre, false);
    if (GameObject* object = target.Get()) engine.QueueTap(*object);
  }
  for (const ScriptCommand& command : script.Due(engine.Time().FrameCount())) Apply(engine, command);
}

void HeadlessPlatform::Apply(Engine& engine, const ScriptCommand& command) {
  Input& input = engine.Input();
  std::string where = "line " + std::to_string(command.line) + ": ";
  switch (command.action) {
    case ScriptAction::Tap: {
      GameObject* target = engine.World().Find(command.argument);
      if (!target) {
        Log::Warning("script", where + "tap: no active object \"" + command.argument + "\"");
        return;
      }
      input.SetPointer({input.ScreenWidth() * 0.5f, input.ScreenHeight() * 0.5f}, true);
      tapsToRelease.emplace_back(target);
      return;
    }
    case ScriptAction::Press: input.SetPointer({command.x, command.y}, true); return;
    case ScriptAction::Move: input.SetPointer({command.x, command.y}, input.GetMouseButton()); return;
    case ScriptAction::Release: input.SetPointer({command.x, command.y}, false); return;
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp:
      input.SetKey(KeyFromName(command.argument), command.action == ScriptAction::KeyDown);
      return;
    case ScriptAction::Text: input.TypeText(command.argument); return;
    case ScriptAction::Pause: engine.SetPaused(true); return;
    case ScriptAction::Resume: engine.SetPaused(false); return;
    case ScriptAction::Dump: engine.RequestDump(command.argument); return;
    case ScriptAction::Screenshot:
      Log::Warning("script", where + "screenshot: nothing is drawn in a headless run");
      return;
    case ScriptAction::Quit: engine.RequestQuit(); return;
  }
}

}  // namespace engine
