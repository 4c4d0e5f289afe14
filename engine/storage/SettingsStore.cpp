// The settings store. Sections:
//   Names and text helpers   sibling file names, strerror, UTF-8 repair
//   Load                     reading, checking and keeping aside unusable files
//   Entries                  the in-memory map
//   Save                     the atomic write protocol
#include "engine/storage/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view LogTag = "prefs";
// True on the writer's lane while it runs a save: the log is the frame thread's, so what the
// save has to say waits in notes_ for it.
thread_local bool onWriter = false;
// The lane's mode: a browser's folder sync goes to IndexedDB from the frame thread, so there
// the saves run between frames.
#if defined(__EMSCRIPTEN__)
constexpr WorkerMode WriterMode = WorkerMode::BetweenFrames;
#else
constexpr WorkerMode WriterMode = DefaultWorkerMode();
#endif
constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr mode_t FileMode = 0600;                         // the player's alone (the umask may narrow it)

// ---- Names and text helpers ----------------------------------------------------------------

std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path result = file;
  result += std::string(suffix);
  return result;
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

// The name a log line shows: the file name alone reads well and the folder is the data folder.
std::string Shown(const std::filesystem::path& file) {
  return file.empty() ? std::string(".") : file.filename().string();
}

// A failed link() that says the file system has no hard links (the browser's in-memory one
// answers EMLINK, FAT EPERM), rather than that something went wrong.
bool LinksUnsupported(int error) {
  return error == EMLINK || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ENOSYS;
}

bool Exists(const std::filesystem::path& file) {
  std::error_code ignored;
  // symlink_status: a dangling link still takes the name.
  return std::filesystem::exists(std::filesystem::symlink_status(file, ignored));
}

// A regular file under the name itself, not through a link.
bool IsRegularFile(const std::filesystem::path& file) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ignored));
}

// nlohmann's messages start "[json.exception.parse_error.101] parse error at line 1, ...";
// the log wants only the part from "line" on.
std::string ParseReason(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  constexpr std::string_view Marker = "parse error at ";
  if (auto at = text.find(Marker); at != std::string_view::npos) {
    text.remove_prefix(at + Marker.size());
  } else if (auto close = text.find("] "); close != std::string_view::npos) {
    text.remove_prefix(close + 2);
  }
  return std::string(text);
}

}  // namespace

std::filesystem::path KeepAsideName(const std::filesystem::path& file,
                                    std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::filesystem::path base = WithSuffix(file, std::string(".corrupt-") + stamp);
  std::filesystem::path name = base;
  for (int n = 1; Exists(name); ++n) name = WithSuffix(base, "-" + std::to_string(n));
  return name;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += text[i++];
      continue;
    }
    // Continuation bytes needed after the lead, and the allowed range of the first one: the
    // narrowed ranges rule out overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += Replacement;  // a stray continuation byte or a byte that never starts a sequence
      ++i;
      continue;
    }
    std::size_t length = 1;  // bytes of the sequence accepted so far
    while (length <= need && i + length < text.size()) {
      auto next = static_cast<unsigned char>(text[i + length]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++length;
    }
    if (length == need + 1) {
      out.append(text.substr(i, length));
    } else {
      out += Replacement;  // one U+FFFD for the valid prefix; the breaking byte is looked at anew
    }
    i += length;
  }
  return out;
}

bool CreateFolders(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  if (folder.empty()) return true;
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    // A folder already there is left as it is (mkdir of "/" answers EINVAL, not EEXIST, in the
    // browser's file system).
    std::error_code ignored;
    if (std::filesystem::is_directory(made, ignored)) continue;
    if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error.assign(errno, std::generic_category());
    return false;
  }
  // Something that is not a folder may hold the last name (EEXIST above).
  if (!std::filesystem::is_directory(folder, error)) {
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  return true;
}

// ---- Load ------------------------------------------------------------------------------------

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops)
    : file_(std::move(file)), ops_(ops ? std::move(ops) : DefaultFileOps()), writer_(WriterMode) {}

