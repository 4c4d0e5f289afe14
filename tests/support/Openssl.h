#pragma once
// Test support: stored profile entries made and read by the openssl command line alone, to check
// the game's own crypto against an independent implementation (docs/prefs-format.md, "With
// openssl").
//
//   testing::Openssl openssl(folder.Path());
//   std::string key = openssl.Md5Hex("Coins");             // the stored key of a name
//   std::string stored = openssl.Encrypt("250", password);  // a stored value
//   std::string text = openssl.Decrypt(stored, password);   // "250"
//
// Commands are built only from fixed words, hex digits and paths inside the given folder (whose
// path must be plain: letters, digits and "/._-"); texts, names and passwords go through files
// or as hex, never as shell words. A command that fails fails the running test.

#include <filesystem>
#include <string>
#include <string_view>

namespace whirlix::testing {

// Two uppercase hex digits per byte, and back; written here rather than taken from the engine so
// that nothing of the code under test takes part.
std::string Hex(std::string_view bytes);
std::string Unhex(std::string_view hex);

class Openssl {
 public:
  // `folder` holds the scratch files; it must exist.
  explicit Openssl(std::filesystem::path folder);

  // Standard output of `openssl <arguments>`; fails the test (with openssl's standard error)
  // when it does not exit with 0.
  std::string Run(const std::string& arguments);

  // "0C:60:C8:..." from openssl kdf, as plain hex: the DES key of `password` under the IV.
  std::string KeyHex(std::string_view password, const std::string& ivHex);
  // The stored key of a name: uppercase MD5 hex of its bytes.
  std::string Md5Hex(std::string_view bytes);

  // A stored value taken apart: its IV (uppercase hex) and the decrypted text.
  struct Opened {
    std::string ivHex;
    std::string text;
  };
  // Base64-decodes a stored value, splits off the IV and decrypts the rest.
  Opened Open(std::string_view stored, std::string_view password);
  std::string Decrypt(std::string_view stored, std::string_view password) {
    return Open(stored, password).text;
  }
  // A stored value: random IV, PBKDF2 key, DES-CBC, Base64.
  std::string Encrypt(std::string_view plain, std::string_view password);

 private:
  // A scratch file's path as one quoted shell word.
  std::string File(std::string_view name) const;

  std::filesystem::path folder;
};

}  // namespace whirlix::testing
