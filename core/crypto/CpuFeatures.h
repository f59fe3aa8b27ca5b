#pragma once
// Which optional instructions this processor has, read once with cpuid.

namespace Tresora::Security {

struct CpuFeatures {
    bool aes = false;     // AES-NI with SSE4.1
    bool sha = false;     // SHA extensions with SSSE3 and SSE4.1

    static const CpuFeatures& Get();
};

}  // namespace Tresora::Security
