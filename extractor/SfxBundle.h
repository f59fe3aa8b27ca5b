#pragma once
// The stub that starts every self-extracting file: a small first stage (the Extractor program,
// which needs nothing but the C library) followed by its bundle, the xz-compressed libraries
// that a desktop does not have and the wizard itself. The packer writes the bundle after the
// first stage and fills in the first stage's bundle record; the first stage reads the record
// from its own memory and the bundle from its own file.
//
//   first stage  the Extractor program, its record filled in
//   bundle       xz stream (x86 filter, LZMA2) of the payload
//
// Payload, back to back, in loading order: per file
//   kind (u8)  name length (u16)  name  size (u64)  bytes
// All integers are little-endian.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Tresora::Utils {

inline constexpr char kSfxBundleMagic[16] = {'T', '2', 'S', 'F', 'X', '-', 'B', 'U',
                                             'N', 'D', 'L', 'E', '-', 'R', 'E', 'C'};

// Filled in by the packer; an unfilled record (a first stage without a bundle) has filled 0.
struct SfxBundleRecord {
    char magic[16];
    uint32_t filled;
    uint32_t reserved;
    uint64_t bundleOffset;    // from the start of the first stage's file
    uint64_t bundleSize;      // compressed bytes
    uint64_t payloadSize;     // uncompressed bytes
    uint64_t check;            // CRC-64 of the compressed bundle: tells a cut or damaged
                               // bundle before it is unpacked (xz checks what it unpacks too)
    unsigned char reserved2[24];
    char glibc[16];            // the oldest C library the bundle runs on ("2.34")
    char glibcxx[16];          // the oldest C++ runtime version it needs ("3.4.30")
};
static_assert(sizeof(SfxBundleRecord) == 112);

enum class SfxPayloadKind : uint8_t {
    Library = 0,         // loaded before the GTK check (GTK itself may need it)
    LibraryOverGtk = 1,  // needs GTK: loaded after the check
    Program = 2,         // the wizard, loaded last; its entry point is kSfxEntryPoint
};

// The wizard's entry point in the Program file: int (int argc, char** argv).
inline constexpr char kSfxEntryPoint[] = "TresoraExtractorMain";

// One file of a payload, pointing into the payload's bytes.
struct SfxPayloadFile {
    SfxPayloadKind kind;
    const char* name;
    size_t nameLength;
    const unsigned char* data;
    uint64_t size;
};

// Reads the file at pos of a payload of size bytes and moves pos past it; false when the
// payload ends early or names a kind or a name that is not one plain file name.
inline bool NextSfxPayloadFile(const unsigned char* payload, size_t size, size_t& pos,
                               SfxPayloadFile& file) {
    auto get = [&](size_t bytes, uint64_t& value) {
        if (size - pos < bytes) return false;
        value = 0;
        for (size_t i = bytes; i-- > 0;) value = (value << 8) | payload[pos + i];
        pos += bytes;
        return true;
    };
    uint64_t kind = 0, length = 0, bytes = 0;
    if (pos > size || !get(1, kind) || kind > uint64_t(SfxPayloadKind::Program) || !get(2, length))
        return false;
    if (length == 0 || size - pos < length) return false;
    file.name = reinterpret_cast<const char*>(payload + pos);
    file.nameLength = size_t(length);
    pos += size_t(length);
    if (std::memchr(file.name, '/', file.nameLength) || std::memchr(file.name, '\0', file.nameLength) ||
        (length <= 2 && file.name[0] == '.' && (length == 1 || file.name[1] == '.')))
        return false;
    if (!get(8, bytes) || size - pos < bytes) return false;
    file.kind = SfxPayloadKind(kind);
    file.data = payload + pos;
    file.size = bytes;
    pos += size_t(bytes);
    return true;
}

}  // namespace Tresora::Utils
