#pragma once
// Reading and writing the little-endian archive stream that the library file and the old
// ".tvf" project files are made of.
//
// A string is a length prefix and that many characters, without terminator:
//   n < 255           one byte n
//   n < 0xFFFE        0xFF, n as 16 bits
//   n < 0xFFFFFFFF    0xFF, 0xFFFF, n as 32 bits
//   otherwise         0xFF, 0xFFFF, 0xFFFFFFFF, n as 64 bits
// The wide form, which the writer never makes, is 0xFF, 0xFFFE, then the length again
// (one byte below 255, else 16 bits below 0xFFFF, else 32, else 64 bits) and n UTF-16LE
// units. Text is UTF-8 here: 8-bit strings that are not valid UTF-8 were written on Windows
// and are read as Windows-1252; wide strings are converted, a lone surrogate to U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/CString.h"

class ArchiveReader {
public:
    // Reads from a buffer that outlives the reader.
    ArchiveReader(const void* data, size_t size);

    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }

    // Each returns false, consuming nothing, when the bytes run out (or a string's length
    // passes the bytes left); no length allocates more than the bytes that remain.
    bool ReadByte(uint8_t& v);
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadI32(int32_t& v);
    bool ReadU64(uint64_t& v);
    // A string as UTF-8.
    bool ReadString(CString& s);
    // A string as stored: the 8-bit bytes unconverted (wide strings are converted). raw
    // tells which; useful where bytes that are not UTF-8 may be a Linux file name.
    bool ReadStringRaw(CString& s, bool& wide);

    // UTF-16LE bytes as UTF-8; a lone surrogate becomes U+FFFD.
    static CString Utf16LeToUtf8(const uint8_t* p, size_t units);

private:
    bool ReadLength(uint64_t& n, bool& wide);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
