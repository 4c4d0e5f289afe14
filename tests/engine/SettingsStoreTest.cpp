// SettingsStore against the real file system, in a fresh mkdtemp folder per test. Sections:
//   Fixture and FaultyFileOps   helpers; the one fake is a FileOps that fails a chosen call
//   Entries and file format     round trip, byte-stable files, dirty tracking, UTF-8 repair
//   Load and recovery           where entries come from, unusable files kept aside, stray tmp,
//                               unreadable and special files left alone, saves held
//   Save protocol               the backup rotation, a failure at each step, retried writes
//   The caller's damage         a file the caller cannot read kept aside, the backup kept
//   Modes                       files 0600, folders 0700
//   Saves in the background     on disk before they count, coalesced, waited for
#include "engine/storage/SettingsStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string, std::less<>>;

// ---- Fixture and FaultyFileOps ---------------------------------------------------------------

enum class Fault {
  None,
  KeepAside,        // renames other than the tmp's fail (moving an unusable file aside)
  OpenTemp,         // opening <file>.tmp fails
  WriteFullDisk,    // the first write moves half the bytes, every later one fails with ENOSPC
  SyncTemp,         // fsync fails
  CloseTemp,        // close of the tmp closes it but reports EIO
  RemoveOldBackup,  // unlinking <file>.bak fails
  LinkBackup,       // link fails
  Replace,          // renaming the tmp over the file fails
  SyncFolder,       // fsync of the folder fails
};

// The real calls, except the one chosen to fail. Write can also be made short or interrupted
// without failing, which a correct writer must absorb.
class FaultyFileOps final : public FileOps {
 public:
  Fault fault = Fault::None;
  int faultErrno = EIO;
  std::size_t writeLimit = 0;  // > 0: each write moves at most this many bytes
  int interruptions = 0;       // the next this many writes fail with EINTR and move nothing
  // Opening this file for reading fails with faultErrno, this many times (a process out of
  // descriptors, EMFILE, for a moment).
  fs::path failReadOf;
  int readFailures = 0;

  int Open(const fs::path& file, int flags, mode_t mode) override {
    if (fault == Fault::OpenTemp && IsTemp(file)) return Failed(faultErrno);
    if (readFailures > 0 && file == failReadOf && (flags & O_ACCMODE) == O_RDONLY) {
      --readFailures;
      return Failed(faultErrno);
    }
    int fd = real_->Open(file, flags, mode);
    if (IsTemp(file)) tempFd_ = fd;
    wroteOnce_ = false;
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    return real_->Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (interruptions > 0) {
      --interruptions;
      return Failed(EINTR);
    }
    if (fault == Fault::WriteFullDisk) {
      if (wroteOnce_) return Failed(ENOSPC);
      wroteOnce_ = true;
      return real_->Write(fd, data, size / 2);
    }
    if (writeLimit > 0) size = std::min(size, writeLimit);
    return real_->Write(fd, data, size);
  }
  int Fsync(int fd) override {
    return fault == Fault::SyncTemp ? Failed(faultErrno) : real_->Fsync(fd);
  }
  int Close(int fd) override {
    int result = real_->Close(fd);  // really closed either way: no descriptor leaks
    if (fault == Fault::CloseTemp && fd == tempFd_) return Failed(faultErrno);
    return result;
  }
  int Link(const fs::path& existing, const fs::path& newName) override {
    return fault == Fault::LinkBackup ? Failed(faultErrno) : real_->Link(existing, newName);
  }
  int Rename(const fs::path& from, const fs::path& to) override {
    if (fault == Fault::Replace && IsTemp(from)) return Failed(faultErrno);
    if (fault == Fault::KeepAside && !IsTemp(from)) return Failed(faultErrno);
    return real_->Rename(from, to);
  }
  int Unlink(const fs::path& file) override {
    if (fault == Fault::RemoveOldBackup && file.extension() == ".bak") return Failed(faultErrno);
    return real_->Unlink(file);
  }
  int FsyncDirectory(const fs::path& folder) override {
    return fault == Fault::SyncFolder ? Failed(faultErrno) : real_->FsyncDirectory(folder);
  }

 private:
  static bool IsTemp(const fs::path& file) { return file.extension() == ".tmp"; }
  static int Failed(int error) {
    errno = error;
    return -1;
  }

  std::shared_ptr<FileOps> real_ = DefaultFileOps();
  int tempFd_ = -1;
  bool wroteOnce_ = false;
};

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// True when one recent log line contains every part.
bool Logged(std::initializer_list<std::string_view> parts) {
  for (const std::string& line : Log::Recent(Log::Capacity)) {
    if (std::all_of(parts.begin(), parts.end(),
                    [&](std::string_view part) { return line.find(part) != std::string::npos; }))
      return true;
  }
  return false;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "whirlix-prefs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr) << std::strerror(errno);
    folder_ = name;
    main_ = folder_ / "prefs.json";
    backup_ = folder_ / "prefs.json.bak";
    temp_ = folder_ / "prefs.json.tmp";
    Log::Clear();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // What a fresh store finds in the main file now.
  Entries Reload(const fs::path& file) {
    SettingsStore store(file);
    store.Load();
    return store.Entries();
  }

  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_, main_, backup_, temp_;
};

// ---- Entries and file format -----------------------------------------------------------------

