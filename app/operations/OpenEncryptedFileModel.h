#pragma once
// What the password dialog for one encrypted file decides without a window: whether Open
// makes room for the file bar, whether the dialog may close (never while the session runs),
// and the "ShowPassword" setting it shares with the other password dialogs.
#include <cstdint>
#include <functional>

#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora::Operations {

class OpenEncryptedFileModel {
public:
    // From this size on, the copies and ciphers take long enough to show their bar.
    static constexpr int64_t kFileBarFrom = 5242001;

    explicit OpenEncryptedFileModel(CString path) : m_path(std::move(path)) {}
    const CString& Path() const { return m_path; }

    // The file's size now (0 when it cannot be read) is at least kFileBarFrom.
    bool NeedsFileBar() const;
    bool Busy() const { return m_busy; }
    // Cancel, Escape and the close box do nothing while the session runs.
    bool MayClose() const { return !m_busy; }

    // Runs session (path, password) with the busy flag set; the session takes the password over.
    // True when the dialog ends: the session ended as designed. False: the user may try again.
    bool Open(Platform::Secret password, const std::function<bool(const CString&, Platform::Secret)>& session);

    // The "ShowPassword" setting, read at every use; Toggle writes it at once.
    static bool ShowPassword();
    static void ToggleShowPassword();

private:
    CString m_path;
    bool m_busy = false;
};

}  // namespace Tresora::Operations
