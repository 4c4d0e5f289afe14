#pragma once
// The whirlix program: reads the command line, sets up the data folder, the log, the
// configuration and the engine, plays from the splash scene, and writes the state dump.
//
// Exit statuses: 0 a normal end; 1 the game could not start or stopped on an error (the message
// says which file and why); 2 a bad command line or script, before the first frame.

namespace whirlix {

int RunGame(int argc, const char* const* argv);

}  // namespace whirlix
