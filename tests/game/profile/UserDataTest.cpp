/*
 * Checks what a player's profile keeps from one launch to the next, and what it saves from a
 * damaged store. A Profile is one launch: it loads on creation from a data folder, and a second
 * one on the same folder plays the next launch, with prefs.json and its backup as the link between
 * them. Values reach the file on SaveAll, on pausing and on shutdown, so a test must do one of
 * these before its first scene ends. Bad entries are written through the static SecurePlayerPrefs
 * while a scene is alive, or straight into the file. The log is shared between launches and is
 * cleared before the one whose messages count.
 */
#include "game/profile/UserData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/app/Global.h"
#include "game/garage/Garage.h"
#include "game/profile/SecurePlayerPrefs.h"
#include "support/ProfileScene.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

// The profile scene, with what these tests ask of it.
struct Profile : testing::ProfileScene {
  using ProfileScene::ProfileScene;
  // Where this launch keeps prefs.json, its backup and the damaged files it sets aside.
  const std::filesystem::path& DataDir() const { return game.dataPath; }
  // Looks the password up in the configuration, for example "profile.KeyCoins", so a test can
  // write an entry that the profile will be able to read.
  std::string Password(const char* name) const {
    return game.engine.Config().GetString(std::string("profile.") + name);
  }
};

