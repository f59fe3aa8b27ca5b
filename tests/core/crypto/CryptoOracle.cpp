/*
 * Gives the tests expected ciphertexts and digests computed with OpenSSL. The AES functions share
 * one EVP runner, while Blowfish calls the raw block function and does its own chaining, because
 * its halves are loaded in a byte order that EVP does not offer. The two strengthened digests hash
 * the password once and then feed the digest back 10000 times, and what the context carries from
 * one round to the next decides the result. No state is kept between calls except the caller's
 * random generator, which RandomData advances.
 */
#include "tests/core/crypto/CryptoOracle.h"

#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <cstring>
#include <stdexcept>

// The oracle reaches below EVP (SHA256_Transform, MD5 contexts, BF_encrypt), which OpenSSL 3
// marks deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace CryptoTest {

// Takes the digits in pairs, so an odd last digit is dropped: "ABC" gives the single byte AB. A
// pair that does not begin with a number makes std::stoul throw.
Bytes FromHex(const std::string& hex) {
    Bytes out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = (unsigned char)std::stoul(hex.substr(2 * i, 2), nullptr, 16);
    return out;
}

std::string ToHex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

Bytes RandomData(std::mt19937& rng, size_t n) {
    Bytes b(n);
    // One draw per byte, of which the low eight bits are kept, so the generator moves on by n
    // draws and later data depends on the earlier calls.
    for (auto& c : b) c = (unsigned char)rng();
    return b;
}

namespace {

Bytes RunEvp(const EVP_CIPHER* cipher, const Bytes& key, const Bytes* iv, const Bytes& data,
             bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 32);
    int n = 0, total = 0;
    if (!EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv ? iv->data() : nullptr, encrypt ? 1 : 0))
        throw std::runtime_error("EVP_CipherInit_ex");
    // Must come before the final call. With padding on, encrypting 32 bytes would give 48, and
    // decrypting would try to check and strip padding that the data does not have.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, data.data(), int(data.size()));
    total = n;
    EVP_CipherFinal_ex(ctx, out.data() + total, &n);
    total += n;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(total));
    return out;
}

// Bytes 01 02 03 04 load as 0x04030201. The top byte is widened to unsigned first, since shifting
// a value of 128 or more left by 24 would not fit a signed int.
uint32_t LoadLe(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void StoreLe(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

}  // namespace

Bytes OpenSslAes256Ecb(const Bytes& key, const Bytes& data, bool encrypt) {
    return RunEvp(EVP_aes_256_ecb(), key, nullptr, data, encrypt);
}

Bytes OpenSslAes256Cbc(const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) {
    return RunEvp(EVP_aes_256_cbc(), key, &iv, data, encrypt);
}

// Only whole blocks are ciphered; the bytes of a shorter tail stay zero in the output. Without an
// iv each block stands alone (ECB), with one the chaining is CBC.
Bytes OpenSslBlowfishLe(const Bytes& key, const Bytes& data, bool encrypt, const Bytes* iv) {
    BF_KEY schedule;
    BF_set_key(&schedule, int(key.size()), key.data());
    Bytes out(data.size());
    unsigned char chain[8] = {};
    if (iv) std::memcpy(chain, iv->data(), 8);
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        unsigned char block[8];
        std::memcpy(block, &data[i], 8);
        if (iv && encrypt)
            for (int j = 0; j < 8; ++j) block[j] ^= chain[j];
        BF_LONG halves[2] = {LoadLe(block), LoadLe(block + 4)};
        if (encrypt)
            BF_encrypt(halves, &schedule);
        else
            BF_decrypt(halves, &schedule);
        StoreLe(&out[i], halves[0]);
        StoreLe(&out[i + 4], halves[1]);
        // CBC chains on ciphertext in both directions: when decrypting that is the input block,
        // since out already holds plaintext, and when encrypting it is the block just written.
        if (iv && !encrypt) {
            for (int j = 0; j < 8; ++j) out[i + j] ^= chain[j];
            std::memcpy(chain, &data[i], 8);
        } else if (iv) {
            std::memcpy(chain, &out[i], 8);
        }
    }
    return out;
}

