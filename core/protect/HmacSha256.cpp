#include "core/protect/HmacSha256.h"

#include <cstring>

#include "platform/CString.h"
#include "core/crypto/Sha256Context.h"

namespace Tresora::Security {

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                unsigned char mac[HmacSha256Size]) {
    constexpr size_t block = Sha256Context::kBlockSize;
    unsigned char k[block] = {};
    if (keyLength > block)
        Sha256Context::Hash(key, keyLength, k);
    else if (keyLength > 0)
        std::memcpy(k, key, keyLength);

    unsigned char pad[block];
    unsigned char inner[Sha256Context::kDigestSize];
    Sha256Context ctx;
    for (size_t i = 0; i < block; ++i) pad[i] = k[i] ^ 0x36;
    ctx.Update(pad, block);
    ctx.Update(data, length);
    ctx.Final(inner);

    ctx.Init();
    for (size_t i = 0; i < block; ++i) pad[i] = k[i] ^ 0x5c;
    ctx.Update(pad, block);
    ctx.Update(inner, sizeof inner);
    ctx.Final(mac);

    ctx.Wipe();
    Platform::SecureWipe(k, sizeof k);
    Platform::SecureWipe(pad, sizeof pad);
    Platform::SecureWipe(inner, sizeof inner);
}

bool EqualConstantTime(const void* a, const void* b, size_t n) {
    const volatile unsigned char* x = static_cast<const unsigned char*>(a);
    const volatile unsigned char* y = static_cast<const unsigned char*>(b);
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= x[i] ^ y[i];
    return diff == 0;
}

}  // namespace Tresora::Security
