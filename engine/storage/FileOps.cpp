#include "engine/storage/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// A function-local static is built at first use, so the hook can be set even while other static
// objects are still being initialised.
FolderSyncHook& FolderSync() {
  static FolderSyncHook hook;
  return hook;
}

}  // namespace

void SetFolderSyncHook(FolderSyncHook hook) {
  FolderSync() = std::move(hook);
}

int FileOps::Fstat(int fd, struct stat* status) {
  return ::fstat(fd, status);
}

namespace {

class PosixFileOps final : public FileOps {
 public:
  int Open(const std::filesystem::path& file, int flags, mode_t mode) override {
    return ::open(file.c_str(), flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Link(const std::filesystem::path& existing, const std::filesystem::path& newName) override {
    return ::link(existing.c_str(), newName.c_str());
  }
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int Unlink(const std::filesystem::path& file) override { return ::unlink(file.c_str()); }

  int FsyncDirectory(const std::filesystem::path& folder) override {
    // The hook returns nothing, so success is all that can be answered here.
    if (const FolderSyncHook& hook = FolderSync(); hook) {
      hook(folder);
      return 0;
    }
    // The parent path of a bare name such as "a.json" is empty, and open would refuse an empty
    // path.
    const char* name = folder.empty() ? "." : folder.c_str();
    int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = ::fsync(fd);
    // Closing may overwrite errno, so the value fsync left is put back for the caller.
    int error = errno;
    ::close(fd);  // read-only descriptor: closing it cannot lose data
    errno = error;
    return result;
  }
};

}  // namespace

std::shared_ptr<FileOps> DefaultFileOps() {
  // The static pointer keeps the object alive until the program ends, so the references used as
  // default arguments stay valid between calls.
  static const std::shared_ptr<FileOps> ops = std::make_shared<PosixFileOps>();
  return ops;
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileOps& files,
                         SyncFolder sync) {
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  auto fail = [&](const char* step) {
    return std::runtime_error(std::string(step) + " " + temporary.string() + ": " +
                              std::strerror(errno));
  };
  // 0600: what the game writes in its data folder is the player's alone. A tmp left by a crash
  // goes first, since O_TRUNC would keep its mode.
  files.Unlink(temporary);
  int fd = files.Open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw fail("cannot create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = files.Write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  const bool written = done == bytes.size();
  const bool synced = written && files.Fsync(fd) == 0;
  int savedErrno = errno;
  files.Close(fd);
  errno = savedErrno;
  if (!synced) {
    files.Unlink(temporary);
    errno = savedErrno;
    throw fail(written ? "cannot sync" : "cannot write");
  }
  if (files.Rename(temporary, file) != 0) {
    savedErrno = errno;
    files.Unlink(temporary);
    errno = savedErrno;
    throw fail("cannot rename");
  }
  if (sync == SyncFolder::Now) files.FsyncDirectory(file.parent_path());
}

namespace {

// What a non-regular file is, for the message.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a plain file";
}

}  // namespace

// Uses a larger unit only for exact multiples, so nothing is rounded: 2048 gives "2 KiB", while
// 1536 stays "1536 bytes".
std::string DescribeSize(std::size_t bytes) {
  constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;
  if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
  if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, FileOps& files) {
  FileRead result;
  // Takes the error as an argument because the callers close the descriptor first, which may
  // change errno.
  auto failed = [&](FileRead::Status status, int error, const char* step) {
    result.status = status;
    result.error = error;
    result.reason = std::string(step) + ": " + std::strerror(error);
    return result;
  };
  int fd;
  do {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. O_NOCTTY: a
    // terminal device given as a file must not become the controlling terminal.
    fd = files.Open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    return failed(error == ENOENT ? FileRead::Status::Missing : FileRead::Status::Failed, error,
                  "cannot open");
  }
  struct stat status {};
  if (files.Fstat(fd, &status) != 0) {
    const int error = errno;
    files.Close(fd);
    return failed(FileRead::Status::Failed, error, "cannot examine");
  }
  // Checked before the first read; error stays 0 because no call failed.
  if (!S_ISREG(status.st_mode)) {
    files.Close(fd);
    result.status = FileRead::Status::NotRegular;
    result.reason = std::string("is ") + KindOf(status.st_mode) + ", not a regular file";
    return result;
  }
  // The size fstat gives is a hint (the file may grow while it is read); the limit is enforced
  // on what is read, one byte past it telling "too large" from "exactly the limit".
  const std::size_t hint = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  // The smaller of hint and limit keeps a huge reported size from reserving memory beyond the
  // limit; the extra byte is for the one that proves a file too large.
  result.bytes.reserve(std::min(hint, maxBytes) + 1);
  char buffer[16 * 1024];
  for (;;) {
    // With a limit of 4, the first read may take 5 bytes; after 3 have arrived, 2 more are
    // allowed. Room never reaches 0, because passing the limit returns below, so a result of 0
    // always means end of file.
    const std::size_t room = maxBytes + 1 - result.bytes.size();
    const ssize_t got = files.Read(fd, buffer, std::min(sizeof buffer, room));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      files.Close(fd);
      result.bytes.clear();
      return failed(FileRead::Status::Failed, error, "cannot read");
    }
    if (got == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(got));
    if (result.bytes.size() > maxBytes) {
      files.Close(fd);
      result.bytes.clear();
      // Clearing alone keeps the capacity, so the memory is asked back before the result is
      // returned.
      result.bytes.shrink_to_fit();
      result.status = FileRead::Status::TooLarge;
      result.reason = "is larger than " + DescribeSize(maxBytes);
      return result;
    }
  }
  files.Close(fd);  // read-only: a failing close loses nothing
  result.status = FileRead::Status::Read;
  return result;
}

}  // namespace engine

