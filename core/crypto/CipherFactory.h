#pragma once
// Turns the cipher settings of one encrypted file into its key object, block cipher and
// cipher mode. Every call returns a new object that the caller owns.
#include <memory>

#include "platform/CString.h"
#include "core/settings/CipherSettings.h"
#include "core/crypto/ICipherMode.h"
#include "core/crypto/IBlockCipher.h"
#include "core/crypto/IKeyBase.h"

namespace Tresora::Security {

class CipherFactory {
public:
    virtual ~CipherFactory() = default;

    // Hash id 0: an MD5 key of the password text; 1 or 2: a sha2 key of the password bytes;
    // any other id: an MD5 key, and the settings are corrected to hash id 0 and key length 16.
    // Strengthened once when asked and the format version is 3 or higher.
    std::unique_ptr<IKeyBase> CreateKey(CipherSettings& settings, const CString& password,
                                        bool strengthen);
    // Cipher id 0: Blowfish, 1: AES (unkeyed); any other id: null.
    std::unique_ptr<IBlockCipher> CreateCipher(const CipherSettings& settings);
    // CBCMode for format version 3 or higher, else ECBMode, with the settings' block size.
    std::unique_ptr<ICipherMode> CreateMode(const CipherSettings& settings);
};

}  // namespace Tresora::Security
