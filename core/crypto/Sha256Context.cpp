#include "core/crypto/Sha256Context.h"

#include <cstring>

#include "platform/CString.h"
#include "core/crypto/CpuFeatures.h"
#include "core/crypto/Sha256Hardware.h"

namespace Tresora::Security {

alignas(16) const uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};


inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t LoadBigEndian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void CompressPortable(uint32_t state[8], const unsigned char* blocks, size_t count) {
    uint32_t w[64];
    for (; count > 0; --count, blocks += 64) {
        for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian(blocks + 4 * t);
        for (int t = 16; t < 64; ++t) {
            uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                          kSha256RoundConstants[t] + w[t];
            uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
    Platform::SecureWipe(w, sizeof w);
}

bool g_useHardware = true;

}  // namespace

Sha256Context::~Sha256Context() { Wipe(); }

void Sha256Context::Init() {
    std::memcpy(m_state, kInitial, sizeof m_state);
    m_bitCount = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void Sha256Context::Wipe() {
    Platform::SecureWipe(m_state, sizeof m_state);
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
        Compress(m_state, m_buffer, 1);
        in += room;
        length -= room;
    }
    size_t blocks = length / kBlockSize;
    if (blocks > 0) {
        Compress(m_state, in, blocks);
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
        Compress(m_state, m_buffer, 1);
        std::memset(m_buffer, 0, 56);
    }
    // The counter stays byte-reversed in the context; stored little-endian it puts the
    // original count into the length field in big-endian order.
    m_bitCount = __builtin_bswap64(m_bitCount);
    for (int i = 0; i < 8; ++i) m_buffer[56 + i] = static_cast<unsigned char>(m_bitCount >> (8 * i));
    Compress(m_state, m_buffer, 1);
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<unsigned char>(m_state[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(m_state[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(m_state[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(m_state[i]);
    }
}

void Sha256Context::Hash(const void* data, size_t length, unsigned char digest[kDigestSize]) {
    Sha256Context context;
    context.Update(data, length);
    context.Final(digest);
}

void Sha256Context::Compress(uint32_t state[8], const unsigned char* blocks, size_t count) {
    if (g_useHardware && CpuFeatures::Get().sha)
        Sha256CompressHardware(state, blocks, count);
    else
        CompressPortable(state, blocks, count);
}

bool Sha256Context::HardwareAvailable() { return CpuFeatures::Get().sha; }

void Sha256Context::UseHardware(bool use) { g_useHardware = use; }

}  // namespace Tresora::Security