SettingsStore::ReadOutcome SettingsStore::ReadEntries(
    const std::filesystem::path& file, std::map<std::string, std::string, std::less<>>& entries,
    std::string& reason) {
  FileRead read = ReadRegularFile(file, MaxFileBytes, *ops_);
  switch (read.status) {
    case FileRead::Status::Read: break;
    case FileRead::Status::Missing: return ReadOutcome::Missing;
    // Too long for a profile: its bytes are what is wrong, as with a parse error.
    case FileRead::Status::TooLarge: reason = "the file " + read.reason; return ReadOutcome::Damaged;
    // The file may be fine: only reading it failed (or something else took the name). Moving
    // it aside or writing over it could lose a good profile.
    case FileRead::Status::NotRegular:
      reason = "it " + read.reason;
      readError_ = 0;
      return ReadOutcome::Unreadable;
    case FileRead::Status::Failed:
      reason = read.reason;
      readError_ = read.error;
      return ReadOutcome::Unreadable;
  }
  const std::string& text = read.bytes;

  if (text.empty()) {
    reason = "the file is empty";
    return ReadOutcome::Damaged;
  }
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    reason = ParseReason(error);
    return ReadOutcome::Damaged;
  }
  if (!document.is_object()) {
    reason = std::string("the top level is a JSON ") + document.type_name() + ", not an object";
    return ReadOutcome::Damaged;
  }
  entries.clear();
  for (const auto& [key, value] : document.items()) {
    if (!value.is_string()) {
      reason = "member \"" + key + "\" is a JSON " + value.type_name() + ", not a string";
      return ReadOutcome::Damaged;
    }
    entries.emplace(key, value.get<std::string>());
  }
  return ReadOutcome::Good;
}

std::filesystem::path SettingsStore::KeepAside(const std::filesystem::path& file,
                                               const std::string& reason, int& error) {
  std::filesystem::path aside = KeepAsideName(file, std::chrono::system_clock::now());
  error = 0;
  // A parse error quotes the bytes it last read, which may be anything; the log stays UTF-8.
  const std::string why = ReplaceInvalidUtf8(reason);
  if (ops_->Rename(file, aside) != 0) {
    error = errno;  // taken before logging, which may change errno
    Note(LogLevel::Warning, file.string() + ": " + why + "; could not keep it aside as " +
                                Shown(aside) + ": " + ErrorText(error) +
                                "; it is left in place and will not be overwritten");
    return {};
  }
  Note(LogLevel::Warning, file.string() + ": " + why + "; kept aside as " + Shown(aside));
  return aside;
}

LoadResult SettingsStore::Load() {
  WaitForSaves();  // a save still being written must not land over what this load reads
  std::lock_guard disk(diskMutex_);
  LoadResult result;
  entries_.clear();
  pendingKeepAside_.clear();
  keepAsidePending_ = false;
  saved_ = changes_;
  main_ = MainFile::NotGood;
  held_.reset();
  loadedFrom_.clear();

  // Each candidate in order of preference; the first good one wins and the rest are not read.
  // A later candidate is only tried when the earlier ones are missing or unusable, so an unread
  // .bak beside a good file is simply the older copy that the next Save replaces.
  const std::filesystem::path candidates[] = {file_, WithSuffix(file_, ".bak")};
  bool anyFound = false;
  for (std::size_t index = 0; index < std::size(candidates); ++index) {
    const std::filesystem::path& candidate = candidates[index];
    std::map<std::string, std::string, std::less<>> entries;
    std::string reason;
    ReadOutcome outcome = ReadEntries(candidate, entries, reason);
    if (outcome == ReadOutcome::Missing) continue;
    anyFound = true;
    if (outcome == ReadOutcome::Good) {
      entries_ = std::move(entries);
      result.source = index == 0 ? LoadSource::Main : LoadSource::Backup;
      if (index == 0) main_ = MainFile::Good;
      loadedFrom_ = candidate;
      break;
    }
    if (outcome == ReadOutcome::Unreadable) {
      // Not the backup in its place: an unread main file may be newer than the backup, and a
      // save from the backup would replace it. Everything waits for a load that reads.
      result.source = LoadSource::Unreadable;
      main_ = MainFile::Unknown;
      SaveResult held;
      held.ok = false;
      held.failedStep = SaveStep::LoadFailed;
      held.error = readError_;
      held.message = "read " + Shown(candidate) + ": " + ReplaceInvalidUtf8(reason);
      held_ = std::move(held);
      heldFile_ = candidate;
      heldReason_ = ReplaceInvalidUtf8(reason);
      break;
    }
    int error;
    if (auto aside = KeepAside(candidate, reason, error); !aside.empty()) {
      result.keptAside.push_back(std::move(aside));
    } else {
      pendingKeepAside_.push_back({candidate, reason});
      keepAsidePending_ = true;
    }
  }
  if (result.source == LoadSource::Unreadable) {
    // Decided in the loop.
  } else if (!anyFound) {
    result.source = LoadSource::Missing;
  } else if (result.source == LoadSource::Missing) {
    result.source = LoadSource::Defaults;
  }

  switch (result.source) {
    case LoadSource::Missing:
      Log::Info(LogTag, Shown(file_) + " does not exist yet; starting with no settings");
      break;
    case LoadSource::Main:
      Log::Info(LogTag,
                "loaded " + std::to_string(entries_.size()) + " settings from " + Shown(file_));
      break;
    case LoadSource::Backup:
      Log::Warning(LogTag, "loaded " + std::to_string(entries_.size()) + " settings from " +
                               Shown(candidates[1]) + "; the next save rewrites " + Shown(file_));
      ++changes_;
      break;
    case LoadSource::Defaults:
      Log::Warning(LogTag, "no usable settings in " + file_.string() + " or " +
                               Shown(candidates[1]) + "; starting from defaults");
      ++changes_;
      break;
    case LoadSource::Unreadable:
      Log::Error(LogTag, "cannot read " + heldFile_.string() + ": " + heldReason_ +
                             "; the files are left as they are and settings are not saved "
                             "until they can be read; starting from defaults");
      break;
  }
  return result;
}