// Read as bytes, so that two files can be compared exactly. A file that cannot be opened reads as
// empty.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks for part of a line among the log's recent lines. Lines from an earlier launch match as
// well unless the log was cleared before.
bool LogHas(const std::string& part) {
  for (const std::string& line : engine::Log::Recent()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Counted by the start of the name, as what follows it differs from file to file. Each comparison
// adds 0 or 1.
int CountKeptAside(const std::filesystem::path& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    count += entry.path().filename().string().starts_with("prefs.json.corrupt-");
  }
  return count;
}

TEST(UserData, FirstStartHasTheDefaults) {
  Profile fresh({"Roadster", "Van", "Truck"});
  UserData& p = *fresh.profile;
  EXPECT_EQ(p.BestScore(), 0);
  EXPECT_EQ(p.Tries(), 0);
  EXPECT_EQ(p.Coins(), 0);
  EXPECT_EQ(p.NickName(), "");
  EXPECT_FALSE(p.IsNickNameGiven());
  EXPECT_EQ(p.SelectedCar(), 0);
  // True means locked: a new profile opens the first car and locks the rest.
  EXPECT_EQ(p.CarLock(), (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(p.AllCarsUnlocked());
  EXPECT_EQ(p.VideoAdsCounter(), 4);
  EXPECT_TRUE(p.Sfx());
  EXPECT_TRUE(p.Music());
  EXPECT_FALSE(p.Rated());
  EXPECT_TRUE(p.ShowTutorial());
  EXPECT_FALSE(p.ShouldRateBeDisplayed());
  // Asked before anything has saved, so a file here could only come from loading.
  EXPECT_FALSE(std::filesystem::exists(fresh.DataDir() / "prefs.json")) << "loading writes nothing";

  Profile single({"Roadster"});
  EXPECT_TRUE(single.profile->AllCarsUnlocked()) << "one car is always unlocked";
}

TEST(UserData, RulesOfTheGameFlow) {
  Profile fresh({"Roadster"});
  UserData& p = *fresh.profile;
  struct Case {
    // The tutorial shows up to 3 tries and is gone at 4; the rating request starts at 10 and stays
    // away once the game is rated. Each limit has a row on either side of it.
    int tries;
    bool rated, tutorial, rate;
  } cases[] = {{1, false, true, false},  {3, false, true, false},  {4, false, false, false},
               {9, false, false, false}, {10, false, false, true}, {10, true, false, false},
               {11, false, false, true}};
  for (auto [tries, rated, tutorial, rate] : cases) {
    // All cases share one profile and the count can only go up, so the table must stay in rising
    // order of tries. The second row with 10 adds none and changes just the rated flag.
    while (p.Tries() < tries) {
      int before = p.Tries();
      EXPECT_EQ(p.IncreaseTries(), before + 1) << "answers the new count";
    }
    p.SetRated(rated);
    EXPECT_EQ(p.ShowTutorial(), tutorial) << tries << " tries";
    EXPECT_EQ(p.ShouldRateBeDisplayed(), rate) << tries << " tries, rated " << rated;
  }
}

TEST(UserData, RoundTripThroughPauseAndANewProcess) {
  testing::TempDir dataDir;
  {
    Profile first({"Roadster", "Van"}, dataDir.Path());
    UserData& p = *first.profile;
    // Values far from the defaults, so that a value lost on the way cannot pass as one that was
    // loaded: a negative score, the largest int, a name with quotes and letters of two bytes.
    p.SetBestScore(-7);
    for (int i = 0; i < 12; ++i) p.IncreaseTries();
    p.SetCoins(2147483647);
    p.SetNickName("Zoë \"Ünal\"");  // ten characters: as long as a nickname keeps
    p.SetSelectedCar(1);
    // The locks are changed in place through the reference that CarLock returns, and have to be
    // saved like the values that have setters.
    p.CarLock()[1] = false;
    p.SetSfx(false);
    p.SetRated(true);
    first.game.engine.SetPaused(false);
    EXPECT_FALSE(std::filesystem::exists(dataDir.Path() / "prefs.json")) << "resuming writes nothing";
    // No file existed a line earlier, so the one found next was written by the pause.
    first.game.engine.SetPaused(true);
    ASSERT_TRUE(std::filesystem::exists(dataDir.Path() / "prefs.json")) << "pausing saves";
  }
  Profile second({"Roadster", "Van"}, dataDir.Path());
  UserData& p = *second.profile;
  EXPECT_EQ(p.BestScore(), -7);
  EXPECT_EQ(p.Tries(), 12);
  EXPECT_EQ(p.Coins(), 2147483647);
  EXPECT_EQ(p.NickName(), "Zoë \"Ünal\"");
  EXPECT_EQ(p.SelectedCar(), 1);
  EXPECT_EQ(p.CarLock(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(p.AllCarsUnlocked());
  EXPECT_FALSE(p.Sfx());
  EXPECT_TRUE(p.Music()) << "the music switch is its own entry under the same password";
  EXPECT_TRUE(p.Rated());
  EXPECT_EQ(p.VideoAdsCounter(), 4);
}

TEST(UserData, CountersStopAtTheEndsOfAnInt) {
  constexpr int Top = std::numeric_limits<int>::max();
  constexpr int Bottom = std::numeric_limits<int>::min();
  Profile fresh({"Roadster"});
  UserData& p = *fresh.profile;
  struct Add {
    // Sums that do not fit stop at the nearer end: the top plus the top stays the top, and -3 plus
    // the lowest int stays the lowest. The last row fits exactly, lowest plus highest being -1,
    // and must not be cut.
    int coins, amount, after;
  } adds[] = {{0, 1, 1},         {Top - 1, 1, Top},       {Top, 1, Top},
              {Top, Top, Top},   {5, -2, 3},              {Bottom, -1, Bottom},
              {-3, Bottom, Bottom}, {Bottom, Top, -1}};
  for (auto [coins, amount, after] : adds) {
    p.SetCoins(coins);
    EXPECT_EQ(p.AddCoins(amount), after) << coins << " + " << amount;
    EXPECT_EQ(p.Coins(), after) << coins << " + " << amount;
  }
  struct Spend {
    // A purchase needs a price of zero or more and enough coins for it. A price of -5 is refused,
    // as subtracting it would add coins, and a refused purchase leaves the count alone. With the
    // lowest int, taking 1 away would wrap round to a huge count.
    int coins, price;
    bool paid;
    int after;
  } spends[] = {{100, 100, true, 0},   {99, 100, false, 99},    {Top, Top, true, 0},
                {Bottom, 1, false, Bottom}, {10, -5, false, 10}, {0, 0, true, 0}};
  for (auto [coins, price, paid, after] : spends) {
    p.SetCoins(coins);
    EXPECT_EQ(p.SpendCoins(price), paid) << coins << " for " << price;
    EXPECT_EQ(p.Coins(), after) << coins << " for " << price;
  }
}

TEST(UserData, FullCountersStayFullInTheFile) {
  constexpr int Top = std::numeric_limits<int>::max();
  testing::TempDir dataDir;
  {
    // A profile that an earlier session left one run short of the top, with a full purse.
    Profile first({"Roadster"}, dataDir.Path());
    // Written straight into the store, since counting up to this value through IncreaseTries would
    // take over two billion calls.
    SecurePlayerPrefs::SetInt("Tries", Top - 1, first.Password("KeyTries"));
    SecurePlayerPrefs::SetInt("Coins", Top, first.Password("KeyCoins"));
    SecurePlayerPrefs::SetInt("BestScore", Top, first.Password("KeyBestScore"));
    // The block ends without SaveAll or Shutdown. Either would save the counts that this profile
    // holds in memory, which are not the ones just written.
    SecurePlayerPrefs::Save();
  }
  {
    Profile atTop({"Roadster"}, dataDir.Path());
    UserData& p = *atTop.profile;
    EXPECT_EQ(p.IncreaseTries(), Top);
    EXPECT_EQ(p.IncreaseTries(), Top) << "a full try counter stays full";
    EXPECT_EQ(p.AddCoins(1), Top);
    p.SaveAll();
  }
  Profile later({"Roadster"}, dataDir.Path());
  EXPECT_EQ(later.profile->Tries(), Top);
  EXPECT_EQ(later.profile->Coins(), Top);
  EXPECT_EQ(later.profile->BestScore(), Top);
  // A count that had wrapped round to a negative number would be below the tutorial's limit and
  // bring the tutorial back.
  EXPECT_FALSE(later.profile->ShowTutorial());
}

TEST(UserData, SavingBeforeInitWritesNothing) {
  testing::TempDir dataDir;
  {
    Profile first({"Roadster"}, dataDir.Path());
    first.profile->SetCoins(12);
    first.profile->SaveAll();
  }
  {
    // A bare engine on the same folder, with a UserData that is added but never loaded: it holds
    // no more than its starting values.
    testing::TestEngine game({}, {}, dataDir.Path());
    UserData& notLoaded = game.World().CreateObject("UserData").AddComponent<UserData>();
    // The three ways to save follow one another: the direct call, the pause and the shutdown. Were
    // one of them to write, the unloaded values would replace the 12 coins on disk.
    notLoaded.SaveAll();
    game.engine.SetPaused(true);
    game.engine.Shutdown();
  }
  Profile later({"Roadster"}, dataDir.Path());
  EXPECT_EQ(later.profile->Coins(), 12);
}

TEST(UserData, QuittingSaves) {
  testing::TempDir dataDir;
  {
    Profile first({"Roadster"}, dataDir.Path());
    first.profile->SetCoins(33);
    // No SaveAll before it, so the coins can reach the file through the shutdown alone.
    first.game.engine.Shutdown();
  }
  Profile second({"Roadster"}, dataDir.Path());
  EXPECT_EQ(second.profile->Coins(), 33);
}

TEST(UserData, CarLocksFollowTheCarsNames) {
  testing::TempDir dataDir;
  {
    Profile first({"Roadster", "Van", "Truck"}, dataDir.Path());
    // Just the Truck is locked. Each case below starts from these stored locks, as the later
    // launches do not save.
    first.profile->CarLock() = {false, false, true};
    first.profile->SaveAll();
  }
  struct Case {
    std::vector<std::string> cars;
    // The lock expected for each car by position. A stored name keeps its lock wherever it stands;
    // an unknown name takes the default of its place, open if first and locked otherwise.
    std::vector<bool> locks;
    const char* why;
  } cases[] = {
      {{"Truck", "Van", "Roadster"}, {true, false, false}, "order changes; each keeps its own"},
      {{"Roadster", "Lorry", "Truck"}, {false, true, true}, "a renamed car takes its default"},
      {{"Roadster", "Van", "Truck", "Bus"}, {false, false, true, true}, "a new car starts locked"},
      {{"Bus", "Van"}, {false, false}, "a new first car starts unlocked"},
  };
  for (const auto& c : cases) {
    Profile later(c.cars, dataDir.Path());
    EXPECT_EQ(later.profile->CarLock(), c.locks) << c.why;
  }
}

TEST(UserData, TwoCarsOfOneNameShareTheirEntryAndTheLaterWins) {
  testing::TempDir dataDir;
  {
    Profile first({"Roadster", "Van", "Van"}, dataDir.Path());
    // Both vans use the one entry named after them. The second is written after the first and
    // leaves it locked, so on the next launch both read as locked.
    first.profile->CarLock() = {false, false, true};
    first.profile->SaveAll();
  }
  Profile second({"Roadster", "Van", "Van"}, dataDir.Path());
  EXPECT_EQ(second.profile->CarLock(), (std::vector<bool>{false, true, true}));
}

TEST(UserData, APresentButBadEntryFallsBackAlone) {
  testing::TempDir dataDir;
  {
    Profile first({"Roadster"}, dataDir.Path());
    first.profile->SetCoins(40);
    first.profile->SetBestScore(12);
    first.profile->SaveAll();
    // Entries that decrypt but do not convert, and one under another password.
    SecurePlayerPrefs::SetString("Coins", "lots", first.Password("KeyCoins"));
    SecurePlayerPrefs::SetString("Music", "maybe", first.Password("KeySound"));
    SecurePlayerPrefs::SetInt("Tries", 5, "not-the-password");
    // This save turns the file of the SaveAll above into the backup, which is why 40 coins can
    // still be found there.
    SecurePlayerPrefs::Save();
  }
  engine::Log::Clear();
  Profile second({"Roadster"}, dataDir.Path());
  EXPECT_EQ(second.profile->Coins(), 40) << "the backup, written before the bad entry, reads it";
  EXPECT_TRUE(second.profile->Music());
  EXPECT_EQ(second.profile->Tries(), 0);
  EXPECT_EQ(second.profile->BestScore(), 12) << "the other entries load normally";
  std::string log;
  for (const std::string& line : engine::Log::Recent()) log += line + "\n";
  // The log has to name each entry that failed, so that a damaged profile can be traced, but the
  // loop after this one requires that it shows none of the contents.
  for (const char* key : {"Coins", "Music", "Tries"}) {
    EXPECT_NE(log.find("entry \"" + std::string(key) + "\""), std::string::npos) << log;
  }
  for (const char* secret : {"lots", "maybe", "wod827", "hoz874", "lun365"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "the log shows no value or password";
  }
}

TEST(UserData, AnUnreadableStoreFileFallsBackToItsBackup) {
  testing::TempDir dataDir;
  {
    Profile first({"Roadster"}, dataDir.Path());
    first.profile->SetCoins(5);
    first.profile->SaveAll();
    first.profile->SetCoins(6);
    first.profile->SaveAll();  // prefs.json.bak now holds coins 5
  }
  std::filesystem::path main = dataDir.Path() / "prefs.json";
  // Half of a JSON file does not parse, so here the whole file is lost and not a single entry. The
  // coins must then be the backup's 5, not the 6 of the last save.
  std::filesystem::resize_file(main, std::filesystem::file_size(main) / 2);
  Profile second({"Roadster"}, dataDir.Path());
  EXPECT_EQ(second.profile->Coins(), 5);
  bool keptAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir.Path())) {
    keptAside |= entry.path().filename().string().starts_with("prefs.json.corrupt-");
  }
  EXPECT_TRUE(keptAside) << "the truncated file is kept, not deleted";
}

// The real file damaged the two ways a player meets: a changed character of the Coins entry, and
// the entry written under another password. The backup holds the coins; they must survive the
// launch that finds the damage, its quit save and the launch after.
TEST(UserData, AnUnreadableEntryIsTakenFromTheBackupWhichIsNeverRotatedAway) {
  // Entries are stored under the MD5 of their name in upper-case hex, so the test needs this key
  // to find the coins in the file.
  const std::string coinsKey = engine::crypto::HexUpper(engine::crypto::Md5("Coins"));
  struct Case {
    const char* damage;
    // Run while the first launch is still alive, because the second kind of damage goes through
    // the store that is open at that moment.
    std::function<void(const std::filesystem::path& file)> apply;
  } cases[] = {
      {"one Base64 character changed",
       [&](const std::filesystem::path& file) {
         nlohmann::json prefs = nlohmann::json::parse(ReadText(file));
         std::string value = prefs.at(coinsKey);
         // Always a real change, and always to a letter of the Base64 alphabet: the text still
         // decodes, and the fault shows up only when the entry is decrypted.
         value[12] = value[12] == 'A' ? 'B' : 'A';
         prefs[coinsKey] = value;
         std::ofstream(file, std::ios::trunc) << prefs.dump(2) << "\n";
       }},
      {"written under another password",
       [&](const std::filesystem::path&) {
         SecurePlayerPrefs::SetInt("Coins", 7, "x");
         // Saving here makes the previous good file the backup. It holds 502 coins as well, so
         // both kinds of damage leave the same coins to recover.
         SecurePlayerPrefs::Save();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    testing::TempDir dataDir;
    const std::filesystem::path file = dataDir.Path() / "prefs.json";
    {
      Profile first({"Roadster"}, dataDir.Path());
      first.profile->SetCoins(502);
      first.profile->SetBestScore(1);
      first.profile->SaveAll();
      // The second save differs in the best score alone, so the score tells which file an entry
      // came from: 2 from the main file, 1 from the backup.
      first.profile->SetBestScore(2);
      first.profile->SaveAll();  // prefs.json.bak: coins 502, best score 1
      c.apply(file);
    }
    // Both files are remembered as they are before the launch that finds the damage, since that
    // launch may rewrite or move them.
    const std::string damaged = ReadText(file);
    const std::string backup = ReadText(dataDir.Path() / "prefs.json.bak");
    engine::Log::Clear();
    {
      Profile second({"Roadster"}, dataDir.Path());
      EXPECT_EQ(second.profile->Coins(), 502);
      EXPECT_EQ(second.profile->BestScore(), 2) << "an entry the damaged file reads stays";
      EXPECT_TRUE(LogHas("entry \"Coins\" cannot be read; using the backup's"));
      EXPECT_EQ(CountKeptAside(dataDir.Path()), 1) << "the damaged file is kept aside";
      // The backup holds the last readable coins at this point. Rotating the damaged file over it
      // would lose them for good.
      EXPECT_EQ(ReadText(dataDir.Path() / "prefs.json.bak"), backup) << "the backup stays";
      // Makes the count 503, which neither file holds, so the third launch can only get it from
      // the quit save.
      second.profile->AddCoins(1);
      second.game.engine.Shutdown();  // the quit save
    }
    for (const auto& entry : std::filesystem::directory_iterator(dataDir.Path())) {
      if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) {
        EXPECT_EQ(ReadText(entry.path()), damaged) << "kept aside as it was";
      }
    }
    // Drops the second launch's messages about the damage. The third must find a file that reads
    // without complaint.
    engine::Log::Clear();
    Profile third({"Roadster"}, dataDir.Path());
    EXPECT_EQ(third.profile->Coins(), 503);
    EXPECT_EQ(third.profile->BestScore(), 2);
    EXPECT_FALSE(LogHas("cannot be read"));
  }
}

// A variable or a --set naming a password would make every saved entry of the profile unreadable.
TEST(UserData, PasswordsComeFromTheConfigurationFileAlone) {
  testing::TempDir dataDir;
  std::string password;
  {
    Profile first({"Roadster"}, dataDir.Path());
    // Taken before the variable is set, so it is the configuration file's own password to compare
    // with.
    password = first.Password("KeyCoins");
    first.profile->SetCoins(505);
    first.profile->SaveAll();
  }
  ::setenv("WHIRLIX_PROFILE_KEYCOINS", "x", 1);
  // Two launches, because the first also saves when it quits: had it used the variable's password
  // for writing, the second would show it.
  for (int launch = 0; launch < 2; ++launch) {
    Profile again({"Roadster"}, dataDir.Path());
    EXPECT_EQ(again.Password("KeyCoins"), password) << "launch " << launch;
    EXPECT_EQ(again.profile->Coins(), 505) << "launch " << launch;
    again.game.engine.Shutdown();
  }
  ::unsetenv("WHIRLIX_PROFILE_KEYCOINS");
  // The variable is gone by now, so this tries the command-line override by itself. The
  // configuration must answer with the file's password and not with the value passed in.
  testing::TestEngine withSet({}, {{"profile.KeyCoins", "y"}}, dataDir.Path());
  EXPECT_EQ(withSet.engine.Config().GetString("profile.KeyCoins"), password);
}

// Stored nicknames keep as many characters as the name label (cut between characters, never
// inside one), and text that is not UTF-8 is repaired, so the profile's file stays loadable and
// the name reads back as it was kept.
TEST(UserData, NicknamesAreKeptShortAndValidAndTheProfileSurvivesThem) {
  struct Case {
    const char* what;
    // Ten characters are kept, counted as a reader sees them and not as bytes or code points. An e
    // with its accent counts once, so twelve pairs become ten; nine letters and a flag of two code
    // points are ten, so the x after them goes. Each byte that is not UTF-8 becomes one
    // replacement character.
    std::string given, kept;
  } cases[] = {
      {"800,000 letters", std::string(800000, 'a'), "aaaaaaaaaa"},
      {"letters of two bytes", "ÅngströmÅngström", "ÅngströmÅn"},
      {"a letter with its combining accent", [] {
         std::string text;
         for (int i = 0; i < 12; ++i) text += "e\u0301";
         return text;
       }(), [] {
         std::string text;
         for (int i = 0; i < 10; ++i) text += "e\u0301";
         return text;
       }()},
      {"a flag last", "abcdefghi\U0001F1EB\U0001F1F7x", "abcdefghi\U0001F1EB\U0001F1F7"},
      {"bytes that are not UTF-8", "Ann\xff\xc3", "Ann\uFFFD\uFFFD"},
      {"short enough", "Zoë", "Zoë"},
  };
  testing::TempDir dataDir;
  // Rises with each case. The cases share one folder, so a launch that fell back to an older file
  // would show a smaller count than expected.
  int coins = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Profile first({"Roadster"}, dataDir.Path());
      first.profile->SetNickName(c.given);
      // Already shortened and repaired when it is set, so the running game and the next launch see
      // the same name.
      EXPECT_EQ(first.profile->NickName(), c.kept);
      first.profile->SetCoins(++coins);
      first.profile->SaveAll();
    }
    engine::Log::Clear();
    Profile later({"Roadster"}, dataDir.Path());
    EXPECT_EQ(later.profile->NickName(), c.kept);
    EXPECT_EQ(later.profile->Coins(), coins) << "the profile survives";
    EXPECT_FALSE(LogHas("cannot be read"));
  }
}

}  // namespace
}  // namespace whirlix
