/*
 * Keeps the cipher settings of a file within known values and turns bytes into hexadecimal text
 * and back. The four-value constructor ends in Validate, which hands over to LoadDefaults when a
 * setting is out of range; LoadDefaults in turn takes the cipher from the user's stored setting.
 */
#include "core/settings/CipherSettings.h"

namespace Tresora::Security {

CipherSettings::CipherSettings(int32_t c, int32_t h, int32_t k, int32_t v)
    : cipherId(c), hashId(h), keyLength(k), version(v) {
    Validate();
}

CRegDWORD CipherSettings::CipherRegistryValue() {
    return CRegDWORD("Software\\Tresora2Pro\\cipher", CipherAES, 1, HKEY_CURRENT_USER);
}

// Leaves originalSize as it was, so a size set earlier survives the fallback.
void CipherSettings::LoadDefaults() {
    hashId = HashSHA256;
    keyLength = 32;
    version = kCurrentVersion;
    CRegDWORD cipher = CipherRegistryValue();
    cipherId = int32_t(uint32_t((unsigned long)cipher));
}

void CipherSettings::Validate() {
    // The casts to unsigned fold the test for negatives into the upper bound: a hashId of -1
    // becomes 4294967295, which is above 2. One bad value replaces all four settings, not just
    // itself.
    bool keyOk = keyLength == 16 || keyLength == 32 || keyLength == 64 || keyLength == 128;
    if (uint32_t(hashId) > 2 || uint32_t(cipherId) > 1 || !keyOk) LoadDefaults();
}

int32_t CipherSettings::GetHashKeyLength() const {
    switch (hashId) {
        case HashMD5: return 16;
        case HashSHA256_28: return 28;
        case HashSHA256: return 32;
        default: return 0;
    }
}

bool CipherSettings::Equals(const CipherSettings& o) const {
    return cipherId == o.cipherId && hashId == o.hashId && keyLength == o.keyLength &&
           version == o.version;
}

CString BytesToHex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    CString out(count * 2, '0');
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The -1 of HexValue has to be caught before the two digits are joined. "7F" gives 7 and 15,
// stored as 7 << 4 | 15 = 127.
bool HexToBytes(const char* hex, unsigned char* out, size_t count) {
    if (count % 2) return false;
    for (size_t i = 0; i < count; i += 2) {
        int hi = HexValue(hex[i]);
        int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i / 2] = (unsigned char)(hi << 4 | lo);
    }
    return true;
}

}  // namespace Tresora::Security
