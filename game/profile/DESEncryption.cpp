#include "game/profile/DESEncryption.h"

#include <atomic>
#include <deque>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "engine/core/Worker.h"
#include "engine/crypto/Crypto.h"
#include "engine/storage/SettingsStore.h"

namespace whirlix {
namespace {

namespace crypto = engine::crypto;

std::string DeriveKey(std::string_view password, std::string_view salt) {
  return crypto::Pbkdf2HmacSha1(password, salt, DESEncryption::Iterations, crypto::DesKeySize);
}

// Fresh IVs with their keys already derived, per password, made on a lane of their own (a
// thread, or tasks between frames in a build without threads: engine/core/Worker.h). A
// key derivation is about 0.1 ms, and the save at the end of a run writes 15 entries: derived
// on the frame they made that frame the slowest of the game. Each pair is used by one Encrypt
// only, and its IV comes from the cryptographic random source as it would at the write, so the
// stored entries are what they were (a fresh IV on every write). The stock is filled ahead of
// the writes a password is likely to see: one pair for every entry read under it (a profile
// that was loaded is saved back) and a new one for every pair taken, up to MaxPerPassword.
// When the stock is empty Encrypt derives on the spot, as before. Nothing here is stored: a
// process that ends or is killed loses only keys it had not used yet.
class KeyStock {
 public:
  struct Pair {
    std::string iv;
    std::string key;
  };
  static constexpr int MaxPerPassword = 16;

  static KeyStock& Instance() {
    static KeyStock stock;
    return stock;
  }

  // A pair made for `password`, if one is ready; asks for another in its place either way.
  std::optional<Pair> Take(std::string_view password) {
    std::lock_guard lock(mutex);
    const std::string name(password);
    Stock& stock = stocks[name];
    std::optional<Pair> pair;
    if (!stock.ready.empty()) {
      pair = std::move(stock.ready.front());
      stock.ready.pop_front();
    }
    Want(name, stock);
    return pair;
  }

  // An entry under `password` was read: it will likely be written back.
  void Expect(std::string_view password) {
    std::lock_guard lock(mutex);
    const std::string name(password);
    Want(name, stocks[name]);
  }

  ~KeyStock() {
    // The pairs still asked for are not made: the lane only empties its list.
    stopping = true;
    lane.Stop();
  }

 private:
  struct Stock {
    std::deque<Pair> ready;
    int wanted = 0;  // pairs asked for and not yet made, the one being made included
  };

  // Mutex held.
  void Want(const std::string& password, Stock& stock) {
    if (static_cast<int>(stock.ready.size()) + stock.wanted >= MaxPerPassword) return;
    ++stock.wanted;
    lane.Post([this, password] { Make(password); });
  }

  // On the lane: one pair for `password`.
  void Make(const std::string& password) {
    if (stopping) return;
    Pair pair;
    try {
      pair.iv = crypto::RandomBytes(crypto::DesBlockSize);
      pair.key = DeriveKey(password, pair.iv);
    } catch (...) {
      pair = {};  // the write derives its own key
    }
    std::lock_guard lock(mutex);
    Stock& stock = stocks[password];
    --stock.wanted;
    if (!pair.key.empty()) stock.ready.push_back(std::move(pair));
  }

  std::mutex mutex;
  std::unordered_map<std::string, Stock> stocks;
  std::atomic<bool> stopping = false;
  // Last: it stops before the stocks its jobs fill are gone.
  engine::Worker lane;
};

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
  std::string iv, key;
  if (std::optional<KeyStock::Pair> made = KeyStock::Instance().Take(*password)) {
    iv = std::move(made->iv);
    key = std::move(made->key);
  } else {
    iv = crypto::RandomBytes(crypto::DesBlockSize);
    key = DeriveKey(*password, iv);
  }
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
    KeyStock::Instance().Expect(*password);
    return true;
  } catch (...) {
    return Fail(plainText, "internal error");
  }
}

}  // namespace whirlix
