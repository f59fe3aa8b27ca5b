#pragma once
// Runs an edit session with its windows: the recovery dialog before the first session, the
// wait window ("Waiting for: " and the name, a bar, and "Finish editing" once only the user
// can tell that the editing program is done) while the program runs.
#include "platform/CString.h"
#include "platform/Secret.h"

class wxWindow;

namespace Tresora::UI {
class ProgressItem;
}

namespace Tresora::Operations::UI {

struct SessionProgram {
    const char* mutexName;  // the program's session mutex
    int fixId;              // the number of the recovery dialog's "Fix" button
};
inline constexpr SessionProgram kMainProgram{"{776C228D-5A62-4b58-93C1-540DEB25CC84}", 323};
inline constexpr SessionProgram kLauncherProgram{"{DE53F0A2-F01C-44c4-958C-9B785FF8659B}", 1008};

// The window a session shows itself in: the bar of its copies and ciphers, the wait for the
// editing program and, once only the user can tell that the program is done, "Finish editing".
class SessionWindow {
public:
    virtual ~SessionWindow() = default;
    // The owner of the session's messages and lists.
    virtual wxWindow* Window() = 0;
    // The copies and ciphers: their bar, and the window kept responsive while they run.
    virtual Tresora::UI::ProgressItem* FileProgress() = 0;
    virtual wxWindow* ProgressWindow() = 0;
    // The editing program is launched for name, and (Waited) done with it.
    virtual void Waiting(const CString& name) = 0;
    virtual void Waited() = 0;
    // Only the user can end the wait now: show "Finish editing".
    virtual void ShowFinish() = 0;
    // Polled: true once the user chose to finish (asked first while the document is held).
    virtual bool TakeFinish(bool held, const CString& name) = 0;
    // The user pressed "Finish editing" and TakeFinish has not seen it yet: the wait ends.
    virtual bool FinishClicked() const = 0;
};

// Asks whether to finish while name is still open in a program; true: finish.
bool ConfirmFinishWhileHeld(wxWindow* owner, const CString& name);

// Runs a session in window: the recovery offer, the session and the editing program's wait.
// The password is wiped before return. True when the session ended as designed.
bool RunEditSession(SessionWindow& window, const CString& path, Platform::Secret password,
                    const SessionProgram& program);

// Edits the encrypted file at path with password (wiped before return). parent is hidden
// while the editing program runs. True when the session ended as designed. fileProgress: the
// caller's own bar for copies and ciphers (the wait window then shows only for the wait);
// null: the wait window shows them. With no program set for the document's type, the user
// picks one in the Open With list.
bool RunEditSession(wxWindow* parent, const CString& path, Platform::Secret password,
                    const SessionProgram& program = kMainProgram,
                    Tresora::UI::ProgressItem* fileProgress = nullptr);

}  // namespace Tresora::Operations::UI
