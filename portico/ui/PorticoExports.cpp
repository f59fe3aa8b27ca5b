// The exported functions of libPortico.so: each runs its dialog on the caller's GUI thread,
// writes its out-arguments only on OK and lets no exception through.
#include <wx/app.h>
#include <wx/thread.h>

#include "portico/KeyboardModel.h"
#include "portico/Portico.h"
#include "portico/ui/CChangePasswordDlg.h"
#include "portico/ui/CipherCredentials.h"
#include "portico/ui/KeyFileDlg.h"
#include "portico/ui/OptionsDlg.h"
#include "portico/ui/PasswordGeneratorDlg.h"
#include "portico/ui/PasswordWithDestinationDlg.h"
#include "portico/ui/VirtualKeyboardDlg.h"

namespace {

// Dialogs need a running wxApp and its thread.
bool CanShowDialogs() { return wxTheApp != nullptr && wxIsMainThread(); }

// The single gate for the dialogs below. False can mean a cancelled dialog, a missing wxApp, a
// wrong thread or an exception, and the caller cannot tell which. The callable runs before this
// returns, so the lambdas may capture the caller's arguments by reference.
template <class Run>
bool Guarded(Run run) {
    if (!CanShowDialogs()) return false;
    try {
        return run();
    } catch (...) {
        return false;
    }
}

}  // namespace

namespace Tresora::UI {

// flag is cleared before the guard, so it has a defined value even when no dialog can be shown.
// The unnamed CString is left untouched.
bool GetCredentials(Tresora::Security::CredentialCache* cache, int mode, int look,
                    Platform::Secret& password, CString& hint, CString&, bool& flag) {
    flag = false;
    return Guarded([&] { return RunCredentialsDialog(DefaultOwner(), cache, mode, look, password, hint); });
}

bool GetChangePasswordDetails(ePasswordChange change, int look, Platform::Secret& newPassword,
                              CString& hint, Platform::Secret& oldPassword) {
    return Guarded([&] {
        return RunChangePasswordDialog(DefaultOwner(), int(change), look, newPassword, hint, oldPassword);
    });
}

// parent is passed on as given, without the DefaultOwner call that the two functions above make.
bool GetKeyFromFile(wxWindow* parent, int look, Platform::Secret& key, CString& hint, int mode) {
    return Guarded([&] { return RunKeyFileDialog(parent, look, key, hint, mode); });
}

namespace {

// Common path of the Get functions below. Null for password and hint means that these are not
// handed back, and a null cache means that no fields are prefilled.
bool Destination(DestinationKind kind, Tresora::Security::CredentialCache* cache, int mode,
                 bool askPassword, CString& path, Platform::Secret* password, CString* hint) {
    return Guarded(
        [&] { return RunDestinationDialog(kind, cache, mode, askPassword, path, password, hint); });
}

}  // namespace

bool GetEmail(int mode, bool askPassword, CString& path) {
    return Destination(DestinationKind::Email, nullptr, mode, askPassword, path, nullptr, nullptr);
}
// The overloads with a cache take references, so both pointers passed on are valid and are filled
// on OK.
bool GetEmail(Tresora::Security::CredentialCache* cache, int mode, bool askPassword,
              CString& path, Platform::Secret& password, CString& hint) {
    return Destination(DestinationKind::Email, cache, mode, askPassword, path, &password, &hint);
}
// Unlike for the other kinds, path must hold a meaningful value on entry, as it gives the folder
// the dialog starts with.
bool GetSendTo(int mode, bool askPassword, CString& path) {
    return Destination(DestinationKind::SendTo, nullptr, mode, askPassword, path, nullptr, nullptr);
}
bool GetSendTo(Tresora::Security::CredentialCache* cache, int mode, bool askPassword,
               CString& path, Platform::Secret& password, CString& hint) {
    return Destination(DestinationKind::SendTo, cache, mode, askPassword, path, &password, &hint);
}
bool GetSfx(int mode, bool askPassword, CString& path) {
    return Destination(DestinationKind::Sfx, nullptr, mode, askPassword, path, nullptr, nullptr);
}
bool GetSfx(Tresora::Security::CredentialCache* cache, int mode, bool askPassword, CString& path,
            Platform::Secret& password, CString& hint) {
    return Destination(DestinationKind::Sfx, cache, mode, askPassword, path, &password, &hint);
}
bool GetZip(int mode, bool askPassword, CString& path) {
    return Destination(DestinationKind::Zip, nullptr, mode, askPassword, path, nullptr, nullptr);
}
bool GetZip(Tresora::Security::CredentialCache* cache, int mode, bool askPassword, CString& path,
            Platform::Secret& password, CString& hint) {
    return Destination(DestinationKind::Zip, cache, mode, askPassword, path, &password, &hint);
}

}  // namespace Tresora::UI

// With closeMode true, accepting the password also copies it to the clipboard.
bool CreateRandomPassword(wxWindow* parent, Tresora::Platform::Secret& password, bool closeMode) {
    return Guarded(
        [&] { return Tresora::UI::RunPasswordGenerator(parent, password, closeMode); });
}

// Guarded needs a bool from its callable, hence the fixed true. The result is dropped, so when
// dialogs cannot be shown the call quietly does nothing.
void CipherOptions(bool flag) {
    Guarded([&] {
        Tresora::UI::RunOptionsDialog(flag);
        return true;
    });
}

extern "C" void ShowVirtualKeyboardAndGetResult(const char* initial, char* result, int x, int y) {
    if (!result) return;
    // Written before the guard, so the caller finds "-" after a cancel, an exception or a missing
    // wxApp. Only OK replaces it, which means the buffer is written twice in that case.
    Tresora::UI::WriteKeyboardResult("-", result);
    Guarded([&] {
        Tresora::UI::VirtualKeyboardDlg keyboard(Tresora::UI::DefaultOwner(),
                                                 initial ? initial : "", x, y, true);
        if (keyboard.ShowModal() != wxID_OK) return false;
        // The view refers to the keyboard's own result, so it has to be written out while the
        // dialog object still exists.
        Tresora::UI::WriteKeyboardResult(keyboard.GetResult().View(), result);
        return true;
    });
}
