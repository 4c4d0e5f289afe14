// SecurePlayerPrefs over the real settings store in a fresh temporary folder, cross-checked
// against the openssl command line in both directions. Sections:
//   Helpers          the fixture, hex
//   Stored entries   keys, fresh IVs, lengths, the settings file
//   Values           texts of each type, lenient reading, conversion failures
//   Failures         wrong password, damaged and missing entries, argument errors, no store
//   openssl          entries this code writes, openssl reads; and the other way round
#include "game/profile/SecurePlayerPrefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/profile/DESEncryption.h"
#include "support/Openssl.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using namespace std::string_literals;
using Prefs = SecurePlayerPrefs;

// Shared by the writes and reads below. It must stay non-empty, because a write with an empty
// password throws.
constexpr std::string_view Password = "pit-lane-7";

// ---- Helpers -----------------------------------------------------------------------------------

std::string StoredKey(std::string_view name) {
  // Gives the 32 uppercase hex digits under which Prefs files an entry. Tests use it to reach
  // beneath Prefs and read or plant the raw stored value.
  return engine::crypto::HexUpper(engine::crypto::Md5(name));
}

// A stored value made here with a chosen IV, so that a test sees the same bytes on every run.
std::string EntryWithIv(std::string_view text, std::string_view password, std::string_view ivHex) {
  // Sixteen hex digits give the 8 bytes of one DES block, the size CBC needs for its IV.
  std::string iv = testing::Unhex(ivHex);
  // The IV doubles as the PBKDF2 salt, so the 8-byte DES key changes with the IV even when the
  // password stays the same.
  std::string key = engine::crypto::Pbkdf2HmacSha1(password, iv, DESEncryption::Iterations, 8);
  // The IV goes in front of the cipher text because a reader needs it before it can derive the
  // key. For "31337", 8 IV bytes and one padded block make 16 bytes, or 24 Base64 characters.
  return engine::crypto::Base64Encode(iv + engine::crypto::DesCbcEncrypt(key, iv, text));
}

// What a decrypting read printed to standard output while `read` ran.
template <typename Read>
std::string StdoutOf(Read read) {
  ::testing::internal::CaptureStdout();
  // `read` must not let an exception out, since the capture ends only on the next line. Callers
  // therefore wrap a throwing read in EXPECT_THROW inside the lambda. Captures cannot be nested
  // either.
  read();
  return ::testing::internal::GetCapturedStdout();
}

class SecurePlayerPrefsEntries : public ::testing::Test {
 protected:
  // PlayerPrefs and Log are shared by the whole process, so each test attaches its own store and
  // starts with an empty log. Tests that compare Log::Recent() with an exact list depend on that
  // clearing.
  void SetUp() override {
    store.Load();
    engine::PlayerPrefs::Use(&store);
    engine::Log::Clear();
  }
  // Detaches before the fixture's members are destroyed, so that PlayerPrefs does not keep a
  // pointer to a dead store.
  void TearDown() override { engine::PlayerPrefs::Use(nullptr); }

  // The stored value of a logical key, "" when absent.
  std::string Stored(std::string_view name) { return store.GetString(StoredKey(name)); }
  // The decrypted text of an entry, as DESEncryption reads it.
  std::string TextOf(std::string_view name) {
    // Decrypts directly rather than through a typed getter, so a test sees the exact characters
    // stored. The check is an EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
    std::string text;
    EXPECT_TRUE(DESEncryption().TryDecrypt(Stored(name), Password, text)) << name;
    return text;
  }

  // Must stay declared before `store`, whose initializer uses its path. Destruction runs the other
  // way, so the store goes before its folder.
  testing::TempDir folder;
  engine::SettingsStore store{folder.Path() / "prefs.json"};
};

// The openssl command line (support/Openssl.h), with its scratch files in the test's folder.
class SecurePlayerPrefsOpenssl : public SecurePlayerPrefsEntries {
 protected:
  testing::Openssl openssl{folder.Path()};
};

// ---- Stored entries ----------------------------------------------------------------------------

