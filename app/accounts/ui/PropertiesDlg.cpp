/*
 * Shows a file's properties in a grid that cannot be edited and, for an encrypted file, offers to
 * reveal its original name. The properties are computed once, while the dialog is constructed, so
 * later changes to the file do not appear. Revealing the name is a separate step that first
 * obtains a password through GetCredentials, using the cache handed to the constructor.
 */
#include "app/accounts/ui/PropertiesDlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/manager.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/accounts/ui/AccountUi.h"
#include "core/engine/EncryptedFileUtils.h"
#include "portico/Portico.h"

namespace Tresora::UI {

// Members are initialised in the order of their declaration, so m_path has to be declared before
// m_properties, which is computed from it.
PropertiesDlg::PropertiesDlg(wxWindow* parent, Tresora::Security::CredentialCache* cache,
                             const CString& folder, const CString& fileName)
    : wxDialog(parent, wxID_ANY, kProductTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_cache(cache),
      m_path(folder + "/" + fileName),
      m_properties(Tresora::Accounts::ComputeProperties(m_path)) {
    const auto& p = m_properties;
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The manager adds the description area under the grid.
    auto* manager = new wxPropertyGridManager(
        this, wxID_ANY, wxDefaultPosition, wxSize(360, 460),
        wxPG_DESCRIPTION | wxPG_BOLD_MODIFIED | wxTAB_TRAVERSAL |
            wxBORDER_THEME);
    manager->AddPage();
    m_grid = manager->GetGrid();
    m_grid->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Appends one disabled row; a null help leaves the description area empty for it. A row lands
    // under the category appended last, so the order of the calls below makes the grouping.
    // wxPG_LABEL uses the label as the property's name too, so labels should stay unique.
    auto text = [&](const char* label, const CString& value, const char* help) {
        wxPGProperty* prop = m_grid->Append(new wxStringProperty(label, wxPG_LABEL, Wx(value)));
        if (help) m_grid->SetPropertyHelpString(prop, help);
        prop->Enable(false);
    };
    auto flag = [&](const char* label, bool value) {
        m_grid->Append(new wxBoolProperty(label, wxPG_LABEL, value))->Enable(false);
    };
    auto* file = m_grid->Append(new wxPropertyCategory("File"));
    text("Name", p.name, "The file name");
    text("Path", p.folder, "The file path");
    text("Size", p.size, "The file size");
    flag("Read Only", p.readOnly);
    flag("System file", p.system);
    flag("Hidden file", p.hidden);
    auto* security = m_grid->Append(new wxPropertyCategory("Security"));
    text("State", p.state, "The current state of the file i.e. Plain or Encrypted");
    text("Hint", p.hint, "The that was used during encryption");
    auto* advanced = m_grid->Append(new wxPropertyCategory("Advanced"));
    text("Algorithm", p.algorithm, "The encryption algorithm that was used to encrypt this file");
    text("Cipher Mode", p.cipherMode, "The encryption mode that was used during encryption");
    text("Hash Algorithm", p.hashAlgorithm, "The Hash algorithm used to produce the encryption key");
    text("Version", p.version, "Tresora file version");
    file->Enable(false);
    security->Enable(false);
    // The details of the encryption start folded, and the user can open them.
    m_grid->Collapse(advanced);
    top->Add(manager, 1, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_view = new wxButton(this, 322, "View Filename");
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(m_view);
    buttons->AddStretchSpacer();
    buttons->Add(ok);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    if (p.found) {
        // This is settled before SetSizerAndFit, because a hidden button takes no space in the
        // sizer.
        m_view->Show(p.encrypted);
        m_view->Enable(p.encrypted);
    }
    SetSizerAndFit(top);
    CentreOnParent();
    m_view->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewFilename(); });
}

PropertiesDlg::~PropertiesDlg() = default;

// Ends without a message when no credentials are obtained. The hint, spare and flag variables are
// there only because GetCredentials has to be given them; just the password is used afterwards.
void PropertiesDlg::OnViewFilename() {
    Platform::Secret password;
    CString hint, spare;
    bool flag = false;
    if (!GetCredentials(m_cache, 3, 217, password, hint, spare, flag)) return;
    // Set beforehand, so the box has something to show if the call below leaves the name
    // unchanged.
    CString name = "n/a";
    Tresora::Security::GetOriginalFileName(password.Str(), m_path, name);
    wxMessageDialog box(this, Wx(name), kProductTitle, wxOK | wxICON_INFORMATION);
    box.ShowModal();
}

}  // namespace Tresora::UI
