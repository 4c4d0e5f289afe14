// Crash safety of the player's profile: the game killed with SIGKILL at random moments while it
// saves, over and over, and a save into a full disk. docs/promises.md states what this proves.
//
// The killed saver is a forked copy of this test process: it holds a loaded profile (a real
// engine on the data folder, the game's UserData) and pauses and resumes the game in a loop, so
// every pause saves through OnApplicationPause -> SaveAll -> SettingsStore::Save, the path a
// player's game takes. After each completed save (the store is clean again: tmp fsynced,
// renamed, folder fsynced) it writes the saved number to a pipe. The parent kills it after a
// random delay, then loads the profile with a fresh engine and checks that it holds the last
// acknowledged save or the one after it (the save in flight may or may not have landed).
//
// WHIRLIX_LONG_TESTS=1 runs 1,000 rounds instead of 300; WHIRLIX_CRASH_SEED=<n> picks the seed.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/FileOps.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SettingsStore.h"
#include "game/app/Global.h"
#include "game/garage/Garage.h"
#include "game/profile/UserData.h"
#include "support/Program.h"
#include "support/ProfileScene.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;

// A game root with its profile over `dataDir`, and a garage of two cars, loaded as at start-up.
struct Profile : testing::ProfileScene {
  explicit Profile(const fs::path& dataDir) : ProfileScene({"Roadster", "Van"}, dataDir) {}

  // Pausing the game saves the profile, as on a phone sent to the background.
  void PauseAndResume() {
    game.engine.SetPaused(true);
    game.engine.SetPaused(false);
  }
};

// Save number n as several fields at once, so that a file mixing two saves shows.
void Stamp(UserData& p, int n) {
  p.SetCoins(n);
  p.SetBestScore(3 * n + 1);
  p.SetNickName("save " + std::to_string(n));
  p.SetSelectedCar(n % 2);
  p.CarLock()[1] = n % 3 == 0;
}

// The save number the profile holds; fails the test when the fields do not agree on one.
std::optional<int> StampOf(const UserData& p) {
  int n = p.Coins();
  bool agree = p.BestScore() == 3 * n + 1 && p.NickName() == "save " + std::to_string(n) &&
               p.SelectedCar() == n % 2 && p.CarLock()[1] == (n % 3 == 0);
  if (!agree) {
    ADD_FAILURE() << "a profile that no save wrote: coins " << p.Coins() << ", best "
                  << p.BestScore() << ", name \"" << p.NickName() << "\", car " << p.SelectedCar();
    return std::nullopt;
  }
  return n;
}

bool LongTests() {
  const char* value = std::getenv("WHIRLIX_LONG_TESTS");
  return value != nullptr && std::string(value) == "1";
}

std::uint32_t CrashSeed() {
  const char* value = std::getenv("WHIRLIX_CRASH_SEED");
  return value != nullptr ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10)) : 20261223u;
}

