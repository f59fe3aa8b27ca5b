/*
 * Turns each group of four characters into three bytes, after checking that the whole text is in
 * the alphabet.
 */
#include "app/cloud/Base64.h"

namespace {
int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 0;
    return -1;
}
}  // namespace

bool Base64Decode(const CString& text, CString& out) {
    CString bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned v[4];
    // Checking everything first means ValueOf cannot give -1 below, and a bad character among
    // ignored leftovers still fails.
    for (size_t i = 0; i < text.size(); ++i)
        if (ValueOf(text[i]) < 0) return false;
    // "TWFu" has the values 19, 22, 5, 46 and gives 77, 97, 110, which is "Man".
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        for (int k = 0; k < 4; ++k) v[k] = unsigned(ValueOf(text[i + k]));
        const unsigned char b[3] = {
            static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4)),
            static_cast<unsigned char>(((v[1] & 0xF) << 4) | (v[2] >> 2)),
            static_cast<unsigned char>(((v[2] & 0x3) << 6) | v[3]),
        };
        // "TQ==" gives 77, 0, 0; dropping the zeros leaves "M".
        for (unsigned char x : b)
            if (x != 0) bytes += char(x);
    }
    out = bytes;
    return true;
}