// ---- files a player names, files the game owns ------------------------------------------------

namespace engine {
namespace {

struct ProtectedFiles {
  std::mutex mutex;
  std::vector<std::filesystem::path> names;  // resolved as Resolved() does

  static ProtectedFiles& Instance() {
    static ProtectedFiles instance;
    return instance;
  }
};

// The absolute name with every folder and symbolic link that exists resolved.
std::filesystem::path Resolved(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  if (error) return file.lexically_normal();
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file `status` or the name `resolved` is one of the protected files.
bool Protected(const std::filesystem::path& resolved, const struct stat* status) {
  ProtectedFiles& files = ProtectedFiles::Instance();
  std::lock_guard lock(files.mutex);
  for (const std::filesystem::path& name : files.names) {
    if (name == resolved) return true;
    struct stat other {};
    if (status && ::stat(name.c_str(), &other) == 0 && SameFile(*status, other)) return true;
  }
  return false;
}

std::string Refusal(const std::filesystem::path& file, const std::string& why) {
  return "cannot write " + file.string() + ": " + why;
}

const char* const OwnFileReason =
    "it is one of the game's own files (the profile, its backup or temporary file, or the games "
    "database); name another file";

// WriteFileAtomically's calls, except that the temporary file is made anew and never through a
// symbolic link.
class NoFollowFileOps final : public FileOps {
 public:
  explicit NoFollowFileOps(FileOps& files) : files(files) {}
  int Open(const std::filesystem::path& file, int flags, mode_t mode) override {
    if (flags & O_CREAT) {
      files.Unlink(file);  // a stale temporary file, or a planted link: the name goes, not its target
      flags = (flags & ~O_TRUNC) | O_EXCL | O_NOFOLLOW;
    }
    return files.Open(file, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return files.Read(fd, buffer, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return files.Write(fd, data, size);
  }
  int Fsync(int fd) override { return files.Fsync(fd); }
  int Close(int fd) override { return files.Close(fd); }
  int Link(const std::filesystem::path& existing, const std::filesystem::path& newName) override {
    return files.Link(existing, newName);
  }
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return files.Rename(from, to);
  }
  int Unlink(const std::filesystem::path& file) override { return files.Unlink(file); }
  int FsyncDirectory(const std::filesystem::path& folder) override {
    return files.FsyncDirectory(folder);
  }

 private:
  FileOps& files;
};

}  // namespace

void ProtectFromOutput(const std::filesystem::path& file) {
  std::filesystem::path resolved = Resolved(file);
  ProtectedFiles& files = ProtectedFiles::Instance();
  std::lock_guard lock(files.mutex);
  if (std::find(files.names.begin(), files.names.end(), resolved) == files.names.end())
    files.names.push_back(std::move(resolved));
}

bool IsProtectedFromOutput(const std::filesystem::path& file) {
  struct stat status {};
  const bool exists = ::stat(file.c_str(), &status) == 0;
  return Protected(Resolved(file), exists ? &status : nullptr);
}

std::string WriteOutputFile(const std::filesystem::path& file, std::string_view bytes) {
  if (Protected(Resolved(file), nullptr)) return Refusal(file, OwnFileReason);
  // No O_TRUNC: nothing is lost before the checks below. O_NONBLOCK: a FIFO without a reader
  // fails at once (ENXIO) instead of waiting for one.
  int fd;
  do {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) return Refusal(file, "it is a FIFO or socket, not a regular file");
    return Refusal(file, std::strerror(errno));
  }
  auto fail = [&](const std::string& why) {
    ::close(fd);
    return Refusal(file, why);
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(status.st_mode))
    return fail(std::string("it is ") + KindOf(status.st_mode) + ", not a regular file");
  if (Protected(Resolved(file), &status)) return fail(OwnFileReason);
  // Back to blocking writes: a regular file never waits, and a short write is retried below.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (::ftruncate(fd, 0) != 0) return fail(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return fail(wrote < 0 ? std::strerror(errno) : "the disk took nothing");
    done += static_cast<std::size_t>(wrote);
  }
  if (::close(fd) != 0) return Refusal(file, std::strerror(errno));
  return {};
}

void ReplaceOwnFile(const std::filesystem::path& file, std::string_view bytes) {
  NoFollowFileOps files(*DefaultFileOps());
  WriteFileAtomically(file, bytes, files);
}

std::string LockDataFolder(const std::filesystem::path& folder) {
#if defined(__EMSCRIPTEN__)
  (void)folder;
  return {};
#else
  const std::filesystem::path file = folder / DataFolderLockName;
  // Held until the process ends: the descriptor is never closed. O_CLOEXEC: a program the game
  // starts does not hold the lock after the game ends.
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return "the lock file " + file.string() + " is not a regular file";
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      return "the game is already running with that data folder (" + folder.string() + ")";
    return "cannot lock the data folder " + folder.string() + ": " + std::strerror(error);
  }
  ProtectFromOutput(file);
  return {};
#endif
}

}  // namespace engine