TEST_F(SettingsStoreTest, AwkwardTextsSurviveARoundTripThroughANewFolder) {
  const Entries awkward = {
      {"", "empty key"},
      {"empty value", ""},
      {"quotes", R"(say "hi" and 'bye')"},
      {"back\\slash", "C:\\Users\\ann\\"},
      {"lines", "one\ntwo\r\nthree\ttab"},
      {"controls", "\x01\x1f\x7f"},
      {std::string("nul\0key", 7), std::string("a\0b", 3)},
      {"unicode", "é 日本語 🏎 \u2028 end"},
      {R"({"looks":"like json"})", "[1, 2]"},
      {"long", std::string(100000, 'x')},
  };
  const fs::path file = folder_ / "not" / "yet" / "prefs.json";
  SettingsStore writer(file);
  ASSERT_EQ(writer.Load().source, LoadSource::Missing);
  for (const auto& [key, value] : awkward) writer.SetString(key, value);
  SaveResult saved = writer.Save();
  ASSERT_TRUE(saved.ok) << saved.message;
  EXPECT_TRUE(saved.written);

  SettingsStore reader(file);
  EXPECT_EQ(reader.Load().source, LoadSource::Main);
  EXPECT_EQ(reader.Entries(), awkward);
  EXPECT_EQ(reader.GetString("quotes"), awkward.at("quotes"));
  EXPECT_EQ(reader.GetString("absent", "fallback"), "fallback");
  EXPECT_FALSE(reader.Get("absent").has_value());
}

TEST_F(SettingsStoreTest, EqualEntriesGiveByteEqualFilesWithSortedKeys) {
  // Two histories that end in the same entries.
  const fs::path first = folder_ / "a.json", second = folder_ / "b.json";
  SettingsStore one(first), two(second);
  for (const char* key : {"zeta", "alpha", "mid", "Alpha"}) one.SetString(key, "v");
  two.SetString("mid", "old");
  two.SetString("scratch", "gone soon");
  for (const char* key : {"Alpha", "mid", "zeta", "alpha"}) two.SetString(key, "v");
  two.DeleteKey("scratch");
  ASSERT_TRUE(one.Save().ok);
  ASSERT_TRUE(two.Save().ok);

  const std::string text = ReadBytes(first);
  EXPECT_EQ(text, ReadBytes(second));
  // Byte order of the keys: upper case sorts before lower case.
  std::size_t upper = text.find("\"Alpha\""), lower = text.find("\"alpha\"");
  std::size_t mid = text.find("\"mid\""), zeta = text.find("\"zeta\"");
  ASSERT_NE(zeta, std::string::npos);
  EXPECT_LT(upper, lower);
  EXPECT_LT(lower, mid);
  EXPECT_LT(mid, zeta);
}

