#pragma once
// Crash reports: a fatal signal (a segmentation fault, an abort, a bus error, an illegal
// instruction, a floating-point trap) writes one report to standard error and to the game's
// log file before the signal takes its default action (ending the process, with a core dump
// where the system keeps them). The report names the program and its version, the signal, and
// gives a backtrace of the thread that received it.

#include <filesystem>
#include <string_view>

namespace engine::CrashReport {

// Installs the handlers (once; a later call only changes the log file). `logFile` is appended
// to; when it cannot be opened the report goes to standard error alone.
void Install(const std::filesystem::path& logFile, std::string_view program, std::string_view version);

// Gives the calling thread an alternate signal stack of its own, freed when the thread ends. The
// handler runs on it, so that a thread whose stack overflowed still leaves its report; without
// one the handler would need the very stack that is gone, and the process would die silently.
// Install does this for the thread that calls it; every thread the game starts calls this first
// (engine/core/Worker.cpp). A second call on one thread does nothing.
void PrepareThread();

}  // namespace engine::CrashReport
