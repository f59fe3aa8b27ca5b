/*
 * Runs AES-256 over whole 16-byte blocks with the x86 round instructions, on round keys the caller
 * has already expanded. Blocks that do not depend on each other, in plain block calls and in CBC
 * decryption, go eight at a time through RunLanes and the rest one by one; CBC encryption has to
 * go block by block. The CBC calls start from the block in chain and leave the last ciphertext
 * block there, so a long stream can be split over several calls. On other processors the same
 * functions have empty bodies.
 */
#include "core/crypto/AesHardware.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Enables the instructions function by function, so the file needs no special compiler flags; a
// helper without it could not use these intrinsics.
#define TRESORA_AES_TARGET __attribute__((target("aes,sse4.1")))

namespace Tresora::Security {

namespace {

// 14 rounds take 15 round keys, rk[0] to rk[14]; rk[0] is only xored in before the first round.
constexpr int kRounds = 14;
constexpr size_t kLanes = 8;  // blocks in flight when the blocks are independent

// The unaligned form, since a byte pointer promises no 16-byte alignment.
TRESORA_AES_TARGET inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

TRESORA_AES_TARGET inline void Store(unsigned char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

TRESORA_AES_TARGET inline __m128i EncryptOne(const __m128i* rk, __m128i x) {
    x = _mm_xor_si128(x, rk[0]);
#pragma GCC unroll 13
    for (int r = 1; r < kRounds; ++r) x = _mm_aesenc_si128(x, rk[r]);
    return _mm_aesenclast_si128(x, rk[kRounds]);
}

// The loop has the shape of EncryptOne, but aesdec needs the equivalent inverse cipher's keys:
// encryption keys merely taken in reverse order would give wrong output.
TRESORA_AES_TARGET inline __m128i DecryptOne(const __m128i* rk, __m128i x) {
    x = _mm_xor_si128(x, rk[0]);
#pragma GCC unroll 13
    for (int r = 1; r < kRounds; ++r) x = _mm_aesdec_si128(x, rk[r]);
    return _mm_aesdeclast_si128(x, rk[kRounds]);
}

TRESORA_AES_TARGET inline void LoadKeys(const unsigned char* roundKeys, __m128i* rk) {
    for (int r = 0; r <= kRounds; ++r) rk[r] = Load(roundKeys + 16 * r);
}

// Runs kLanes independent blocks through all rounds at once, so the round instructions of
// different blocks overlap.
template <bool kDecrypt>
TRESORA_AES_TARGET inline void RunLanes(const __m128i* rk, __m128i* x) {
#pragma GCC unroll 8
    for (size_t i = 0; i < kLanes; ++i) x[i] = _mm_xor_si128(x[i], rk[0]);
#pragma GCC unroll 13
    for (int r = 1; r < kRounds; ++r) {
        const __m128i k = rk[r];
#pragma GCC unroll 8
        for (size_t i = 0; i < kLanes; ++i)
            x[i] = kDecrypt ? _mm_aesdec_si128(x[i], k) : _mm_aesenc_si128(x[i], k);
    }
    const __m128i k = rk[kRounds];
#pragma GCC unroll 8
    for (size_t i = 0; i < kLanes; ++i)
        x[i] = kDecrypt ? _mm_aesdeclast_si128(x[i], k) : _mm_aesenclast_si128(x[i], k);
}

// 19 blocks make two passes of eight and three single blocks; with 0 blocks neither in nor out is
// touched.
template <bool kDecrypt>
TRESORA_AES_TARGET void RunBlocks(const unsigned char* roundKeys, const unsigned char* in,
                                  unsigned char* out, size_t blocks) {
    __m128i rk[kRounds + 1];
    LoadKeys(roundKeys, rk);
    for (; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
        __m128i x[kLanes];
#pragma GCC unroll 8
        // All eight are loaded before the first store, so out may be the same buffer as in.
        for (size_t i = 0; i < kLanes; ++i) x[i] = Load(in + 16 * i);
        RunLanes<kDecrypt>(rk, x);
#pragma GCC unroll 8
        for (size_t i = 0; i < kLanes; ++i) Store(out + 16 * i, x[i]);
    }
    for (; blocks > 0; --blocks, in += 16, out += 16)
        Store(out, kDecrypt ? DecryptOne(rk, Load(in)) : EncryptOne(rk, Load(in)));
}

}  // namespace

TRESORA_AES_TARGET void AesEncryptBlocksHardware(const unsigned char* roundKeys,
                                                 const unsigned char* in, unsigned char* out,
                                                 size_t blocks) {
    RunBlocks<false>(roundKeys, in, out, blocks);
}

TRESORA_AES_TARGET void AesDecryptBlocksHardware(const unsigned char* roundKeys,
                                                 const unsigned char* in, unsigned char* out,
                                                 size_t blocks) {
    RunBlocks<true>(roundKeys, in, out, blocks);
}

TRESORA_AES_TARGET void AesEncryptCbcHardware(const unsigned char* roundKeys,
                                              const unsigned char* in, unsigned char* out,
                                              size_t blocks, unsigned char* chain) {
    __m128i rk[kRounds + 1];
    LoadKeys(roundKeys, rk);
    // Encryption is serial; the first round key is folded into the plaintext off the chain.
    __m128i c = Load(chain);
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        // Xor can be regrouped, so this equals (in ^ c) ^ rk[0]; in ^ rk[0] need not wait for the
        // block before, which shortens the serial path.
        __m128i x = _mm_xor_si128(c, _mm_xor_si128(Load(in), rk[0]));
#pragma GCC unroll 13
        for (int r = 1; r < kRounds; ++r) x = _mm_aesenc_si128(x, rk[r]);
        c = _mm_aesenclast_si128(x, rk[kRounds]);
        Store(out, c);
    }
    // With 0 blocks this puts the chain back unchanged.
    Store(chain, c);
}

TRESORA_AES_TARGET void AesDecryptCbcHardware(const unsigned char* roundKeys,
                                              const unsigned char* in, unsigned char* out,
                                              size_t blocks, unsigned char* chain) {
    __m128i rk[kRounds + 1];
    LoadKeys(roundKeys, rk);
    __m128i previous = Load(chain);
    // Decryption of the blocks is independent; only the final xor needs the block before.
    for (; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
        __m128i c[kLanes], x[kLanes];
#pragma GCC unroll 8
        // c keeps the ciphertext, because RunLanes overwrites x and an in-place call overwrites
        // in.
        for (size_t i = 0; i < kLanes; ++i) x[i] = c[i] = Load(in + 16 * i);
        RunLanes<true>(rk, x);
        Store(out, _mm_xor_si128(x[0], previous));
#pragma GCC unroll 7
        // Block i takes ciphertext i - 1 of its own group; block 0 took the last ciphertext of the
        // group before.
        for (size_t i = 1; i < kLanes; ++i) Store(out + 16 * i, _mm_xor_si128(x[i], c[i - 1]));
        previous = c[kLanes - 1];
    }
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        __m128i c = Load(in);
        Store(out, _mm_xor_si128(DecryptOne(rk, c), previous));
        previous = c;
    }
    Store(chain, previous);
}

}  // namespace Tresora::Security

#else

namespace Tresora::Security {
// These keep the names linkable where the instructions do not exist; a call leaves out and chain
// as they were.
void AesEncryptBlocksHardware(const unsigned char*, const unsigned char*, unsigned char*, size_t) {}
void AesDecryptBlocksHardware(const unsigned char*, const unsigned char*, unsigned char*, size_t) {}
void AesEncryptCbcHardware(const unsigned char*, const unsigned char*, unsigned char*, size_t,
                           unsigned char*) {}
void AesDecryptCbcHardware(const unsigned char*, const unsigned char*, unsigned char*, size_t,
                           unsigned char*) {}
}  // namespace Tresora::Security

#endif
