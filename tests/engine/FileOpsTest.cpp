// ReadRegularFile against real files of every kind in a fresh folder: what it reads, what it
// refuses, and that nothing it is given can make it wait or read without end; the folder sync
// hook at the end of every save.
#include "engine/storage/FileOps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "support/TestEngine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(FileOps, ReadRegularFileReadsPlainFilesOnlyAndNoFurtherThanTheLimit) {
  using Status = FileRead::Status;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // puts something at the path
    Status status;
    std::string bytes;   // what a Read answers
    const char* reason;  // part of the reason, for the others
  };
  const std::size_t limit = 100;
  const Case cases[] = {
      {"a small file", [](const fs::path& p) { WriteBytes(p, "{\"a\": \"1\"}"); }, Status::Read,
       "{\"a\": \"1\"}", ""},
      {"an empty file", [](const fs::path& p) { WriteBytes(p, ""); }, Status::Read, "", ""},
      {"exactly the limit", [&](const fs::path& p) { WriteBytes(p, std::string(limit, 'x')); },
       Status::Read, std::string(limit, 'x'), ""},
      {"one byte past the limit",
       [&](const fs::path& p) { WriteBytes(p, std::string(limit + 1, 'x')); }, Status::TooLarge,
       "", "is larger than 100 bytes"},
      {"nothing there", [](const fs::path&) {}, Status::Missing, "", "No such file"},
      {"a dangling link", [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); },
       Status::Missing, "", "No such file"},
      {"a link to a file",
       [](const fs::path& p) {
         WriteBytes(p.string() + ".real", "linked");
         fs::create_symlink(p.string() + ".real", p);
       },
       Status::Read, "linked", ""},
      {"a FIFO with no writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       Status::NotRegular, "", "is a FIFO, not a regular file"},
      {"/dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       Status::NotRegular, "", "is a character device"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, Status::NotRegular, "",
       "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    whirlix::testing::TempDir folder;
    const fs::path file = folder.Path() / "prefs.json";
    c.make(file);
    FileRead read = ReadRegularFile(file, limit);
    EXPECT_EQ(read.status, c.status) << read.reason;
    EXPECT_EQ(read.Ok(), c.status == Status::Read);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
    if (c.status == Status::Missing) {
      EXPECT_EQ(read.error, ENOENT);
    }
  }
}

TEST(FileOps, AFailingCallIsReportedWithItsStepAndErrno) {
  // Open fails as it does when the process is out of descriptors; fstat and read as on a bad
  // disk. The real calls otherwise, on a real file.
  struct FailingOps final : public FileOps {
    const char* failing;
    int Open(const fs::path& f, int flags, mode_t mode) override {
      return Fail("open") ? -1 : real->Open(f, flags, mode);
    }
    ssize_t Read(int fd, void* b, std::size_t n) override { return Fail("read") ? -1 : real->Read(fd, b, n); }
    int Fstat(int fd, struct stat* s) override { return Fail("fstat") ? -1 : real->Fstat(fd, s); }
    ssize_t Write(int fd, const void* d, std::size_t n) override { return real->Write(fd, d, n); }
    int Fsync(int fd) override { return real->Fsync(fd); }
    int Close(int fd) override {
      ++closes;
      return real->Close(fd);
    }
    int Link(const fs::path& a, const fs::path& b) override { return real->Link(a, b); }
    int Rename(const fs::path& a, const fs::path& b) override { return real->Rename(a, b); }
    int Unlink(const fs::path& f) override { return real->Unlink(f); }
    int FsyncDirectory(const fs::path& f) override { return real->FsyncDirectory(f); }
    bool Fail(const char* call) {
      if (std::strcmp(call, failing) != 0) return false;
      errno = error;
      return true;
    }
    int error = 0;
    int closes = 0;
    std::shared_ptr<FileOps> real = DefaultFileOps();
  };
  struct Case {
    const char* call;
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {"open", EMFILE, "cannot open: Too many open files"},
      {"open", EACCES, "cannot open: Permission denied"},
      {"fstat", EIO, "cannot examine: Input/output error"},
      {"read", EIO, "cannot read: Input/output error"},
  };
  whirlix::testing::TempDir folder;
  const fs::path file = folder.Path() / "prefs.json";
  WriteBytes(file, "{}");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::strerror(c.error));
    FailingOps ops;
    ops.failing = c.call;
    ops.error = c.error;
    FileRead read = ReadRegularFile(file, 1024, ops);
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.reason, c.reason);
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_EQ(ops.closes, std::strcmp(c.call, "open") == 0 ? 0 : 1) << "the descriptor is closed";
  }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Where fsync does not reach lasting storage (a browser's IndexedDB), every save's last step
// hands its folder to the platform's hook instead: the settings store's and the atomic writer's.
TEST(FileOps, EverySaveEndsByHandingItsFolderToTheFolderSyncHook) {
  whirlix::testing::TempDir folder;
  std::vector<fs::path> synced;
  SetFolderSyncHook([&](const fs::path& changed) { synced.push_back(changed); });
  struct Case {
    const char* what;
    std::function<void()> save;
  } cases[] = {
      {"WriteFileAtomically",
       [&] { WriteFileAtomically(folder.Path() / "device-id", "0123456789abcdef\n"); }},
      {"SettingsStore::Save",
       [&] {
         SettingsStore store(folder.Path() / "prefs.json");
         store.SetString("key", "value");
         ASSERT_TRUE(store.Save().ok);
       }},
  };
  for (const Case& c : cases) {
    synced.clear();
    c.save();
    EXPECT_EQ(synced, std::vector<fs::path>{folder.Path()}) << c.what;
  }
  SetFolderSyncHook(nullptr);
  synced.clear();
  WriteFileAtomically(folder.Path() / "device-id", "fedcba9876543210\n");
  EXPECT_TRUE(synced.empty()) << "without a hook, the folder is fsynced as before";
}

}  // namespace
}  // namespace engine