std::filesystem::path SettingsStore::RejectLoadedFile(std::string_view reason) {
  WaitForSaves();
  std::lock_guard disk(diskMutex_);
  if (loadedFrom_.empty()) return {};
  const std::filesystem::path file = std::exchange(loadedFrom_, {});
  if (file == file_) main_ = MainFile::NotGood;
  ++changes_;
  int error;
  std::filesystem::path aside = KeepAside(file, std::string(reason), error);
  if (aside.empty()) {
    pendingKeepAside_.push_back({file, std::string(reason)});
    keepAsidePending_ = true;
  }
  return aside;
}

std::optional<std::map<std::string, std::string, std::less<>>> SettingsStore::ReadBackup() {
  WaitForSaves();
  std::lock_guard disk(diskMutex_);
  if (loadedFrom_ != file_) return std::nullopt;
  std::map<std::string, std::string, std::less<>> entries;
  std::string reason;
  const int readError = readError_;  // an unread backup must not change why saves are held
  const ReadOutcome outcome = ReadEntries(WithSuffix(file_, ".bak"), entries, reason);
  readError_ = readError;
  if (outcome != ReadOutcome::Good) return std::nullopt;
  return entries;
}

// ---- Entries ---------------------------------------------------------------------------------

bool SettingsStore::HasKey(std::string_view key) const {
  return entries_.contains(key);
}

std::optional<std::string> SettingsStore::Get(std::string_view key) const {
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  auto found = entries_.find(key);
  return found == entries_.end() ? std::string(fallback) : found->second;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  std::string cleanKey = ReplaceInvalidUtf8(key);
  std::string cleanValue = ReplaceInvalidUtf8(value);
  if (cleanKey != key) {
    Log::Warning(LogTag, "a key is not valid UTF-8; stored as \"" + cleanKey + "\"");
  }
  if (cleanValue != value) {
    Log::Warning(LogTag, "the value of \"" + cleanKey +
                             "\" is not valid UTF-8; bad bytes replaced with U+FFFD");
  }
  auto found = entries_.find(cleanKey);
  if (found != entries_.end()) {
    if (found->second == cleanValue) return;
    found->second = std::move(cleanValue);
  } else {
    entries_.emplace(std::move(cleanKey), std::move(cleanValue));
  }
  ++changes_;
}

void SettingsStore::DeleteKey(std::string_view key) {
  auto found = entries_.find(key);
  if (found == entries_.end()) return;
  entries_.erase(found);
  ++changes_;
}

void SettingsStore::DeleteAll() {
  if (entries_.empty()) return;
  entries_.clear();
  ++changes_;
}

// ---- Save ------------------------------------------------------------------------------------

