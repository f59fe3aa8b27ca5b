/*
 * Collects the first user's master password, confirmation and hint, and switches its texts between
 * four languages. A key file or the random generator only writes into the fields, so OnCreate is
 * the single place where the values are read and put to the model. Once they are accepted, this
 * window hides and the password settings run. OK there ends this dialog with OK, while a cancel
 * brings it back with its fields still filled. The model also tracks the button layout, which
 * SetLanguage applies to the controls.
 */
#include "app/accounts/ui/NewUserDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/accounts/ui/AccountUi.h"
#include "app/accounts/ui/SingleSignOnDlg.h"
#include "app/accounts/DialogTextTable.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/WxSecret.h"
#include "portico/Portico.h"

namespace Tresora::UI {


// The style asks for a caption without a close box, so the user leaves through the buttons. Texts
// that depend on the language start empty or in English; the SetLanguage call near the end fills
// them in, and it needs the fields, labels and saved button sizes to exist by then.
NewUserDlg::NewUserDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    top->Add(MakeLanguageFlags(), 0, wxLEFT | wxTOP, 10);
    top->Add(new TitleBand(this, "New master password", false), 0, wxEXPAND | wxTOP, 6);

    m_intro = new wxStaticText(this, 1016, "");
    wxFont introFont;
    if (CreateDpiScaledFont(introFont, 14)) m_intro->SetFont(introFont);
    top->Add(m_intro, 0, wxEXPAND | wxALL, 12);

    auto* grid = new wxFlexGridSizer(2, 8, 10);
    grid->AddGrowableCol(1);
    auto* passwordLabel = new wxStaticText(this, wxID_ANY, "Password");
    grid->Add(passwordLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_passwordEdit = new CDimEditCtrlLight(this, 1022, wxTE_PASSWORD);
    grid->Add(m_passwordEdit, 1, wxEXPAND);
    // The grid fills row by row, so this empty cell under the label moves the check box into the
    // second column, beneath the field.
    grid->AddSpacer(0);
    auto* show = new wxCheckBox(this, 10233, "Show Password");
    grid->Add(show);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

    // The strength box attaches itself to m_passwordEdit, so it can be made only after that field.
    top->Add(MakeStrengthBox(), 0, wxEXPAND | wxALL, 12);

    auto* grid2 = new wxFlexGridSizer(2, 8, 10);
    grid2->AddGrowableCol(1);
    auto* confirmLabel = new wxStaticText(this, 6006, "Verify Password");
    grid2->Add(confirmLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_confirmEdit = new CDimEditCtrlLight(this, 1020, wxTE_PASSWORD);
    grid2->Add(m_confirmEdit, 1, wxEXPAND);
    m_hintLabel = new wxStaticText(this, 6012, "Password Hint");
    grid2->Add(m_hintLabel, 0, wxALIGN_CENTER_VERTICAL);
    // The labels sit in two separate grids, each of which sizes its own columns. SetLanguage goes
    // through this list to give them one common width.
    m_labels = {passwordLabel, confirmLabel, m_hintLabel};
    m_hintEdit = new CDimEditCtrlLight(this, 1021);
    grid2->Add(m_hintEdit, 1, wxEXPAND);
    top->Add(grid2, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    m_passwordEdit->ShowVirtualKeyboard(true);
    m_confirmEdit->ShowVirtualKeyboard(true);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* random = new wxButton(this, 1040, "&Random");
    random->SetBitmap(AccountBitmap("button-random.png"));
    random->SetToolTip("Create and use a secure random password");
    auto* keyFile = new wxButton(this, 1890, "&Keyfile");
    keyFile->SetBitmap(AccountBitmap("button-keyfile.png"));
    keyFile->SetToolTip("Use a keyfile as your master password");
    m_ok = new wxButton(this, wxID_OK, "Cr&eate");
    m_ok->SetBitmap(AccountBitmap("button-ok.png"));
    m_cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    m_cancel->SetBitmap(AccountBitmap("button-cancel.png"));
    buttons->AddStretchSpacer();
    for (wxButton* b : {random, keyFile, m_ok, m_cancel}) buttons->Add(b, 0, wxLEFT, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    // These are the base widths for SetLanguage. They are measured after the pictures are set,
    // since a picture widens its button, and before the first SetLanguage call changes the labels.
    m_okSize = m_ok->GetBestSize();
    m_cancelSize = m_cancel->GetBestSize();

    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreate(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Without a modal run the dialog only records the code and stays visible.
        if (IsModal()) EndModal(wxID_CANCEL);
        else SetReturnCode(wxID_CANCEL);
    });
    show->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { OnShowPassword(e.IsChecked()); });
    keyFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Platform::Secret key;
        CString hint;
        // The key goes into both fields, so the confirmation matches without typing. The hint that
        // comes with it replaces whatever the hint field held.
        if (GetKeyFromFile(this, 0, key, hint, 0)) {
            m_passwordEdit->SetValue(Wx(key.Str()));
            m_confirmEdit->SetValue(Wx(key.Str()));
            m_hintEdit->SetValue(Wx(hint));
        }
    });
    random->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Platform::Secret password;
        // As with a key file, both fields are filled, but the hint is left as the user wrote it.
        if (CreateRandomPassword(this, password, false)) {
            m_passwordEdit->SetValue(Wx(password.Str()));
            m_confirmEdit->SetValue(Wx(password.Str()));
        }
    });
    // Neither Enter nor Escape closes the window: the user presses a button.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        const int k = e.GetKeyCode();
        if (k != WXK_RETURN && k != WXK_NUMPAD_ENTER && k != WXK_ESCAPE) e.Skip();
    });

    SetSizer(top);
    // The first language call also fits the window to its contents, which is why SetSizer alone is
    // enough above and centring has to come afterwards.
    SetLanguage(0);
    CentreOnScreen();
}

