#include "engine/storage/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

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
    if (const FolderSyncHook& hook = FolderSync(); hook) {
      hook(folder);
      return 0;
    }
    const char* name = folder.empty() ? "." : folder.c_str();
    int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);  // read-only descriptor: closing it cannot lose data
    errno = error;
    return result;
  }
};

}  // namespace

std::shared_ptr<FileOps> DefaultFileOps() {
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

std::string DescribeSize(std::size_t bytes) {
  constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;
  if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
  if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, FileOps& files) {
  FileRead result;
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
  if (!S_ISREG(status.st_mode)) {
    files.Close(fd);
    result.status = FileRead::Status::NotRegular;
    result.reason = std::string("is ") + KindOf(status.st_mode) + ", not a regular file";
    return result;
  }
  // The size fstat gives is a hint (the file may grow while it is read); the limit is enforced
  // on what is read, one byte past it telling "too large" from "exactly the limit".
  const std::size_t hint = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  result.bytes.reserve(std::min(hint, maxBytes) + 1);
  char buffer[16 * 1024];
  for (;;) {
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
