#pragma once
// Small cryptographic building blocks for the engine and the game, over GNU Nettle (which only
// engine/crypto/*.cpp sees). Byte strings travel as std::string / std::string_view: any byte
// value, embedded NULs included.
//   Md5, HexUpper            digests and their printable form
//   Pbkdf2HmacSha1           password-based key derivation
//   DesCbcEncrypt/Decrypt    single DES in CBC mode with PKCS #7 padding
//   Base64Encode/Decode      the standard alphabet with '=' padding, no line breaks
//   RandomBytes              the kernel's cryptographic random source
//
// DES and MD5 are here for stored data that has to stay readable, not for new protection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine::crypto {

constexpr std::size_t Md5Size = 16;
constexpr std::size_t DesKeySize = 8;
constexpr std::size_t DesBlockSize = 8;

// The 16-byte MD5 digest of `bytes`.
std::string Md5(std::string_view bytes);

// Two uppercase hex digits per byte, "0A1B...".
std::string HexUpper(std::string_view bytes);

// PBKDF2 with HMAC-SHA1 (RFC 8018): `length` bytes from `password` and `salt`. Throws
// std::invalid_argument when `iterations` < 1. A length of 0 gives the empty string.
std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations,
                           std::size_t length);

// DES-CBC under an 8-byte key and IV; the plaintext gets PKCS #7 padding (1 to 8 bytes, so the
// result is 8 to plaintext + 8 bytes long and always whole blocks). The key bytes are used as
// they are: their parity bits are ignored, and weak keys are not refused. Throws
// std::invalid_argument when the key or the IV is not 8 bytes.
std::string DesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plaintext);

// The reverse of DesCbcEncrypt: nullopt when the ciphertext is empty, not whole blocks, or its
// padding is not valid PKCS #7. Throws std::invalid_argument when the key or the IV is not 8
// bytes. A wrong key shows as bad padding most of the time, not always: about 1 in 256 wrong
// keys still end in a valid padding and give garbage.
std::optional<std::string> DesCbcDecrypt(std::string_view key, std::string_view iv,
                                         std::string_view ciphertext);

// RFC 4648 Base64: standard alphabet, '=' padding, no line breaks.
std::string Base64Encode(std::string_view bytes);

// Strict: nullopt unless `text` is exactly what Base64Encode gives for some bytes, that is a
// multiple of 4 characters from the alphabet, '=' only as the last one or two, and zero bits in
// the unused low bits of the last character. No white space is skipped. "" decodes to "".
std::optional<std::string> Base64Decode(std::string_view text);

// `count` bytes from getrandom(2), retried on EINTR and short reads. Throws std::system_error
// if the kernel refuses.
std::string RandomBytes(std::size_t count);

}  // namespace engine::crypto
