#pragma once
// The player's settings: text entries by key, kept in one JSON file (the game uses
// <data dir>/prefs.json). docs/storage.md describes the file, the save protocol and recovery.
//   LoadSource     where Load found the entries
//   LoadResult     LoadSource plus the unusable files that were kept aside
//   SaveStep       the step of the save protocol that failed
//   SaveResult     what Save did: written or skipped, or the failed step and errno
//   SettingsStore  the store itself
//   KeepAsideName  the free name <file>.corrupt-YYYYMMDDTHHMMSSZ[-N] for an unusable file
//   ReplaceInvalidUtf8  what SetString does to text that is not valid UTF-8
//   CreateFolders  create_directories with private (0700) folders

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Worker.h"
#include "engine/storage/FileOps.h"

namespace engine {

enum class LoadSource {
  Missing,   // neither the file nor its .bak exists: a first run, the store is empty
  Main,      // the file was good
  Backup,    // the file was missing or unusable and <file>.bak was good
  Defaults,  // something was there but nothing was usable: the store is empty
  // A file is there but could not be read (not a damage: open or read failed, or it is a
  // FIFO, device or folder). Nothing was moved; the store is empty and Save refuses
  // (SaveStep::LoadFailed) until a Load succeeds, so the unread settings are never replaced.
  Unreadable,
};

struct LoadResult {
  LoadSource source = LoadSource::Missing;
  // Each unusable file under the name it was renamed to. Nothing unusable is ever deleted.
  std::vector<std::filesystem::path> keptAside;
};

enum class SaveStep {
  None,             // no failure
  LoadFailed,       // the last Load could not read a file that is there (LoadSource::Unreadable)
  KeepAside,        // an unusable file that Load could not rename is still in the way
  CreateFolder,     // create_directories of the file's folder
  OpenTemp,         // open <file>.tmp for writing
  WriteTemp,        // write the text into <file>.tmp
  SyncTemp,         // fsync <file>.tmp
  CloseTemp,        // close <file>.tmp
  RemoveOldBackup,  // unlink the previous <file>.bak
  LinkBackup,       // hard-link the current file as <file>.bak
  Replace,          // rename <file>.tmp over the file
  SyncFolder,       // fsync the folder (the new file is in place already, see SettingsStore::Save)
  // The text would be longer than MaxFileBytes, which Load refuses: nothing is written and the
  // last good file stays (error EFBIG).
  TooLarge,
};

struct SaveResult {
  bool ok = true;
  bool written = false;  // false when Save had nothing to write and left the files alone
  SaveStep failedStep = SaveStep::None;
  int error = 0;        // errno of the failed step
  std::string message;  // the call, its file and strerror: "write prefs.json.tmp: No space left..."
};

// One owner calls every method, from one thread (the frame loop's); only the disk work of
// SaveInBackground runs elsewhere, on the store's own writer lane. Files it writes are 0600 and
// folders it creates 0700: only the player may read the profile.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file,
                         std::shared_ptr<FileOps> ops = DefaultFileOps());
  // Finishes the saves handed to the writer first.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Replaces the entries with the file's. A damaged file (read whole, but empty, not JSON, not
  // an object, a member that is not a string, or longer than MaxFileBytes) is renamed to
  // KeepAsideName and logged as a warning; then <file>.bak is tried the same way. A missing
  // file (ENOENT) is no error. Any other failure (EMFILE, EACCES, EIO, a FIFO or device at the
  // name) moves nothing, is logged as an error and gives LoadSource::Unreadable. After a load
  // from Backup or Defaults the store is dirty, so the next Save writes a good file again.
  LoadResult Load();

  bool HasKey(std::string_view key) const;
  std::optional<std::string> Get(std::string_view key) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  // Keys and values are UTF-8. Invalid sequences are replaced by U+FFFD here (and logged), so
  // what Get answers now is what a later Load will answer.
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();
  const std::map<std::string, std::string, std::less<>>& Entries() const { return entries_; }

  // True when the entries differ from the last file loaded or saved. Setting a value a key
  // already has, or deleting what is absent, changes nothing.
  // A save handed to the writer counts only once it is on disk: until then the store is dirty.
  bool Dirty() const { return changes_ != saved_.load(); }

  // Writes the entries only when dirty; a clean store answers {ok, written = false} without
  // touching the disk. Writes <file>.tmp, fsyncs and closes it, keeps the current file as
  // <file>.bak (only a file known to be good: one this store loaded or wrote, so a backup that
  // is the last good copy is never replaced), renames the tmp over the file and fsyncs the
  // folder. After an Unreadable load it refuses (SaveStep::LoadFailed) and touches nothing, and a
  // text longer than MaxFileBytes, which Load would refuse, is never written (SaveStep::TooLarge).
  // On a failure the last good file stays in place, the tmp is removed, an error is logged and
  // the store stays dirty, so the next Save tries again. A failed folder fsync is reported the same way although the new file
  // is already in place: it is not known to survive a power cut yet.
  // Waits for the saves handed to the writer first, then saves here.
  SaveResult Save();
  // Save, but the disk work (the writes, the fsyncs, the renames) runs on the store's writer lane,
  // so the caller does not wait for the disk. The text is taken now; a save handed over while
  // an earlier one waits to start replaces it (the newer text is written once). Dirty() turns
  // false only once the text is on disk; a failure is logged (at the next call to the store that
  // writes the log: this one, Save, WaitForSaves, Load) and leaves the store dirty. Where
  // saves must have landed (a pause, the quit) call Save or WaitForSaves.
  void SaveInBackground();
  // Returns once every save handed to the writer has finished, and logs what they had to say.
  void WaitForSaves();

  const std::filesystem::path& File() const { return file_; }

  // For a caller that finds the loaded file unusable where only it can tell (an entry it cannot
  // read): the file the entries came from (the main file or the backup) is kept aside as a
  // damaged one (KeepAsideName, logged with `reason`), and the store no longer counts it as
  // good, so the next Save writes a new main file without rotating anything into the backup.
  // The entries stay in memory for the caller to repair, and the store is dirty. Answers the
  // name it was kept under, or empty when there was no loaded file or its rename failed (the
  // next Save then moves it first, or refuses as for any damaged file).
  std::filesystem::path RejectLoadedFile(std::string_view reason);
  // The entries of a good <file>.bak while the store's entries came from the main file, read
  // without moving anything (a damaged backup is simply not answered); nullopt otherwise.
  std::optional<std::map<std::string, std::string, std::less<>>> ReadBackup();

  // The longest file Load reads. The game's profile is a few KiB; past this a file is damaged.
  static constexpr std::size_t MaxFileBytes = 1024 * 1024;

 private:
  struct PendingKeepAside {
    std::filesystem::path file;
    std::string reason;
  };

  // Reads and checks one file; Damaged and Unreadable come with `reason` set for the log.
  enum class ReadOutcome { Missing, Good, Damaged, Unreadable };
  // What this store knows of the file at file_: nothing yet (no Load), a good file (loaded or
  // written by it), or not a good one (Load found it missing or damaged).
  enum class MainFile { Unknown, Good, NotGood };
  ReadOutcome ReadEntries(const std::filesystem::path& file,
                          std::map<std::string, std::string, std::less<>>& entries,
                          std::string& reason);
  // Renames an unusable file aside and logs it; answers the new name, or empty with `error` set
  // to the rename's errno.
  std::filesystem::path KeepAside(const std::filesystem::path& file, const std::string& reason,
                                  int& error);
  // Copies the main file to `backup`, for a file system without hard links; answers 0, or the
  // errno of the step that failed.
  int CopyAsBackup(const std::filesystem::path& backup);
  // Logs and reports a failed step; `what` names the call and its file ("write prefs.json.tmp").
  SaveResult Fail(SaveStep step, int error, std::string_view what);

  // The text of a save and the change it holds everything up to.
  struct Snapshot {
    std::string text;
    std::uint64_t changes = 0;
  };
  Snapshot TakeSnapshot() const;
  bool NothingToSave() const;
  // Logs the refusal of a save after an Unreadable load and answers it.
  SaveResult Refusal() const;
  // The save protocol for one text, on either thread.
  SaveResult Write(const Snapshot& snapshot);
  // A log line: written now on the owner's thread, kept for WriteNotes on the writer's.
  void Note(LogLevel level, std::string text);
  void WriteNotes();

  std::filesystem::path file_;
  std::shared_ptr<FileOps> ops_;
  std::map<std::string, std::string, std::less<>> entries_;
  std::uint64_t changes_ = 0;               // counts each change of the entries
  std::atomic<std::uint64_t> saved_ = 0;  // the count the files on disk hold everything up to
  // What the save protocol reads and changes (main_, pendingKeepAside_, the files), taken by
  // every save and by the methods that move files.
  std::mutex diskMutex_;
  // The text the next job of the writer takes; empty once taken.
  std::mutex latestMutex_;
  std::optional<Snapshot> latest_;
  std::mutex notesMutex_;
  std::vector<std::pair<LogLevel, std::string>> notes_;
  MainFile main_ = MainFile::Unknown;
  // Set by an Unreadable load: why, for the refusals of Save.
  std::optional<SaveResult> held_;
  std::filesystem::path heldFile_;  // the file that could not be read, and why
  std::string heldReason_;
  int readError_ = 0;  // errno of the last Unreadable outcome of ReadEntries (0: not a call's)
  // Unusable files whose rename failed at Load. Save moves them aside first, so that replacing
  // the file or its backup can never delete them.
  std::vector<PendingKeepAside> pendingKeepAside_;
  std::atomic<bool> keepAsidePending_ = false;  // !pendingKeepAside_.empty(), read without the lock
  // The file the entries were loaded from (the main file or the backup); empty when they came
  // from no file, or after RejectLoadedFile.
  std::filesystem::path loadedFrom_;
  // Last: it finishes its saves before the members they use are gone.
  Worker writer_;
};

// Creates `folder` and any missing parents, each with mode 0700 (only the owner may list or
// enter it: the data folder holds the player's profile). Folders that exist keep their mode.
// Answers false with `error` set when one cannot be made.
bool CreateFolders(const std::filesystem::path& folder, std::error_code& error);

// <file>.corrupt-YYYYMMDDTHHMMSSZ for the UTC second of `when`, with -1, -2, ... appended while
// the name is taken in the file's folder.
std::filesystem::path KeepAsideName(const std::filesystem::path& file,
                                    std::chrono::system_clock::time_point when);

// Each ill-formed UTF-8 sequence (its maximal valid prefix, or one stray byte) becomes U+FFFD;
// well-formed text comes back unchanged.
std::string ReplaceInvalidUtf8(std::string_view text);

}  // namespace engine
