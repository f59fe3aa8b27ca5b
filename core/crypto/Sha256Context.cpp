/*
 * Gathers input into 64-byte blocks, pads the last one and writes out the SHA-256 digest, leaving
 * the compression to libcrypto. Update completes a partly filled buffer first, compresses further
 * whole blocks straight from the input and keeps the remainder. Update and Final both derive the
 * buffer position from the bit counter, so the counter has to advance with the bytes taken in.
 */
#include "core/crypto/Sha256Context.h"

#include <openssl/sha.h>

#include <cstring>

namespace Tresora::Security {

void Sha256Context::Init() {
    // The standard initial chaining words, as libcrypto sets them.
    SHA256_Init(&m_hash.Get());
    m_bitCount.Get() = 0;
    std::memset(m_buffer.Get(), 0, sizeof m_buffer.Get());
}

void Sha256Context::Wipe() {
    m_hash.Wipe();
    m_bitCount.Wipe();
    m_buffer.Wipe();
}

void Sha256Context::Update(const void* data, size_t length) {
    if (length == 0) return;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // The buffer position comes from the low 32 bits of the counter only.
    size_t pos = (uint32_t(m_bitCount.Get()) / 8) % kBlockSize;
    // After 70 bytes the counter holds 560, so pos is 6 and 58 more bytes complete the block.
    if (pos > 0) {
        size_t room = kBlockSize - pos;
        // Input that exactly fills the room must go on to Compress: the next position would be 0,
        // and the block would be overwritten unprocessed.
        if (length < room) {
            std::memcpy(m_buffer.Get() + pos, in, length);
            m_bitCount.Get() += 8 * uint64_t(length);
            return;
        }
        std::memcpy(m_buffer.Get() + pos, in, room);
        m_bitCount.Get() += 8 * uint64_t(room);
        Compress(m_buffer.Get(), 1);
        in += room;
        length -= room;
    }
    size_t blocks = length / kBlockSize;
    if (blocks > 0) {
        Compress(in, blocks);
        m_bitCount.Get() += 512 * uint64_t(blocks);
        in += blocks * kBlockSize;
        length -= blocks * kBlockSize;
    }
    if (length > 0) {
        std::memcpy(m_buffer.Get(), in, length);
        m_bitCount.Get() += 8 * uint64_t(length);
    }
}

void Sha256Context::Final(unsigned char digest[kDigestSize]) {
    size_t pos = (uint32_t(m_bitCount.Get()) / 8) % kBlockSize;
    m_buffer.Get()[pos] = 0x80;
    // The last 8 bytes belong to the length field. With pos 55 the 0x80 just fits; from pos 56 on,
    // the length needs a block of its own.
    if (pos + 1 <= 56) {
        std::memset(m_buffer.Get() + pos + 1, 0, 56 - (pos + 1));
    } else {
        std::memset(m_buffer.Get() + pos + 1, 0, kBlockSize - (pos + 1));
        Compress(m_buffer.Get(), 1);
        std::memset(m_buffer.Get(), 0, 56);
    }
    // The counter stays byte-reversed in the context; stored little-endian it puts the
    // original count into the length field in big-endian order.
    m_bitCount.Get() = __builtin_bswap64(m_bitCount.Get());
    // For a 3-byte message the count 24 is 0x18, which lands in byte 63.
    for (int i = 0; i < 8; ++i) m_buffer.Get()[56 + i] = static_cast<unsigned char>(m_bitCount.Get() >> (8 * i));
    Compress(m_buffer.Get(), 1);
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<unsigned char>(m_hash.Get().h[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(m_hash.Get().h[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(m_hash.Get().h[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(m_hash.Get().h[i]);
    }
}

void Sha256Context::Compress(const unsigned char* blocks, size_t count) {
    for (; count > 0; --count, blocks += kBlockSize) SHA256_Transform(&m_hash.Get(), blocks);
}

}  // namespace Tresora::Security