TEST_F(SettingsStoreTest, OnlyRealChangesMakeTheStoreDirtyAndCleanSavesWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(SettingsStore&)> edit;
    bool dirty;
  };
  const Case cases[] = {
      {"set the value it has", [](SettingsStore& s) { s.SetString("music", "on"); }, false},
      {"delete an absent key", [](SettingsStore& s) { s.DeleteKey("absent"); }, false},
      {"set a new key", [](SettingsStore& s) { s.SetString("name", "Ann"); }, true},
      {"change a value", [](SettingsStore& s) { s.SetString("music", "off"); }, true},
      {"delete a key", [](SettingsStore& s) { s.DeleteKey("music"); }, true},
      {"delete all", [](SettingsStore& s) { s.DeleteAll(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    {
      SettingsStore seed(main_);
      seed.SetString("music", "on");
      seed.SetString("laps", "3");
      ASSERT_TRUE(seed.Save().ok);
    }
    const std::string before = ReadBytes(main_);

    SettingsStore store(main_);
    ASSERT_EQ(store.Load().source, LoadSource::Main);
    EXPECT_FALSE(store.Dirty());
    c.edit(store);
    EXPECT_EQ(store.Dirty(), c.dirty);
    SaveResult saved = store.Save();
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.written, c.dirty);
    EXPECT_FALSE(store.Dirty());
    // A skipped save leaves everything alone: no backup rotation either.
    EXPECT_EQ(fs::exists(backup_), c.dirty);
    if (!c.dirty) {
      EXPECT_EQ(ReadBytes(main_), before);
    }
    EXPECT_EQ(Reload(main_), store.Entries());
  }
}

TEST_F(SettingsStoreTest, InvalidUtf8IsRepairedAtSetStringAndSavesCleanly) {
  struct Case {
    std::string input, stored;
  };
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const Case cases[] = {
      {"a\x80z", "a" + bad + "z"},                  // stray continuation byte
      {"end\xC3", "end" + bad},                     // sequence cut off at the end
      {"\xC0\xAF", bad + bad},                      // overlong form of '/'
      {"\xED\xA0\x80", bad + bad + bad},            // UTF-16 surrogate
      {"\xF4\x90\x80\x80", bad + bad + bad + bad},  // past U+10FFFF
      {"\xF0\x9F\x8F"
       "x",
       bad + "x"},                               // 4-byte lead, 2 bytes, then ASCII
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF itself is fine
      {"\xE2\x82\xAC \xF0\x9F\x8F\x8E", "\xE2\x82\xAC \xF0\x9F\x8F\x8E"},  // valid: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    SettingsStore store(main_);
    store.SetString("value", c.input);
    store.SetString(c.input, "as key");
    EXPECT_EQ(store.Get("value"), c.stored);
    EXPECT_EQ(store.Get(c.stored), "as key");
    SaveResult saved = store.Save();
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(Reload(main_), store.Entries());
  }
}

// ---- Load and recovery -----------------------------------------------------------------------

const std::regex KeptAsideName(R"(prefs\.json(\.bak)?\.corrupt-\d{8}T\d{6}Z(-\d+)?)");

TEST_F(SettingsStoreTest, LoadTakesTheFirstUsableFileAndKeepsAsideTheUnusable) {
  enum class State { Absent, Good, Bad };
  struct Case {
    const char* name;
    State main, backup;
    LoadSource source;
    std::size_t keptAside;
  };
  const Case cases[] = {
      {"good main, no backup", State::Good, State::Absent, LoadSource::Main, 0},
      {"good main, bad backup is not read", State::Good, State::Bad, LoadSource::Main, 0},
      {"nothing at all", State::Absent, State::Absent, LoadSource::Missing, 0},
      {"bad main, good backup", State::Bad, State::Good, LoadSource::Backup, 1},
      {"no main, good backup", State::Absent, State::Good, LoadSource::Backup, 0},
      {"bad main, bad backup", State::Bad, State::Bad, LoadSource::Defaults, 2},
      {"no main, bad backup", State::Absent, State::Bad, LoadSource::Defaults, 1},
      {"bad main, no backup", State::Bad, State::Absent, LoadSource::Defaults, 1},
  };
  const std::string mainGood = R"({"from": "main"})", backupGood = R"({"from": "backup"})";
  const std::string mainBad = R"({"from": "ma)", backupBad = std::string("\x00\x01\x02", 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (c.main != State::Absent) WriteBytes(main_, c.main == State::Good ? mainGood : mainBad);
    if (c.backup != State::Absent) {
      WriteBytes(backup_, c.backup == State::Good ? backupGood : backupBad);
    }

    SettingsStore store(main_);
    LoadResult loaded = store.Load();
    EXPECT_EQ(loaded.source, c.source);
    ASSERT_EQ(loaded.keptAside.size(), c.keptAside);
    const std::string expected = c.source == LoadSource::Main     ? "main"
                                 : c.source == LoadSource::Backup ? "backup"
                                                                  : "";
    EXPECT_EQ(store.GetString("from"), expected);
    // Every kept-aside file still holds exactly what was unusable.
    for (const fs::path& aside : loaded.keptAside) {
      const std::string name = aside.filename().string();
      EXPECT_TRUE(std::regex_match(name, KeptAsideName)) << name;
      const bool wasBackup = name.starts_with("prefs.json.bak.");
      EXPECT_EQ(ReadBytes(aside), wasBackup ? backupBad : mainBad);
    }
    // Recovery leaves the store dirty, so the next save puts a good main file back.
    const bool recovered = c.source == LoadSource::Backup || c.source == LoadSource::Defaults;
    EXPECT_EQ(store.Dirty(), recovered);
    ASSERT_TRUE(store.Save().ok);
    EXPECT_EQ(fs::exists(main_), c.source != LoadSource::Missing);
    EXPECT_EQ(Reload(main_), store.Entries());
  }
}

TEST_F(SettingsStoreTest, UnusableMainFallsBackToBackupWhichTheNextSaveWritesAsMain) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // part of the logged reason
  };
  const Case cases[] = {
      {"truncated", "{\n  \"laps\": \"3\",\n  \"na", "line 3, column 6"},
      {"garbage bytes", std::string("\xFF\xFE\x00garbage", 10), "syntax error"},
      {"a JSON array", R"(["laps", "3"])", "top level is a JSON array"},
      {"a number member", R"({"laps": "3", "volume": 7})", R"(member "volume" is a JSON number)"},
      {"an empty file", "", "empty"},
      {"trailing junk", R"({"laps": "3"} x)", "syntax error"},
  };
  const std::string backupText = "{\n  \"laps\": \"5\",\n  \"name\": \"Ann\"\n}\n";
  const Entries backupEntries = {{"laps", "5"}, {"name", "Ann"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Log::Clear();
    WriteBytes(main_, c.bytes);
    WriteBytes(backup_, backupText);

    SettingsStore store(main_);
    LoadResult loaded = store.Load();
    EXPECT_EQ(loaded.source, LoadSource::Backup);
    EXPECT_EQ(store.Entries(), backupEntries);
    ASSERT_EQ(loaded.keptAside.size(), 1u);
    const std::string aside = loaded.keptAside[0].filename().string();
    EXPECT_TRUE(std::regex_match(aside, KeptAsideName)) << aside;
    EXPECT_EQ(ReadBytes(loaded.keptAside[0]), c.bytes);
    EXPECT_FALSE(fs::exists(main_));
    EXPECT_TRUE(Logged({"[prefs] ", "prefs.json: ", c.reason, "; kept aside as " + aside}));

    SaveResult saved = store.Save();
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_TRUE(saved.written);
    SettingsStore again(main_);
    EXPECT_EQ(again.Load().source, LoadSource::Main);
    EXPECT_EQ(again.Entries(), backupEntries);
    // The backup was the only good copy on disk; the save must not have replaced it.
    EXPECT_EQ(ReadBytes(backup_), backupText);
  }
}

