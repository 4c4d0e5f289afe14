#pragma once
// The few POSIX calls the settings store makes, behind one seam so that a test can make any of
// them fail (a full disk, a failing fsync, a refused rename) without a broken disk.
//   FileOps             the calls
//   DefaultFileOps      the real ones
//   SetFolderSyncHook   what a folder sync is where fsync does not reach lasting storage
//   WriteFileAtomically replace a file with new bytes, all or nothing
//   ReadRegularFile     read a whole file from outside, safely: no hang on a FIFO or device,
//                       no unbounded memory for /dev/zero or a huge file

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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
  // fstat(2). Not pure, so that a test double need not forward it.
  virtual int Fstat(int fd, struct stat* status);
};

// The real calls. One shared instance; it holds no state.
std::shared_ptr<FileOps> DefaultFileOps();

// Where the system's fsync does not reach lasting storage, the platform says what does: a
// browser keeps the data folder in memory and writes it to IndexedDB when asked
// (engine/platform/web/). Once set, DefaultFileOps' FsyncDirectory calls the hook with the
// folder instead of fsync and answers success, so the last step of every save (the settings
// store's, WriteFileAtomically's) starts the write to lasting storage. Empty: fsync, as before.
// Set it before the first save, from the frame loop's thread.
using FolderSyncHook = std::function<void(const std::filesystem::path& folder)>;
void SetFolderSyncHook(FolderSyncHook hook);

// Replaces `file` with `bytes` the way the settings store writes: a temporary file beside it
// (`<file>.tmp`, created anew with mode 0600), synced, then renamed over it and the folder synced, so that a kill or a power
// cut leaves the old file or the new one, never half of one. Throws std::runtime_error naming
// the step that failed and why (errno is still the step's); the temporary file is removed then
// and `file` is untouched. A caller that writes more into the folder and syncs it once at the
// end says SyncFolder::ByCaller.
enum class SyncFolder { Now, ByCaller };
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         FileOps& files = *DefaultFileOps(), SyncFolder sync = SyncFolder::Now);

// What ReadRegularFile found at a path.
struct FileRead {
  enum class Status {
    Read,        // `bytes` holds the whole file
    Missing,     // nothing at the path (ENOENT, a dangling symbolic link included)
    NotRegular,  // a folder, FIFO, socket or device: never read, so it cannot block or flood
    TooLarge,    // a regular file longer than the limit; read no further than the limit
    Failed,      // open, fstat or read failed for another reason (EMFILE, EACCES, EIO, ...)
  };
  Status status = Status::Failed;
  std::string bytes;
  int error = 0;       // errno for Missing and Failed
  std::string reason;  // for a log line, without the path: "cannot open: Too many open files",
                       // "is a FIFO, not a regular file", "is larger than 1 MiB"

  bool Ok() const { return status == Status::Read; }
};

// Reads a file that comes from outside the program (a profile, a script, a scene, a seed).
// Opens it non-blocking, so that a FIFO with no writer answers at once instead of waiting
// forever, accepts regular files only (checked with fstat on the open descriptor, so the check
// and the read see the same file), and reads at most `maxBytes`. EINTR is retried.
FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                         FileOps& files = *DefaultFileOps());

// "16 MiB", "1 KiB", "300 bytes": a size limit as the messages state it.
std::string DescribeSize(std::size_t bytes);

}  // namespace engine
