/*
 * Runs the SHA-256 compression over 64-byte blocks with the x86 SHA instructions and updates the
 * eight state words in place. The state is reordered once before the block loop and restored once
 * after it. On other processors the function is empty and leaves the state untouched.
 */
#include "core/crypto/Sha256Hardware.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace Tresora::Security {

__attribute__((target("sha,sse4.1,ssse3")))
void Sha256CompressHardware(uint32_t state[8], const unsigned char* blocks, size_t count) {
    // Message words are big-endian: bytes 61 62 63 80 must load as 0x61626380.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // The instructions keep the state as (A,B,E,F) and (C,D,G,H).
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);
    state1 = _mm_shuffle_epi32(state1, 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);

    for (; count > 0; --count, blocks += 64) {
        // Kept because each block's result is added to the state it started from.
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        __m128i m[4];
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j) {
            // m is a ring of the last 16 schedule words; slot j & 3 holds the oldest four, which
            // the new ones replace.
            __m128i& w = m[j & 3];
            if (j < 4) {
                w = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * j)), byteSwap);
            } else {
                // W[t..t+3] from W[t-16..t-1].
                __m128i x = _mm_sha256msg1_epu32(w, m[(j + 1) & 3]);
                // Adds W[t-7..t-4]; for j = 4 these are words 9 to 12.
                x = _mm_add_epi32(x, _mm_alignr_epi8(m[(j + 3) & 3], m[(j + 2) & 3], 4));
                w = _mm_sha256msg2_epu32(x, m[(j + 3) & 3]);
            }
            __m128i msg = _mm_add_epi32(
                w, _mm_load_si128(reinterpret_cast<const __m128i*>(&kSha256RoundConstants[4 * j])));
            // Each instruction does two rounds with the low two words of msg, so the shuffle
            // brings down the upper two. The old ABEF becomes the new CDGH, hence the swapped
            // roles.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        }
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }

    // Undoes the reordering, back to A..D and E..H.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

}  // namespace Tresora::Security

#else

namespace Tresora::Security {
void Sha256CompressHardware(uint32_t*, const unsigned char*, size_t) {}
}  // namespace Tresora::Security

#endif
