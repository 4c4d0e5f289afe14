// What loading and saving the player's profile costs, next to the one thing neither can do
// without: one PBKDF2-HMAC-SHA1 derivation (1000 iterations, 8-byte salt, 8-byte key) per entry.
// The same number of bare derivations is timed with Nettle (which the game uses) and with
// OpenSSL's libcrypto, so that load / min(Nettle, OpenSSL) and save / min(Nettle, OpenSSL) say how
// much the profile adds. docs/performance.md keeps the figures.
//
// The game is the real one: the splash and the main menu over the real assets, so that the
// garage and its cars are the game's. Its data folder is on /dev/shm when there is one, so that
// the store's fsyncs cost what the file system does and not what a disk does.

#include <benchmark/benchmark.h>
#include <nettle/pbkdf2.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "engine/crypto/Crypto.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "game/app/Global.h"
#include "game/garage/Garage.h"
#include "game/profile/DESEncryption.h"
#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t SaltSize = 8;
constexpr std::size_t KeySize = 8;

// A new folder under /dev/shm (or the temporary folder without it), removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "whirlix-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  fs::path path;
};

// The game on its main menu, with a saved profile in its store.
class MenuWithProfile {
 public:
  MenuWithProfile() : game({}, {}, folder.path) {
    game.engine.SetPlatform(std::make_unique<engine::HeadlessPlatform>());
    game.engine.LoadSceneNow("Splash");
    game.RunFrames(120);  // the one-second splash, then the menu's first second
    if (game.engine.SceneName() != "MainMenu") throw std::runtime_error("no main menu");
    global = game.Get("Global").GetComponent<whirlix::Global>();
    profile = global->UserData();
    profile->SaveAll();
  }

  // One derivation per stored entry, whether it is read or written: the profile's entries are
  // all the store holds.
  std::size_t Entries() const { return game.engine.Prefs()->Entries().size(); }

  // The password of each entry, in the order UserData reads and writes them.
  std::vector<std::string> EntryPasswords() {
    const engine::Config& config = game.engine.Config();
    auto password = [&](const char* name) {
      return config.GetString(std::string("profile.") + name);
    };
    std::vector<std::string> passwords{password("KeyBestScore"), password("KeyTries"),
                                       password("KeyCoins"), password("KeyNickName"),
                                       password("KeySelectedCar")};
    std::size_t cars = game.Get("Garage").GetComponent<whirlix::Garage>()->collection.size();
    passwords.insert(passwords.end(), cars, password("KeyCarLock"));
    for (const char* name : {"KeyVideoAdsCounter", "KeySound", "KeySound", "KeyRate"}) {
      passwords.push_back(password(name));
    }
    return passwords;
  }

  ScratchFolder folder;
  whirlix::testing::TestEngine game;
  whirlix::Global* global = nullptr;
  whirlix::UserData* profile = nullptr;
};

// What the bare derivations need: the passwords of a load or a save, and a salt for each.
struct Derivations {
  std::vector<std::string> passwords;
  std::vector<std::string> salts;
};

const Derivations& ProfileDerivations() {
  static const Derivations derivations = [] {
    MenuWithProfile menu;
    Derivations made{menu.EntryPasswords(), {}};
    if (made.passwords.size() != menu.Entries()) {
      throw std::logic_error("the store holds " + std::to_string(menu.Entries()) +
                             " entries, the profile has " + std::to_string(made.passwords.size()));
    }
    for (std::size_t i = 0; i < made.passwords.size(); ++i) {
      made.salts.push_back(engine::crypto::RandomBytes(SaltSize));
    }
    return made;
  }();
  return derivations;
}

const std::uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

void Count(benchmark::State& state, std::size_t derivations) {
  state.counters["derivations"] = static_cast<double>(derivations);
}

void ProfileLoad(benchmark::State& state) {
  MenuWithProfile menu;
  for (auto _ : state) menu.profile->Init(*menu.global);
  benchmark::DoNotOptimize(menu.profile->Coins());
  Count(state, menu.Entries());
}

void ProfileSave(benchmark::State& state) {
  MenuWithProfile menu;
  for (auto _ : state) menu.profile->SaveAll();
  Count(state, menu.Entries());
}

void Pbkdf2Nettle(benchmark::State& state) {
  const Derivations& work = ProfileDerivations();
  std::uint8_t key[KeySize];
  for (auto _ : state) {
    for (std::size_t i = 0; i < work.passwords.size(); ++i) {
      pbkdf2_hmac_sha1(work.passwords[i].size(), Bytes(work.passwords[i]),
                       whirlix::DESEncryption::Iterations, SaltSize, Bytes(work.salts[i]), KeySize,
                       key);
      benchmark::DoNotOptimize(key);
    }
  }
  Count(state, work.passwords.size());
}

void Pbkdf2Openssl(benchmark::State& state) {
  const Derivations& work = ProfileDerivations();
  unsigned char key[KeySize];
  for (auto _ : state) {
    for (std::size_t i = 0; i < work.passwords.size(); ++i) {
      int done = PKCS5_PBKDF2_HMAC_SHA1(
          work.passwords[i].data(), static_cast<int>(work.passwords[i].size()),
          Bytes(work.salts[i]), static_cast<int>(SaltSize), whirlix::DESEncryption::Iterations,
          static_cast<int>(KeySize), key);
      if (done != 1) state.SkipWithError("PKCS5_PBKDF2_HMAC_SHA1 failed");
      benchmark::DoNotOptimize(key);
    }
  }
  Count(state, work.passwords.size());
}

BENCHMARK(ProfileLoad)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ProfileSave)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(Pbkdf2Nettle)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(Pbkdf2Openssl)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
