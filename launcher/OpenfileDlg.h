#pragma once
// The launcher's one window: a small pop-up without a title bar that runs the edit session
// for the file it was started with, 100 ms after it shows. It shows the copies and ciphers on
// its file bar, then "Waiting for: " and the name on its wait bar, and hides a second after
// the editing program is launched. When only the user can tell that the program is done it
// comes back with "Finish editing". It ends when the session is over, whatever the outcome;
// nothing closes it meanwhile.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

#include "app/operations/OpenfileModel.h"
#include "app/operations/ui/EditSessionUi.h"

class wxButton;
class wxStaticText;

namespace Tresora::UI {
class CTextProgressCtrl;
class ClassicProgressItem;
}  // namespace Tresora::UI

namespace Tresora::Launcher {

class OpenfileDlg : public wxDialog, public Tresora::Operations::UI::SessionWindow {
public:
    enum { kLabelId = 337, kFileBarId = 1005, kWaitBarId = 1006, kFinishId = 1009 };

    OpenfileDlg(const CString& path, Tresora::Platform::Secret password);
    ~OpenfileDlg() override;

    // The session the first tick runs: (this window, path, password) -> ended as designed.
    // Default: an edit session of the launcher.
    using SessionRunner = std::function<bool(Tresora::Operations::UI::SessionWindow&,
                                             const CString&, Tresora::Platform::Secret)>;
    SessionRunner runSession;
    // From the launch until the window hides; tests shorten it.
    int hideAfterMs = 1000;

    // The start timer: runs the session once, then ends the dialog.
    void OnTimer();

    // The session's window.
    wxWindow* Window() override { return this; }
    Tresora::UI::ProgressItem* FileProgress() override;
    wxWindow* ProgressWindow() override { return this; }
    void Waiting(const CString& name) override;
    void Waited() override;
    void ShowFinish() override;
    bool TakeFinish(bool held, const CString& name) override;
    bool FinishClicked() const override { return m_finishClicked; }

    bool IsBusy() const { return m_model.Busy(); }
    bool Ran() const { return m_model.Ran(); }
    bool PasswordWiped() const { return m_model.PasswordWiped(); }
    wxStaticText* Label() const { return m_label; }
    Tresora::UI::CTextProgressCtrl* FileBar() const { return m_fileBar; }
    Tresora::UI::CTextProgressCtrl* WaitBar() const { return m_waitBar; }
    wxButton* FinishButton() const { return m_finish; }

private:
    // Hides the window without ending its modal loop (wxDialog::Show(false) would).
    void Conceal();

    Tresora::Operations::OpenfileModel m_model;
    wxStaticText* m_label = nullptr;
    Tresora::UI::CTextProgressCtrl* m_fileBar = nullptr;
    Tresora::UI::CTextProgressCtrl* m_waitBar = nullptr;
    wxButton* m_finish = nullptr;
    std::unique_ptr<Tresora::UI::ClassicProgressItem> m_fileItem;
    std::unique_ptr<Tresora::UI::ClassicProgressItem> m_waitItem;
    wxTimer m_start;
    wxTimer m_hide;
    bool m_finishClicked = false;
};

}  // namespace Tresora::Launcher
