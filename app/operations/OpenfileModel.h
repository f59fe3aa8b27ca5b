#pragma once
// What the launcher's window decides without a window: whether the start asks for a session
// at all, and the one session it runs, after which the window ends whatever the outcome. The
// password goes to the session when it starts (and is wiped when no session ran).
#include <functional>

#include "app/operations/OpenEncryptedFileModel.h"
#include "platform/CString.h"

namespace Tresora::Operations {

class OpenfileModel {
public:
    // A session needs a path and a password of more than one character each.
    static bool WantsSession(const CString& path, const CString& password);

    OpenfileModel(CString path, Platform::Secret password);
    OpenfileModel(const OpenfileModel&) = delete;
    OpenfileModel& operator=(const OpenfileModel&) = delete;

    const CString& Path() const { return m_open.Path(); }
    bool Busy() const { return m_open.Busy(); }
    // Nothing closes the window while the session runs.
    bool MayClose() const { return m_open.MayClose(); }
    bool Ran() const { return m_ran; }
    bool PasswordWiped() const { return m_password.empty(); }

    // The first call runs session (path, password) and returns true: the window ends now,
    // whatever the session returned. Later calls run nothing and return false.
    bool RunOnce(const std::function<bool(const CString&, Platform::Secret)>& session);

private:
    OpenEncryptedFileModel m_open;
    Platform::Secret m_password;
    bool m_ran = false;
};

}  // namespace Tresora::Operations