TEST_F(SecurePlayerPrefsOpenssl, StoredKeyIsTheUppercaseMd5OfTheUtf8Name) {
  // Three spellings that differ only in case, a space, two-, three- and four-byte UTF-8
  // characters, and the empty name, which is a valid key too.
  const std::string names[] = {
      "coins", "Coins", "COINS", "best score", "Fahrer Ünal", "ニックネーム", "\xF0\x9F\x9A\x97",
      ""};
  std::set<std::string> keys;
  for (const std::string& name : names) {
    Prefs::SetString(name, "v", Password);
    // The expected key comes from openssl, not from StoredKey, so the engine's own MD5 is not
    // being checked against itself.
    std::string key = openssl.Md5Hex(name);
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9A-F]{32}"))) << key;
    EXPECT_TRUE(store.HasKey(key)) << name;
    EXPECT_TRUE(Prefs::HasKey(name)) << name;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), std::size(names));  // letter case matters
  // Eight names leave exactly eight entries: none overwrote another, and no write stored anything
  // extra.
  EXPECT_EQ(store.Entries().size(), std::size(names));
}

TEST_F(SecurePlayerPrefsEntries, EachWriteTakesAFreshIv) {
  Prefs::SetString("nick", "Ann", Password);
  std::string first = Stored("nick");
  Prefs::SetString("nick", "Ann", Password);
  std::string second = Stored("nick");
  EXPECT_NE(first, second);
  // The first 8 decoded bytes are the IV. Comparing them shows that the IV itself changed, not
  // just some later part of the entry.
  EXPECT_NE(engine::crypto::Base64Decode(first)->substr(0, 8),
            engine::crypto::Base64Decode(second)->substr(0, 8));
  EXPECT_EQ(Prefs::GetString("nick", Password), "Ann");
  // Puts the earlier entry back beneath Prefs. It still decrypts because an entry carries its own
  // IV, so nothing from the latest write is needed to read an older one.
  engine::PlayerPrefs::SetString(StoredKey("nick"), first);
  EXPECT_EQ(Prefs::GetString("nick", Password), "Ann");
}

TEST_F(SecurePlayerPrefsEntries, StoredLengthFollowsTheTextLength) {
  for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 100}) {
    Prefs::SetString("text", std::string(n, 'a'), Password);
    // 8 bytes of IV, then the text padded to whole 8-byte blocks with at least one byte of
    // padding. So 7 letters give 16 bytes and 24 characters, while 8 letters need a further block:
    // 24 bytes and 32 characters.
    std::size_t bytes = 16 + 8 * (n / 8);
    std::string stored = Stored("text");
    EXPECT_EQ(stored.size(), 4 * ((bytes + 2) / 3)) << n;
    EXPECT_TRUE(std::regex_match(stored, std::regex("[A-Za-z0-9+/]+=*"))) << stored;
  }
  Prefs::SetString("text", "", Password);
  // The empty text again, this time against a plain number, so that the formula above is not the
  // only measure.
  EXPECT_EQ(Stored("text").size(), 24u);
}

TEST_F(SecurePlayerPrefsEntries, ValuesSurviveTheSettingsFile) {
  Prefs::SetInt("coins", 250, Password);
  Prefs::SetFloat("volume", 0.75f, Password);
  Prefs::SetBool("rated", true, Password);
  Prefs::SetString("nick", "Zoë", Password);
  engine::SaveResult saved = Prefs::Save();
  // Fatal on failure, since the reload below means nothing without a saved file.
  ASSERT_TRUE(saved.ok) << saved.message;
  EXPECT_TRUE(saved.written);

  // A second store on the same path knows only what Load reads from disk, so the values below
  // cannot come from the first store's memory.
  engine::SettingsStore reloaded(folder.Path() / "prefs.json");
  reloaded.Load();
  engine::PlayerPrefs::Use(&reloaded);
  EXPECT_EQ(Prefs::GetInt("coins", Password), 250);
  EXPECT_EQ(Prefs::GetFloat("volume", Password), 0.75f);
  EXPECT_TRUE(Prefs::GetBool("rated", Password));
  EXPECT_EQ(Prefs::GetString("nick", Password), "Zoë");
}

// ---- Values ------------------------------------------------------------------------------------

