#pragma once
// Writing the archive stream that ArchiveReader reads: little-endian integers and 8-bit
// strings (the UTF-8 bytes) with the shortest length prefix.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ArchiveWriter {
public:
    void WriteByte(uint8_t v) { m_out.push_back(v); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteU64(uint64_t v);
    void WriteString(std::string_view s);

    std::vector<uint8_t>& Bytes() { return m_out; }
    void Reserve(size_t bytes) { m_out.reserve(bytes); }
    // The bytes WriteString(s) takes for a string of n bytes.
    static size_t StringSize(size_t n);
    // Overwrites 4 bytes at pos with v (a count known only at the end).
    void PatchI32(size_t pos, int32_t v);

private:
    std::vector<uint8_t> m_out;
};