TEST_F(SettingsStoreTest, KeepAsideNameCountsUpWhileTheNameIsTaken) {
  using namespace std::chrono;
  const system_clock::time_point when = sys_days{2026y / 12 / 22} + 22h + 15min;
  const std::string base = "prefs.json.corrupt-20261222T221500Z";
  EXPECT_EQ(KeepAsideName(main_, when), folder_ / base);
  WriteBytes(folder_ / base, "first");
  WriteBytes(folder_ / (base + "-1"), "second");
  EXPECT_EQ(KeepAsideName(main_, when), folder_ / (base + "-2"));
}

TEST_F(SettingsStoreTest, AnUnusableFileThatCannotBeMovedAsideIsNeverOverwritten) {
  const std::string badMain = "not json", backupText = R"({"laps": "5"})";
  WriteBytes(main_, badMain);
  WriteBytes(backup_, backupText);
  auto ops = std::make_shared<FaultyFileOps>();
  ops->fault = Fault::KeepAside;
  SettingsStore store(main_, ops);
  LoadResult loaded = store.Load();
  EXPECT_EQ(loaded.source, LoadSource::Backup);
  EXPECT_TRUE(loaded.keptAside.empty());
  EXPECT_EQ(store.GetString("laps"), "5");

  // While the rename keeps failing, saving would destroy the bad file: the save refuses.
  SaveResult refused = store.Save();
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.failedStep, SaveStep::KeepAside);
  EXPECT_EQ(ReadBytes(main_), badMain);
  EXPECT_EQ(ReadBytes(backup_), backupText);

  ops->fault = Fault::None;
  ASSERT_TRUE(store.Save().ok);
  EXPECT_EQ(Reload(main_), (Entries{{"laps", "5"}}));
  EXPECT_EQ(ReadBytes(backup_), backupText);
  EXPECT_EQ(FolderNames().size(), 3u);  // main, backup and the kept-aside bad file
  bool keptBadFile = false;
  for (const std::string& name : FolderNames()) {
    if (std::regex_match(name, KeptAsideName)) keptBadFile = ReadBytes(folder_ / name) == badMain;
  }
  EXPECT_TRUE(keptBadFile);
}

TEST_F(SettingsStoreTest, ATmpFileLeftByACrashIsIgnoredAtLoad) {
  for (bool withMain : {true, false}) {
    SCOPED_TRACE(withMain ? "beside a good main file" : "alone");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (withMain) WriteBytes(main_, R"({"laps": "3"})");
    WriteBytes(temp_, R"({"laps": "99", "half writ)");

    SettingsStore store(main_);
    LoadResult loaded = store.Load();
    EXPECT_EQ(loaded.source, withMain ? LoadSource::Main : LoadSource::Missing);
    EXPECT_TRUE(loaded.keptAside.empty());
    EXPECT_EQ(store.GetString("laps"), withMain ? "3" : "");

    store.SetString("name", "Ann");
    ASSERT_TRUE(store.Save().ok);
    EXPECT_FALSE(fs::exists(temp_));
    EXPECT_EQ(Reload(main_), store.Entries());
  }
}

// A file that is there but could not be read may be perfectly good: nothing is moved, the backup
// is not taken in its place, and no save replaces it until a load reads it.
TEST_F(SettingsStoreTest, AFileThatCannotBeOpenedIsLeftAloneAndHoldsSavesUntilALoadReadsIt) {
  struct Case {
    const char* name;
    bool failMain;  // else the main file is missing and the backup fails
    int error;
  };
  const Case cases[] = {
      {"out of descriptors", true, EMFILE},
      {"system out of files", true, ENFILE},
      {"permission denied", true, EACCES},
      {"input/output error", true, EIO},
      {"backup out of descriptors, no main", false, EMFILE},
  };
  const std::string mainText = "{\n  \"coins\": \"8\"\n}\n";
  const std::string backupText = "{\n  \"coins\": \"5\"\n}\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Log::Clear();
    if (c.failMain) WriteBytes(main_, mainText);
    WriteBytes(backup_, backupText);
    const std::vector<std::string> before = FolderNames();

    auto ops = std::make_shared<FaultyFileOps>();
    ops->failReadOf = c.failMain ? main_ : backup_;
    ops->readFailures = 1;
    ops->faultErrno = c.error;
    SettingsStore store(main_, ops);
    LoadResult loaded = store.Load();
    EXPECT_EQ(loaded.source, LoadSource::Unreadable);
    EXPECT_TRUE(loaded.keptAside.empty());
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_TRUE(Logged({"[prefs] ", "cannot read", std::strerror(c.error), "not saved"}));

    // The game plays on from defaults; what it saves must not replace the unread profile.
    store.SetString("coins", "2");
    SaveResult refused = store.Save();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.failedStep, SaveStep::LoadFailed);
    EXPECT_EQ(refused.error, c.error);
    EXPECT_EQ(FolderNames(), before);
    if (c.failMain) {
      EXPECT_EQ(ReadBytes(main_), mainText);
    }
    EXPECT_EQ(ReadBytes(backup_), backupText);

    // The next load reads: everything as it was, and saves work again.
    LoadResult again = store.Load();
    EXPECT_EQ(again.source, c.failMain ? LoadSource::Main : LoadSource::Backup);
    EXPECT_EQ(store.GetString("coins"), c.failMain ? "8" : "5");
    store.SetString("coins", "9");
    ASSERT_TRUE(store.Save().ok);
    EXPECT_EQ(Reload(main_), (Entries{{"coins", "9"}}));
  }
}

