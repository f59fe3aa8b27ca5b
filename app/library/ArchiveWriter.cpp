#include "app/library/ArchiveWriter.h"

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

void ArchiveWriter::PatchI32(size_t pos, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) m_out[pos + i] = static_cast<uint8_t>(u >> (8 * i));
}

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
    m_out.insert(m_out.end(), s.begin(), s.end());
}
