// The profile's encrypted values. Sections:
//   Value texts   writing and reading the text of each type
//   Entries       stored keys, encrypting writes, decrypting reads
#include "game/profile/SecurePlayerPrefs.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/profile/DESEncryption.h"

namespace whirlix {
namespace {

// ---- Value texts -------------------------------------------------------------------------------

constexpr std::string_view TrueText = "True";
constexpr std::string_view FalseText = "False";
constexpr std::string_view MissingBoolWarning = "WARNING! No key in SecurePlayerPrefs!";

// A fixed ASCII set, so parsing does not depend on the locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view into the caller's text and lives no longer than it; text of nothing but
// spaces comes back empty.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Bytes outside A-Z pass unchanged, so the parts of a multi-byte UTF-8 character must match
// exactly.
char ToLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

// Takes a leading '+' or '-' off `text`; true for '-'.
bool TakeSign(std::string_view& text) {
  // Takes one sign at most: "--5" leaves "-5", which the parsers then refuse because it does not
  // start with a digit.
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

std::string IntText(int value) {
  return std::to_string(value);
}

std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  bool negative = TakeSign(text);
  // from_chars would accept a minus of its own, so a second sign has to be refused here, as is a
  // space after the sign ("- 5").
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // Parsed as 64 bits with the sign applied after, so that INT_MIN's magnitude fits.
  long long magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // The whole text must be consumed: "12abc" stops early and fails, and so does a number too long
  // for 64 bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  long long value = negative ? -magnitude : magnitude;
  // "-2147483648" passes, while "2147483648" is one above the largest int and gives nullopt.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string FloatText(float value) {
  // Spelled out here because to_chars would write "nan" and "inf"; ParseFloat reads these words
  // back in any case.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // Without a precision to_chars writes the shortest text that reads back as the same float, so
  // 0.1f is stored as "0.1" and not as a long row of digits.
  char buffer[32];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general);
  static_cast<void>(error);  // 32 characters always hold a float's shortest form
  return std::string(buffer, end);
}

std::optional<float> ParseFloat(std::string_view text) {
  text = Trim(text);
  bool negative = TakeSign(text);
  if (EqualsIgnoringCase(text, "infinity") || EqualsIgnoringCase(text, "inf")) {
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
  }
  // The sign is dropped here: "-nan" reads as plain NaN.
  if (EqualsIgnoringCase(text, "nan")) return std::numeric_limits<float>::quiet_NaN();
  // Group separators are allowed, and ignored, in the integer part only.
  std::string number;
  // "1,234.5" has its integer part end at the point, so it becomes "1234.5". In "1.2,3" the comma
  // comes after the point and stays, and the parse below stops at it and fails.
  std::size_t integerEnd = text.find_first_of(".eE");
  if (integerEnd == std::string_view::npos) integerEnd = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i < integerEnd && text[i] == ',') continue;
    number += text[i];
  }
  // from_chars takes no sign here, nor "inf"/"nan"/hex: the first character must start a number.
  if (number.empty() || (number.front() != '.' && (number.front() < '0' || number.front() > '9'))) {
    return std::nullopt;
  }
  float value = 0;
  const char* last = number.data() + number.size();
  auto [end, error] = std::from_chars(number.data(), last, value, std::chars_format::general);
  // A value beyond a float's range, such as "1e99", is an error here and does not become infinity.
  if (error != std::errc() || end != last) return std::nullopt;
  return negative ? -value : value;
}

std::string_view BoolText(bool value) {
  return value ? TrueText : FalseText;
}

// Only the two words count, in any case and with spaces around them; "1" or an empty text gives
// nullopt.
std::optional<bool> ParseBool(std::string_view text) {
  text = Trim(text);
  if (EqualsIgnoringCase(text, TrueText)) return true;
  if (EqualsIgnoringCase(text, FalseText)) return false;
  return std::nullopt;
}

// The entries reads look in while a ReadingFrom lives; null: the game-wide settings.
const std::map<std::string, std::string, std::less<>>* readSource = nullptr;

// Turns a failed parse into an exception that names the entry by its plain key, not by its stored
// hash.
template <typename T>
T Converted(std::optional<T> value, std::string_view key, std::string_view type) {
  if (!value) throw PrefsConversionError(std::string(key), type);
  return *value;
}

}  // namespace

// The base class is initialised before key_, so the message is built while `key` still holds its
// text; the move comes after.
PrefsConversionError::PrefsConversionError(std::string key, std::string_view type)
    : std::runtime_error("SecurePlayerPrefs: the entry \"" + key + "\" does not read as " +
                         std::string(type)),
      key_(std::move(key)) {}

// ---- Entries -----------------------------------------------------------------------------------

std::string SecurePlayerPrefs::GenerateMD5(std::string_view text) {
  // Writes, reads and HasKey all find an entry through this hash, so a change to it would leave
  // the entries already stored out of reach.
  return engine::crypto::HexUpper(engine::crypto::Md5(text));
}

// Writes go to the game-wide settings even while a ReadingFrom lives. An empty password makes
// Encrypt throw before anything is stored.
void SecurePlayerPrefs::Write(std::string_view key, std::string_view text,
                              std::string_view password) {
  DESEncryption encryption;
  engine::PlayerPrefs::SetString(GenerateMD5(key), encryption.Encrypt(text, password));
}

