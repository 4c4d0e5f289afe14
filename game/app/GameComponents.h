#pragma once
// The game's components, registered under the names scenes and templates use.

namespace whirlix {

// Registers every game component (and the engine's own). Safe to call more than once.
void RegisterGameComponents();

}  // namespace whirlix
