#pragma once
// The few POSIX calls the settings store makes, behind one seam so that a test can make any of
// them fail (a full disk, a failing fsync, a refused rename) without a broken disk.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace engine {

// Each call behaves as the POSIX call it names: on failure it answers -1 and sets errno.
// Descriptors are plain POSIX file descriptors.
class FileOps {
 public:
  virtual ~FileOps() = default;

  virtual int Open(const std::filesystem::path& file, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Link(const std::filesystem::path& existing, const std::filesystem::path& newName) = 0;
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Unlink(const std::filesystem::path& file) = 0;
  // Opens the folder, fsyncs it and closes it, so that a rename inside it survives a power cut.
  // An empty path means the current folder.
  virtual int FsyncDirectory(const std::filesystem::path& folder) = 0;
};

// The real calls. One shared instance; it holds no state.
std::shared_ptr<FileOps> DefaultFileOps();

// Replaces `file` with `bytes` the way the settings store writes: a temporary file beside it
// (`<file>.tmp`), synced, then renamed over it and the folder synced, so that a kill or a power
// cut leaves the old file or the new one, never half of one. Throws std::runtime_error naming
// the step that failed and why; the temporary file is removed then and `file` is untouched.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         FileOps& files = *DefaultFileOps());

}  // namespace engine