// In a ReadingFrom's map an absent entry gives the empty string, which TryDecrypt refuses without
// printing a line.
std::string SecurePlayerPrefs::Stored(const std::string& storedKey) {
  if (!readSource) return engine::PlayerPrefs::GetString(storedKey);
  auto found = readSource->find(storedKey);
  return found == readSource->end() ? std::string() : found->second;
}

// An entry that fails to decrypt and one that holds the empty text both come back as "";
// TryGetString tells them apart.
std::string SecurePlayerPrefs::Read(std::string_view key, std::string_view password) {
  DESEncryption encryption;
  std::string text;
  // A failure leaves the text empty, which then fails the conversion of a number or a flag.
  static_cast<void>(encryption.TryDecrypt(Stored(GenerateMD5(key)), password, text));
  return text;
}

// Keeps only the address, so `entries` must outlive this object.
SecurePlayerPrefs::ReadingFrom::ReadingFrom(
    const std::map<std::string, std::string, std::less<>>& entries) {
  readSource = &entries;
}

// Goes back to the game-wide settings, not to an earlier source, so two of these must not be
// nested.
SecurePlayerPrefs::ReadingFrom::~ReadingFrom() { readSource = nullptr; }

void SecurePlayerPrefs::SetInt(std::string_view key, int value, std::string_view password) {
  Write(key, IntText(value), password);
}

void SecurePlayerPrefs::SetFloat(std::string_view key, float value, std::string_view password) {
  Write(key, FloatText(value), password);
}

void SecurePlayerPrefs::SetBool(std::string_view key, bool value, std::string_view password) {
  Write(key, BoolText(value), password);
}

void SecurePlayerPrefs::SetString(std::string_view key, std::string_view value,
                                  std::string_view password) {
  // Text that is not UTF-8 would be stored and then refused by every read: repaired here, so
  // what is written is what reads back.
  const std::string text = engine::ReplaceInvalidUtf8(value);
  Write(key, text, password);
}

// -1 stands for an absent key, and a stored -1 looks the same. An entry that is there but does not
// decrypt or parse throws PrefsConversionError.
int SecurePlayerPrefs::GetInt(std::string_view key, std::string_view password) {
  if (!HasKey(key)) return -1;
  return Converted(ParseInt(Read(key, password)), key, "an int");
}

float SecurePlayerPrefs::GetFloat(std::string_view key, std::string_view password) {
  if (!HasKey(key)) return -1.0f;
  return Converted(ParseFloat(Read(key, password)), key, "a float");
}

bool SecurePlayerPrefs::GetBool(std::string_view key, std::string_view password) {
  if (!HasKey(key)) {
    engine::Log::Warning("", MissingBoolWarning);
    return false;
  }
  return Converted(ParseBool(Read(key, password)), key, "a bool");
}

// An absent key counts as success and gives the default. False means that the entry exists but
// could not be decrypted, and `text` is then empty.
bool SecurePlayerPrefs::TryGetString(std::string_view key, std::string_view defaultValue,
                                     std::string_view password, std::string& text) {
  text.clear();
  if (!HasKey(key)) {
    text = defaultValue;
    return true;
  }
  DESEncryption encryption;
  return encryption.TryDecrypt(Stored(GenerateMD5(key)), password, text);
}

std::string SecurePlayerPrefs::GetString(std::string_view key, std::string_view password) {
  if (!HasKey(key)) return "";
  return Read(key, password);
}

// The default covers an absent key only; a damaged entry still throws, as in the overload without
// a default.
int SecurePlayerPrefs::GetInt(std::string_view key, int defaultValue, std::string_view password) {
  return HasKey(key) ? GetInt(key, password) : defaultValue;
}

float SecurePlayerPrefs::GetFloat(std::string_view key, float defaultValue,
                                  std::string_view password) {
  return HasKey(key) ? GetFloat(key, password) : defaultValue;
}

// Asking HasKey first also keeps the missing-key warning out of the log.
bool SecurePlayerPrefs::GetBool(std::string_view key, bool defaultValue,
                                std::string_view password) {
  return HasKey(key) ? GetBool(key, password) : defaultValue;
}

// An entry that cannot be decrypted gives "", not the default.
std::string SecurePlayerPrefs::GetString(std::string_view key, std::string_view defaultValue,
                                         std::string_view password) {
  return HasKey(key) ? GetString(key, password) : std::string(defaultValue);
}

// Looks in the same source as Stored, so the check and the read after it agree. True says only
// that an entry exists, not that this password opens it.
bool SecurePlayerPrefs::HasKey(std::string_view key) {
  if (readSource) return readSource->contains(GenerateMD5(key));
  return engine::PlayerPrefs::HasKey(GenerateMD5(key));
}

engine::SaveResult SecurePlayerPrefs::Save() {
  return engine::PlayerPrefs::Save();
}

// Unlike Save, this hands no result back to the caller.
void SecurePlayerPrefs::SaveInBackground() {
  engine::PlayerPrefs::SaveInBackground();
}

}  // namespace whirlix
