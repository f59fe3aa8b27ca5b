#pragma once
// Data protection: a secret held in a form that only the current user can open. The key is a
// per-user 32-byte file "DataProtection.key" in the private runtime folder (0600, made on first
// use). A blob is
//
//   version (1 byte, 1) | initialisation vector (16 random bytes) |
//   AES-256-CBC ciphertext of the text, a zero byte and PKCS#7 padding |
//   HMAC-SHA-256 (32 bytes) over everything before it
//
// with the cipher and authentication keys derived from the file's key by HMAC-SHA-256. A blob
// whose any byte changed, or that was made under another key, does not open.
#include <string_view>

#include "platform/Secret.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

// Wiped as it goes: the clear text is encrypted in place inside it.
using DataBlob = Platform::WipedBytes;

// The name of the key file in the private runtime folder.
inline constexpr char DataProtectionKeyName[] = "DataProtection.key";

// Protects the bytes of text followed by a zero byte into blob (replacing what it held).
// False when the key is unavailable; blob is then empty.
bool ProtectData(std::string_view text, DataBlob& blob);

// The protected text, read up to its first zero byte. False (text empty) when the blob does
// not open: changed, made by another user or under another key, or the key is unavailable.
bool UnprotectData(const DataBlob& blob, Platform::Secret& text);
// The same, an empty text on failure.
Platform::Secret UnprotectData(const DataBlob& blob);

}  // namespace Tresora::Security