// Special files at the names: none may block the load or fill memory, and none is moved or
// replaced. A regular file past the size limit is damaged and kept aside like any other.
TEST_F(SettingsStoreTest, SpecialFilesNeitherHangTheLoadNorAreReplacedAndHugeFilesAreKeptAside) {
  enum class Kind { Fifo, DevZero, Folder, Huge };
  struct Case {
    const char* name;
    Kind kind;
    bool atBackup;  // else at the main file, with a good backup beside it
    LoadSource source;
    const char* reason;
  };
  const Case cases[] = {
      {"FIFO as the main file", Kind::Fifo, false, LoadSource::Unreadable, "is a FIFO"},
      {"FIFO as the backup", Kind::Fifo, true, LoadSource::Unreadable, "is a FIFO"},
      {"/dev/zero as the main file", Kind::DevZero, false, LoadSource::Unreadable,
       "is a character device"},
      {"a folder as the main file", Kind::Folder, false, LoadSource::Unreadable, "is a folder"},
      {"a file past 1 MiB", Kind::Huge, false, LoadSource::Backup, "larger than 1 MiB"},
  };
  const std::string backupText = R"({"coins": "5"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Log::Clear();
    const fs::path special = c.atBackup ? backup_ : main_;
    if (!c.atBackup) WriteBytes(backup_, backupText);
    switch (c.kind) {
      case Kind::Fifo: ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0) << std::strerror(errno); break;
      case Kind::DevZero: fs::create_symlink("/dev/zero", special); break;
      case Kind::Folder: fs::create_directory(special); break;
      case Kind::Huge:
        WriteBytes(special, "{\"coins\": \"" + std::string(SettingsStore::MaxFileBytes, '7') + "\"}");
        break;
    }
    const fs::file_type type = fs::symlink_status(special).type();

    SettingsStore store(main_);
    LoadResult loaded = store.Load();
    EXPECT_EQ(loaded.source, c.source);
    EXPECT_TRUE(Logged({"[prefs] ", c.reason}));
    store.SetString("coins", "2");
    SaveResult saved = store.Save();
    if (c.source == LoadSource::Unreadable) {
      EXPECT_EQ(loaded.keptAside.size(), 0u);
      EXPECT_EQ(saved.failedStep, SaveStep::LoadFailed);
      EXPECT_EQ(fs::symlink_status(special).type(), type) << "left where it is";
      if (!c.atBackup) {
        EXPECT_EQ(ReadBytes(backup_), backupText);
      }
    } else {
      ASSERT_EQ(loaded.keptAside.size(), 1u);
      EXPECT_EQ(fs::file_size(loaded.keptAside[0]), SettingsStore::MaxFileBytes + 13);
      EXPECT_TRUE(saved.ok) << saved.message;
      EXPECT_EQ(Reload(main_), (Entries{{"coins", "2"}}));
    }
  }
}

TEST_F(SettingsStoreTest, AFileOfExactlyTheSizeLimitLoads) {
  const std::string padding(SettingsStore::MaxFileBytes - std::string(R"({"k": ""})").size(), 'p');
  WriteBytes(main_, R"({"k": ")" + padding + R"("})");
  ASSERT_EQ(fs::file_size(main_), SettingsStore::MaxFileBytes);
  SettingsStore store(main_);
  EXPECT_EQ(store.Load().source, LoadSource::Main);
  EXPECT_EQ(store.GetString("k").size(), padding.size());
}

// ---- Save protocol ---------------------------------------------------------------------------

TEST_F(SettingsStoreTest, EachSaveKeepsThePreviousMainFileAsBackup) {
  SettingsStore store(main_);
  store.SetString("laps", "1");
  ASSERT_TRUE(store.Save().ok);
  EXPECT_FALSE(fs::exists(backup_));  // nothing to back up on the first save

  for (const char* laps : {"2", "3"}) {
    const std::string previous = ReadBytes(main_);
    store.SetString("laps", laps);
    ASSERT_TRUE(store.Save().ok);
    EXPECT_EQ(ReadBytes(backup_), previous);
    EXPECT_EQ(store.GetString("laps"), Reload(main_).at("laps"));
  }
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"prefs.json", "prefs.json.bak"}));
}

// The browser's file system and FAT have no hard links: the backup is then a copy.
TEST_F(SettingsStoreTest, WithoutHardLinksEachSaveStillKeepsThePreviousFileAsBackup) {
  for (int error : {EMLINK, EPERM, ENOTSUP}) {
    SCOPED_TRACE(std::strerror(error));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    auto ops = std::make_shared<FaultyFileOps>();
    ops->fault = Fault::LinkBackup;
    ops->faultErrno = error;
    SettingsStore store(main_, ops);
    store.SetString("laps", "1");
    ASSERT_TRUE(store.Save().ok);
    for (const char* laps : {"2", "3"}) {
      const std::string previous = ReadBytes(main_);
      store.SetString("laps", laps);
      SaveResult saved = store.Save();
      ASSERT_TRUE(saved.ok) << saved.message;
      EXPECT_EQ(ReadBytes(backup_), previous);
      EXPECT_EQ(Reload(main_).at("laps"), laps);
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"prefs.json", "prefs.json.bak"}));
  }
}

