#include "core/crypto/Md5Context.h"

#include <cstring>

#include "platform/CString.h"

namespace Tresora::Security {

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLittleEndian(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Per-round shift amounts and sine-derived constants of RFC 1321.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

}  // namespace

Md5Context::~Md5Context() {
    Platform::SecureWipe(m_state, sizeof m_state);
    Platform::SecureWipe(m_buffer, sizeof m_buffer);
    m_bitCount = 0;
}

void Md5Context::Init() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_bitCount = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void Md5Context::Transform(const unsigned char block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    Platform::SecureWipe(x, sizeof x);
}

void Md5Context::Update(const void* data, size_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t pos = (m_bitCount / 8) % 64;
    m_bitCount += 8 * uint64_t(length);
    if (pos > 0) {
        size_t room = 64 - pos;
        if (length < room) {
            if (length > 0) std::memcpy(m_buffer + pos, in, length);
            return;
        }
        std::memcpy(m_buffer + pos, in, room);
        Transform(m_buffer);
        in += room;
        length -= room;
    }
    for (; length >= 64; in += 64, length -= 64) Transform(in);
    if (length > 0) std::memcpy(m_buffer, in, length);
}

void Md5Context::Final(unsigned char digest[kDigestSize]) {
    unsigned char lengthField[8];
    for (int i = 0; i < 8; ++i) lengthField[i] = static_cast<unsigned char>(m_bitCount >> (8 * i));
    static const unsigned char kPadding[64] = {0x80};
    size_t pos = (m_bitCount / 8) % 64;
    size_t padLength = pos < 56 ? 56 - pos : 120 - pos;
    Update(kPadding, padLength);
    Update(lengthField, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(m_state[i] >> (8 * j));
    // The whole context is cleared, chaining words included.
    Platform::SecureWipe(m_state, sizeof m_state);
    Platform::SecureWipe(m_buffer, sizeof m_buffer);
    m_bitCount = 0;
}

void Md5Context::Hash(const void* data, size_t length, unsigned char digest[kDigestSize]) {
    Md5Context context;
    context.Update(data, length);
    context.Final(digest);
}

}  // namespace Tresora::Security
