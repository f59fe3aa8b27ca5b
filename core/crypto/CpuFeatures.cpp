/*
 * Reads the feature bits with cpuid on the first Get and keeps them; on other processor families
 * both flags stay false.
 */
#include "core/crypto/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Tresora::Security {

namespace {

CpuFeatures Detect() {
    CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Returns 0 when the processor lacks the leaf, which leaves the flags false.
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        bool ssse3 = c & (1u << 9);
        bool sse41 = c & (1u << 19);
        bool aesni = c & (1u << 25);
        f.aes = aesni && sse41;
        unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
        if (__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7)) f.sha = (b7 & (1u << 29)) && ssse3 && sse41;
    }
#endif
    return f;
}

}  // namespace

const CpuFeatures& CpuFeatures::Get() {
    // Initialised once, even when several threads call first together.
    static const CpuFeatures features = Detect();
    return features;
}

}  // namespace Tresora::Security