SaveResult SettingsStore::Fail(SaveStep step, int error, std::string_view what) {
  SaveResult result;
  result.ok = false;
  result.failedStep = step;
  result.error = error;
  result.message = std::string(what) + ": " + ErrorText(error);
  // Only a failed folder fsync comes after the rename; every other failure left the old file.
  const char* state = step == SaveStep::SyncFolder
                          ? "; the new file is in place but may not survive a power cut"
                          : "; the last saved file is kept";
  Note(LogLevel::Error, "cannot save " + file_.string() + ": " + result.message + state +
                            "; the next save tries again");
  return result;
}

int SettingsStore::CopyAsBackup(const std::filesystem::path& backup) {
  FileRead read = ReadRegularFile(file_, MaxFileBytes, *ops_);
  if (read.status != FileRead::Status::Read) return read.error != 0 ? read.error : EIO;
  // Written under a name of its own and renamed, so that a cut-off copy never stands as the
  // backup. The folder is synced once, with the new main file's rename.
  try {
    WriteFileAtomically(backup, read.bytes, *ops_, SyncFolder::ByCaller);
  } catch (const std::runtime_error&) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
}

bool SettingsStore::NothingToSave() const {
  // Not under diskMutex_, which a save on the writer holds while the disk works.
  return !Dirty() && !keepAsidePending_.load();
}

SaveResult SettingsStore::Refusal() const {
  SaveResult refused = *held_;
  Log::Error(LogTag, "not saving " + file_.string() + ": the settings there were not read (" +
                         refused.message + "), and saving would replace them");
  return refused;
}

SettingsStore::Snapshot SettingsStore::TakeSnapshot() const {
  // Sorted keys (std::map) and a fixed layout make equal entries give byte-equal files. The
  // replace handler is a second guard: SetString has already repaired the UTF-8, so a dump that
  // threw would be a bug, and Save must not throw.
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : entries_) document[key] = value;
  return {document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
          changes_};
}

SaveResult SettingsStore::Save() {
  WaitForSaves();
  if (NothingToSave()) return {};
  if (held_) return Refusal();
  return Write(TakeSnapshot());
}

void SettingsStore::SaveInBackground() {
  WriteNotes();
  if (NothingToSave()) return;
  if (held_) {
    Refusal();
    return;
  }
  bool post;
  {
    std::lock_guard lock(latestMutex_);
    post = !latest_;  // else the job not yet started takes this newer text instead
    latest_ = TakeSnapshot();
  }
  if (!post) return;
  writer_.Post([this] {
    std::optional<Snapshot> snapshot;
    {
      std::lock_guard lock(latestMutex_);
      snapshot.swap(latest_);
    }
    if (!snapshot) return;
    onWriter = true;
    Write(*snapshot);
    onWriter = false;
  });
}

void SettingsStore::WaitForSaves() {
  writer_.Flush();
  WriteNotes();
}

SettingsStore::~SettingsStore() {
  writer_.Stop();
  WriteNotes();
}

void SettingsStore::Note(LogLevel level, std::string text) {
  if (!onWriter) {
    Log::Write(level, LogTag, text);
    return;
  }
  std::lock_guard lock(notesMutex_);
  notes_.emplace_back(level, std::move(text));
}

void SettingsStore::WriteNotes() {
  std::vector<std::pair<LogLevel, std::string>> notes;
  {
    std::lock_guard lock(notesMutex_);
    notes.swap(notes_);
  }
  for (const auto& [level, text] : notes) Log::Write(level, LogTag, text);
}

