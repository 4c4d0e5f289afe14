/*
 * Makes and opens stored entries by running the openssl command through a shell, handing data from
 * step to step as files in one scratch folder. Encrypt puts a random IV in front of the ciphertext
 * and Open splits it off again; both get the DES key from KeyHex, and every command goes through
 * Run, which turns a non-zero exit into a test failure. The scratch file names are fixed, so calls
 * on one folder overwrite each other's files and must not overlap.
 */
#include "support/Openssl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace whirlix::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool IsHex(std::string_view text) {
  // all_of answers true for no characters, so empty text has to be turned down separately.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A path goes into single quotes; with only these characters nothing in it means anything there.
bool IsPlainPath(const std::string& path) {
  return !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' ||
           c == '-';
  });
}

// The first line of `out`, without its line break.
std::string FirstLine(const std::string& out) {
  return out.substr(0, out.find('\n'));
}

}  // namespace

std::string Hex(std::string_view bytes) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    // Without the cast a byte from 0x80 up could be negative and index outside Digits; 0xC8 gives
    // 12 and 8, hence "C8".
    auto byte = static_cast<unsigned char>(c);
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

std::string Unhex(std::string_view hex) {
  std::string bytes;
  // Takes whole pairs only: an odd last digit is dropped, and a pair that does not start with a
  // hex digit makes stoi throw.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

Openssl::Openssl(std::filesystem::path folder) : folder(std::move(folder)) {
  // The parameter of the same name has been moved from, so the check must read the member.
  if (!IsPlainPath(this->folder.string())) {
    throw std::invalid_argument("openssl scratch folder has an unusual path: " +
                                this->folder.string());
  }
}

std::string Openssl::File(std::string_view name) const {
  return "'" + (folder / name).string() + "'";
}

std::string Openssl::Run(const std::string& arguments) {
  std::string command = "openssl " + arguments + " 2> " + File("openssl.err");
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
    out.append(buffer, got);
  }
  // pclose waits for the command to end, so its error file is complete when the failure message
  // reads it.
  EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << ReadFile(folder / "openssl.err");
  return out;
}

std::string Openssl::KeyHex(std::string_view password, const std::string& ivHex) {
  // The IV goes into the command unquoted, so anything but hex digits stops here.
  if (!IsHex(ivHex)) {
    ADD_FAILURE() << "not an IV in hex: \"" << ivHex << '"';
    return "";
  }
  std::string out = Run("kdf -keylen 8 -kdfopt digest:SHA1 -kdfopt hexpass:" + Hex(password) +
                        " -kdfopt hexsalt:" + ivHex + " -kdfopt iter:1000 PBKDF2");
  // Dropping the colons and the line break leaves 16 digits, the 8 key bytes asked for.
  std::string hex;
  for (char c : out) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  EXPECT_EQ(hex.size(), 16u) << out;
  return hex;
}

std::string Openssl::Md5Hex(std::string_view bytes) {
  WriteFile(folder / "name.txt", bytes);
  std::string out = Run("md5 -r " + File("name.txt"));  // "<hex> *<file>"
  std::string hex = out.substr(0, out.find(' '));
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

Openssl::Opened Openssl::Open(std::string_view stored, std::string_view password) {
  WriteFile(folder / "entry.b64", stored);
  // Results of an earlier call must go first: if a command fails, ReadFile then gives empty text
  // instead of stale bytes.
  fs::remove(folder / "entry.bin");
  fs::remove(folder / "plain.bin");
  Run("base64 -d -A -in " + File("entry.b64") + " -out " + File("entry.bin"));
  std::string entry = ReadFile(folder / "entry.bin");
  EXPECT_GE(entry.size(), 16u) << stored;
  // EXPECT_GE does not stop the function. 16 bytes are the 8 of the IV and one DES block, which
  // padding makes even of empty text.
  if (entry.size() < 16) return {};
  Opened opened{Hex(entry.substr(0, 8)), ""};
  WriteFile(folder / "cipher.bin", entry.substr(8));
  // Single DES lives in OpenSSL's legacy provider; naming a provider stops the default one from
  // loading by itself, so both are named.
  Run("enc -d -des-cbc -provider legacy -provider default -K " + KeyHex(password, opened.ivHex) +
      " -iv " + opened.ivHex + " -in " + File("cipher.bin") + " -out " + File("plain.bin"));
  opened.text = ReadFile(folder / "plain.bin");
  return opened;
}

std::string Openssl::Encrypt(std::string_view plain, std::string_view password) {
  std::string ivHex = FirstLine(Run("rand -hex 8"));
  EXPECT_EQ(ivHex.size(), 16u) << ivHex;
  WriteFile(folder / "plain.bin", plain);
  fs::remove(folder / "cipher.bin");
  Run("enc -des-cbc -provider legacy -provider default -K " + KeyHex(password, ivHex) + " -iv " +
      ivHex + " -in " + File("plain.bin") + " -out " + File("cipher.bin"));
  // "250" is padded to 8 bytes, so with the IV the entry has 16, which Base64 turns into 24
  // characters.
  WriteFile(folder / "entry.bin", Unhex(ivHex) + ReadFile(folder / "cipher.bin"));
  return FirstLine(Run("base64 -A -in " + File("entry.bin")));
}

}  // namespace whirlix::testing
