#pragma once
// The 16-byte initialisation vector of an encrypted file: fresh random bytes for every
// encryption, stored in the trailer as 32 upper-case hexadecimal characters.
#include <cstdint>
#include <functional>

#include "platform/CString.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

class InitVector {
public:
    static constexpr int32_t kLength = 16;
    // Fills the 16 bytes of a new vector; the default takes them from getrandom.
    using Source = std::function<void(unsigned char bytes[16])>;

    InitVector() = default;
    InitVector(const InitVector&) = default;
    InitVector& operator=(const InitVector&) = default;

    // New random bytes and their hexadecimal text.
    void Generate();
    // Fills the bytes from hexadecimal text; leaves the hex text as it is. Bytes that the
    // text does not give (odd length, a foreign character, fewer than 32 digits) are zero,
    // and never more than 16 bytes are written. True when the text was exactly 32 digits.
    bool SetFromHex(const CString& hex);
    // The hexadecimal text of the last Generate; empty otherwise.
    CString GetHex() const { return m_hex; }
    // The 16 bytes (all zero until Generate or SetFromHex).
    const unsigned char* GetBytes() const { return m_bytes.Get(); }

    // Test seam: replaces the source of Generate for the whole process (an empty function
    // restores getrandom); returns the previous one.
    static Source SetSource(Source source);

private:
    int32_t m_length = kLength;
    Platform::Wiped<unsigned char[kLength]> m_bytes;
    CString m_hex;
};

// A random 32-bit number: the first output of a Mersenne Twister (MT19937) freshly seeded
// with one value from the system's random source.
uint32_t GenerateRandomNumber();

}  // namespace Tresora::Security
