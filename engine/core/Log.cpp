#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <deque>

namespace engine {
namespace {

struct LogState {
  std::deque<std::string> lines;
  std::FILE* file = nullptr;
  std::filesystem::path path;
  long long fileBytes = 0;
  bool echoAll = false;
};

// "2026-12-25T22:33:15.123Z ": when a line of the file was written, in UTC to the millisecond.
std::string TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps just the part below a second: 1500123 ms since the epoch gives 123.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

// Built on first use, so a line logged while other statics are being constructed still finds a
// ready state.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string EscapeLogText(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a plain char may be negative for UTF-8 bytes and would then pass the test
    // for codes below 0x20.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      // High digit first: the escape byte 0x1B gives 1 and then b, written as \x1b.
      out += Hex[byte >> 4];
      out += Hex[byte & 0xF];
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F, the C1 controls (U+0085 is a line break to some readers).
      const auto low = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += Hex[low >> 4];
      out += Hex[low & 0xF];
    } else if (byte == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FormatLogLine(std::string_view tag, std::string_view message) {
  std::string line;
  if (!tag.empty()) {
    // The 3 covers the brackets and the space; escapes can still make the line longer.
    line.reserve(tag.size() + message.size() + 3);
    line += '[';
    line += EscapeLogText(tag);
    line += "] ";
  }
  line += EscapeLogText(message);
  return line;
}

void Log::Info(std::string_view tag, std::string_view message) {
  Write(LogLevel::Info, tag, message);
}
void Log::Warning(std::string_view tag, std::string_view message) {
  Write(LogLevel::Warning, tag, message);
}
void Log::Error(std::string_view tag, std::string_view message) {
  Write(LogLevel::Error, tag, message);
}

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
  LogState& state = State();
  std::string line = FormatLogLine(tag, message);
  // The prefix goes to the file and standard error only; the line kept in memory carries no level.
  const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  if (state.file) {
    const int written = std::fprintf(state.file, "%s%s%s\n", TimeStamp().c_str(), prefix, line.c_str());
    // Flushed after every line, so that a crash does not lose lines still in the stdio buffer.
    std::fflush(state.file);
    // A failed print returns a negative number, which must not reduce the count.
    if (written > 0) state.fileBytes += written;
    // A long session keeps its log within bounds too: past the limit it starts a new file.
    if (state.fileBytes > Log::MaxFileBytes) {
      // A copy, because OpenFile takes its argument by reference and assigns the state's path
      // while using it.
      const std::filesystem::path path = state.path;
      OpenFile(path);
    }
  }
  if (level != LogLevel::Info || state.echoAll) std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
  // The move comes last, since the prints above still read the line's text.
  state.lines.push_back(std::move(line));
  if (state.lines.size() > Capacity) state.lines.pop_front();
}

void Log::OpenFile(const std::filesystem::path& file) {
  CloseFile();
  // The previous log is kept as <name>.1 once it has grown past the limit.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(file, ignored) &&
      std::filesystem::file_size(file, ignored) > static_cast<std::uintmax_t>(MaxFileBytes)) {
    std::filesystem::path kept = file;
    kept += ".1";
    std::filesystem::rename(file, kept, ignored);
  }
  auto refuse = [&](const std::string& why) {
    Warning("log", "cannot log to " + file.string() + ": " + why + "; logging to memory only");
  };
  // O_NONBLOCK: opening a FIFO for writing would wait for a reader; with none it fails at once
  // (ENXIO), and one with a reader is refused below.
  int fd;
  do {
    // 0600: the log lies in the data folder, beside the profile, and is the player's alone.
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    refuse(error == ENXIO ? std::string("it is a FIFO or socket, not a regular file")
                          : std::string("cannot open: ") + std::strerror(error));
    return;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    refuse("it is not a regular file");
    return;
  }
  // A regular file never blocks; the flag is cleared so that writes behave as usual.
  if (const int flags = ::fcntl(fd, F_GETFL); flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  State().file = ::fdopen(fd, "a");
  State().path = file;
  State().fileBytes = static_cast<long long>(status.st_size);
  if (!State().file) {
    const int error = errno;
    ::close(fd);
    refuse(std::string("cannot open: ") + std::strerror(error));
  }
}

void Log::CloseFile() {
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
}

std::vector<std::string> Log::Recent(std::size_t count) {
  const auto& lines = State().lines;
  // With 1000 lines and a count of 200 this starts at 800; the comparison keeps the unsigned
  // subtraction from wrapping when fewer are held.
  std::size_t first = lines.size() > count ? lines.size() - count : 0;
  return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()};
}

void Log::Clear() { State().lines.clear(); }

void Log::SetEchoAll(bool echo) { State().echoAll = echo; }

}  // namespace engine