SaveResult SettingsStore::Write(const Snapshot& snapshot) {
  std::lock_guard disk(diskMutex_);
  // An unusable file that Load could not rename must leave before anything replaces it.
  while (!pendingKeepAside_.empty()) {
    const PendingKeepAside& pending = pendingKeepAside_.back();
    int error;
    if (Exists(pending.file) && KeepAside(pending.file, pending.reason, error).empty()) {
      return Fail(SaveStep::KeepAside, error, "keep aside " + Shown(pending.file));
    }
    pendingKeepAside_.pop_back();
    keepAsidePending_ = !pendingKeepAside_.empty();
  }

  const std::filesystem::path folder = file_.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    if (!CreateFolders(folder, error))
      return Fail(SaveStep::CreateFolder, error.value(), "create folder " + folder.string());
  }

  const std::string& text = snapshot.text;
  // A file the next Load would refuse as damaged must never replace a good one: writing it would
  // cost the whole profile at the next start.
  if (text.size() > MaxFileBytes) {
    Note(LogLevel::Error, "not saving " + file_.string() + ": the settings would take " +
                              std::to_string(text.size()) + " bytes, more than the " +
                              DescribeSize(MaxFileBytes) +
                              " a load reads; the last saved file is kept");
    SaveResult refused;
    refused.ok = false;
    refused.failedStep = SaveStep::TooLarge;
    refused.error = EFBIG;
    refused.message = "the settings are larger than " + DescribeSize(MaxFileBytes);
    return refused;
  }

  const std::filesystem::path temp = WithSuffix(file_, ".tmp");
  const std::filesystem::path backup = WithSuffix(file_, ".bak");
  // A tmp left by a crash is worthless, and O_TRUNC would keep its mode: it goes first, so the
  // file is created anew with FileMode.
  ops_->Unlink(temp);
  int fd;
  do {
    fd = ops_->Open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    ops_->Unlink(temp);  // O_TRUNC may have emptied an old tmp before failing; it is worthless
    return Fail(SaveStep::OpenTemp, error, "open " + Shown(temp));
  }
  // Closes and removes the tmp after a failed step; errno of the step is kept for the report.
  auto abandon = [&](SaveStep step, int error, std::string_view what) {
    if (fd >= 0) ops_->Close(fd);
    ops_->Unlink(temp);
    return Fail(step, error, what);
  };

  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ops_->Write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return abandon(SaveStep::WriteTemp, errno, "write " + Shown(temp));
    // write() moving nothing for a non-empty buffer would loop forever; call it an I/O error.
    if (wrote == 0) return abandon(SaveStep::WriteTemp, EIO, "write " + Shown(temp));
    done += static_cast<std::size_t>(wrote);
  }
  int synced;
  do {
    synced = ops_->Fsync(fd);
  } while (synced != 0 && errno == EINTR);
  if (synced != 0) return abandon(SaveStep::SyncTemp, errno, "fsync " + Shown(temp));
  // close is never retried: on Linux the descriptor is gone even when it reports EINTR. Any
  // error counts, since some file systems only report a failed write-back here.
  int closed = ops_->Close(fd);
  fd = -1;
  if (closed != 0) return abandon(SaveStep::CloseTemp, errno, "close " + Shown(temp));

  // The current file becomes the backup, but only a file known to be good. After a load from
  // the backup (the file missing, a dangling link, or damaged and kept aside) the backup is the
  // last good copy on disk and must stay until the new file is in place. A store that never
  // loaded rotates a plain file it finds, as before.
  const bool rotate = main_ == MainFile::Good ? Exists(file_)
                      : main_ == MainFile::Unknown ? IsRegularFile(file_)
                                                   : false;
  if (rotate) {
    if (ops_->Unlink(backup) != 0 && errno != ENOENT) {
      return abandon(SaveStep::RemoveOldBackup, errno, "unlink old " + Shown(backup));
    }
    if (ops_->Link(file_, backup) != 0) {
      const int error = errno;
      if (!LinksUnsupported(error)) {
        return abandon(SaveStep::LinkBackup, error,
                       "link " + Shown(file_) + " as " + Shown(backup));
      }
      // Without hard links the backup is a copy, written whole before the main file is replaced.
      if (int copyError = CopyAsBackup(backup); copyError != 0) {
        return abandon(SaveStep::LinkBackup, copyError,
                       "copy " + Shown(file_) + " as " + Shown(backup));
      }
    }
  }
  if (ops_->Rename(temp, file_) != 0) {
    return abandon(SaveStep::Replace, errno, "rename " + Shown(temp) + " to " + Shown(file_));
  }
  main_ = MainFile::Good;
  if (ops_->FsyncDirectory(folder) != 0) {
    return Fail(SaveStep::SyncFolder, errno,
                "fsync folder " + (folder.empty() ? std::string(".") : folder.string()));
  }

  // Counts as saved only now, on disk; a later change keeps the store dirty.
  std::uint64_t saved = saved_.load();
  while (saved < snapshot.changes && !saved_.compare_exchange_weak(saved, snapshot.changes)) {
  }
  SaveResult result;
  result.written = true;
  return result;
}

}  // namespace engine
