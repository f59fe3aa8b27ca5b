/*
 * Asks for the master password and lets a LogonController judge it against the account file. The
 * login button and Enter both lead to OnLogin, which accepts, asks again or starts a lockout.
 * During a lockout the dialog is hidden but still in its modal run, while a timer polls the
 * controller and finally ends the run with Cancel. The accepted password stays in the dialog, so
 * the caller has to fetch it before the dialog is destroyed.
 */
#include "app/accounts/ui/LogonDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/accounts/AccountFile.h"
#include "app/accounts/ResetController.h"
#include "app/accounts/ui/AccountUi.h"
#include "app/accounts/ui/ResetPasswordDlg.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/SmallControls.h"
#include "core/ui/WxSecret.h"
#include "portico/Portico.h"

namespace Tresora::UI {

namespace A = Tresora::Accounts;

LogonDlg::LogonDlg(wxWindow* parent, const CString& accountFolder, int64_t lockoutMilliseconds)
    : wxDialog(parent, wxID_ANY, kProductTitle, wxDefaultPosition, wxDefaultSize,
               wxBORDER_SIMPLE),
      m_folder(accountFolder),
      m_controller(
          [this](const CString& password) {
              // The path is put together at each check from m_folder, which is why the lambda
              // captures the dialog; it must not outlive it. The hint returned here is dropped,
              // because the constructor reads the hint separately for the prompt.
              CString path = m_folder + "/" + A::kEncryptedAccountFileName, hint;
              return A::VerifyAccountPassword(path, password, hint);
          },
          &A::SteadyMilliseconds, lockoutMilliseconds),
      m_lockTimer(this) {
    SetBackgroundColour(*wxWHITE);
    // Reading the hint takes only the file's path, so it can be shown before a password is
    // entered.
    const CString hint =
        Tresora::Security::ReadPasswordHint(m_folder + "/" + A::kEncryptedAccountFileName);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* band = new TitleBand(this, "Logon", true);
    // The button is a child of the band and lies on top of it. Mouse presses do not propagate to a
    // parent window, so clicking it does not start a drag.
    auto* close = new wxButton(band, wxID_CANCEL, "x", wxDefaultPosition, wxSize(28, 28),
                               wxBORDER_NONE | wxBU_EXACTFIT);
    close->SetToolTip("Close");
    auto* bandSizer = new wxBoxSizer(wxHORIZONTAL);
    bandSizer->AddStretchSpacer();
    bandSizer->Add(close, 0, wxALL, 4);
    band->SetSizer(bandSizer);
    top->Add(band, 0, wxEXPAND);

    auto* label = new wxStaticText(this, wxID_ANY, "Enter your password");
    top->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 16);
    m_edit = new CDimEditCtrlLight(this, 1022, wxTE_PASSWORD);
    m_edit->SetDimText("Password hint = '" + hint + "'");
    m_edit->ShowVirtualKeyboard(true);
    m_edit->SetToolTip(Wx("Password hint: '" + hint + "'"));
    m_edit->SetMinSize(wxSize(300, -1));
    top->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_login = new wxButton(this, wxID_OK, "&LOGIN", wxDefaultPosition, wxSize(-1, 36));
    m_login->SetFont(m_login->GetFont().Scaled(1.3f).Bold());
    row->Add(m_login, 1, wxEXPAND);
    auto* keyFile = new wxBitmapButton(this, 1890, AccountBitmap("button-keyfile.png"));
    keyFile->SetToolTip("If your password was created using a Keyfile, click to choose your keyfile.");
    keyFile->SetBackgroundColour(*wxWHITE);
    row->Add(keyFile, 0, wxLEFT, 8);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);

    auto* link = new CHyperlink(this, 1045, "I forgot my password");
    // The link's click arrives at its owner as a menu command, which the wxEVT_MENU binding below
    // receives.
    link->SetOwner(this);
    wxFont small;
    if (CreateDpiScaledFont(small, 10)) link->SetFont(small);
    top->Add(link, 0, wxALL, 16);
    SetSizerAndFit(top);
    CentreOnScreen();

    // This is the default action. The handler below looks at m_reset at the moment of the click,
    // so a later SetResetAction takes effect, and an empty function makes the link do nothing.
    m_reset = [](wxWindow* parent) {
        ResetPasswordDlg dlg(parent, A::AccountStore::Instance());
        dlg.ShowModal();
    };
    m_login->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLogin(); });
    // The handler does not skip the event, so wxDialog's own treatment of wxID_CANCEL does not run
    // as well.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); });
    keyFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnKeyFile(); });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (m_reset) m_reset(this);
    }, kHyperlinkCommandId);
    // The hook sees a key before the focused control does, so OnCharHook can decide on Enter and
    // Escape for the whole dialog.
    Bind(wxEVT_CHAR_HOOK, &LogonDlg::OnCharHook, this);
    Bind(wxEVT_TIMER, &LogonDlg::OnLockTimer, this);
    m_edit->GetTextCtrl()->SetFocus();
}

