#include "core/crypto/InitVector.h"

#include <random>

#include "core/settings/CipherSettings.h"
#include "platform/Random.h"

namespace Tresora::Security {

namespace {

InitVector::Source& CurrentSource() {
    static InitVector::Source source;
    return source;
}

}  // namespace

InitVector::Source InitVector::SetSource(Source source) {
    Source previous = std::move(CurrentSource());
    CurrentSource() = std::move(source);
    return previous;
}

void InitVector::Generate() {
    // Every file under one password shares its key, so the vector must never repeat: all 16
    // bytes come from the kernel's random source.
    const Source& source = CurrentSource();
    if (source)
        source(m_bytes.Get());
    else
        Platform::RandomBytes(m_bytes.Get(), m_bytes.Size());
    m_hex = BytesToHex(m_bytes.Get(), m_bytes.Size());
}

bool InitVector::SetFromHex(const CString& hex) {
    std::fill(std::begin(m_bytes.Get()), std::end(m_bytes.Get()), 0);
    if (hex.size() % 2) return false;
    size_t count = std::min(hex.size(), size_t(2 * kLength));
    bool converted = HexToBytes(hex.data(), m_bytes.Get(), count);
    return converted && hex.size() == size_t(2 * kLength);
}

uint32_t GenerateRandomNumber() {
    std::mt19937 generator(Platform::RandomUint32());
    return static_cast<uint32_t>(generator());
}

}  // namespace Tresora::Security
