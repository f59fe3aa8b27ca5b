/*
 * Builds the whole About box in its constructor. The version strings are read first, then the
 * controls are stacked in nested sizers, and only at the end is the dialog fitted and centred. The
 * controls belong to the dialog and the sizers are freed with it.
 */
#include "app/shell/ui/CAboutDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/shell/ShellConstants.h"
#include "app/shell/VersionInfo.h"
#include "app/shell/ui/ShellUiResources.h"

namespace Tresora::UI {

namespace {
const char* kNotice =
    "Warning: this computer program is protected by copyright law and international treaties. "
    "Unauthorized reproduction or distribution of this program, or any portion of it, may "
    "result in severe civil and criminal penalties, and will be prosecuted to the maximum "
    "extent possible under the law.";
}

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "About Tresora 2 Professional") {
    SetBackgroundColour(*wxWHITE);
    // Without a translation in the table this throws before any control is made; a missing value
    // only leaves its text as "Version " or "Build ".
    VersionInfo version;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    wxBitmap picture = LoadShellBitmap("app-button-45.png");
    head->Add(new wxStaticBitmap(this, 342, picture), 0, wxALL, 8);
    auto* name = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(Tresora::Shell::ProductTitle));
    name->SetFont(name->GetFont().Larger().Bold());
    head->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    top->Add(head);
    top->Add(new wxStaticText(this, wxID_ANY, "File encryption for your desktop"), 0,
             wxLEFT | wxRIGHT, 10);
    auto* versionText = new wxStaticText(
        this, IDC_VERSION, wxString::FromUTF8("Version " + version.GetProductVersion()));
    auto* buildText = new wxStaticText(
        this, IDC_BUILD, wxString::FromUTF8("Build " + version.GetFileVersion()));
    auto* lines = new wxBoxSizer(wxHORIZONTAL);
    auto* numbers = new wxBoxSizer(wxVERTICAL);
    numbers->Add(versionText, 0, wxTOP, 8);
    numbers->Add(buildText, 0, wxTOP, 2);
    // Proportion 1 gives the numbers all spare width, which pushes the OK button to the right
    // edge.
    lines->Add(numbers, 1, wxLEFT, 10);
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    ok->SetDefault();
    ok->SetCursor(wxCursor(wxCURSOR_HAND));
    lines->Add(ok, 0, wxALIGN_BOTTOM | wxRIGHT, 10);
    top->Add(lines, 0, wxEXPAND);
    auto* notice = new wxStaticText(this, IDC_NOTICE, kNotice);
    // Wrapped before the fit below; otherwise the notice would stretch the dialog to one long
    // line.
    notice->Wrap(FromDIP(560));
    top->Add(notice, 0, wxALL, 10);
    SetSizerAndFit(top);
    // There is no Cancel button, so Esc is mapped to OK.
    SetEscapeId(wxID_OK);
    CentreOnParent();
}

}  // namespace Tresora::UI
