/*
 * Connects the widgets of the password dialog with m_model, which decides whether a session is
 * busy, whether the dialog may close and whether the file bar needs room. Open takes the inputs
 * away, grows the dialog if needed, lets it repaint and then hands the typed password to the
 * model, with a callback that starts runSession on the dialog's own bar. Success ends the dialog;
 * failure undoes those steps in place for another try. The constructor fills runSession and
 * keyFromFile with defaults, and both are looked up at each use, so a caller can replace them
 * after construction.
 */
#include "app/operations/ui/OpenEncryptedFileDlg.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/operations/GioEditLauncher.h"
#include "app/operations/ui/EditDialogResources.h"
#include "app/operations/ui/EditSessionUi.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/CTextProgressCtrl.h"
#include "core/ui/ClassicProgressItem.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/UiResources.h"
#include "core/ui/WxPrompt.h"
#include "platform/PathParts.h"
#include "core/ui/WxSecret.h"
#include "portico/Portico.h"

namespace Tresora::UI {
namespace {

// Converts explicitly from UTF-8, so that the result does not depend on the locale.
wxString W(const CString& s) { return wxString::FromUTF8(s.c_str()); }

wxBitmap Picture(std::string_view name) { return BitmapFromPng(FindEditDialogResource(name)); }

wxButton* ImageButton(wxWindow* parent, int id, const char* label, std::string_view picture) {
    auto* b = new wxButton(parent, id, label);
    b->SetBitmap(Picture(picture));
    b->SetCursor(wxCursor(wxCURSOR_HAND));
    return b;
}

}  // namespace

OpenEncryptedFileDlg::OpenEncryptedFileDlg(const CString& path, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_model(path) {
    // The program is named only because the bar follows it in the parameter list; kMainProgram is
    // the default there anyway.
    runSession = [](wxWindow* dialog, const CString& p, Platform::Secret password, ProgressItem* bar) {
        return Tresora::Operations::UI::RunEditSession(
            dialog, p, std::move(password), Tresora::Operations::UI::kMainProgram, bar);
    };
    // GetKeyFromFile also fills a hint, which this dialog has no place for and drops.
    keyFromFile = [](wxWindow* owner, Platform::Secret& key) {
        CString hint;
        return GetKeyFromFile(owner, 215, key, hint, 1);
    };
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The banner: the encrypted file's picture and its name.
    auto* banner = new wxBoxSizer(wxHORIZONTAL);
    banner->Add(new wxStaticBitmap(this, wxID_ANY, Picture("banner-encrypted.png")), 0,
                wxALIGN_CENTER_VERTICAL);
    CString name = Tresora::Platform::FileNameOf(path);
    // A long name is shortened in the middle, which keeps its beginning and its extension
    // readable.
    auto* title = new wxStaticText(this, wxID_ANY, W(name), wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_MIDDLE);
    title->SetFont(title->GetFont().Bold().Larger());
    banner->Add(title, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(10));
    top->Add(banner, 0, wxALL | wxEXPAND, FromDIP(10));

    top->Add(new wxStaticText(this, kPasswordLabelId, "Password"), 0, wxLEFT | wxRIGHT,
             FromDIP(12));
    m_password = new CDimEditCtrlLight(this, kPasswordId, wxTE_PASSWORD);
    m_password->SetDimText("Enter your Password");
    m_password->ShowVirtualKeyboard(true);
    m_password->SetMinSize(FromDIP(wxSize(380, -1)));
    top->Add(m_password, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, FromDIP(12));
    m_show = new wxCheckBox(this, kShowPasswordId, "Show Password");
    top->Add(m_show, 0, wxALL | wxALIGN_RIGHT, FromDIP(12));

    // The file bar's room, given only while Open works on a big file.
    m_progressArea = new wxPanel(this);
    m_progressArea->SetBackgroundColour(*wxWHITE);
    auto* area = new wxBoxSizer(wxVERTICAL);
    m_progressLabel = new wxStaticText(m_progressArea, kProgressLabelId, wxString());
    m_fileBar = new CTextProgressCtrl(m_progressArea, wxID_ANY);
    m_fileBar->SetMinSize(FromDIP(wxSize(-1, 18)));
    // The session shows and hides the bar and its label; their places stay.
    area->Add(m_progressLabel, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    area->Add(m_fileBar, 0, wxEXPAND | wxTOP | wxRESERVE_SPACE_EVEN_IF_HIDDEN, FromDIP(4));
    m_progressArea->SetSizer(area);
    // The text is set before the area is measured, so that the minimum size below includes a line
    // of it.
    m_progressLabel->SetLabel("Preparing files...");
    m_progressArea->SetMinSize(area->GetMinSize());  // kept while the bar itself is hidden
    top->Add(m_progressArea, 0, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(12));
    // Hidden before SetSizerAndFit: a sizer skips hidden windows, so the dialog opens at its small
    // size.
    m_progressArea->Hide();
    m_fileItem = std::make_unique<ClassicProgressItem>(m_fileBar, *m_progressLabel);
    m_fileItem->Show(0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_keyFile = ImageButton(this, kKeyFileId, "Key file", "button-keyfile.png");
    m_open = ImageButton(this, wxID_OK, "&Open", "button-ok.png");
    m_cancel = ImageButton(this, wxID_CANCEL, "&Cancel", "button-cancel.png");
    buttons->AddStretchSpacer();
    for (wxButton* b : {m_keyFile, m_open, m_cancel}) buttons->Add(b, 0, wxLEFT, FromDIP(6));
    top->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(12));
    SetSizerAndFit(top);
    m_open->SetDefault();

    m_open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    m_keyFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnKeyFile(); });
    m_show->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShowPassword(); });
    // The window's close button follows the rule of Cancel: a close that can be refused is vetoed
    // while the model forbids closing.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (!m_model.MayClose() && e.CanVeto()) {
            e.Veto();
            return;
        }
        OnCancel();
    });

    // SetValue sends no checkbox event, so the state is applied to the password field by hand.
    m_show->SetValue(m_model.ShowPassword());
    ApplyShowPassword();
    SetupToolTips();
    CentreOnScreen();
}

