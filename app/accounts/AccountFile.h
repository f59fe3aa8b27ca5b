#pragma once
// The account file: an encrypted file with an empty body whose key check proves the master
// password and whose trailer keeps its hint. It is only ever replaced in one step: the new
// file is made from an empty plain file in a private work folder of the runtime folder and
// renamed over the old one by the engine, so a crash leaves the old or the new file and no
// plain file reaches the account folder.
#include <functional>

#include "core/engine/FileCipher.h"
#include "platform/CString.h"

namespace Tresora::Accounts {

inline constexpr char kAccountFolderName[] = "Tresora2Professional";
inline constexpr char kAccountFileName[] = "T2PID0x1001.dat";
inline constexpr char kEncryptedAccountFileName[] = "T2PID0x1001.dat.t2p";

// Seams for tests of crash safety: the engine's stages and the store's own steps.
struct AccountHooks {
    Tresora::Security::FileCipher::StageHook engine;
    std::function<void(const char* step)> step;
    void Step(const char* name) const {
        if (step) step(name);
    }
};

// The account folder: the documents folder + "/Tresora2Professional"; empty when the user
// has no home folder.
CString DefaultAccountFolder();

// Writes the account file of folder (made 0700 with missing parents) for password and hint.
// Returns the engine's code: 0 when the new file is in place; otherwise the old file, if any,
// is unchanged.
int WriteAccountFile(const CString& folder, const CString& password, const CString& hint,
                     const AccountHooks& hooks = {});

// Checks password against the encrypted account file at path, which is only read. A non-zero
// code (-5 wrong password, -10 missing, ...) changes nothing. On a right password the file is
// written again with the stored hint and the current cipher settings (a fresh IV); the code of
// that rewrite is returned. hint receives the stored hint.
int VerifyAccountPassword(CString& path, const CString& password, CString& hint,
                          const AccountHooks& hooks = {});

}  // namespace Tresora::Accounts