// The forked saver: saves first, first + 1, ... until killed, acknowledging each on `ack`.
[[noreturn]] void SaveUntilKilled(Profile& loaded, int first, int ack) {
  for (int n = first;; ++n) {
    Stamp(*loaded.profile, n);
    loaded.PauseAndResume();
    if (loaded.game.engine.Prefs()->Dirty()) _exit(3);  // a failed save: nothing to acknowledge
    std::string line = std::to_string(n) + "\n";
    if (write(ack, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
  }
}

// Everything the saver acknowledged, read after it died; answers the last number, if any.
std::optional<int> LastAcknowledged(int ack) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(ack, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // Only whole lines count: a line is written in one call after its save completed.
  std::size_t end = text.rfind('\n');
  if (end == std::string::npos) return std::nullopt;
  std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos || start == end ? 0 : start + 1;
  return std::stoi(text.substr(start, end - start));
}

TEST(CrashSafety, AKillDuringSavesNeverLosesAnAcknowledgedSave) {
  const int rounds = LongTests() ? 1000 : 300;
  const std::uint32_t seed = CrashSeed();
  testing::TempDir dataDir;

  // A first save, and how long one save takes here: kills land within the first few saves.
  std::chrono::microseconds oneSave;
  {
    Profile first(dataDir.Path());
    oneSave = std::chrono::seconds(1);
    for (int i = 0; i < 5; ++i) {  // the quickest of a few: the first save also makes the file
      Stamp(*first.profile, 1);
      auto started = std::chrono::steady_clock::now();
      first.PauseAndResume();
      oneSave = std::min(oneSave, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - started));
    }
  }
  // Kills land anywhere in the first few saves a saver makes, or before its first completes.
  const long window = std::max<long>(5000, 3 * oneSave.count());
  std::printf("crash safety: %d rounds, seed %u (set WHIRLIX_CRASH_SEED to repeat), one save %ld us,"
              " kills within %ld us\n", rounds, seed, static_cast<long>(oneSave.count()), window);
  std::fflush(stdout);
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, window);

  int expectedAtLeast = 1;  // the last acknowledged save
  int saved = 0, landedInFlight = 0, killedBeforeAnyAck = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
    // What is on disk must load: the last acknowledged save or the one after it.
    int loadedNumber;
    auto loaded = std::make_unique<Profile>(dataDir.Path());
    {
      std::optional<int> stamp = StampOf(*loaded->profile);
      ASSERT_TRUE(stamp.has_value());
      loadedNumber = *stamp;
      ASSERT_GE(loadedNumber, expectedAtLeast) << "an acknowledged save was lost";
      ASSERT_LE(loadedNumber, expectedAtLeast + 1) << "a save that never started landed";
      if (loadedNumber == expectedAtLeast + 1) ++landedInFlight;
    }

    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    std::fflush(nullptr);
    pid_t saver = fork();
    ASSERT_GE(saver, 0) << "fork failed";
    if (saver == 0) {
      close(pipeEnds[0]);
      SaveUntilKilled(*loaded, loadedNumber + 1, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ASSERT_EQ(kill(saver, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    std::optional<int> acked = LastAcknowledged(pipeEnds[0]);
    close(pipeEnds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saver stopped by itself (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
        << "): a save failed";
    // This process's copy of the profile never saves: it only goes, detaching the store.
    loaded.reset();
    if (acked) {
      ASSERT_GT(*acked, loadedNumber);
      saved += *acked - loadedNumber;
      expectedAtLeast = *acked;
    } else {
      ++killedBeforeAnyAck;
      expectedAtLeast = loadedNumber;
    }
  }
  // The last kill's outcome.
  Profile last(dataDir.Path());
  std::optional<int> stamp = StampOf(*last.profile);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_GE(*stamp, expectedAtLeast);
  EXPECT_LE(*stamp, expectedAtLeast + 1);
  std::printf(
      "crash safety: %d kills, %d acknowledged saves, %d kills before any acknowledgement, "
      "%d in-flight saves that landed\n",
      rounds, saved, killedBeforeAnyAck, landedInFlight);
  for (const fs::directory_entry& entry : fs::directory_iterator(dataDir.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
        << "no kill may leave a file the loader cannot use: " << entry.path();
  }
}

// The real calls, except that writes fail with ENOSPC while the disk is "full".
class FullDiskFileOps final : public engine::FileOps {
 public:
  bool full = true;
  int Open(const fs::path& file, int flags, mode_t mode) override {
    return real->Open(file, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    return real->Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (full) {
      errno = ENOSPC;
      return -1;
    }
    return real->Write(fd, data, size);
  }
  int Fsync(int fd) override { return real->Fsync(fd); }
  int Close(int fd) override { return real->Close(fd); }
  int Link(const fs::path& existing, const fs::path& newName) override {
    return real->Link(existing, newName);
  }
  int Rename(const fs::path& from, const fs::path& to) override { return real->Rename(from, to); }
  int Unlink(const fs::path& file) override { return real->Unlink(file); }
  int FsyncDirectory(const fs::path& folder) override { return real->FsyncDirectory(folder); }

 private:
  std::shared_ptr<engine::FileOps> real = engine::DefaultFileOps();
};

TEST(CrashSafety, AFullDiskKeepsTheLastGoodProfileAndTheNextSaveWrites) {
  testing::TempDir dataDir;
  const fs::path file = dataDir.Path() / "prefs.json";
  {
    Profile before(dataDir.Path());
    Stamp(*before.profile, 40);
    before.PauseAndResume();
  }
  const std::string good = testing::ReadFile(file);

  Profile playing(dataDir.Path());
  ASSERT_EQ(StampOf(*playing.profile), 40);
  // The same data folder, but its disk is full: the game's store is swapped for one whose
  // writes fail, and the profile saves through it exactly as the game does.
  auto disk = std::make_shared<FullDiskFileOps>();
  engine::SettingsStore store(file, disk);
  ASSERT_EQ(store.Load().source, engine::LoadSource::Main);
  engine::PlayerPrefs::Use(&store);
  Stamp(*playing.profile, 41);
  playing.PauseAndResume();
  EXPECT_TRUE(store.Dirty()) << "a failed save leaves the store dirty, to be retried";
  EXPECT_EQ(testing::ReadFile(file), good) << "the last good file is untouched";
  EXPECT_FALSE(fs::exists(dataDir.Path() / "prefs.json.tmp")) << "the failed tmp is removed";
  playing.PauseAndResume();  // still full: fails again, changes nothing
  EXPECT_EQ(testing::ReadFile(file), good);
  engine::PlayerPrefs::Use(playing.game.engine.Prefs());
  {
    Profile meanwhile(dataDir.Path());  // a restart while the disk is full
    EXPECT_EQ(StampOf(*meanwhile.profile), 40) << "the last good profile still loads";
  }

  // Space comes back: the next save writes what the player has now.
  engine::PlayerPrefs::Use(&store);
  disk->full = false;
  playing.PauseAndResume();
  EXPECT_FALSE(store.Dirty());
  EXPECT_NE(testing::ReadFile(file), good);
  EXPECT_EQ(testing::ReadFile(dataDir.Path() / "prefs.json.bak"), good)
      << "the backup is the last good file before it";
  engine::PlayerPrefs::Use(playing.game.engine.Prefs());
  Profile after(dataDir.Path());
  EXPECT_EQ(StampOf(*after.profile), 41);
}

}  // namespace
}  // namespace whirlix
