/*
 * Appends integers and length-prefixed strings to one growing byte vector. Shifting the values
 * apart fixes the byte order as little-endian whatever the host uses.
 */
#include "app/library/ArchiveWriter.h"

#include <cstring>

void ArchiveWriter::WriteU16(uint16_t v) {
    m_out.push_back(static_cast<uint8_t>(v));
    m_out.push_back(static_cast<uint8_t>(v >> 8));
}

void ArchiveWriter::WriteU32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ArchiveWriter::WriteU64(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites in place and never grows the vector, so the four bytes at pos must have been written
// before.
void ArchiveWriter::PatchI32(size_t pos, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) m_out[pos + i] = static_cast<uint8_t>(u >> (8 * i));
}

// A 300-byte string starts FF 2C 01. Length 0xFFFE already takes the 32-bit form, because that
// 16-bit value marks a wide string.
void ArchiveWriter::WriteString(std::string_view s) {
    const uint64_t n = s.size();
    if (n < 0xFF) {
        WriteByte(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteU16(static_cast<uint16_t>(n));
    } else if (n < 0xFFFFFFFFu) {
        WriteByte(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(n));
    } else {
        WriteByte(0xFF);
        WriteU16(0xFFFF);
        WriteU32(0xFFFFFFFFu);
        WriteU64(n);
    }
    const size_t at = m_out.size();
    m_out.resize(at + s.size());
    if (!s.empty()) std::memcpy(m_out.data() + at, s.data(), s.size());
}

// Must use the same limits as WriteString: 300 gives 303.
size_t ArchiveWriter::StringSize(size_t n) {
    if (n < 0xFF) return 1 + n;
    if (n < 0xFFFE) return 3 + n;
    if (n < 0xFFFFFFFFu) return 7 + n;
    return 15 + n;
}
