#include "engine/core/Log.h"

#include <cstdio>
#include <deque>

namespace engine {
namespace {

struct LogState {
  std::deque<std::string> lines;
  std::FILE* file = nullptr;
  bool echoAll = false;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string FormatLogLine(std::string_view tag, std::string_view message) {
  std::string line;
  if (!tag.empty()) {
    line.reserve(tag.size() + message.size() + 3);
    line += '[';
    line += tag;
    line += "] ";
  }
  line += message;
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
  const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  if (state.file) {
    std::fprintf(state.file, "%s%s\n", prefix, line.c_str());
    std::fflush(state.file);
  }
  if (level != LogLevel::Info || state.echoAll) std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
  state.lines.push_back(std::move(line));
  if (state.lines.size() > Capacity) state.lines.pop_front();
}

void Log::OpenFile(const std::filesystem::path& file) {
  CloseFile();
  State().file = std::fopen(file.c_str(), "a");
  if (!State().file) Warning("log", "cannot open " + file.string() + " for writing; logging to memory only");
}

void Log::CloseFile() {
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
}

std::vector<std::string> Log::Recent(std::size_t count) {
  const auto& lines = State().lines;
  std::size_t first = lines.size() > count ? lines.size() - count : 0;
  return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()};
}

void Log::Clear() { State().lines.clear(); }

void Log::SetEchoAll(bool echo) { State().echoAll = echo; }

}  // namespace engine