TEST_F(SettingsStoreTest, AFailureAtAnyStepKeepsTheLastGoodFileAndTheNextSaveRetries) {
  struct Case {
    Fault fault;
    int error;
    SaveStep step;
  };
  const Case cases[] = {
      {Fault::OpenTemp, EACCES, SaveStep::OpenTemp},
      {Fault::WriteFullDisk, ENOSPC, SaveStep::WriteTemp},
      {Fault::SyncTemp, EIO, SaveStep::SyncTemp},
      {Fault::CloseTemp, EIO, SaveStep::CloseTemp},
      {Fault::RemoveOldBackup, EPERM, SaveStep::RemoveOldBackup},
      {Fault::LinkBackup, EIO, SaveStep::LinkBackup},
      {Fault::Replace, EBUSY, SaveStep::Replace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Log::Clear();
    auto ops = std::make_shared<FaultyFileOps>();
    SettingsStore store(main_, ops);
    // Two good saves, so there is an old backup for the rotation to replace.
    store.SetString("laps", "1");
    ASSERT_TRUE(store.Save().ok);
    store.SetString("laps", "2");
    ASSERT_TRUE(store.Save().ok);
    const std::string lastGood = ReadBytes(main_);

    store.SetString("laps", "3");
    store.SetString("name", "Ann");
    ops->fault = c.fault;
    ops->faultErrno = c.error;
    SaveResult failed = store.Save();
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.failedStep, c.step);
    EXPECT_EQ(failed.error, c.error);
    EXPECT_NE(failed.message.find(std::strerror(c.error)), std::string::npos) << failed.message;
    EXPECT_TRUE(Logged({"[prefs] ", failed.message}));
    EXPECT_TRUE(store.Dirty());
    EXPECT_EQ(ReadBytes(main_), lastGood);
    EXPECT_EQ(Reload(main_), (Entries{{"laps", "2"}}));
    EXPECT_FALSE(fs::exists(temp_));

    ops->fault = Fault::None;
    SaveResult retried = store.Save();
    ASSERT_TRUE(retried.ok) << retried.message;
    EXPECT_TRUE(retried.written);
    EXPECT_FALSE(store.Dirty());
    EXPECT_EQ(Reload(main_), (Entries{{"laps", "3"}, {"name", "Ann"}}));
    EXPECT_EQ(ReadBytes(backup_), lastGood);
    EXPECT_FALSE(fs::exists(temp_));
  }
}

// When the backup is the last good copy (the main name missing, dangling or kept aside), a save
// leaves it alone until the new main file is in place, and a failed save leaves it too.
TEST_F(SettingsStoreTest, ASaveNeverRemovesTheLastGoodCopyBeforeTheNewFileIsInPlace) {
  enum class Main { Missing, Dangling, Damaged };
  struct Case {
    const char* name;
    Main main;
  };
  const Case cases[] = {
      {"no main file", Main::Missing},
      {"a dangling link as the main file", Main::Dangling},
      {"a damaged main file", Main::Damaged},
  };
  const std::string backupText = "{\n  \"coins\": \"8\"\n}\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    WriteBytes(backup_, backupText);
    if (c.main == Main::Dangling) fs::create_symlink(folder_ / "gone.json", main_);
    if (c.main == Main::Damaged) WriteBytes(main_, "{\"coins\": ");

    auto ops = std::make_shared<FaultyFileOps>();
    SettingsStore store(main_, ops);
    ASSERT_EQ(store.Load().source, LoadSource::Backup);
    EXPECT_EQ(store.GetString("coins"), "8");
    store.SetString("coins", "9");

    ops->fault = Fault::Replace;
    EXPECT_EQ(store.Save().failedStep, SaveStep::Replace);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup_)));
    EXPECT_EQ(ReadBytes(backup_), backupText);

    ops->fault = Fault::None;
    ASSERT_TRUE(store.Save().ok);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(main_)));
    EXPECT_EQ(Reload(main_), (Entries{{"coins", "9"}}));
    EXPECT_EQ(ReadBytes(backup_), backupText) << "still the last good copy before this save";

    // From here on the main file is this store's own: the rotation resumes.
    const std::string saved = ReadBytes(main_);
    store.SetString("coins", "10");
    ASSERT_TRUE(store.Save().ok);
    EXPECT_EQ(ReadBytes(backup_), saved);
  }
}

TEST_F(SettingsStoreTest, AFailedFolderSyncIsReportedAndRetried) {
  auto ops = std::make_shared<FaultyFileOps>();
  SettingsStore store(main_, ops);
  store.SetString("laps", "1");
  ops->fault = Fault::SyncFolder;
  SaveResult failed = store.Save();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.failedStep, SaveStep::SyncFolder);
  // The rename had happened: the new file is in place, only its durability is unconfirmed.
  EXPECT_EQ(Reload(main_), (Entries{{"laps", "1"}}));
  EXPECT_TRUE(store.Dirty());

  ops->fault = Fault::None;
  SaveResult retried = store.Save();
  EXPECT_TRUE(retried.ok && retried.written) << retried.message;
  EXPECT_FALSE(store.Dirty());
}