// Builds one button per row of the table. The language number is what SetLanguage passes to the
// text table, so it has to agree with that table's numbering; the position in the row of flags has
// no meaning.
wxSizer* NewUserDlg::MakeLanguageFlags() {
    auto* flags = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        int id;
        const char* picture;
        int language;
        const char* tip;
    } languages[] = {{6007, "flag-en.png", 0, "English"},
                     {6009, "flag-es.png", 1, "Español"},
                     {6010, "flag-it.png", 2, "Italiano"},
                     {6011, "flag-pt.png", 3, "Português"}};
    for (const auto& l : languages) {
        auto* b = new wxBitmapButton(this, l.id, AccountBitmap(l.picture), wxDefaultPosition,
                                     wxDefaultSize, wxBORDER_NONE);
        b->SetBackgroundColour(*wxWHITE);
        // Some tips contain letters outside ASCII, so they are converted explicitly as UTF-8 and
        // not by the current locale.
        b->SetToolTip(wxString::FromUTF8(l.tip));
        // A copy for the handler: the table is local to this method and gone by the time a flag is
        // clicked.
        const int language = l.language;
        b->Bind(wxEVT_BUTTON, [this, language](wxCommandEvent&) { SetLanguage(language); });
        flags->Add(b, 0, wxRIGHT, 4);
    }
    return flags;
}

// The picture and texts are children of the static box, as wxWidgets advises for controls inside a
// wxStaticBoxSizer. The password field receives pointers to them, and the window hierarchy owns
// them.
wxSizer* NewUserDlg::MakeStrengthBox() {
    auto* strength = new wxStaticBoxSizer(wxHORIZONTAL, this, "Password Strength");
    auto* picture = new wxStaticBitmap(strength->GetStaticBox(), 1054,
                                       AccountBitmap("strength-short.png"));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* level = new wxStaticText(strength->GetStaticBox(), 6005, "Enter a password");
    level->SetFont(wxFont(wxFontInfo(12).FaceName(GetDialogFontName()).Bold()));
    auto* advice = new wxStaticText(strength->GetStaticBox(), 1055,
                                    "Your password is very short. The longer the password is "
                                    "the more secure it will be");
    advice->Wrap(380);
    texts->Add(level);
    texts->Add(advice, 0, wxTOP, 4);
    strength->Add(picture, 0, wxALL, 6);
    strength->Add(texts, 1, wxALL, 6);
    std::vector<wxBitmap> images;
    // The pictures are handed over as a plain list without names, so only their position tells
    // them apart. Keep the order, with the common password first and the strong one last.
    for (const char* name : {"strength-common.png", "strength-short.png", "strength-weak.png",
                             "strength-fair.png", "strength-good.png", "strength-strong.png"})
        images.push_back(AccountBitmap(name).GetBitmap(wxDefaultSize));
    m_passwordEdit->SetFeedbackIndicator(picture, advice, level, images);
    return strength;
}

