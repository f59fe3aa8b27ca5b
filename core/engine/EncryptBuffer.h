#pragma once
// Encryption and decryption of contents held in memory, in the ".t2p" format and with the
// file engine's result codes, for stores whose plain form must never reach the disk. The
// engine's own steps do the work (key check, trailer, the Windows-1252 password retry); the
// plain bytes pass only through memory and unnamed memory files, which are zeroed before they
// are freed.
#include "platform/CString.h"
#include "core/settings/CipherSettings.h"

namespace Tresora::Security {

// encrypted receives the bytes that FileEncryptor writes for a file called storedName (a
// bare file name) holding plaintext. Codes: 0; -15 when the settings key nothing, the hint
// is too long or memory runs out.
int EncryptBuffer(const CString& plaintext, const CString& storedName, const CString& password,
                  const CString& hint, const CipherSettings& settings, CString& encrypted);

// The reverse. plaintext receives the contents only on 0; hint receives the stored hint
// whenever the trailer could be read (also for a wrong password); name the stored file name.
// Codes: 0; -4 no trailer tag; -5 the password does not open the key check; -16 damaged body
// or memory; -21 a newer format version; -26; -29 size and pad count do not match.
int DecryptBuffer(const CString& encrypted, const CString& password, CString& plaintext,
                  CString& hint, CString& name);

}  // namespace Tresora::Security
