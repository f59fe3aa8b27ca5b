/*
 * Text helpers over UTF-8 bytes: ASCII case folding and comparison, trimming, checking and
 * repairing UTF-8, conversion to and from Windows-1252, and wiping of secrets. DecodeUtf8 and
 * AppendUtf8 are the base of the conversions, with kCp1252High supplying the code points that
 * differ from their byte value. The functions keep no state between calls.
 */
#include "platform/CString.h"

#include <string.h>

#include <cstdint>

namespace Tresora::Platform {

namespace {
// Bytes from 0x80 up pass unchanged, so folding cannot damage a multi-byte UTF-8 sequence;
// accented letters keep their case.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves a hole.
const char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace


// Does not check cp, so surrogates and values above 0x10FFFF are for the caller to keep out.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(CString& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Needs i < s.size(). The lead byte gives the length and the first bits, and each following byte
// adds six: E2 82 AC gives 2, then 0x82, then 0x20AC. After a return of 0, cp may hold a partial
// value and must not be used.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    unsigned char c = (unsigned char)s[i];
    size_t len;
    char32_t min;
    if (c < 0x80) { cp = c; return 1; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = (unsigned char)s[i + k];
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must
    // reach. Surrogates and values past U+10FFFF are malformed too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}
CString ToLowerAscii(std::string_view s) {
    CString r(s);
    for (char& c : r) c = LowerAscii(c);
    return r;
}

CString ToUpperAscii(std::string_view s) {
    CString r(s);
    for (char& c : r) c = UpperAscii(c);
    return r;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so non-ASCII bytes sort after ASCII whether or not char is signed.
        // When one text is the start of the other, the shorter comes first: "ab" against "ABC"
        // gives -1.
        unsigned char x = (unsigned char)LowerAscii(a[i]);
        unsigned char y = (unsigned char)LowerAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

CString TrimLeft(std::string_view s, std::string_view chars) {
    size_t p = s.find_first_not_of(chars);
    return p == std::string_view::npos ? CString() : CString(s.substr(p));
}

CString TrimRight(std::string_view s, std::string_view chars) {
    size_t p = s.find_last_not_of(chars);
    return p == std::string_view::npos ? CString() : CString(s.substr(0, p + 1));
}

bool IsValidUtf8(std::string_view s) {
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        // Runs of ASCII, most of any path or name, eight bytes at a time.
        uint64_t word;
        // The mask picks the top bit of each of the eight bytes, which is clear in ASCII. memcpy
        // allows the read at any alignment. A word with a non-ASCII byte is left to the single
        // steps below.
        while (i + sizeof word <= s.size() &&
               (memcpy(&word, s.data() + i, sizeof word), (word & 0x8080808080808080u) == 0))
            i += sizeof word;
        if (i == s.size()) break;
        if ((unsigned char)s[i] < 0x80) {
            ++i;
            continue;
        }
        size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool HasNonAscii(std::string_view s) {
    for (char c : s)
        if ((unsigned char)c >= 0x80) return true;
    return false;
}

CString Windows1252ToUtf8(std::string_view s) {
    CString out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        unsigned char c = (unsigned char)ch;
        char32_t cp = c;
        // A hole in the table keeps its byte value, so every byte converts: 0x80 becomes U+20AC,
        // while 0x81 becomes U+0081.
        if (c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
        AppendUtf8(out, cp);
    }
    return out;
}

CString RepairUtf8(std::string_view s) {
    CString out;
    out.reserve(s.size());
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        const size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) {
            // Only the one bad byte is converted, and decoding resumes right after it. In E9 74,
            // E9 announces three bytes that are not there and becomes C3 A9; 74 is then read as a
            // plain 't'.
            out += Windows1252ToUtf8(s.substr(i, 1));
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool Utf8ToWindows1252(std::string_view s, CString& out) {
    // out is cleared before s is read, so s must not be a view of out. On false, out holds the
    // part converted so far.
    out.clear();
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) return false;
        i += n;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += char(cp);
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == cp && cp != 0) {
                // The table index is the offset from 0x80: U+0160 stands at index 10 and gives
                // byte 0x8A.
                out += char(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

void SecureWipe(void* p, size_t n) noexcept {
    if (p && n) explicit_bzero(p, n);
}

void SecureWipe(CString& s) noexcept {
    // Wipe the whole allocation, not only the current length.
    if (s.capacity()) explicit_bzero(s.data(), s.capacity());
    s.clear();
}

}  // namespace Tresora::Platform