LogonDlg::~LogonDlg() {
    m_lockTimer.Stop();
}

// Enter logs on whichever control has the focus, even the close button. It is not skipped, as the
// focused or default button would otherwise react to the same key a second time. Other keys must
// be skipped or typing would stop working.
void LogonDlg::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            OnLogin();
            return;
        case WXK_ESCAPE:
            return;  // the close button is the way out
        default:
            event.Skip();
    }
}

void LogonDlg::OnLogin() {
    // During a lockout a further attempt is dropped before the field is read, so it cannot count
    // as another wrong password.
    if (m_controller.IsLockedOut()) return;
    // The member is overwritten by each attempt and also keeps a refused one, so GetPassword means
    // something only after wxID_OK.
    m_password = SecretFieldText(m_edit->GetTextCtrl());
    CString message;
    switch (m_controller.Submit(m_password.Str(), message)) {
        case A::LogonController::Outcome::Accepted:
            Finish(wxID_OK);
            return;
        case A::LogonController::Outcome::TryAgain: {
            wxMessageDialog box(this, Wx(message), kProductTitle, wxOK | wxICON_EXCLAMATION);
            box.ShowModal();
            wxTextCtrl* text = m_edit->GetTextCtrl();
            text->SetFocus();
            // The refused text stays but is selected, so the next key typed replaces it.
            text->SelectAll();
            text->ShowPosition(text->GetLastPosition());
            return;
        }
        case A::LogonController::Outcome::LockedOut: {
            wxMessageDialog box(this, Wx(message), kProductTitle, wxOK);
            box.ShowModal();
            // Hidden, not closed: the modal run goes on until the lockout is over.
            wxTopLevelWindow::Show(false);
            // The wait runs on a timer, so the program stays responsive while hidden.
            m_lockTimer.Start(250);
            // If the wait is already over at this point, the dialog ends at once instead of at the
            // next tick, up to 250 ms later.
            if (m_controller.LockoutOver()) Finish(wxID_CANCEL);
            return;
        }
    }
}

void LogonDlg::Finish(int code) {
    // EndModal may be called only during ShowModal, hence the test.
    if (IsModal()) {
        EndModal(code);
        return;
    }
    SetReturnCode(code);
    wxTopLevelWindow::Show(false);
}

void LogonDlg::OnLockTimer(wxTimerEvent&) {
    if (!m_controller.LockoutOver()) return;
    // Stopped before Finish, so that no further tick tries to end a dialog that has already ended.
    m_lockTimer.Stop();
    Finish(wxID_CANCEL);
}

// The key only fills the field; the user still has to log on, and the key then passes the same
// check as a typed password. The hint that comes with it is not used here, and without a key the
// field keeps its text.
void LogonDlg::OnKeyFile() {
    Platform::Secret key;
    CString hint;
    if (GetKeyFromFile(this, 0, key, hint, 1)) m_edit->SetValue(Wx(key.Str()));
}

}  // namespace Tresora::UI
