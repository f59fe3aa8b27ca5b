/*
 * Converts an original file name to and from its stored hexadecimal form, keeping track of whether
 * bytes that are not UTF-8 are raw or Windows-1252. OriginalNameOf sets the raw flag,
 * EncryptOriginalName turns it into marked padding, DecryptOriginalName recovers it from that
 * padding, and OutputNameOf uses it to decide whether to convert.
 */
#include "core/engine/OriginalName.h"

#include <algorithm>
#include <vector>

#include "core/crypto/CBCMode.h"
#include "core/crypto/IBlockCipher.h"
#include "core/crypto/InitVector.h"
#include "core/settings/CipherSettings.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

namespace {

constexpr size_t kTextBlock = 16;  // the stored text ends on a multiple of 16 for both ciphers

}  // namespace

CString EncryptOriginalName(const OriginalName& name, ICipherMode& mode, IBlockCipher& cipher,
                            const InitVector& iv) {
    auto* cbc = dynamic_cast<CBCMode*>(&mode);
    // Without the CBC mode there is no marked form, so a raw name is stored unmarked and its flag
    // does not survive.
    if (!name.raw || !cbc) return mode.EncryptString(name.bytes, cipher, iv);
    return cbc->EncryptMarkedString(name.bytes, cipher, iv);
}

OriginalName DecryptOriginalName(const CString& hex, ICipherMode& mode, IBlockCipher& cipher,
                                 const InitVector& iv) {
    OriginalName name;
    name.bytes = mode.DecryptString(hex, cipher, iv);
    // Only a name that is not UTF-8 needs telling apart, and only the CBC mode writes names.
    auto* cbc = dynamic_cast<CBCMode*>(&mode);
    if (Platform::IsValidUtf8(name.bytes) || !cbc) return name;
    const size_t blockSize = size_t(cipher.GetBlockSize());
    // Two digits make a byte, cut down to whole cipher blocks: 70 digits give 35 bytes, so 32 with
    // 16-byte blocks.
    const size_t length = hex.size() / 2 / blockSize * blockSize;
    Platform::WipedBytes bytes(hex.size() / 2 + 1);
    if (length < kTextBlock || !HexToBytes(hex.data(), bytes.data(), hex.size())) return name;
    cbc->DecryptNameBlocks(cipher, iv, bytes.data(), length);
    const size_t declared = size_t(bytes[0]) | size_t(bytes[1]) << 8;
    // A 5-byte name in 16 bytes leaves a pad of 9; a 14-byte name fills its block, so a marked one
    // has length 32 and pad 16.
    if (declared + 2 < length && length - (declared + 2) <= kTextBlock) {
        const size_t pad = length - (declared + 2);
        name.raw = std::all_of(bytes.begin() + std::ptrdiff_t(declared + 2),
                               bytes.begin() + std::ptrdiff_t(length), [pad](unsigned char b) {
                                   return b == CBCMode::kMarkedPadBase + pad;
                               });
    }
    return name;
}

OriginalName OriginalNameOf(const CString& fileName) {
    return {fileName, !Platform::IsValidUtf8(fileName)};
}

CString OutputNameOf(const OriginalName& name) {
    if (name.raw || Platform::IsValidUtf8(name.bytes)) return name.bytes;
    return Platform::Windows1252ToUtf8(name.bytes);
}

}  // namespace Tresora::Security
