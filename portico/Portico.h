#pragma once
// The dialog library libPortico.so: the suite's modal dialogs for passwords, key files,
// random passwords and the on-screen keyboard. Programs link it (RUNPATH $ORIGIN) and call
// these functions on their GUI thread while a wxApp runs.
//
// Rules common to every dialog function:
// - It runs one modal dialog and deletes it before it returns.
// - It returns true exactly when the dialog ended with OK; only then are the out-arguments
//   written. On Cancel, the close box, or when the dialog cannot be shown (no wxApp, not the
//   main thread) they keep what the caller put in.
// - It throws nothing.
// Texts (CString) are UTF-8 std::string; a parent window is a wxWindow*.
#include "platform/CString.h"
#include "platform/Secret.h"
#include "core/model/PasswordChange.h"

class wxWindow;

#define PORTICO_API __attribute__((visibility("default")))

namespace Tresora::Security {
class CredentialCache;
}

namespace Tresora::UI {

// The password of one operation. mode: 0 encrypt (password, confirmation, hint, strength),
// 1 decrypt, 3 view; any other value is laid out and checked like 0. look is stored and not
// used. The password, confirmation and hint are pre-filled from cache (may be null) when it
// holds a password and either its always-pre-fill flag or the "CachePassword" setting is on.
// spare is never written; flag always receives false.
PORTICO_API bool GetCredentials(Tresora::Security::CredentialCache* cache, int mode, int look,
                                Tresora::Platform::Secret& password, CString& hint, CString& spare, bool& flag);

// The current password, a new one with its confirmation and an optional hint.
PORTICO_API bool GetChangePasswordDetails(ePasswordChange change, int look, Tresora::Platform::Secret& newPassword,
                                          CString& hint, Tresora::Platform::Secret& oldPassword);

// A password made from the first 2048 bytes of a file chosen by the user (64 lower-case hex
// digits of their SHA-256), prefixed by an optional second password. mode 1 asks neither a
// confirmation nor a hint.
PORTICO_API bool GetKeyFromFile(wxWindow* parent, int look, Tresora::Platform::Secret& key, CString& hint,
                                int mode);

// The destination dialogs: where an operation's result goes and, with askPassword, its
// password. mode: the caller's operation (send-to: 0 encrypted copies, 1 decrypted copies;
// e-mail 6 or 11, self-extracting 2, zip 4 or 9); in the password part 1 asks the password
// alone and any other value acts as 0. On OK path is a finished destination: "<folder>/" for
// send-to (whose folder argument is also its starting folder), "<folder>/<name><extension>"
// for the others (".run" for e-mail and self-extracting programs, ".zip"). The three-argument
// forms return no password.
PORTICO_API bool GetEmail(int mode, bool askPassword, CString& path);
PORTICO_API bool GetEmail(Tresora::Security::CredentialCache* cache, int mode, bool askPassword,
                          CString& path, Tresora::Platform::Secret& password, CString& hint);
PORTICO_API bool GetSendTo(int mode, bool askPassword, CString& path);
PORTICO_API bool GetSendTo(Tresora::Security::CredentialCache* cache, int mode, bool askPassword,
                           CString& path, Tresora::Platform::Secret& password, CString& hint);
PORTICO_API bool GetSfx(int mode, bool askPassword, CString& path);
PORTICO_API bool GetSfx(Tresora::Security::CredentialCache* cache, int mode, bool askPassword,
                        CString& path, Tresora::Platform::Secret& password, CString& hint);
PORTICO_API bool GetZip(int mode, bool askPassword, CString& path);
PORTICO_API bool GetZip(Tresora::Security::CredentialCache* cache, int mode, bool askPassword,
                        CString& path, Tresora::Platform::Secret& password, CString& hint);

}  // namespace Tresora::UI

// The random password generator. closeMode: a stand-alone tool whose "Close" button copies
// the password to the clipboard.
PORTICO_API bool CreateRandomPassword(wxWindow* parent, Tresora::Platform::Secret& password, bool closeMode);

// The options dialog: cipher, shredding passes, hidden extensions and names, and the
// file-manager password cache. flag is stored and not used.
PORTICO_API void CipherOptions(bool flag);

// The on-screen keyboard, found by name with dlopen/dlsym. Opens with initial at (x, y)
// (both -1: centred) and writes into result (512 bytes) the typed text and a NUL, or "-"
// when cancelled or not shown.
extern "C" PORTICO_API void ShowVirtualKeyboardAndGetResult(const char* initial, char* result,
                                                            int x, int y);