NewUserDlg::~NewUserDlg() = default;

// The model is told first; its answer says whether the button layout changed, which decides on the
// resizing further down. The call can be repeated at any time, and what the user has entered is
// not written to.
void NewUserDlg::SetLanguage(int language) {
    const bool moved = m_model.SetLanguage(language);
    m_passwordEdit->SetDimText(DialogTextTable::Instance().GetText(language, 3));
    m_confirmEdit->SetDimText(DialogTextTable::Instance().GetText(language, 6));
    m_hintEdit->SetDimText(DialogTextTable::Instance().GetText(language, 4));
    for (auto* e : {m_passwordEdit, m_confirmEdit, m_hintEdit}) e->Refresh();
    m_intro->SetLabel(Wx(DialogTextTable::Instance().GetText(language, 2)));
    // Wrap puts line breaks into the label's present text, so it has to be repeated after each
    // SetLabel.
    m_intro->Wrap(520);
    m_hintLabel->SetLabel(Wx(DialogTextTable::Instance().GetText(language, 4)));
    m_ok->SetLabel(Wx(DialogTextTable::Instance().GetText(language, 13)));
    m_cancel->SetLabel(Wx(DialogTextTable::Instance().GetText(language, 8)));
    // The fields above and below the strength box start at one column, however long the
    // language's labels are.
    int widest = 0;
    for (wxStaticText* label : m_labels) {
        // The minimum width forced by the previous language is lifted first, then the widest label
        // sets the new one. Natural widths of 70, 110 and 90 pixels, for example, all become 110,
        // and the height of -1 is left to the control.
        label->SetMinSize(wxDefaultSize);
        widest = std::max(widest, label->GetBestSize().x);
    }
    for (wxStaticText* label : m_labels) label->SetMinSize(wxSize(widest, -1));
    if (moved) {
        // The extra width is added to the saved base sizes, not to the current ones, so switching
        // back and forth does not make the buttons grow. A base width of 90 becomes 90 + kWider in
        // the wide layout and 90 again in the normal one.
        const int extra = m_model.IsWideLayout() ? Tresora::Accounts::FirstUserModel::kWider : 0;
        m_ok->SetMinSize(wxSize(m_okSize.x + extra, -1));
        m_cancel->SetMinSize(wxSize(m_cancelSize.x + extra, -1));
    }
    // New texts can change the needed size in both directions, so the window is fitted again
    // before its contents are laid out.
    Fit();
    Layout();
    Refresh();
}

void NewUserDlg::OnShowPassword(bool show) {
    SetPasswordVisible(m_passwordEdit->GetTextCtrl(), show);
    SetPasswordVisible(m_confirmEdit->GetTextCtrl(), show);
}

// Reads the fields anew at each press, so typed, generated and key file passwords take the same
// path. The members also hold refused values, so GetPassword and GetHint count only once the
// dialog has ended with wxID_OK.
void NewUserDlg::OnCreate() {
    m_password = SecretFieldText(m_passwordEdit->GetTextCtrl());
    m_confirmation = SecretFieldText(m_confirmEdit->GetTextCtrl());
    m_hint = FromWx(m_hintEdit->GetValue());
    CString refusal;
    if (!m_model.Accept(m_password.Str(), m_confirmation.Str(), refusal)) {
        wxMessageDialog box(this, Wx(refusal), kProductTitle, wxOK | wxICON_EXCLAMATION);
        box.ShowModal();
        // After a refusal the window stays open with its fields unchanged, and the user goes on in
        // the password field.
        m_passwordEdit->GetTextCtrl()->SetFocus();
        return;
    }
    // Hidden, not closed: the modal run goes on (wxDialog::Show(false) would end it).
    wxTopLevelWindow::Show(false);
    // The settings window gets this dialog's parent as its own, because this dialog is hidden by
    // now.
    SingleSignOnDlg settings(GetParent(), 0);
    if (settings.ShowModal() == wxID_OK) {
        if (IsModal()) EndModal(wxID_OK);
        else SetReturnCode(wxID_OK);
        return;
    }
    // The settings were cancelled: the same window reappears, still in its modal run, and pressing
    // the create button checks the fields again.
    Show();
}

}  // namespace Tresora::UI
