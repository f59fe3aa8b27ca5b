/*
 * Reads little-endian numbers and length-prefixed strings from a block of memory, moving m_pos
 * forward as it goes. Each read checks the remaining bytes first and returns false when they do
 * not suffice. Strings go from ReadLength through ReadStringRaw to ReadString, which ensures that
 * narrow text too ends up as UTF-8.
 */
#include "app/library/ArchiveReader.h"

#include <cstring>

#include "platform/CString.h"

// The bytes are not copied, so the buffer must outlive the reader.
ArchiveReader::ArchiveReader(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

bool ArchiveReader::ReadByte(uint8_t& v) {
    if (Remaining() < 1) return false;
    v = m_data[m_pos++];
    return true;
}

bool ArchiveReader::ReadU16(uint16_t& v) {
    if (Remaining() < 2) return false;
    v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return true;
}

bool ArchiveReader::ReadU32(uint32_t& v) {
    if (Remaining() < 4) return false;
    v = 0;
    // Goes from the highest byte down, so the result does not depend on the machine's byte order:
    // 01 02 00 00 gives 0x201, which is 513.
    for (int i = 3; i >= 0; --i) v = (v << 8) | m_data[m_pos + i];
    m_pos += 4;
    return true;
}

bool ArchiveReader::ReadI32(int32_t& v) {
    uint32_t u;
    if (!ReadU32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool ArchiveReader::ReadU64(uint64_t& v) {
    if (Remaining() < 8) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | m_data[m_pos + i];
    m_pos += 8;
    return true;
}

// The length grows by escape values: one byte below 0xFF, else 16, 32 and at last 64 bits. FF 2C
// 01 means 300. The 16-bit value 0xFFFE instead marks UTF-16 text and the length starts over, so
// FF FE FF 05 means 5 wide units. A failure can leave the position inside the prefix;
// ReadStringRaw rewinds it.
bool ArchiveReader::ReadLength(uint64_t& n, bool& wide) {
    wide = false;
    uint8_t b;
    if (!ReadByte(b)) return false;
    if (b < 0xFF) { n = b; return true; }
    uint16_t w;
    if (!ReadU16(w)) return false;
    if (w == 0xFFFE) {
        wide = true;
        if (!ReadByte(b)) return false;
        if (b < 0xFF) { n = b; return true; }
        if (!ReadU16(w)) return false;
        if (w < 0xFFFF) { n = w; return true; }
    } else if (w < 0xFFFF) {
        n = w;
        return true;
    }
    uint32_t d;
    if (!ReadU32(d)) return false;
    if (d < 0xFFFFFFFFu) { n = d; return true; }
    return ReadU64(n);
}

bool ArchiveReader::ReadStringRaw(CString& s, bool& wide) {
    const size_t start = m_pos;
    uint64_t n = 0;
    if (!ReadLength(n, wide)) { m_pos = start; return false; }
    const uint64_t bytes = wide ? n * 2 : n;
    // The division guards against overflow: for n = 2^63, n * 2 wraps to 0 and would pass the
    // second test. On failure the position returns to the string's start and s stays untouched.
    if ((wide && n > Remaining() / 2) || bytes > Remaining()) { m_pos = start; return false; }
    const uint8_t* p = m_data + m_pos;
    if (wide)
        s = Utf16LeToUtf8(p, static_cast<size_t>(n));
    else
        s.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    m_pos += static_cast<size_t>(bytes);
    return true;
}

bool ArchiveReader::ReadString(CString& s) {
    bool wide = false;
    if (!ReadStringRaw(s, wide)) return false;
    // Wide text has already been converted. A narrow byte E9 alone is not valid UTF-8, so it is
    // taken as Windows-1252 and becomes C3 A9.
    if (!wide && !Tresora::Platform::IsValidUtf8(s)) s = Tresora::Platform::Windows1252ToUtf8(s);
    return true;
}

namespace {

// Writes one to four bytes by the size of the code point: U+20AC takes three, E2 82 AC.
void AppendUtf8(CString& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

CString ArchiveReader::Utf16LeToUtf8(const uint8_t* p, size_t units) {
    CString out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        char32_t u = static_cast<char32_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            char32_t lo = static_cast<char32_t>(p[2 * i + 2] | (p[2 * i + 3] << 8));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra ++i skips the second half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner has no UTF-8 form and becomes the replacement character.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}
