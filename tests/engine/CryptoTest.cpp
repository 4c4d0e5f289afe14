// The crypto building blocks against published known answers (RFC 1321, RFC 6070, FIPS 46 and
// FIPS 81, RFC 4648), plus the edges of PKCS #7 padding and strict Base64.
#include "engine/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace engine::crypto {
namespace {

using namespace std::string_literals;

// "0A1b..." -> bytes; the test's own inverse of HexUpper.
std::string Unhex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const std::string ZeroIv(DesBlockSize, '\0');

TEST(CryptoHex, TwoUppercaseDigitsPerByte) {
  EXPECT_EQ(HexUpper(""), "");
  EXPECT_EQ(HexUpper("\x00\x0f\xa5\xff\x10"s), "000FA5FF10");
}

TEST(CryptoMd5, Rfc1321TestSuite) {
  struct Case {
    std::string_view input, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto [input, digest] : cases) {
    std::string md5 = Md5(input);
    EXPECT_EQ(md5.size(), Md5Size);
    EXPECT_EQ(Lower(HexUpper(md5)), digest) << '"' << input << '"';
  }
}

TEST(CryptoPbkdf2, Rfc6070Vectors) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::string_view key;
  } cases[] = {
      {"password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {"pass\0word"s, "sa\0lt"s, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
      // A shorter key is the prefix of the longer one: the game takes 8 bytes for DES.
      {"password", "salt", 1, "0c60c80f961f0e71"},
  };
  for (const auto& c : cases) {
    std::string key = Pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.key.size() / 2);
    EXPECT_EQ(Lower(HexUpper(key)), c.key) << c.password << " / " << c.iterations;
  }
  EXPECT_EQ(Pbkdf2HmacSha1("password", "salt", 1, 0), "");
  EXPECT_THROW(Pbkdf2HmacSha1("password", "salt", 0, 8), std::invalid_argument);
}