// Defined here because the header only forward-declares ClassicProgressItem, and unique_ptr needs
// the complete type to delete it.
OpenEncryptedFileDlg::~OpenEncryptedFileDlg() = default;

// Switches the native entry between dots and clear text, which keeps the control and what was
// typed. The type check skips a handle that is not a GtkEntry. The focus ends in the password
// field, so callers need not set it.
void OpenEncryptedFileDlg::ApplyShowPassword() {
    wxTextCtrl* text = m_password->GetTextCtrl();
    GtkWidget* widget = text ? text->GetHandle() : nullptr;
    if (widget && GTK_IS_ENTRY(widget))
        gtk_entry_set_visibility(GTK_ENTRY(widget), m_model.ShowPassword());
    m_password->Refresh();
    m_password->SetFocus();
}

// The box's tick is not read: the model flips its own value, and the two agree because the box was
// set from the model.
void OpenEncryptedFileDlg::OnShowPassword() {
    m_model.ToggleShowPassword();
    ApplyShowPassword();
}

// A key replaces whatever was typed; a cancelled dialog leaves the field as it was. Either way the
// box and the field are set from the model again and the focus returns to the password.
void OpenEncryptedFileDlg::OnKeyFile() {
    Platform::Secret key;
    if (keyFromFile && keyFromFile(this, key)) m_password->SetValue(W(key.Str()));
    m_show->SetValue(m_model.ShowPassword());
    ApplyShowPassword();
}

void OpenEncryptedFileDlg::SetupToolTips() {
    m_show->SetToolTip("Show or Hide your password");
    m_open->SetToolTip(
        "Decrypt and open.\nNote, any saved changes will automatically be encrypted when you "
        "close.");
    m_keyFile->SetToolTip(
        "Select a file to use as your password.\nOnly choose this option if the file you are "
        "editing was encrypted using a file as the passwod");
    for (wxWindow* w : {static_cast<wxWindow*>(m_show), static_cast<wxWindow*>(m_open),
                        static_cast<wxWindow*>(m_keyFile)})
        SetToolTipTitle(w, 1, kProductTitle);
}

// Cancel is left out: it stays visible, and OnCancel asks the model itself. The buttons are hidden
// as well as disabled, so the row needs a new layout both ways.
void OpenEncryptedFileDlg::EnableInputs(bool on) {
    for (wxButton* b : {m_keyFile, m_open}) {
        b->Enable(on);
        b->Show(on);
    }
    // Hiding took Open's place as the default button (Enter) away.
    if (on) m_open->SetDefault();
    Layout();
}

void OpenEncryptedFileDlg::OnOK() {
    // The disabled button also turns away a call that arrives before m_model.Open has begun.
    if (m_model.Busy() || !m_open->IsEnabled()) return;
    EnableInputs(false);  // no second Open while the events below are handled
    // Remembered, so that a failure shrinks the dialog only if this call made it grow.
    m_grown = m_model.NeedsFileBar();
    if (m_grown) {
        m_progressArea->Show();
        Fit();
        Layout();
        Refresh();
    }
    // Repaints only: no click is handled before the session guards the dialog.
    if (wxTheApp) wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
    // The password is moved on through the model to the runner, so no copy stays in this method.
    Platform::Secret typed = SecretFieldText(m_password->GetTextCtrl());
    bool done = m_model.Open(std::move(typed), [this](const CString& path, Platform::Secret pw) {
        return runSession ? runSession(this, path, std::move(pw), m_fileItem.get()) : false;
    });
    if (done) {
        // Both Open and Cancel end the dialog with wxID_OK, so this flag is what tells them apart.
        m_opened = true;
        EndDialogWith(this, wxID_OK);
        return;
    }
    EnableInputs(true);
    // The session hides its parent while the editing program runs, so the dialog has to be brought
    // back for the next try.
    Show();
    m_fileItem->Show(0);
    if (m_grown) {
        m_progressArea->Hide();
        m_grown = false;
        Fit();
        Layout();
        Refresh();
    }
    m_password->SetFocus();
}

void OpenEncryptedFileDlg::OnCancel() {
    if (!m_model.MayClose()) return;
    EndDialogWith(this, wxID_OK);
}

}  // namespace Tresora::UI
