// The player's profile end to end: a prefs.json made by the openssl command line alone, played by
// the real program, and read back with openssl alone after the program saved it at quit.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Openssl.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::Finished;
using testing::ReadFile;
using testing::RunWhirlix;

// One entry of the profile: its logical key, the configuration member of its password, the text
// openssl writes, and what the dump's profile shows for it, then for an entry it cannot read.
struct Entry {
  const char* name;
  const char* password;
  const char* text;
  const char* shown;  // a JSON pointer into the dump's "profile"
  json value;
  const char* defaultText;
  json defaultValue;
};

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries{
      {"BestScore", "KeyBestScore", "17", "/BestScore", 17, "0", 0},
      {"Tries", "KeyTries", "23", "/Tries", 23, "0", 0},
      {"Coins", "KeyCoins", "456", "/Coins", 456, "0", 0},
      {"NickName", "KeyNickName", "Zoë Ünal", "/NickName", "Zoë Ünal", "", ""},
      {"SelectedCar", "KeySelectedCar", "0", "/SelectedCar", 0, "0", 0},
      {"Roadster", "KeyCarLock", "False", "/CarLock/0", false, "False", false},
      {"Mini", "KeyCarLock", "False", "/CarLock/1", false, "True", true},
      {"Pickup", "KeyCarLock", "True", "/CarLock/2", true, "True", true},
      {"Taxi", "KeyCarLock", "False", "/CarLock/3", false, "True", true},
      {"Police", "KeyCarLock", "True", "/CarLock/4", true, "True", true},
      {"Formula", "KeyCarLock", "True", "/CarLock/5", true, "True", true},
      {"VideoAdsCounter", "KeyVideoAdsCounter", "9", "/VideoAdsCounter", 9, "4", 4},
      {"Sfx", "KeySound", "False", "/Sfx", false, "True", true},
      {"Music", "KeySound", "True", "/Music", true, "True", true},
      {"Rate", "KeyRate", "True", "/Rated", true, "False", false},
  };
  return entries;
}

// The profile's passwords, from the game's own configuration file.
json Passwords() {
  fs::path config =
      fs::path(WHIRLIX_TEST_DATA).parent_path().parent_path() / "assets" / "config" / "game.json";
  return json::parse(ReadFile(config)).at("profile");
}

fs::path MadeFolder(const fs::path& folder) {
  fs::create_directories(folder);
  return folder;
}


class ProfilePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Entry& entry : Entries()) {
      keys[entry.name] = openssl.Md5Hex(entry.name);
      written[entry.name] = openssl.Encrypt(entry.text, Password(entry));
    }
  }

  std::string Password(const Entry& entry) const { return passwords.at(entry.password); }

  // Writes `stored` (logical key -> stored value) as prefs.json into a new data folder, plays 120
  // headless frames (the splash, then the menu's first frames, before the autopilot reaches a
  // coin) and quits; answers the final dump.
  json Play(const std::map<std::string, std::string>& stored) {
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    Write(stored, "prefs.json");
    return Launch();
  }

  // Writes `stored` (logical key -> stored value) under `name` in the data folder.
  void Write(const std::map<std::string, std::string>& stored, const char* name) {
    json prefs = json::object();
    for (const auto& [key, value] : stored) prefs[keys.at(key)] = value;
    std::ofstream(dataDir / name) << prefs.dump(2) << "\n";
  }

  // Plays the data folder as it is, as Play does.
  json Launch() {
    fs::path dump = sandbox.Path() / "end.json";
    fs::remove(dump);
    run = RunWhirlix(sandbox.Path() / "run", {"--headless", "--frames", "64", "--data-dir",
                                              dataDir.string(), "--dump-state", dump.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    return json::parse(ReadFile(dump));
  }

  // The profile member of a dump with every entry at its value, `fallen` at its default.
  static json Expected(const std::string& fallen = "") {
    json profile;
    for (const Entry& entry : Entries()) {
      profile[json::json_pointer(entry.shown)] =
          entry.name == fallen ? entry.defaultValue : entry.value;
    }
    return profile;
  }

  // prefs.json as the program left it.
  json Saved() const { return json::parse(ReadFile(dataDir / "prefs.json")); }

  testing::TempDir sandbox;
  fs::path dataDir = sandbox.Path() / "data";
  testing::Openssl openssl{MadeFolder(sandbox.Path() / "openssl")};
  json passwords = Passwords();
  std::map<std::string, std::string> keys;     // logical key -> stored key, by openssl md5
  std::map<std::string, std::string> written;  // logical key -> stored value, by openssl
  Finished run;
};

TEST_F(ProfilePlay, EntriesMadeByOpensslLoadAndAreSavedAnewAtQuit) {
  json dump = Play(written);
  EXPECT_EQ(dump["profile"], Expected());

  json saved = Saved();
  EXPECT_EQ(saved.size(), Entries().size()) << saved;
  std::set<std::string> ivs;
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.name);
    ASSERT_TRUE(saved.contains(keys[entry.name])) << saved;
    std::string stored = saved[keys[entry.name]];
    testing::Openssl::Opened before = openssl.Open(written[entry.name], Password(entry));
    testing::Openssl::Opened after = openssl.Open(stored, Password(entry));
    EXPECT_EQ(before.text, entry.text);
    EXPECT_EQ(after.text, entry.text);
    EXPECT_NE(stored, written[entry.name]);
    EXPECT_NE(after.ivHex, before.ivHex);
    ivs.insert(after.ivHex);
  }
  EXPECT_EQ(ivs.size(), Entries().size()) << "every entry has an IV of its own";
}

