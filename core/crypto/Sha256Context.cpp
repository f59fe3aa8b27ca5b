#include "core/crypto/Sha256Context.h"

#include <openssl/sha.h>

#include <cstring>

#include "platform/CString.h"

namespace Tresora::Security {

Sha256Context::~Sha256Context() { Wipe(); }

void Sha256Context::Init() {
    // The standard initial chaining words, as libcrypto sets them.
    SHA256_Init(&m_hash);
    m_bitCount = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void Sha256Context::Wipe() {
    Platform::SecureWipe(&m_hash, sizeof m_hash);
    Platform::SecureWipe(&m_bitCount, sizeof m_bitCount);
    Platform::SecureWipe(m_buffer, sizeof m_buffer);
}

void Sha256Context::Update(const void* data, size_t length) {
    if (length == 0) return;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // The buffer position comes from the low 32 bits of the counter only.
    size_t pos = (uint32_t(m_bitCount) / 8) % kBlockSize;
    if (pos > 0) {
        size_t room = kBlockSize - pos;
        if (length < room) {
            std::memcpy(m_buffer + pos, in, length);
            m_bitCount += 8 * uint64_t(length);
            return;
        }
        std::memcpy(m_buffer + pos, in, room);
        m_bitCount += 8 * uint64_t(room);
        Compress(m_buffer, 1);
        in += room;
        length -= room;
    }
    size_t blocks = length / kBlockSize;
    if (blocks > 0) {
        Compress(in, blocks);
        m_bitCount += 512 * uint64_t(blocks);
        in += blocks * kBlockSize;
        length -= blocks * kBlockSize;
    }
    if (length > 0) {
        std::memcpy(m_buffer, in, length);
        m_bitCount += 8 * uint64_t(length);
    }
}

void Sha256Context::Final(unsigned char digest[kDigestSize]) {
    size_t pos = (uint32_t(m_bitCount) / 8) % kBlockSize;
    m_buffer[pos] = 0x80;
    if (pos + 1 <= 56) {
        std::memset(m_buffer + pos + 1, 0, 56 - (pos + 1));
    } else {
        std::memset(m_buffer + pos + 1, 0, kBlockSize - (pos + 1));
        Compress(m_buffer, 1);
        std::memset(m_buffer, 0, 56);
    }
    // The counter stays byte-reversed in the context; stored little-endian it puts the
    // original count into the length field in big-endian order.
    m_bitCount = __builtin_bswap64(m_bitCount);
    for (int i = 0; i < 8; ++i) m_buffer[56 + i] = static_cast<unsigned char>(m_bitCount >> (8 * i));
    Compress(m_buffer, 1);
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<unsigned char>(m_hash.h[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(m_hash.h[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(m_hash.h[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(m_hash.h[i]);
    }
}

void Sha256Context::Compress(const unsigned char* blocks, size_t count) {
    for (; count > 0; --count, blocks += kBlockSize) SHA256_Transform(&m_hash, blocks);
}

}  // namespace Tresora::Security
