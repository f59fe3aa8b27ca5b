/*
 * Maps the ids and format version in the settings to concrete key, cipher and mode objects.
 * CreateKey may change the settings it is given, so read the hash id and key length after it; the
 * other two calls leave them alone.
 */
#include "core/crypto/CipherFactory.h"

#include "core/crypto/AES.h"
#include "core/crypto/Blowfish.h"
#include "core/crypto/CBCMode.h"
#include "core/crypto/ECBMode.h"
#include "core/crypto/MD5.h"
#include "core/crypto/sha2.h"

namespace Tresora::Security {

std::unique_ptr<IKeyBase> CipherFactory::CreateKey(CipherSettings& settings,
                                                   const CString& password, bool strengthen) {
    std::unique_ptr<IKeyBase> key;
    switch (settings.GetHashId()) {
        case HashMD5:
            key = std::make_unique<MD5>(password.c_str());
            break;
        case HashSHA256_28:
        case HashSHA256:
            // Passed with its length, so a zero byte inside the password counts; the MD5
            // constructor gets only a pointer.
            key = std::make_unique<sha2>(password.data(), int32_t(password.size()));
            break;
        default:
            // An unknown hash falls back to MD5, and the settings say so.
            key = std::make_unique<MD5>(password.c_str());
            settings.ClearHashId();
            settings.SetKeyLength16();
            break;
    }
    if (strengthen && settings.GetVersion() >= 3) key->Strengthen();
    return key;
}

std::unique_ptr<IBlockCipher> CipherFactory::CreateCipher(const CipherSettings& settings) {
    switch (settings.GetCipherId()) {
        case CipherBlowfish:
            return std::make_unique<Blowfish>();
        case CipherAES:
            return std::make_unique<AES>();
        default:
            // Test for null before setting a key.
            return nullptr;
    }
}

std::unique_ptr<ICipherMode> CipherFactory::CreateMode(const CipherSettings& settings) {
    // The same threshold as for strengthening: version 2 gives ECBMode, version 3 gives CBCMode.
    if (settings.GetVersion() >= 3) return std::make_unique<CBCMode>(settings.GetBlockSize());
    return std::make_unique<ECBMode>(settings.GetBlockSize());
}

}  // namespace Tresora::Security