TEST_F(ProfilePlay, AnUnreadableEntryTakesItsDefaultAndTheOthersLoad) {
  for (const Entry& bad : Entries()) {
    SCOPED_TRACE(bad.name);
    std::map<std::string, std::string> stored = written;
    stored[bad.name] = "%%not-Base64%%";
    json dump = Play(stored);
    EXPECT_EQ(dump["profile"], Expected(bad.name));

    std::vector<std::string> log = dump.at("log").get<std::vector<std::string>>();
    std::string quoted = '"' + std::string(bad.name) + '"';
    EXPECT_TRUE(std::any_of(
        log.begin(), log.end(),
        [&](const std::string& line) { return line.find(quoted) != std::string::npos; }))
        << "no line of the log names " << quoted << ":\n"
        << dump["log"].dump(1);
    const std::string shown[] = {dump.dump(), run.output, run.errors,
                                 ReadFile(dataDir / "whirlix.log")};
    for (const auto& [member, password] : passwords.items()) {
      for (const std::string& text : shown) {
        EXPECT_EQ(text.find(password.get<std::string>()), std::string::npos) << member;
      }
    }
    // The save at quit writes the default over the damaged entry.
    EXPECT_EQ(openssl.Decrypt(Saved().value(keys[bad.name], ""), Password(bad)), bad.defaultText);
  }
}

// One changed character of an entry: the launch takes that entry from the backup, and neither its
// quit save nor the next launch's loses it.
TEST_F(ProfilePlay, AnEntryTheBackupReadsSurvivesItsDamageInTheMainFile) {
  fs::remove_all(dataDir);
  fs::create_directories(dataDir);
  std::map<std::string, std::string> damaged = written;
  std::string& coins = damaged["Coins"];
  coins[12] = coins[12] == 'A' ? 'B' : 'A';
  Write(damaged, "prefs.json");
  Write(written, "prefs.json.bak");
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    json dump = Launch();
    EXPECT_EQ(dump["profile"], Expected());
    EXPECT_EQ(openssl.Decrypt(Saved().value(keys["Coins"], ""), passwords.at("KeyCoins").get<std::string>()), "456");
  }
  int keptAside = 0;
  for (const auto& entry : fs::directory_iterator(dataDir)) {
    keptAside += entry.path().filename().string().starts_with("prefs.json.corrupt-");
  }
  EXPECT_EQ(keptAside, 1);
}

// What the program writes in a data folder it makes is the player's alone.
TEST_F(ProfilePlay, TheDataFolderIs0700AndItsFiles0600) {
  fs::remove_all(dataDir);
  const fs::path nested = dataDir / "whirlix";
  Finished made = RunWhirlix(sandbox.Path() / "run",
                             {"--headless", "--frames", "200", "--data-dir", nested.string()});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  auto mode = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  };
  EXPECT_EQ(mode(dataDir), 0700u);
  EXPECT_EQ(mode(nested), 0700u);
  // games.db: the local games service's, made once the sign-in has answered.
  for (const char* name : {"prefs.json", "whirlix.log", "games.db"})
    EXPECT_EQ(mode(nested / name), 0600u) << name;
}

}  // namespace
}  // namespace whirlix
