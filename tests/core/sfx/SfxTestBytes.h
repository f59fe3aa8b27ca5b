#pragma once
// Byte helpers of the archive tests.
#include <cstdint>
#include <string>

namespace SfxTest {

// v as bytes little-endian.
inline std::string LE(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}

// Lower-case hexadecimal of the bytes; "-" for none.
inline std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h.push_back(digits[c >> 4]);
        h.push_back(digits[c & 15]);
    }
    return h.empty() ? "-" : h;
}

}  // namespace SfxTest
