#pragma once
// The modal dialogs a program has open, kept while the object lives, for what must end them
// before the program's windows go away (the inactivity lock, the end of a session). Every
// dialog shown with ShowModal is seen, the native message boxes too.
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

class wxDialog;

namespace Tresora::UI {

class ModalDialogs : private wxModalDialogHook {
public:
    ModalDialogs();
    ~ModalDialogs() override;
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    // Called when a dialog's ShowModal returns to the code that opened it.
    std::function<void(wxDialog*)> returned;

    // The dialogs showing now, the innermost first.
    std::vector<wxDialog*> Showing();
    // Ends a native message box, which runs its own GTK loop: it answers Cancel and goes out
    // of sight; wx destroys it when its ShowModal returns. False for any other dialog.
    static bool CancelNative(wxDialog* dialog);

private:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

    std::vector<wxWeakRef<wxDialog>> m_open;
};

}  // namespace Tresora::UI
