#pragma once
// The original file name in a trailer. Its stored form (the mode's encrypted string: a length,
// the name's bytes, then padding that readers skip) is unchanged; a name that is not UTF-8 is
// kept byte for byte on this system, while the Windows version stored Windows-1252. A name
// this system stores byte for byte is told apart by its padding: the Windows writer pads with
// p bytes of value p (none when the text fills its last block), this writer with p bytes of
// value 0x80 + p and a whole block when the text fills its last one. Every reader skips the
// padding, so each reads both forms as before.
#include "core/crypto/ICipherMode.h"
#include "platform/CString.h"

namespace Tresora::Security {

class IBlockCipher;
class InitVector;

struct OriginalName {
    CString bytes;
    bool raw = false;  // stored byte for byte by this system: not Windows-1252
};

// The stored (hexadecimal) form of name; marked as byte for byte when raw.
CString EncryptOriginalName(const OriginalName& name, ICipherMode& mode, IBlockCipher& cipher,
                            const InitVector& iv);
// The stored form read back: the name's bytes and whether they are this system's own.
OriginalName DecryptOriginalName(const CString& hex, ICipherMode& mode, IBlockCipher& cipher,
                                 const InitVector& iv);
// A name as this system writes it: byte for byte when it is not UTF-8.
OriginalName OriginalNameOf(const CString& fileName);
// The name to give a decrypted file: UTF-8 as stored, a name stored byte for byte as it is,
// otherwise Windows-1252 read into UTF-8.
CString OutputNameOf(const OriginalName& name);

}  // namespace Tresora::Security
