// The crypto building blocks over Nettle. Sections:
//   Byte helpers    std::string <-> uint8_t* views
//   Digests and KDF Md5, HexUpper, Pbkdf2HmacSha1
//   DES-CBC         key schedule, padding, both directions
//   Base64          Nettle's codec, with a strict check in front of its decoder
//   Random          getrandom(2); in a browser, getentropy (crypto.getRandomValues)
#include "engine/crypto/Crypto.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>
#include <nettle/pbkdf2.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace engine::crypto {
namespace {

// ---- Byte helpers ------------------------------------------------------------------------------

const std::uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::uint8_t* Bytes(std::string& text) {
  return reinterpret_cast<std::uint8_t*>(text.data());
}

// ---- DES-CBC -----------------------------------------------------------------------------------

// Nettle's cipher callbacks take the context as const void*; these adapt the DES functions
// without casting function pointer types.
void DesEncryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst,
                      const std::uint8_t* src) {
  nettle_des_encrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

void DesDecryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst,
                      const std::uint8_t* src) {
  nettle_des_decrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

// A key schedule for `key`, and a private copy of `iv` for cbc_* to overwrite as it chains.
struct DesCbcState {
  des_ctx ctx{};
  std::array<std::uint8_t, DesBlockSize> iv{};

  DesCbcState(std::string_view key, std::string_view ivBytes) {
    if (key.size() != DesKeySize) throw std::invalid_argument("DES key must be 8 bytes");
    if (ivBytes.size() != DesBlockSize) throw std::invalid_argument("DES IV must be 8 bytes");
    // des_set_key ignores the parity bits and answers 0 for the weak and semi-weak keys, but it
    // builds their schedule all the same. A derived key is used as it comes, so that answer is
    // not a refusal here.
    static_cast<void>(des_set_key(&ctx, Bytes(key)));
    std::memcpy(iv.data(), ivBytes.data(), iv.size());
  }
  ~DesCbcState() {
    // Key material should not outlive the call on the stack.
    volatile std::uint8_t* bytes = reinterpret_cast<volatile std::uint8_t*>(&ctx);
    for (std::size_t i = 0; i < sizeof(ctx); ++i) bytes[i] = 0;
  }
  DesCbcState(const DesCbcState&) = delete;
  DesCbcState& operator=(const DesCbcState&) = delete;
};

// ---- Base64 ------------------------------------------------------------------------------------

constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Only characters of the alphabet, then at most two '='. Nettle's decoder would skip white space
// anywhere; the rest it refuses itself (missing padding, a length that is not a multiple of 4,
// '=' before the end, non-zero unused bits in the last character).
bool IsPaddedBase64(std::string_view text) {
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  for (char c : text.substr(0, text.size() - padding)) {
    if (Base64Alphabet.find(c) == std::string_view::npos) return false;  // also a third '='
  }
  return true;
}

}  // namespace

// ---- Digests and KDF ---------------------------------------------------------------------------

std::string Md5(std::string_view bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), Bytes(bytes));
  std::string digest(Md5Size, '\0');
  md5_digest(&ctx, digest.size(), Bytes(digest));
  return digest;
}

std::string HexUpper(std::string_view bytes) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations,
                           std::size_t length) {
  if (iterations < 1) throw std::invalid_argument("PBKDF2 needs at least one iteration");
  std::string key(length, '\0');
  if (length == 0) return key;
  pbkdf2_hmac_sha1(password.size(), Bytes(password), static_cast<unsigned>(iterations), salt.size(),
                   Bytes(salt), key.size(), Bytes(key));
  return key;
}

// ---- DES-CBC -----------------------------------------------------------------------------------

std::string DesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plaintext) {
  DesCbcState state(key, iv);
  std::size_t padding = DesBlockSize - plaintext.size() % DesBlockSize;  // 1..8
  std::string blocks(plaintext);
  blocks.append(padding, static_cast<char>(padding));
  cbc_encrypt(&state.ctx, DesEncryptBlocks, DesBlockSize, state.iv.data(), blocks.size(),
              Bytes(blocks), Bytes(blocks));
  return blocks;
}

std::optional<std::string> DesCbcDecrypt(std::string_view key, std::string_view iv,
                                         std::string_view ciphertext) {
  DesCbcState state(key, iv);
  if (ciphertext.empty() || ciphertext.size() % DesBlockSize != 0) return std::nullopt;
  std::string plain(ciphertext.size(), '\0');
  cbc_decrypt(&state.ctx, DesDecryptBlocks, DesBlockSize, state.iv.data(), ciphertext.size(),
              Bytes(plain), Bytes(ciphertext));
  auto padding = static_cast<unsigned char>(plain.back());
  if (padding < 1 || padding > DesBlockSize) return std::nullopt;
  for (std::size_t i = plain.size() - padding; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain[i]) != padding) return std::nullopt;
  }
  plain.resize(plain.size() - padding);
  return plain;
}

// ---- Base64 ------------------------------------------------------------------------------------

std::string Base64Encode(std::string_view bytes) {
  std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  if (!bytes.empty()) base64_encode_raw(text.data(), bytes.size(), Bytes(bytes));
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (!IsPaddedBase64(text)) return std::nullopt;
  std::string bytes(BASE64_DECODE_LENGTH(text.size()), '\0');
  std::size_t length = bytes.size();
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  if (!base64_decode_update(&ctx, &length, Bytes(bytes), text.size(), text.data()) ||
      !base64_decode_final(&ctx)) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// ---- Random ------------------------------------------------------------------------------------

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
#if defined(__EMSCRIPTEN__)
  // Emscripten has no getrandom system call; its getentropy is the browser's
  // crypto.getRandomValues, at most 256 bytes a call.
  while (filled < count) {
    const std::size_t part = std::min<std::size_t>(count - filled, 256);
    if (getentropy(bytes.data() + filled, part) != 0)
      throw std::system_error(errno, std::generic_category(), "getentropy");
    filled += part;
  }
#else
  while (filled < count) {
    ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
#endif
  return bytes;
}

}  // namespace engine::crypto
