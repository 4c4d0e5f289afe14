// The log: one message is one line whatever text it quotes, and the log file is only ever a
// regular file.
#include "engine/core/Log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <iterator>
#include <string>

#include "engine/storage/SettingsStore.h"
#include "support/TestEngine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Log, ControlCharactersAreEscapedAndOtherTextIsKept) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"two\nlines", "two\\nlines"},
      {"cr\r lf\n tab\t", "cr\\r lf\\n tab\\t"},
      {std::string("nul\0bell\x07", 9), "nul\\x00bell\\x07"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"next line \xC2\x85 csi \xC2\x9B", "next line \\u0085 csi \\u009b"},
      {"line sep \xE2\x80\xA8 para sep \xE2\x80\xA9", "line sep \\u2028 para sep \\u2029"},
      {"é 日本 🏎 \xC2\xA0 \\n stays", "é 日本 🏎 \xC2\xA0 \\n stays"},
      {"cut \xC2", "cut \xC2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeLogText(c.text), c.shown) << ::testing::PrintToString(c.text);
  }
  EXPECT_EQ(FormatLogLine("ta\ng", "a\nb"), "[ta\\ng] a\\nb");
}

// A member name of prefs.json is quoted in the warning about it; it must not start a line of
// its own in the file, on standard error or in the dump's lines.
TEST(Log, AForgedLineInAQuotedNameStaysInsideItsOwnLine) {
  whirlix::testing::TempDir folder;
  const fs::path logFile = folder.Path() / "whirlix.log";
  Log::Clear();
  Log::OpenFile(logFile);
  {
    std::ofstream out(folder.Path() / "prefs.json", std::ios::binary);
    out << R"({"x\n[prefs] loaded 99 settings from prefs.json": 1})";
  }
  SettingsStore store(folder.Path() / "prefs.json");
  store.Load();
  Log::CloseFile();

  const std::string written = ReadBytes(logFile);
  EXPECT_NE(written.find("x\\n[prefs] loaded 99"), std::string::npos) << written;
  EXPECT_EQ(written.find("\n[prefs] loaded 99"), std::string::npos) << written;
  for (const std::string& line : Log::Recent()) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST(Log, OnlyARegularFileBecomesTheLogFile) {
  struct Case {
    const char* name;
    bool withReader;  // a FIFO that another process reads
  };
  for (Case c : {Case{"a FIFO nobody reads", false}, Case{"a FIFO with a reader", true}}) {
    SCOPED_TRACE(c.name);
    whirlix::testing::TempDir folder;
    const fs::path fifo = folder.Path() / "whirlix.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const int reader = c.withReader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    Log::Clear();
    Log::OpenFile(fifo);  // returns at once: a blocking open would wait here for a reader
    Log::Info("test", "not into the FIFO");
    Log::CloseFile();
    bool refused = false;
    for (const std::string& line : Log::Recent()) {
      refused |= line.starts_with("[log] cannot log to ") &&
                 line.find("logging to memory only") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    if (reader >= 0) {
      char byte;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
      ::close(reader);
    }
  }

  whirlix::testing::TempDir folder;
  const fs::path file = folder.Path() / "whirlix.log";
  Log::OpenFile(file);
  Log::Warning("test", "kept");
  Log::CloseFile();
  // The file's line carries its UTC time; the line kept in memory does not.
  EXPECT_TRUE(std::regex_match(ReadBytes(file), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z warning: \[test\] kept\n)")))
      << ReadBytes(file);
  EXPECT_EQ(Log::Recent(1).back(), "[test] kept");
}

// A log past its size limit is kept as <name>.1 and a new one begun, at the open and during a
// session alike.
TEST(Log, ALogPastItsLimitIsKeptAsTheOneBefore) {
  whirlix::testing::TempDir folder;
  const fs::path file = folder.Path() / "whirlix.log";
  const std::string line(1000, 'x');
  {
    std::ofstream old(file);
    for (long long i = 0; i <= Log::MaxFileBytes / 1000; ++i) old << "old " << line << "\n";
  }
  Log::OpenFile(file);
  Log::Info("test", "first of the new log");
  EXPECT_TRUE(fs::exists(folder.Path() / "whirlix.log.1"));
  EXPECT_NE(ReadBytes(folder.Path() / "whirlix.log.1").find("old x"), std::string::npos);
  EXPECT_LT(fs::file_size(file), 1000u);
  for (long long i = 0; i <= Log::MaxFileBytes / 1000; ++i) Log::Info("test", line);
  Log::Info("test", "after the limit");
  Log::CloseFile();
  EXPECT_LT(fs::file_size(file), static_cast<std::uintmax_t>(Log::MaxFileBytes / 4))
      << "a new file began during the session";
  EXPECT_NE(ReadBytes(file).find("after the limit"), std::string::npos);
  EXPECT_EQ(ReadBytes(folder.Path() / "whirlix.log.1").find("old x"), std::string::npos)
      << "the one before is the session's own first file now";
}

}  // namespace
}  // namespace engine
