/*
 * Passes the command line to RunGame and returns its result as the exit code.
 */
#include "game/app/GameMain.h"

int main(int argc, char** argv) { return whirlix::RunGame(argc, argv); }
