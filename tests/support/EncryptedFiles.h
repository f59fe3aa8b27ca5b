#pragma once
// What an encrypted file holds, for tests that check which password opens it. Header only:
// its users link the file engine themselves.
#include <optional>
#include <string>

#include "core/engine/FileDecryptor.h"
#include "platform/File.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

// What the encrypted file at t2p opens to under password, decrypted by the file engine into a
// folder of its own (the file stays as it is); nothing when that password does not open it.
inline std::optional<std::string> OpensTo(const std::string& t2p, const CString& password) {
    TempDir into;
    CFile file;
    Tresora::Security::FileDecryptor decryptor(&file, false, password);
    decryptor.toDestination = true;
    CString path = t2p, hint;
    if (decryptor.ProcessFile(path, hint, false, into.path()) != 0) return std::nullopt;
    return ReadFile(path);
}

}  // namespace TestSupport
