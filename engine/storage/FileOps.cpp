#include "engine/storage/FileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {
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

void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileOps& files) {
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  auto fail = [&](const char* step) {
    return std::runtime_error(std::string(step) + " " + temporary.string() + ": " +
                              std::strerror(errno));
  };
  int fd = files.Open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
  files.FsyncDirectory(file.parent_path());
}

}  // namespace engine