Bytes OpenSslSha256(const Bytes& data) {
    Bytes d(32);
    SHA256(data.data(), data.size(), d.data());
    return d;
}

Bytes OpenSslMd5(const Bytes& data) {
    Bytes d(16);
    ::MD5(data.data(), data.size(), d.data());
    return d;
}

Bytes ReferenceStrengthenedSha256(const std::string& password) {
    // One long-lived context: chaining words in OpenSSL's context (advanced by
    // SHA256_Transform), a 64-bit bit counter and a 64-byte buffer kept here.
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    uint64_t counter = 0;
    unsigned char buffer[64] = {};
    // Turns the bit count into an offset in the buffer: after 70 bytes the counter is 560, and 560
    // / 8 modulo 64 is 6. Only the low nine bits matter, so cutting the counter to 32 bits loses
    // nothing.
    auto position = [&] { return (uint32_t(counter) >> 3) & 63; };
    auto absorb = [&](const unsigned char* p, size_t n) {
        // One byte at a time: a full buffer is compressed at once.
        for (size_t i = 0; i < n; ++i) {
            buffer[position()] = p[i];
            counter += 8;
            if (position() == 0) SHA256_Transform(&ctx, buffer);
        }
    };
    unsigned char digest[32];
    auto finish = [&] {
        uint32_t p = position();
        buffer[p] = 0x80;
        // The length needs bytes 56 to 63. With p = 55 the 0x80 marker still fits before it; from
        // p = 56 on, this block is filled with zeros and compressed, and the length goes into an
        // extra one.
        if (p >= 56) {
            for (uint32_t i = p + 1; i < 64; ++i) buffer[i] = 0;
            SHA256_Transform(&ctx, buffer);
            for (uint32_t i = 0; i < 56; ++i) buffer[i] = 0;
        } else {
            for (uint32_t i = p + 1; i < 56; ++i) buffer[i] = 0;
        }
        // The reversed counter is kept, not just written out, so it sets where the next round
        // starts. For "secret" the count 0x30 becomes 0x30 in the top byte, and round one starts
        // at offset 0. Adding 256 bits and reversing again leaves 0x30 in the low byte, so round
        // two starts at offset 6, behind six old buffer bytes. Resetting the counter or the buffer
        // would change the key.
        uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i) reversed |= ((counter >> (8 * i)) & 0xFF) << (8 * (7 - i));
        counter = reversed;
        for (int i = 0; i < 8; ++i) buffer[56 + i] = (unsigned char)(counter >> (8 * i));
        SHA256_Transform(&ctx, buffer);
        // The chaining words are read out big-endian and left as they are, so the next round
        // continues from them.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j) digest[4 * i + j] = (unsigned char)(ctx.h[i] >> (24 - 8 * j));
    };
    absorb(reinterpret_cast<const unsigned char*>(password.data()), password.size());
    finish();
    for (int round = 0; round < 10000; ++round) {
        unsigned char previous[32];
        std::memcpy(previous, digest, 32);
        absorb(previous, 32);
        finish();
    }
    return Bytes(digest, digest + 32);
}

// The password ends at its first NUL here, unlike in the SHA-256 rule, which takes the full length
// of the string.
Bytes ReferenceStrengthenedMd5(const std::string& password) {
    unsigned char digest[16];
    ::MD5(reinterpret_cast<const unsigned char*>(password.c_str()), std::strlen(password.c_str()), digest);
    // Round 1 is the standard MD5 of the digest; every later round starts from an all-zero
    // context (chaining words included).
    MD5_CTX ctx;
    MD5_Init(&ctx);
    for (int round = 0; round < 10000; ++round) {
        // Clearing by hand makes the round independent of what MD5_Final leaves behind. The bit
        // count becomes zero too, so each round pads a 16-byte message.
        if (round > 0) std::memset(&ctx, 0, sizeof ctx);
        MD5_Update(&ctx, digest, 16);
        MD5_Final(digest, &ctx);
    }
    return Bytes(digest, digest + 16);
}

}  // namespace CryptoTest

#pragma GCC diagnostic pop