TEST_F(SecurePlayerPrefsEntries, ValuesAreStoredAsTheseTexts) {
  Prefs::SetInt("i", INT_MIN, Password);
  EXPECT_EQ(TextOf("i"), "-2147483648");
  Prefs::SetInt("i", 42, Password);
  EXPECT_EQ(TextOf("i"), "42");
  Prefs::SetBool("b", true, Password);
  EXPECT_EQ(TextOf("b"), "True");
  Prefs::SetBool("b", false, Password);
  EXPECT_EQ(TextOf("b"), "False");
  struct Case {
    // Expected texts are compared as strings, which also covers NaN and the sign of -0. 0.1f must
    // give "0.1", not the longer 0.100000001.
    float value;
    std::string_view text;
  } floats[] = {{0.1f, "0.1"},   {-2.5f, "-2.5"},        {1e10f, "1e+10"},         {-0.0f, "-0"},
                {100.0f, "100"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {NAN, "NaN"}};
  for (auto [value, text] : floats) {
    Prefs::SetFloat("f", value, Password);
    EXPECT_EQ(TextOf("f"), text);
  }
}

TEST_F(SecurePlayerPrefsEntries, ValuesReadBackAsWritten) {
  for (int value : {INT_MIN, -1, 0, 1, INT_MAX}) {
    Prefs::SetInt("i", value, Password);
    EXPECT_EQ(Prefs::GetInt("i", Password), value);
  }
  // Includes the smallest normal and smallest subnormal floats, both ends of the range, and 1/3,
  // which six digits (0.333333) would not bring back exactly.
  for (float value : {0.0f, -0.0f, 0.1f, -3.5f, 1e10f, FLT_MIN, FLT_MAX, FLT_TRUE_MIN, 1.0f / 3.0f,
                      INFINITY, -INFINITY}) {
    Prefs::SetFloat("f", value, Password);
    float read = Prefs::GetFloat("f", Password);
    EXPECT_EQ(read, value) << value;
    // -0.0f == 0.0f is true, so the equality check alone would miss a lost minus sign.
    EXPECT_EQ(std::signbit(read), std::signbit(value)) << value;
  }
  // NaN is unequal to itself and so cannot go through the loop above.
  Prefs::SetFloat("f", NAN, Password);
  EXPECT_TRUE(std::isnan(Prefs::GetFloat("f", Password)));
  for (bool value : {true, false}) {
    Prefs::SetBool("b", value, Password);
    EXPECT_EQ(Prefs::GetBool("b", Password), value);
  }
  // The s suffix keeps the real length: "nul\0inside"s has 10 characters, where a plain literal
  // turned into a string would stop after 3.
  for (std::string value : {""s, "Ann"s, "Zoë ü ß"s, "ニックネーム 🚗"s, "line\nbreak \"quoted\""s,
                            "nul\0inside"s, std::string(200, 'x')}) {
    Prefs::SetString("s", value, Password);
    EXPECT_EQ(Prefs::GetString("s", Password), value);
  }
}

// Reads `text` (stored as a string) back as type T: the value, or monostate for a failure.
template <typename T>
std::variant<std::monostate, T> ReadAs(std::string_view text) {
  // Planting the text through SetString lets the typed getters meet texts that their own setters
  // would not write. It needs an attached store, so call this only from fixture tests.
  Prefs::SetString("typed", text, Password);
  try {
    if constexpr (std::is_same_v<T, int>) return Prefs::GetInt("typed", Password);
    if constexpr (std::is_same_v<T, float>) return Prefs::GetFloat("typed", Password);
    if constexpr (std::is_same_v<T, bool>) return Prefs::GetBool("typed", Password);
  } catch (const PrefsConversionError& error) {
    // The error names the logical key, not its MD5.
    EXPECT_EQ(error.Key(), "typed");
    EXPECT_NE(std::string(error.what()).find("\"typed\""), std::string::npos) << error.what();
    // The message must not repeat the unreadable text. Empty and blank texts are left out because
    // an empty string is found in any message and a space in nearly any. Short cases bind the
    // wording too: "." and "," among the float cases mean that its message can hold neither
    // character.
    if (text.find_first_not_of(" \t\n") != std::string_view::npos) {
      EXPECT_EQ(std::string(error.what()).find(text), std::string::npos) << error.what();
    }
  }
  return std::monostate();
}

// Marks a table row whose read must throw. Variants are equal only when they hold the same
// alternative, so a failure never passes for a 0 or false.
constexpr std::monostate Fails;

// White space is allowed at the ends only, and one sign at most. 2147483647 is the last value
// accepted; one more fails instead of wrapping, as does a number too long even for 64 bits.
TEST_F(SecurePlayerPrefsEntries, IntsReadWithWhiteSpaceAndASign) {
  struct Case {
    std::string_view text;
    std::variant<std::monostate, int> value;
  } cases[] = {
      {"42", 42},
      {" 42 ", 42},
      {"\t-7\n", -7},
      {"+7", 7},
      {"-0", 0},
      {"-2147483648", INT_MIN},
      {"2147483647", INT_MAX},
      {"007", 7},
      {"2147483648", Fails},
      {"-2147483649", Fails},
      {"99999999999999999999", Fails},
      {"", Fails},
      {" ", Fails},
      {"+", Fails},
      {"4 2", Fails},
      {"1.0", Fails},
      {"1e3", Fails},
      {"0x10", Fails},
      {"--1", Fails},
      {"+-1", Fails},
      {"1,000", Fails},
      {"seven", Fails},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAs<int>(c.text), c.value) << '"' << c.text << '"';
}

// Commas may group digits before the point, so "1,234.5" is 1234.5, but "1.5,0" fails. "1e40" is
// beyond FLT_MAX and fails rather than becoming Infinity, although the word itself is accepted.
// Hexadecimal floats, which strtof would take, are refused.
TEST_F(SecurePlayerPrefsEntries, FloatsReadWithSignPointExponentAndGroups) {
  struct Case {
    std::string_view text;
    std::variant<std::monostate, float> value;
  } cases[] = {
      {"2.5", 2.5f},          {" -2.5e3 ", -2500.0f}, {"+.5", 0.5f},       {"5.", 5.0f},
      {"1E-2", 0.01f},        {"1,234.5", 1234.5f},   {"1,000,000", 1e6f}, {"7", 7.0f},
      {"infinity", INFINITY}, {"-Inf", -INFINITY},    {"", Fails},         {".", Fails},
      {"-", Fails},           {"1e", Fails},          {"1.2.3", Fails},    {"1.5,0", Fails},
      {"0x1p3", Fails},       {"abc", Fails},         {"1e40", Fails},     {"--1", Fails},
      {"1 5", Fails},         {",", Fails},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAs<float>(c.text), c.value) << '"' << c.text << '"';
  Prefs::SetString("typed", " nan ", Password);
  EXPECT_TRUE(std::isnan(Prefs::GetFloat("typed", Password)));
}

// Only the two words count, in any letter case and with white space around them. The digits 1 and
// 0 are not accepted as bools.
TEST_F(SecurePlayerPrefsEntries, BoolsReadInAnyCase) {
  struct Case {
    std::string_view text;
    std::variant<std::monostate, bool> value;
  } cases[] = {
      {"True", true},       {" true ", true}, {"tRuE", true},   {"FALSE", false},
      {"\tfalse\n", false}, {"yes", Fails},   {"1", Fails},     {"0", Fails},
      {"", Fails},          {"Truee", Fails}, {"T rue", Fails},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAs<bool>(c.text), c.value) << '"' << c.text << '"';
}

// ---- Failures ----------------------------------------------------------------------------------

TEST_F(SecurePlayerPrefsEntries, WrongPasswordReadsNothingAndSaysSo) {
  // A fixed IV, so that the wrong password fails the same way on every run.
  const std::string text = "31337";
  // The five digits fill one padded block. Under a wrong key that block decrypts to noise, and
  // roughly one noise block in 256 ends in valid padding by chance, so a random IV could change
  // how the read fails.
  const std::string stored = EntryWithIv(text, Password, "0123456789ABCDEF");
  engine::PlayerPrefs::SetString(StoredKey("coins"), stored);
  // Shows first that the entry is sound, so the failures below come from the password alone.
  ASSERT_EQ(Prefs::GetInt("coins", Password), 31337);

  std::string wrong = "pit-lane-8";
  std::string out = StdoutOf([&] { EXPECT_EQ(Prefs::GetString("coins", wrong), ""); });
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  out += StdoutOf([&] { EXPECT_THROW(Prefs::GetInt("coins", wrong), PrefsConversionError); });
  out += StdoutOf([&] { EXPECT_THROW(Prefs::GetBool("coins", wrong), PrefsConversionError); });
  // The default of 5 stands in for a missing entry only. An entry that is present but cannot be
  // decrypted still throws.
  out += StdoutOf([&] { EXPECT_THROW(Prefs::GetInt("coins", 5, wrong), PrefsConversionError); });

  std::string log;
  for (const std::string& line : engine::Log::Recent()) log += line + "\n";
  // Neither password, nor the plain text, nor the stored value may appear in the output gathered
  // from the four reads or in the log.
  for (const std::string& secret : {std::string(Password), wrong, text, stored}) {
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(SecurePlayerPrefsEntries, DamagedEntriesReadAsNothing) {
  using engine::crypto::Base64Encode;
  const std::string damaged[] = {
      "not base64!",
      "QUJD",                                                 // 3 bytes
      Base64Encode(std::string(8, 'i')),                      // an IV alone
      Base64Encode(std::string(12, 'i')),                     // an IV and half a block
      Base64Encode(std::string(17, 'i')),                     // an IV, a block and a byte
      "Zm9v YmFy",                                            // white space inside
      EntryWithIv("\xFF\xFE", Password, "0011223344556677"),  // decrypts, but not to UTF-8
  };
  for (const std::string& stored : damaged) {
    // Written beneath Prefs, since SetString would encrypt the damaged value into a good entry.
    engine::PlayerPrefs::SetString(StoredKey("nick"), stored);
    std::string out = StdoutOf([] { EXPECT_EQ(Prefs::GetString("nick", Password), ""); });
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << stored << ": " << out;
  }
  // A missing text or password is just false, without a word.
  Prefs::SetString("nick", "Ann", Password);
  struct Case {
    std::optional<std::string_view> cipherText, password;
  } quiet[] = {{std::nullopt, Password},
               {"", Password},
               {Stored("nick"), std::nullopt},
               {Stored("nick"), ""}};
  for (auto [cipherText, password] : quiet) {
    std::string text = "left over";
    std::string out =
        StdoutOf([&] { EXPECT_FALSE(DESEncryption().TryDecrypt(cipherText, password, text)); });
    EXPECT_EQ(text, "");
    EXPECT_EQ(out, "");
  }
}

TEST_F(SecurePlayerPrefsEntries, MissingEntriesReadAsTheirDefaults) {
  EXPECT_FALSE(Prefs::HasKey("coins"));
  EXPECT_EQ(Prefs::GetInt("coins", 10, Password), 10);
  EXPECT_EQ(Prefs::GetFloat("coins", 2.5f, Password), 2.5f);
  EXPECT_TRUE(Prefs::GetBool("coins", true, Password));
  EXPECT_EQ(Prefs::GetString("coins", "Ann", Password), "Ann");
  EXPECT_TRUE(engine::Log::Recent().empty());

  // Without a default, a missing int or float reads as -1 and a string as empty, with no log line.
  // GetBool comes last because it does log, and the exact list below shows that the warning is its
  // alone.
  EXPECT_EQ(Prefs::GetInt("coins", Password), -1);
  EXPECT_EQ(Prefs::GetFloat("coins", Password), -1.0f);
  EXPECT_EQ(Prefs::GetString("coins", Password), "");
  EXPECT_TRUE(engine::Log::Recent().empty());
  EXPECT_FALSE(Prefs::GetBool("coins", Password));
  EXPECT_EQ(engine::Log::Recent(),
            std::vector<std::string>{"WARNING! No key in SecurePlayerPrefs!"});

  // A present entry wins over the default.
  Prefs::SetInt("coins", 3, Password);
  EXPECT_EQ(Prefs::GetInt("coins", 10, Password), 3);
  EXPECT_TRUE(store.Entries().count(StoredKey("coins")));
}

// Needs no fixture, as encryption works without a store. With both arguments absent the error
// names plainText, so that one is checked first.
TEST(SecurePlayerPrefsEncryption, EncryptNamesTheMissingArgument) {
  DESEncryption encryption;
  struct Case {
    std::optional<std::string_view> plainText, password;
    std::string_view named;
  } cases[] = {
      {std::nullopt, Password, "plainText"},
      {"x", std::nullopt, "password"},
      {"x", "", "password"},
      {std::nullopt, std::nullopt, "plainText"},
  };
  for (auto [plainText, password, named] : cases) {
    try {
      encryption.Encrypt(plainText, password);
      ADD_FAILURE() << "no exception for " << named;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
    }
  }
  // Empty plain text is a value, unlike std::nullopt, and encrypts to one block of padding after
  // the IV.
  std::string stored = encryption.Encrypt("", Password);
  EXPECT_EQ(stored.size(), 24u);
  // Starts non-empty so that a successful decryption to "" is seen to overwrite it.
  std::string text = "left over";
  EXPECT_TRUE(encryption.TryDecrypt(stored, Password, text));
  EXPECT_EQ(text, "");
}

TEST(SecurePlayerPrefsEncryption, NeedsAnAttachedStore) {
  engine::PlayerPrefs::Use(nullptr);
  EXPECT_THROW(Prefs::HasKey("coins"), std::logic_error);
  EXPECT_THROW(Prefs::SetInt("coins", 1, Password), std::logic_error);
  // std::invalid_argument derives from std::logic_error, so the type alone cannot tell a missing
  // store from a bad argument. The message can.
  try {
    engine::PlayerPrefs::GetString("coins");
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("no settings store"), std::string::npos);
  }
}

TEST_F(SecurePlayerPrefsEntries, WritesNeedAPassword) {
  EXPECT_THROW(Prefs::SetString("nick", "Ann", ""), std::invalid_argument);
  EXPECT_THROW(Prefs::SetInt("coins", 1, ""), std::invalid_argument);
  // The refused write left no entry behind.
  EXPECT_FALSE(Prefs::HasKey("nick"));
}

// ---- openssl -----------------------------------------------------------------------------------

TEST_F(SecurePlayerPrefsOpenssl, OpensslDecryptsWhatWeWrite) {
  // "exactly 16 bytes" fills two blocks and so gains a third of pure padding, which openssl must
  // strip again.
  for (std::string value : {""s, "Ann"s, "exactly 16 bytes"s, "Fahrer Ünal 🚗"s, "nul\0inside"s,
                            std::string(100, 'z')}) {
    Prefs::SetString("nick", value, Password);
    EXPECT_EQ(openssl.Decrypt(Stored("nick"), Password), value);
  }
  Prefs::SetInt("coins", -42, Password);
  EXPECT_EQ(openssl.Decrypt(Stored("coins"), Password), "-42");
  Prefs::SetBool("rated", true, Password);
  EXPECT_EQ(openssl.Decrypt(Stored("rated"), Password), "True");
}

TEST_F(SecurePlayerPrefsOpenssl, WeReadWhatOpensslWrites) {
  for (std::string value :
       {""s, "Ann"s, "exactly 16 bytes"s, "Fahrer Ünal 🚗"s, std::string(100, 'z')}) {
    // Both the key and the entry come from openssl, so the read is tested without any help from
    // this code's own writing side.
    engine::PlayerPrefs::SetString(openssl.Md5Hex("nick"), openssl.Encrypt(value, Password));
    EXPECT_EQ(Prefs::GetString("nick", Password), value);
  }
  // The magnitude 2147483648 does not fit in an int, so the text reads correctly only if the sign
  // is taken into account.
  engine::PlayerPrefs::SetString(openssl.Md5Hex("coins"), openssl.Encrypt("-2147483648", Password));
  EXPECT_EQ(Prefs::GetInt("coins", Password), INT_MIN);
  engine::PlayerPrefs::SetString(openssl.Md5Hex("volume"), openssl.Encrypt("0.25", Password));
  EXPECT_EQ(Prefs::GetFloat("volume", Password), 0.25f);
  engine::PlayerPrefs::SetString(openssl.Md5Hex("rated"), openssl.Encrypt("False", Password));
  // The default is the opposite of the stored value, so false can only have come from the entry.
  EXPECT_FALSE(Prefs::GetBool("rated", true, Password));
}

}  // namespace
}  // namespace whirlix
