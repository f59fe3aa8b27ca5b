#include "core/crypto/Blowfish.h"

#include <endian.h>
#include <openssl/blowfish.h>

#include <algorithm>
#include <cstring>


namespace Tresora::Security {

namespace {

// Whole-word loads and stores: byte by byte, the compiler makes the block loop much longer.
inline uint32_t LoadLittleEndian(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return le32toh(v);
}

inline void StoreLittleEndian(unsigned char* p, uint32_t v) {
    v = htole32(v);
    std::memcpy(p, &v, sizeof v);
}

// The block function on the two halves of a block, in the standard word order.
inline void EncryptBlock(const BF_KEY* key, uint32_t& left, uint32_t& right) {
    BF_LONG data[2] = {left, right};
    BF_encrypt(data, key);
    left = data[0];
    right = data[1];
}

inline void DecryptBlock(const BF_KEY* key, uint32_t& left, uint32_t& right) {
    BF_LONG data[2] = {left, right};
    BF_decrypt(data, key);
    left = data[0];
    right = data[1];
}

}  // namespace

Blowfish::Blowfish() : m_key(std::make_unique<Platform::Wiped<BF_KEY>>()) {
    // Keyed with the empty key until SetKey.
    SetKey(nullptr, 0);
}

Blowfish::~Blowfish() = default;

void Blowfish::SetKey(const unsigned char* key, uint32_t length) {
    // A zero key byte mixes nothing into the tables: the schedule of an empty key.
    static const unsigned char kNoKey[1] = {0};
    if (length == 0) {
        key = kNoKey;
        length = 1;
    }
    // libcrypto uses at most the first 72 bytes, as the key schedule does.
    BF_set_key(&m_key->Get(), int(std::min<uint32_t>(length, 72)), key);
}

void Blowfish::EncryptWords(uint32_t& left, uint32_t& right) const {
    EncryptBlock(&m_key->Get(), left, right);
}

void Blowfish::DecryptWords(uint32_t& left, uint32_t& right) const {
    DecryptBlock(&m_key->Get(), left, right);
}

void Blowfish::Encrypt(const unsigned char* in, unsigned char* out, uint32_t length) {
    uint32_t whole = length / 8 * 8;
    for (uint32_t i = 0; i < whole; i += 8) {
        uint32_t l = LoadLittleEndian(in + i), r = LoadLittleEndian(in + i + 4);
        EncryptBlock(&m_key->Get(), l, r);
        StoreLittleEndian(out + i, l);
        StoreLittleEndian(out + i + 4, r);
    }
    if (whole < length) {
        // The remaining bytes followed by zero bytes make the last block.
        Platform::Wiped<unsigned char[8]> block;
        std::memcpy(block.Get(), in + whole, length - whole);
        uint32_t l = LoadLittleEndian(block.Get()), r = LoadLittleEndian(block.Get() + 4);
        EncryptBlock(&m_key->Get(), l, r);
        StoreLittleEndian(out + whole, l);
        StoreLittleEndian(out + whole + 4, r);
    }
}

void Blowfish::Decrypt(const unsigned char* in, unsigned char* out, uint32_t length) {
    uint32_t blocks = length / 8 + (length % 8 ? 1 : 0);
    for (uint32_t i = 0; i < 8 * blocks; i += 8) {
        uint32_t l = LoadLittleEndian(in + i), r = LoadLittleEndian(in + i + 4);
        DecryptBlock(&m_key->Get(), l, r);
        StoreLittleEndian(out + i, l);
        StoreLittleEndian(out + i + 4, r);
    }
}

void Blowfish::EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                          unsigned char* chain) {
    uint32_t cl = LoadLittleEndian(chain), cr = LoadLittleEndian(chain + 4);
    for (size_t i = 0; i + 8 <= length; i += 8) {
        cl ^= LoadLittleEndian(in + i);
        cr ^= LoadLittleEndian(in + i + 4);
        EncryptBlock(&m_key->Get(), cl, cr);
        StoreLittleEndian(out + i, cl);
        StoreLittleEndian(out + i + 4, cr);
    }
    StoreLittleEndian(chain, cl);
    StoreLittleEndian(chain + 4, cr);
}

void Blowfish::DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                          unsigned char* chain) {
    uint32_t cl = LoadLittleEndian(chain), cr = LoadLittleEndian(chain + 4);
    for (size_t i = 0; i + 8 <= length; i += 8) {
        uint32_t nl = LoadLittleEndian(in + i), nr = LoadLittleEndian(in + i + 4);
        uint32_t l = nl, r = nr;
        DecryptBlock(&m_key->Get(), l, r);
        StoreLittleEndian(out + i, l ^ cl);
        StoreLittleEndian(out + i + 4, r ^ cr);
        cl = nl;
        cr = nr;
    }
    StoreLittleEndian(chain, cl);
    StoreLittleEndian(chain + 4, cr);
}

}  // namespace Tresora::Security
