#include "engine/core/CrashReport.h"

#if defined(__EMSCRIPTEN__)

namespace engine::CrashReport {

// In the browser a fault is a trap that ends the program with a JavaScript exception, whose
// stack the page's console shows; no signal handler would run, and there is no backtrace().
void Install(const std::filesystem::path&, std::string_view, std::string_view) {}
void PrepareThread() {}

}  // namespace engine::CrashReport

#else

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>

namespace engine::CrashReport {
namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr int MaxFrames = 64;

// What the handler needs, made ready outside it: a handler may only call async-signal-safe
// functions, so nothing is allocated or formatted there but plain copies of bytes.
int logFd = -1;
char heading[256] = "";
std::size_t headingLength = 0;
bool installed = false;
// The handler runs on a stack of its own, so that a stack overflow can still be reported: the
// main thread's is this one, every other thread's is its ThreadStack.
constexpr std::size_t HandlerStackBytes = 64 * 1024;
alignas(16) char handlerStack[HandlerStackBytes];

// A thread's alternate stack, set when the thread prepares and taken down before it is freed at
// the thread's end (a stack still in use by the system must not be freed).
struct ThreadStack {
  std::unique_ptr<char[]> bytes;
  ~ThreadStack() {
    if (!bytes) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
};

void WriteAll(int fd, const char* data, std::size_t length) {
  while (fd >= 0 && length > 0) {
    ssize_t written = write(fd, data, length);
    if (written <= 0) return;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// The signal's number in decimal, without printf.
void WriteNumber(int fd, int value) {
  char digits[12];
  int at = sizeof digits;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0 && at > 0);
  if (value < 0 && at > 0) digits[--at] = '-';
  WriteAll(fd, digits + at, sizeof digits - static_cast<std::size_t>(at));
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGABRT: return "SIGABRT (aborted)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    default: return "a fatal signal";
  }
}

void Report(int fd, int signal, void* const* frames, int count) {
  WriteAll(fd, heading, headingLength);
  WriteText(fd, "fatal signal ");
  WriteNumber(fd, signal);
  WriteText(fd, ", ");
  WriteText(fd, SignalName(signal));
  WriteText(fd, "; backtrace:\n");
  backtrace_symbols_fd(frames, count, fd);
}

extern "C" void OnFatalSignal(int signal) {
  void* frames[MaxFrames];
  int count = backtrace(frames, MaxFrames);
  Report(STDERR_FILENO, signal, frames, count);
  Report(logFd, signal, frames, count);
  if (logFd >= 0) fsync(logFd);
  // The handler was installed to run once (SA_RESETHAND): the signal now does what it always
  // does. A fault returns to the faulting instruction and faults again; a raised signal is
  // raised once more.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void PrepareThread() {
  static thread_local ThreadStack own;
  if (own.bytes) return;
  stack_t current{};
  // The main thread's is set by Install; a thread set up elsewhere keeps its own.
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  own.bytes = std::make_unique<char[]>(HandlerStackBytes);
  stack_t stack{};
  stack.ss_sp = own.bytes.get();
  stack.ss_size = HandlerStackBytes;
  if (sigaltstack(&stack, nullptr) != 0) own.bytes.reset();
}

void Install(const std::filesystem::path& logFile, std::string_view program, std::string_view version) {
  std::string text = "[crash] " + std::string(program) + " " + std::string(version) + ": ";
  headingLength = std::min(text.size(), sizeof heading - 1);
  std::memcpy(heading, text.data(), headingLength);
  int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  if (logFd >= 0) close(logFd);
  logFd = fd;
  if (installed) return;
  installed = true;
  // backtrace() loads its unwinder on first use, which is not safe inside a handler: use it once.
  void* warmUp[1];
  backtrace(warmUp, 1);
  stack_t stack{};
  stack.ss_sp = handlerStack;
  stack.ss_size = sizeof handlerStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action{};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : FatalSignals) sigaction(signal, &action, nullptr);
}

}  // namespace engine::CrashReport

#endif  // __EMSCRIPTEN__