TEST_F(SettingsStoreTest, ShortAndInterruptedWritesAreCompleted) {
  struct Case {
    const char* name;
    std::size_t writeLimit;
    int interruptions;
  };
  const Case cases[] = {
      {"three bytes per write", 3, 0},
      {"interrupted twice", 0, 2},
      {"both", 1, 5},
  };
  // The file a plain save produces, to compare byte for byte.
  const fs::path reference = folder_ / "reference.json";
  auto fill = [](SettingsStore& store) {
    store.SetString("name", "Ann \"the fast\"");
    store.SetString("car", std::string(500, 'r'));
  };
  SettingsStore plain(reference);
  fill(plain);
  ASSERT_TRUE(plain.Save().ok);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(main_);
    auto ops = std::make_shared<FaultyFileOps>();
    ops->writeLimit = c.writeLimit;
    ops->interruptions = c.interruptions;
    SettingsStore store(main_, ops);
    fill(store);
    SaveResult saved = store.Save();
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(ReadBytes(main_), ReadBytes(reference));
  }
}

// ---- WriteFileAtomically: the same steps for one file (the device id, the radar photo) -----------

TEST_F(SettingsStoreTest, WriteFileAtomicallyReplacesTheFileOrLeavesItAsItWas) {
  const fs::path photo = folder_ / "Whirlix.png";
  const std::string newer(100'000, 'n');
  struct Case {
    Fault fault;
    const char* named;  // in the error; null: the write succeeds
  };
  for (Case c : {Case{Fault::None, nullptr}, Case{Fault::OpenTemp, "cannot create"},
                 Case{Fault::WriteFullDisk, "cannot write"}, Case{Fault::SyncTemp, "cannot sync"},
                 Case{Fault::Replace, "cannot rename"}}) {
    SCOPED_TRACE(c.named ? c.named : "no fault");
    WriteBytes(photo, "older");
    FaultyFileOps ops;
    ops.fault = c.fault;
    ops.writeLimit = 4096;  // short writes are completed, never taken for the whole
    if (!c.named) {
      WriteFileAtomically(photo, newer, ops);
      EXPECT_EQ(ReadBytes(photo), newer);
    } else {
      try {
        WriteFileAtomically(photo, newer, ops);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find(c.named), std::string::npos) << failure.what();
        EXPECT_NE(std::string(failure.what()).find("Whirlix.png.tmp"), std::string::npos) << failure.what();
      }
      EXPECT_EQ(ReadBytes(photo), "older");
    }
    EXPECT_FALSE(fs::exists(folder_ / "Whirlix.png.tmp"));
  }
}

// A save its own load would refuse (past MaxFileBytes) never replaces the last good files.
TEST_F(SettingsStoreTest, ASaveTooLargeToLoadIsRefusedAndTheLastGoodFilesStay) {
  SettingsStore store(main_);
  store.SetString("coins", "502");
  ASSERT_TRUE(store.Save().ok);
  store.SetString("coins", "503");
  ASSERT_TRUE(store.Save().ok);
  const std::string main = ReadBytes(main_), backup = ReadBytes(backup_);

  store.SetString("name", std::string(SettingsStore::MaxFileBytes, 'n'));
  for (int attempt = 0; attempt < 2; ++attempt) {
    SaveResult saved = store.Save();
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.failedStep, SaveStep::TooLarge);
    EXPECT_EQ(saved.error, EFBIG);
    EXPECT_EQ(ReadBytes(main_), main);
    EXPECT_EQ(ReadBytes(backup_), backup);
  }
  EXPECT_TRUE(Logged({"not saving", "more than the 1 MiB a load reads"}));
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"prefs.json", "prefs.json.bak"}));
  EXPECT_EQ(Reload(main_).at("coins"), "503");
}

// ---- The caller's damage ---------------------------------------------------------------------

// The game finds an entry it cannot read in a file the store loaded: that file goes aside, the
// backup is read for what it holds and stays until a save has put a new main file in place.
TEST_F(SettingsStoreTest, AFileTheCallerRejectsIsKeptAsideAndTheBackupIsKept) {
  {
    SettingsStore store(main_);
    store.SetString("coins", "502");
    ASSERT_TRUE(store.Save().ok);
    store.SetString("coins", "garbled");
    ASSERT_TRUE(store.Save().ok);
  }
  const std::string damaged = ReadBytes(main_), backup = ReadBytes(backup_);
  SettingsStore store(main_);
  ASSERT_EQ(store.Load().source, LoadSource::Main);
  std::optional<Entries> fromBackup = store.ReadBackup();
  ASSERT_TRUE(fromBackup);
  EXPECT_EQ(fromBackup->at("coins"), "502");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"prefs.json", "prefs.json.bak"}))
      << "reading the backup moves nothing";

  const fs::path aside = store.RejectLoadedFile("entry coins cannot be read");
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(ReadBytes(aside), damaged);
  EXPECT_TRUE(Logged({"entry coins cannot be read", "kept aside as"}));
  EXPECT_TRUE(store.Dirty());
  EXPECT_TRUE(store.RejectLoadedFile("again").empty()) << "only once";
  EXPECT_FALSE(store.ReadBackup()) << "the entries no longer come from the main file";

  store.SetString("coins", "502");
  ASSERT_TRUE(store.Save().ok);
  EXPECT_EQ(ReadBytes(backup_), backup) << "no rotation: the new file replaced no good one";
  store.SetString("coins", "503");
  ASSERT_TRUE(store.Save().ok);
  EXPECT_EQ(Reload(backup_).at("coins"), "502") << "from now on each save rotates as before";
}

// ---- Modes -----------------------------------------------------------------------------------

