#pragma once
// The profile's entry encryption; docs/prefs-format.md describes the result byte by byte.
// Base64( IV[8] || DES-CBC(key, IV, PKCS#7(text)) ), with the IV fresh from the cryptographic
// random source on every Encrypt and key = PBKDF2-HMAC-SHA1(password, salt = IV, Iterations)
// cut to 8 bytes.

#include "game/profile/IEncryption.h"

namespace whirlix {

class DESEncryption final : public IEncryption {
 public:
  static constexpr int Iterations = 1000;

  std::string Encrypt(std::optional<std::string_view> plainText,
                      std::optional<std::string_view> password) const override;
  bool TryDecrypt(std::optional<std::string_view> cipherText,
                  std::optional<std::string_view> password, std::string& plainText) const override;
};

}  // namespace whirlix
