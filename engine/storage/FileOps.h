#pragma once
// The few POSIX calls the settings store makes, behind one seam so that a test can make any of
// them fail (a full disk, a failing fsync, a refused rename) without a broken disk.
//   FileOps             the calls
//   DefaultFileOps      the real ones
//   SetFolderSyncHook   what a folder sync is where fsync does not reach lasting storage
//   WriteFileAtomically replace a file with new bytes, all or nothing
//   ReadRegularFile     read a whole file from outside, safely: no hang on a FIFO or device,
//                       no unbounded memory for /dev/zero or a huge file
//   ProtectFromOutput   the files a dump or screenshot must never write over (the profile, the
//                       games database and the files beside them)
//   WriteOutputFile     write a dump or screenshot a player named: regular files only, never a
//                       protected one, never blocking on a FIFO
//   ReplaceOwnFile      WriteFileAtomically whose temporary file never follows a symbolic link
//   LockDataFolder      one game at a time on a data folder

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

// ---- files a player names, files the game owns ------------------------------------------------

// Adds `file` to the files WriteOutputFile refuses. The name need not exist yet (a temporary
// file, a database's -wal); it is compared after resolving the folders and symbolic links it
// goes through, and, once it exists, by its identity on disk too, so that a hard link or a
// symbolic link to it is refused as well. Any thread.
void ProtectFromOutput(const std::filesystem::path& file);
// Whether WriteOutputFile would refuse `file` by name or, when it exists, by identity.
bool IsProtectedFromOutput(const std::filesystem::path& file);

// Writes `bytes` to a file named from outside (--dump-state, --screenshot, a script's dump and
// screenshot). Refuses a protected file, and anything but a regular file: a FIFO or socket is
// opened non-blocking (no hang when no one reads it) and refused, a device too. The file is
// truncated only once it is known to be a regular file that is not protected. Answers an empty
// string, or the error naming the file: "cannot write /x/prefs.json: it is one of the game's own
// files (the profile or the games database)".
std::string WriteOutputFile(const std::filesystem::path& file, std::string_view bytes);

// As WriteFileAtomically, for a file the game keeps in its data folder (window.json): a stale or
// planted `<file>.tmp` is removed first (a symbolic link itself, never what it points to) and the
// temporary file is created anew with O_EXCL | O_NOFOLLOW, so the write cannot land elsewhere.
void ReplaceOwnFile(const std::filesystem::path& file, std::string_view bytes);

// Takes an exclusive lock (flock) on `<folder>/whirlix.lock` and holds it until the process
// ends, so that a second game on the same data folder cannot overwrite the first one's saves.
// Answers an empty string, or why not: "the game is already running with that data folder
// (/home/a/.local/share/whirlix)", or the system's error. Where there is no flock (the browser),
// succeeds at once.
std::string LockDataFolder(const std::filesystem::path& folder);
inline constexpr const char* DataFolderLockName = "whirlix.lock";

}  // namespace engine
