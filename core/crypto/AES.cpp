#include "core/crypto/AES.h"

#include <array>
#include <cstring>

#include "core/crypto/AesHardware.h"
#include "platform/CString.h"
#include "core/crypto/CpuFeatures.h"

namespace Tresora::Security {

namespace {

// GF(2^8) arithmetic modulo x^8 + x^4 + x^3 + x + 1, for building the tables at compile time.
constexpr uint8_t Times2(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    for (; b; b >>= 1, a = Times2(a))
        if (b & 1) product ^= a;
    return product;
}

// a^254 = a^-1 in the field (and 0 for 0).
constexpr uint8_t Inverse(uint8_t a) {
    uint8_t result = 1;
    for (int bit = 7; bit >= 0; --bit) {
        result = Multiply(result, result);
        if ((254 >> bit) & 1) result = Multiply(result, a);
    }
    return result;
}

constexpr uint8_t Rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }

struct Tables {
    std::array<uint8_t, 256> sbox{}, inverseSbox{};
    std::array<uint32_t, 256> te0{}, te1{}, te2{}, te3{};
    std::array<uint32_t, 256> td0{}, td1{}, td2{}, td3{};
};

constexpr uint32_t Rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

constexpr Tables BuildTables() {
    Tables t;
    for (int i = 0; i < 256; ++i) {
        uint8_t b = Inverse(uint8_t(i));
        uint8_t s = uint8_t(b ^ Rotl8(b, 1) ^ Rotl8(b, 2) ^ Rotl8(b, 3) ^ Rotl8(b, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inverseSbox[s] = uint8_t(i);
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t s = t.sbox[i];
        uint32_t e = uint32_t(Multiply(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 |
                     Multiply(s, 3);
        t.te0[i] = e;
        t.te1[i] = Rotr32(e, 8);
        t.te2[i] = Rotr32(e, 16);
        t.te3[i] = Rotr32(e, 24);
        uint8_t v = t.inverseSbox[i];
        uint32_t d = uint32_t(Multiply(v, 14)) << 24 | uint32_t(Multiply(v, 9)) << 16 |
                     uint32_t(Multiply(v, 13)) << 8 | Multiply(v, 11);
        t.td0[i] = d;
        t.td1[i] = Rotr32(d, 8);
        t.td2[i] = Rotr32(d, 16);
        t.td3[i] = Rotr32(d, 24);
    }
    return t;
}

constexpr Tables kTables = BuildTables();
constexpr const uint8_t* S = kTables.sbox.data();
constexpr const uint8_t* Si = kTables.inverseSbox.data();

inline uint32_t LoadBigEndian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void StoreBigEndian(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline uint32_t SubWord(uint32_t w) {
    return uint32_t(S[w >> 24]) << 24 | uint32_t(S[(w >> 16) & 255]) << 16 |
           uint32_t(S[(w >> 8) & 255]) << 8 | S[w & 255];
}

// InvMixColumns of one column: the decryption tables applied to S-box outputs undo the
// inverse S-box they include.
inline uint32_t InvMixColumn(uint32_t w) {
    return kTables.td0[S[w >> 24]] ^ kTables.td1[S[(w >> 16) & 255]] ^
           kTables.td2[S[(w >> 8) & 255]] ^ kTables.td3[S[w & 255]];
}

void EncryptBlockPortable(const uint32_t* rk, const unsigned char* in, unsigned char* out) {
    const auto& T = kTables;
    uint32_t s0 = LoadBigEndian(in) ^ rk[0], s1 = LoadBigEndian(in + 4) ^ rk[1];
    uint32_t s2 = LoadBigEndian(in + 8) ^ rk[2], s3 = LoadBigEndian(in + 12) ^ rk[3];
    for (int r = 1; r < AES::kRounds; ++r) {
        rk += 4;
        uint32_t t0 = T.te0[s0 >> 24] ^ T.te1[(s1 >> 16) & 255] ^ T.te2[(s2 >> 8) & 255] ^ T.te3[s3 & 255] ^ rk[0];
        uint32_t t1 = T.te0[s1 >> 24] ^ T.te1[(s2 >> 16) & 255] ^ T.te2[(s3 >> 8) & 255] ^ T.te3[s0 & 255] ^ rk[1];
        uint32_t t2 = T.te0[s2 >> 24] ^ T.te1[(s3 >> 16) & 255] ^ T.te2[(s0 >> 8) & 255] ^ T.te3[s1 & 255] ^ rk[2];
        uint32_t t3 = T.te0[s3 >> 24] ^ T.te1[(s0 >> 16) & 255] ^ T.te2[(s1 >> 8) & 255] ^ T.te3[s2 & 255] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(S[a >> 24]) << 24 | uint32_t(S[(b >> 16) & 255]) << 16 |
                uint32_t(S[(c >> 8) & 255]) << 8 | S[d & 255]) ^ k;
    };
    StoreBigEndian(out, last(s0, s1, s2, s3, rk[0]));
    StoreBigEndian(out + 4, last(s1, s2, s3, s0, rk[1]));
    StoreBigEndian(out + 8, last(s2, s3, s0, s1, rk[2]));
    StoreBigEndian(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void DecryptBlockPortable(const uint32_t* rk, const unsigned char* in, unsigned char* out) {
    const auto& T = kTables;
    uint32_t s0 = LoadBigEndian(in) ^ rk[0], s1 = LoadBigEndian(in + 4) ^ rk[1];
    uint32_t s2 = LoadBigEndian(in + 8) ^ rk[2], s3 = LoadBigEndian(in + 12) ^ rk[3];
    for (int r = 1; r < AES::kRounds; ++r) {
        rk += 4;
        uint32_t t0 = T.td0[s0 >> 24] ^ T.td1[(s3 >> 16) & 255] ^ T.td2[(s2 >> 8) & 255] ^ T.td3[s1 & 255] ^ rk[0];
        uint32_t t1 = T.td0[s1 >> 24] ^ T.td1[(s0 >> 16) & 255] ^ T.td2[(s3 >> 8) & 255] ^ T.td3[s2 & 255] ^ rk[1];
        uint32_t t2 = T.td0[s2 >> 24] ^ T.td1[(s1 >> 16) & 255] ^ T.td2[(s0 >> 8) & 255] ^ T.td3[s3 & 255] ^ rk[2];
        uint32_t t3 = T.td0[s3 >> 24] ^ T.td1[(s2 >> 16) & 255] ^ T.td2[(s1 >> 8) & 255] ^ T.td3[s0 & 255] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(Si[a >> 24]) << 24 | uint32_t(Si[(b >> 16) & 255]) << 16 |
                uint32_t(Si[(c >> 8) & 255]) << 8 | Si[d & 255]) ^ k;
    };
    StoreBigEndian(out, last(s0, s3, s2, s1, rk[0]));
    StoreBigEndian(out + 4, last(s1, s0, s3, s2, rk[1]));
    StoreBigEndian(out + 8, last(s2, s1, s0, s3, rk[2]));
    StoreBigEndian(out + 12, last(s3, s2, s1, s0, rk[3]));
}

bool g_useHardware = true;

size_t BlockCount(uint32_t length) { return length <= 16 ? 1 : (size_t(length) + 15) / 16; }

}  // namespace

AES::AES() {
    std::memset(m_encBytes, 0, sizeof m_encBytes);
    std::memset(m_decBytes, 0, sizeof m_decBytes);
    std::memset(m_encWords, 0, sizeof m_encWords);
    std::memset(m_decWords, 0, sizeof m_decWords);
}

AES::~AES() {
    Platform::SecureWipe(m_encBytes, sizeof m_encBytes);
    Platform::SecureWipe(m_decBytes, sizeof m_decBytes);
    Platform::SecureWipe(m_encWords, sizeof m_encWords);
    Platform::SecureWipe(m_decWords, sizeof m_decWords);
}

bool AES::HardwareAvailable() { return CpuFeatures::Get().aes; }

void AES::UseHardware(bool use) { g_useHardware = use; }

void AES::SetKey(const unsigned char* key, uint32_t length) {
    // A shorter key reads as far as it goes; the missing bytes are zero.
    unsigned char full[kKeySize] = {};
    if (key) std::memcpy(full, key, length < kKeySize ? length : kKeySize);

    constexpr int kWords = 4 * (kRounds + 1);
    uint32_t* w = m_encWords;
    for (int i = 0; i < 8; ++i) w[i] = LoadBigEndian(full + 4 * i);
    uint32_t rcon = 1;
    for (int i = 8; i < kWords; ++i) {
        uint32_t temp = w[i - 1];
        if (i % 8 == 0) {
            temp = SubWord(temp << 8 | temp >> 24) ^ (rcon << 24);
            rcon = Times2(uint8_t(rcon));
        } else if (i % 8 == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - 8] ^ temp;
    }
    Platform::SecureWipe(full, sizeof full);

    // Equivalent inverse cipher: the round keys in reverse order, InvMixColumns applied to
    // all but the first and the last.
    for (int r = 0; r <= kRounds; ++r) {
        for (int j = 0; j < 4; ++j) {
            uint32_t word = w[4 * (kRounds - r) + j];
            m_decWords[4 * r + j] = (r == 0 || r == kRounds) ? word : InvMixColumn(word);
        }
    }
    for (int i = 0; i < kWords; ++i) {
        StoreBigEndian(m_encBytes + 4 * i, m_encWords[i]);
        StoreBigEndian(m_decBytes + 4 * i, m_decWords[i]);
    }
    m_hardware = g_useHardware && HardwareAvailable();
}

void AES::Encrypt(const unsigned char* in, unsigned char* out, uint32_t length) {
    size_t blocks = BlockCount(length);
    if (m_hardware) {
        AesEncryptBlocksHardware(m_encBytes, in, out, blocks);
        return;
    }
    for (size_t i = 0; i < blocks; ++i) EncryptBlockPortable(m_encWords, in + 16 * i, out + 16 * i);
}

void AES::Decrypt(const unsigned char* in, unsigned char* out, uint32_t length) {
    size_t blocks = BlockCount(length);
    if (m_hardware) {
        AesDecryptBlocksHardware(m_decBytes, in, out, blocks);
        return;
    }
    for (size_t i = 0; i < blocks; ++i) DecryptBlockPortable(m_decWords, in + 16 * i, out + 16 * i);
}

void AES::EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                     unsigned char* chain) {
    size_t blocks = length / 16;
    if (m_hardware) {
        AesEncryptCbcHardware(m_encBytes, in, out, blocks, chain);
        return;
    }
    unsigned char block[16];
    for (size_t i = 0; i < blocks; ++i) {
        for (int j = 0; j < 16; ++j) block[j] = in[16 * i + j] ^ chain[j];
        EncryptBlockPortable(m_encWords, block, chain);
        std::memcpy(out + 16 * i, chain, 16);
    }
    Platform::SecureWipe(block, sizeof block);
}

void AES::DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                     unsigned char* chain) {
    size_t blocks = length / 16;
    if (m_hardware) {
        AesDecryptCbcHardware(m_decBytes, in, out, blocks, chain);
        return;
    }
    unsigned char cipherText[16], plain[16];
    for (size_t i = 0; i < blocks; ++i) {
        std::memcpy(cipherText, in + 16 * i, 16);
        DecryptBlockPortable(m_decWords, cipherText, plain);
        for (int j = 0; j < 16; ++j) out[16 * i + j] = plain[j] ^ chain[j];
        std::memcpy(chain, cipherText, 16);
    }
    Platform::SecureWipe(plain, sizeof plain);
}

}  // namespace Tresora::Security
