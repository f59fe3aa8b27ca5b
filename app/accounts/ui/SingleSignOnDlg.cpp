/*
 * Offers two picture buttons that act as a pair of radio buttons and stores the choice in the
 * singleSignOn setting. The constructor takes the texts for the mode and language, builds the rows
 * and shows the stored choice through Select. Clicks go through Select too and change only
 * m_single and the pictures; the setting is written in OnOK.
 */
#include "app/accounts/ui/SingleSignOnDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/accounts/FirstUserModel.h"
#include "app/accounts/ui/AccountUi.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/DialogHelpers.h"

namespace Tresora::UI {

// The style is wxCAPTION alone, so no close box is asked for and the user leaves by the buttons.
SingleSignOnDlg::SingleSignOnDlg(wxWindow* parent, int mode)
    : wxDialog(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxCAPTION), m_mode(mode) {
    SetBackgroundColour(*wxWHITE);
    auto& settings = RegistrySettings::Instance();
    // A stored value other than 0 counts as single sign-on.
    m_single = (unsigned long)settings.singleSignOn != 0;
    const auto texts =
        Tresora::Accounts::SingleSignOnTexts::For(mode, int((unsigned long)settings.Lingo));

    auto* top = new wxBoxSizer(wxVERTICAL);
    if (texts.showFootnoteAndBanner)
        top->Add(new TitleBand(this, "Password settings", false), 0, wxEXPAND);
    m_heading = new wxStaticText(this, 1018, Wx(texts.heading));
    wxFont font;
    if (CreateDpiScaledFont(font, 18)) m_heading->SetFont(font.Bold());
    top->Add(m_heading, 0, wxALL, 14);

    // Builds one row of picture button and wrapped label and returns the button, whose picture
    // Select changes later. It captures the constructor's locals by reference, so it must not be
    // kept beyond the constructor.
    auto addChoice = [&](int id, int textId, const CString& text) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* button = new wxBitmapButton(this, id, AccountBitmap("choice-off.png"),
                                          wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        button->SetBackgroundColour(*wxWHITE);
        row->Add(button, 0, wxALIGN_TOP | wxRIGHT, 10);
        auto* label = new wxStaticText(this, textId, Wx(text));
        wxFont f;
        if (CreateDpiScaledFont(f, 14)) label->SetFont(f);
        label->Wrap(440);
        row->Add(label, 1);
        top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 14);
        return button;
    };
    m_singleButton = addChoice(1020, 1037, texts.single);
    m_multipleButton = addChoice(1021, 1038, texts.multiple);
    if (texts.showFootnoteAndBanner) {
        auto* footnote = new wxStaticText(this, 1022, Wx(texts.footnote));
        wxFont f;
        if (CreateDpiScaledFont(f, 12)) footnote->SetFont(f.Italic());
        top->Add(footnote, 0, wxLEFT | wxRIGHT, 14);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, Wx(texts.ok));
    ok->SetBitmap(AccountBitmap("button-ok.png"));
    auto* cancel = new wxButton(this, wxID_CANCEL, Wx(texts.cancel));
    cancel->SetBitmap(AccountBitmap("button-cancel.png"));
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    top->Add(buttons, 0, wxEXPAND | wxALL, 14);
    SetSizerAndFit(top);  // the settings window, without banner and footnote, is lower
    CentreOnScreen();

    m_singleButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Select(true); });
    m_multipleButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Select(false); });
    // The handler does not skip the event, so wxDialog's own treatment of wxID_OK does not run as
    // well.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    // Both rows start with the "off" picture; this call marks the stored choice. It must follow
    // both addChoice calls, because Select uses both button pointers.
    Select(m_single);
}

void SingleSignOnDlg::Select(bool single) {
    m_single = single;
    m_singleButton->SetBitmap(AccountBitmap(single ? "choice-on.png" : "choice-off.png"));
    m_multipleButton->SetBitmap(AccountBitmap(single ? "choice-off.png" : "choice-on.png"));
    m_singleButton->Refresh();
    m_multipleButton->Refresh();
}

// Writes 1 for single and 0 for separate passwords. EndModal is valid only while ShowModal runs,
// so a window shown otherwise just gets its return code and stays open.
void SingleSignOnDlg::OnOK() {
    RegistrySettings::Instance().singleSignOn = m_single ? 1ul : 0ul;
    if (IsModal()) EndModal(wxID_OK);
    else SetReturnCode(wxID_OK);
}

}  // namespace Tresora::UI
