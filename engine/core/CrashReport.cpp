#include "engine/core/CrashReport.h"

#if defined(__EMSCRIPTEN__)

namespace engine::CrashReport {

// In the browser a fault is a trap that ends the program with a JavaScript exception, whose
// stack the page's console shows; no signal handler would run, and there is no backtrace().
void Install(const std::filesystem::path&, std::string_view, std::string_view) {}
void PrepareThread() {}

}  // namespace engine::CrashReport

#else

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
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
// The program's own file in memory, [programStart, programEnd), and the address it was loaded at
// (its load bias): a frame inside it is reported as an offset into the file, which addr2line
// reads the same whatever address the system loaded it at.
std::uintptr_t programStart = 0, programEnd = 0, programBias = 0;
// "1e72c7bd...": the program's GNU build id in hex, empty when it has none.
char buildId[2 * 64 + 1] = "";
// "addr2line -Cfip -e FILE": the command that names the report's frames, FILE holding this very
// program's symbols.
char symbolsCommand[256] = "";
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

void WriteHex(int fd, std::uintptr_t value) {
  char digits[2 + 2 * sizeof value];
  int at = sizeof digits;
  do {
    digits[--at] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value > 0 && at > 2);
  digits[--at] = 'x';
  digits[--at] = '0';
  WriteAll(fd, digits + at, sizeof digits - static_cast<std::size_t>(at));
}

// `value` in decimal with at least `width` digits (a date's "04").
void WritePadded(int fd, long long value, int width) {
  char digits[20];
  int at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while ((value > 0 || static_cast<int>(sizeof digits) - at < width) && at > 0);
  WriteAll(fd, digits + at, sizeof digits - static_cast<std::size_t>(at));
}

// The time now in UTC, "2027-01-04T10:17:53Z". gmtime is not safe in a handler, so the date is
// worked out from the days since 1970 (Howard Hinnant's civil-from-days).
void WriteUtcNow(int fd) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long seconds = now.tv_sec;
  long long days = seconds / 86400, inDay = seconds % 86400;
  if (inDay < 0) {
    inDay += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const long long month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  WritePadded(fd, year, 4);
  WriteText(fd, "-");
  WritePadded(fd, month, 2);
  WriteText(fd, "-");
  WritePadded(fd, day, 2);
  WriteText(fd, "T");
  WritePadded(fd, inDay / 3600, 2);
  WriteText(fd, ":");
  WritePadded(fd, inDay / 60 % 60, 2);
  WriteText(fd, ":");
  WritePadded(fd, inDay % 60, 2);
  WriteText(fd, "Z");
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

// The frames inside the program as offsets into its file, each a return address less one byte
// so that it points into the call, separated by spaces.
void WriteProgramOffsets(int fd, void* const* frames, int count) {
  for (int i = 0; i < count; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (address <= programStart || address > programEnd) continue;
    WriteText(fd, " ");
    WriteHex(fd, address - 1 - programBias);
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
  WriteText(fd, "[crash] at ");
  WriteUtcNow(fd);
  WriteText(fd, ", build id ");
  WriteText(fd, buildId[0] ? buildId : "unknown");
  WriteText(fd, "\n[crash] symbols: ");
  WriteText(fd, symbolsCommand);
  WriteProgramOffsets(fd, frames, count);
  WriteText(fd, "\n");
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

// The GNU build id among the notes of one loaded segment, in hex into buildId.
void ReadBuildIdNote(const unsigned char* notes, std::size_t size) {
  std::size_t at = 0;
  while (at + sizeof(ElfW(Nhdr)) <= size) {
    ElfW(Nhdr) note;
    std::memcpy(&note, notes + at, sizeof note);
    const std::size_t name = at + sizeof note;
    const std::size_t desc = name + ((note.n_namesz + 3) & ~3u);
    const std::size_t next = desc + ((note.n_descsz + 3) & ~3u);
    if (next > size) return;
    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
        std::memcmp(notes + name, "GNU", 4) == 0) {
      const std::size_t bytes = std::min<std::size_t>(note.n_descsz, (sizeof buildId - 1) / 2);
      for (std::size_t i = 0; i < bytes; ++i) {
        buildId[2 * i] = "0123456789abcdef"[notes[desc + i] >> 4];
        buildId[2 * i + 1] = "0123456789abcdef"[notes[desc + i] & 0xf];
      }
      buildId[2 * bytes] = '\0';
      return;
    }
    at = next;
  }
}

// The first object dl_iterate_phdr lists is the program itself: where it lies, and its notes.
int ReadProgram(dl_phdr_info* info, std::size_t, void*) {
  programBias = info->dlpi_addr;
  programStart = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD) {
      programStart = std::min<std::uintptr_t>(programStart, start);
      programEnd = std::max<std::uintptr_t>(programEnd, start + segment.p_memsz);
    }
    if (segment.p_type == PT_NOTE && !buildId[0])
      ReadBuildIdNote(reinterpret_cast<const unsigned char*>(start), segment.p_memsz);
  }
  return 1;  // the program alone
}

// What a report needs to know about the program, read once before any handler can run.
void ReadProgramIdentity() {
  dl_iterate_phdr(ReadProgram, nullptr);
  // The package's symbols when they are installed, else the program itself (a build's program
  // keeps its debug information; a packaged one without whirlix-dbgsym names only "??").
  std::string command = "addr2line -Cfip -e ";
  const std::string id = buildId;
  const std::string symbols = id.size() > 2 ? "/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" +
                                                  id.substr(2) + ".debug"
                                            : "";
  if (!symbols.empty() && access(symbols.c_str(), R_OK) == 0) {
    command += symbols;
  } else {
    char program[200] = "";
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    command += length > 0 ? std::string(program, static_cast<std::size_t>(length)) : "whirlix";
  }
  const std::size_t length = std::min(command.size(), sizeof symbolsCommand - 1);
  std::memcpy(symbolsCommand, command.data(), length);
  symbolsCommand[length] = '\0';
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
  ReadProgramIdentity();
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
