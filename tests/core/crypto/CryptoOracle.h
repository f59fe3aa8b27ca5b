#pragma once
// Test helpers: hexadecimal text, seeded random bytes, and OpenSSL as the independent oracle.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace CryptoTest {

using Bytes = std::vector<unsigned char>;

Bytes FromHex(const std::string& hex);
std::string ToHex(const unsigned char* p, size_t n);
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// Reproducible pseudo-random bytes (the seed shows in failure messages).
Bytes RandomData(std::mt19937& rng, size_t n);

// OpenSSL EVP, no padding; length a multiple of 16.
Bytes OpenSslAes256Ecb(const Bytes& key, const Bytes& data, bool encrypt);
Bytes OpenSslAes256Cbc(const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt);

// OpenSSL's Blowfish block function (BF_encrypt) with each 4-byte half loaded and stored
// little-endian; ECB or CBC from iv (8 bytes), length a multiple of 8.
Bytes OpenSslBlowfishLe(const Bytes& key, const Bytes& data, bool encrypt,
                        const Bytes* iv = nullptr);

Bytes OpenSslSha256(const Bytes& data);
Bytes OpenSslMd5(const Bytes& data);

// Both key-strengthening rules, written again from their description over OpenSSL's
// SHA-256 compression (SHA256_Transform) and its MD5 context.
Bytes ReferenceStrengthenedSha256(const std::string& password);
Bytes ReferenceStrengthenedMd5(const std::string& password);

}  // namespace CryptoTest
