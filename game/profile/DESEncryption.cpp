#include "game/profile/DESEncryption.h"

#include <iostream>
#include <stdexcept>

#include "engine/crypto/Crypto.h"
#include "engine/storage/SettingsStore.h"

namespace whirlix {
namespace {

namespace crypto = engine::crypto;

std::string DeriveKey(std::string_view password, std::string_view salt) {
  return crypto::Pbkdf2HmacSha1(password, salt, DESEncryption::Iterations, crypto::DesKeySize);
}

// One line on standard output: what went wrong, never with the password or decrypted bytes.
bool Fail(std::string& plainText, std::string_view reason) {
  plainText.clear();
  std::cout << "DESEncryption: cannot decrypt the entry: " << reason << std::endl;
  return false;
}

}  // namespace

std::string DESEncryption::Encrypt(std::optional<std::string_view> plainText,
                                   std::optional<std::string_view> password) const {
  if (!plainText) throw std::invalid_argument("DESEncryption::Encrypt: plainText is missing");
  if (!password || password->empty()) {
    throw std::invalid_argument("DESEncryption::Encrypt: password is missing or empty");
  }
  std::string iv = crypto::RandomBytes(crypto::DesBlockSize);
  std::string key = DeriveKey(*password, iv);
  return crypto::Base64Encode(iv + crypto::DesCbcEncrypt(key, iv, *plainText));
}

bool DESEncryption::TryDecrypt(std::optional<std::string_view> cipherText,
                               std::optional<std::string_view> password,
                               std::string& plainText) const {
  plainText.clear();
  if (!cipherText || cipherText->empty() || !password || password->empty()) return false;
  try {
    std::optional<std::string> entry = crypto::Base64Decode(*cipherText);
    if (!entry) return Fail(plainText, "not Base64");
    // An IV and at least one block: even the empty text has a full block of padding.
    if (entry->size() < 2 * crypto::DesBlockSize || entry->size() % crypto::DesBlockSize != 0) {
      return Fail(plainText, "not an IV followed by whole DES blocks");
    }
    std::string_view bytes = *entry;
    std::string_view iv = bytes.substr(0, crypto::DesBlockSize);
    std::optional<std::string> text =
        crypto::DesCbcDecrypt(DeriveKey(*password, iv), iv, bytes.substr(crypto::DesBlockSize));
    if (!text) return Fail(plainText, "bad padding (wrong password or damaged entry)");
    // A wrong key can still end in a valid padding; the text it gives is rarely UTF-8.
    if (engine::ReplaceInvalidUtf8(*text) != *text) {
      return Fail(plainText, "the text is not UTF-8 (wrong password or damaged entry)");
    }
    plainText = std::move(*text);
    return true;
  } catch (...) {
    return Fail(plainText, "internal error");
  }
}

}  // namespace whirlix
