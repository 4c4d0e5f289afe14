#pragma once
// How the profile turns a value's text into a stored entry and back. Texts and passwords are
// UTF-8; std::nullopt stands for a missing text, which the stored entries never contain but a
// caller can still pass.

#include <optional>
#include <string>
#include <string_view>

namespace whirlix {

class IEncryption {
 public:
  virtual ~IEncryption() = default;

  // The stored form of `plainText` under `password`. Throws std::invalid_argument naming
  // "plainText" when it is missing, or "password" when that is missing or empty. The empty
  // text is a valid plain text.
  virtual std::string Encrypt(std::optional<std::string_view> plainText,
                              std::optional<std::string_view> password) const = 0;

  // True with the text in `plainText`, or false with `plainText` empty. A missing or empty
  // cipher text or password is simply false; an entry that cannot be decrypted (not Base64,
  // not whole blocks, bad padding) also writes one line describing the failure to standard
  // output. Never throws, and never shows the password or any decrypted bytes.
  virtual bool TryDecrypt(std::optional<std::string_view> cipherText,
                          std::optional<std::string_view> password,
                          std::string& plainText) const = 0;
};

}  // namespace whirlix
