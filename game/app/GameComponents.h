#pragma once
// The game's components, registered under the names scenes and templates use.

namespace engine {
class Engine;
}

namespace whirlix {

// Registers every game component (and the engine's own). Safe to call more than once.
void RegisterGameComponents();
// Adds the engine modules the game runs on (physics, taps), before the first scene loads.
void AddGameModules(engine::Engine& engine);

}  // namespace whirlix