TEST(CryptoDes, KnownAnswers) {
  // With a zero IV the first CBC block is the plain DES block.
  struct Case {
    std::string_view key, iv, plain, cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0000000000000000", "0123456789ABCDEF", "85E813540F0AB405"},
      // FIPS 81's CBC example, "Now is the time for all ": three chained blocks.
      {"0123456789ABCDEF", "1234567890ABCDEF", "4E6F77206973207468652074696D6520666F7220616C6C20",
       "E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6"},
      // A weak key is used all the same, and parity bits do not count: 00.. is the key 01...
      {"0101010101010101", "0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
      {"0000000000000000", "0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
  };
  for (auto [key, iv, plain, cipher] : cases) {
    std::string encrypted = DesCbcEncrypt(Unhex(key), Unhex(iv), Unhex(plain));
    ASSERT_EQ(encrypted.size(), plain.size() / 2 + DesBlockSize) << key;  // a full padding block
    EXPECT_EQ(HexUpper(encrypted.substr(0, plain.size() / 2)), cipher) << key;
    EXPECT_EQ(DesCbcDecrypt(Unhex(key), Unhex(iv), encrypted), Unhex(plain)) << key;
  }
}

TEST(CryptoDes, PaddingFillsTheLastBlock) {
  const std::string key = Unhex("133457799BBCDFF1");
  const std::string iv = Unhex("0011223344556677");
  for (std::size_t n = 0; n <= 17; ++n) {
    std::string plain(n, 'x');
    std::size_t padding = 8 - n % 8;
    std::string encrypted = DesCbcEncrypt(key, iv, plain);
    EXPECT_EQ(encrypted.size(), n + padding) << n;
    // CBC keeps prefixes: the padded text, encrypted with padding of its own, starts the same.
    std::string padded = plain + std::string(padding, static_cast<char>(padding));
    EXPECT_EQ(DesCbcEncrypt(key, iv, padded).substr(0, encrypted.size()), encrypted) << n;
    EXPECT_EQ(DesCbcDecrypt(key, iv, encrypted), plain) << n;
  }
}

// A one-block ciphertext that decrypts to exactly `block` (no padding added by us): the first
// block of encrypting `block` itself.
std::string OneBlockFor(std::string_view key, std::string_view iv, std::string_view block) {
  return DesCbcEncrypt(key, iv, block).substr(0, DesBlockSize);
}

TEST(CryptoDes, DecryptChecksThePadding) {
  const std::string key = Unhex("0123456789ABCDEF");
  const std::string iv = Unhex("FEDCBA9876543210");
  struct Case {
    std::string block;
    std::optional<std::string> plain;
  } cases[] = {
      {"\x08\x08\x08\x08\x08\x08\x08\x08"s, ""},
      {"abcdefg\x01"s, "abcdefg"},
      {"abcde\x03\x03\x03"s, "abcde"},
      {"abcdefg\x00"s, std::nullopt},           // padding byte 0
      {"abcdefg\x09"s, std::nullopt},           // longer than a block
      {"abcdef\x01\x02"s, std::nullopt},        // claims 2, the byte before is not 2
      {"abcd\x03\x02\x03\x03"s, std::nullopt},  // claims 3, one of them differs
      {"\x07\x08\x08\x08\x08\x08\x08\x08"s, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesCbcDecrypt(key, iv, OneBlockFor(key, iv, c.block)), c.plain) << HexUpper(c.block);
  }
}

TEST(CryptoDes, RejectsLengthsAndSizes) {
  const std::string key = Unhex("0123456789ABCDEF");
  const std::string good = DesCbcEncrypt(key, ZeroIv, "sixteen bytes!!!");
  for (std::size_t length : {0, 1, 7, 9, 23}) {
    EXPECT_EQ(DesCbcDecrypt(key, ZeroIv, good.substr(0, length)), std::nullopt) << length;
  }
  EXPECT_THROW(DesCbcEncrypt(key.substr(0, 7), ZeroIv, "x"), std::invalid_argument);
  EXPECT_THROW(DesCbcEncrypt(key, ZeroIv + "x", "x"), std::invalid_argument);
  EXPECT_THROW(DesCbcDecrypt(key + "x", ZeroIv, good), std::invalid_argument);
  EXPECT_THROW(DesCbcDecrypt(key, "", good), std::invalid_argument);
}

TEST(CryptoBase64, Rfc4648Table) {
  struct Case {
    std::string bytes;
    std::string_view text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff"s, "+/8="},  // the last two letters of the standard alphabet
      {"\x00\x00\x00"s, "AAAA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
  }
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  std::string encoded = Base64Encode(every);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Base64Decode(encoded), every);
}

TEST(CryptoBase64, RejectsAnythingNotCanonical) {
  std::string_view cases[] = {
      "Zg",   "Zg=",    "Zm9vY", "Z===",  "====",         "Zg==Zg==",     "Zm=v",
      "=Zm9", "Zm9v\n", " Zm9v", "Zm9v ", "Zm9v\r\nYmFy", "Zm9v    YmFy", "Zg==\n\n\n\n",
      "Zm-v", "Zm_v",   "Zm9*",  "Zh==",  "Zm9=",         "Zm9vYg=",      "Zm9vYg===",
  };
  for (std::string_view text : cases) {
    EXPECT_EQ(Base64Decode(text), std::nullopt) << '"' << text << '"';
  }
  EXPECT_EQ(Base64Decode("Zg\0="s), std::nullopt);
}

TEST(CryptoRandom, FillsTheSizeAskedAndDiffers) {
  for (std::size_t count : {0, 1, 8, 4096}) EXPECT_EQ(RandomBytes(count).size(), count);
  std::set<std::string> draws;
  for (int i = 0; i < 4; ++i) draws.insert(RandomBytes(16));
  EXPECT_EQ(draws.size(), 4u);  // 128-bit draws do not repeat
}

}  // namespace
}  // namespace engine::crypto