// Whatever the umask lets through, the profile is the player's alone: with umask 0, files are
// still 0600 and new folders 0700. A tmp left behind 0644 does not pass its mode on.
TEST_F(SettingsStoreTest, FilesAre0600AndNewFoldersAre0700) {
  const mode_t umaskBefore = ::umask(0);
  auto mode = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  };
  const fs::path nested = folder_ / "data" / "whirlix";
  const fs::path file = nested / "prefs.json";
  SettingsStore store(file);
  store.SetString("coins", "1");
  ASSERT_TRUE(store.Save().ok);
  EXPECT_EQ(mode(folder_ / "data"), 0700u);
  EXPECT_EQ(mode(nested), 0700u);
  EXPECT_EQ(mode(file), 0600u);

  WriteBytes(nested / "prefs.json.tmp", "left by a crash");
  ::chmod((nested / "prefs.json.tmp").c_str(), 0644);
  store.SetString("coins", "2");
  ASSERT_TRUE(store.Save().ok);
  EXPECT_EQ(mode(file), 0600u);
  EXPECT_EQ(mode(nested / "prefs.json.bak"), 0600u);

  const fs::path id = nested / "device-id";
  WriteBytes(id.string() + ".tmp", "old");
  ::chmod((id.string() + ".tmp").c_str(), 0644);
  WriteFileAtomically(id, "0123456789abcdef\n");
  EXPECT_EQ(mode(id), 0600u);

  ::chmod(folder_.c_str(), 0755);
  std::error_code error;
  EXPECT_TRUE(CreateFolders(folder_, error)) << error.message();
  EXPECT_EQ(mode(folder_), 0755u) << "a folder that exists keeps its mode";
  EXPECT_FALSE(CreateFolders(file / "below", error)) << "a file is in the way";
  EXPECT_EQ(error, std::errc::not_a_directory);
  ::umask(umaskBefore);
}

// ---- Saves in the background -----------------------------------------------------------------

// The real calls, but the fsync of each tmp waits until the test opens the gate: the disk is
// slow, and the test sees what the store says meanwhile.
class GatedFileOps final : public FileOps {
 public:
  int Open(const fs::path& file, int flags, mode_t mode) override {
    if (file.extension() == ".tmp") ++tmpOpens;
    return real_->Open(file, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    return real_->Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return real_->Write(fd, data, size);
  }
  int Fsync(int fd) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --waiting_;
    return real_->Fsync(fd);
  }
  int Close(int fd) override { return real_->Close(fd); }
  int Link(const fs::path& a, const fs::path& b) override { return real_->Link(a, b); }
  int Rename(const fs::path& a, const fs::path& b) override { return real_->Rename(a, b); }
  int Unlink(const fs::path& file) override { return real_->Unlink(file); }
  int FsyncDirectory(const fs::path& folder) override { return real_->FsyncDirectory(folder); }

  void WaitUntilAFsyncWaits() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ > 0; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::atomic<int> tmpOpens = 0;

 private:
  std::shared_ptr<FileOps> real_ = DefaultFileOps();
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

TEST_F(SettingsStoreTest, ABackgroundSaveCountsOnlyOnDiskAndLaterOnesAreCoalesced) {
  auto ops = std::make_shared<GatedFileOps>();
  SettingsStore store(main_, ops);
  store.Load();
  store.SetString("coins", "1");
  store.SaveInBackground();  // returns while the disk waits
  ops->WaitUntilAFsyncWaits();
  EXPECT_TRUE(store.Dirty()) << "not on disk yet, so not saved";
  EXPECT_FALSE(fs::exists(main_));
  for (const char* coins : {"2", "3", "4"}) {
    store.SetString("coins", coins);
    store.SaveInBackground();
  }
  ops->Open();
  store.WaitForSaves();
  EXPECT_FALSE(store.Dirty());
  EXPECT_EQ(Reload(main_).at("coins"), "4");
  EXPECT_EQ(ops->tmpOpens, 2) << "the first text, then the newest of the three that waited";
  EXPECT_EQ(Reload(backup_).at("coins"), "1");

  store.SetString("coins", "5");
  store.SaveInBackground();
  store.SetString("coins", "6");
  SaveResult saved = store.Save();  // a pause or the quit: waits for the writer, then saves
  EXPECT_TRUE(saved.ok && saved.written);
  EXPECT_EQ(Reload(main_).at("coins"), "6");
  EXPECT_FALSE(store.Dirty());
}

// A failed background save is logged on the owner's thread and leaves the store dirty; the
// next save writes it.
TEST_F(SettingsStoreTest, AFailedBackgroundSaveStaysDirtyAndIsLoggedWhenWaitedFor) {
  auto ops = std::make_shared<FaultyFileOps>();
  ops->fault = Fault::OpenTemp;
  ops->faultErrno = ENOSPC;
  SettingsStore store(main_, ops);
  store.Load();
  store.SetString("coins", "1");
  store.SaveInBackground();
  store.WaitForSaves();
  EXPECT_TRUE(store.Dirty());
  EXPECT_TRUE(Logged({"cannot save", "No space left on device"}));
  ops->fault = Fault::None;
  store.SaveInBackground();
  store.WaitForSaves();
  EXPECT_FALSE(store.Dirty());
  EXPECT_EQ(Reload(main_).at("coins"), "1");
}

}  // namespace
}  // namespace engine
