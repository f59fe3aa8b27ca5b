/*
 * Lets the user back up the library or restore one from an archive, through one window whose
 * wording and fields the constructor picks by m_mode. OnBrowse only fills the location field;
 * OnAction reads that field afresh and checks it just before handing it to LibraryBackup or
 * RestoreLibraryBackup. A failed check or a failed run returns early, which leaves the window open
 * with the entries kept. Only a finished job ends the dialog with wxID_OK, and only a finished
 * restore sets m_restored for the caller.
 */
#include "app/library/ui/BackupRestoreDlg.h"

#include <sys/stat.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/library/LibraryBackup.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/UiResources.h"
#include "core/util/PlainFileName.h"
#include "core/ui/WxPrompt.h"
#include "platform/Prompt.h"

namespace {

using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

CString Utf8(const wxString& s) { return CString(s.utf8_str()); }

// stat follows symbolic links, so a link to a folder passes. An empty or missing path, or one stat
// cannot reach, gives false.
bool IsFolder(const CString& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only a regular file passes, so picking a folder or a device as the backup to restore is refused.
bool IsFile(const CString& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool BackupRestoreDlg::IsValidBackupFileName(const CString& name) { return IsPlainFileName(name); }

BackupRestoreDlg::BackupRestoreDlg(wxWindow* parent, int mode, CString accountFolder)
    : wxDialog(parent, IDD, Tresora::UI::kProductTitle),
      m_mode(mode),
      m_accountFolder(std::move(accountFolder)) {
    const bool backup = m_mode == Backup;
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* heading = new wxStaticText(
        this, IDC_HEADING,
        backup ? "Backup your Tresora 2 Professional library" : "Restore a Tresora 2 Professional library");
    auto* explanation = new wxStaticText(
        this, IDC_EXPLANATION,
        "To select a location to save this backup to, click Browse. We have suggested a filename "
        "for this backup. If you are happy with this suggestion, click Backup.");
    wxFont font;
    if (CreateDpiScaledFont(font, 16)) {
        heading->SetFont(font);
        explanation->SetFont(font);
    }
    auto* headRow = new wxBoxSizer(wxHORIZONTAL);
    headRow->Add(new wxStaticBitmap(this, IDC_PICTURE, Tresora::UI::LoadUiBitmap("kind-library.png")),
                 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    headRow->Add(heading, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(headRow, 0, wxEXPAND | wxALL, 10);
    // Wrap measures with the label's current font, so it has to come after SetFont; the other way
    // round the line breaks would fit the default font.
    explanation->Wrap(FromDIP(440));
    top->Add(explanation, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->AddGrowableCol(1);
    auto* fileLabel = new wxStaticText(this, IDC_FILENAME_LABEL, "Filename:");
    m_fileName = new CDimEditCtrlLight(this, IDC_FILENAME);
    m_fileName->SetDimText("Enter your backup filename");
    grid->Add(fileLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_fileName, 1, wxEXPAND);
    // The grid has three columns and the filename row fills two. This empty cell completes the
    // row, otherwise the location label would land beside the filename.
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, IDC_LOCATION_LABEL, "Location:"), 0, wxALIGN_CENTER_VERTICAL);
    m_location = new CDimEditCtrlLight(this, IDC_LOCATION);
    m_location->SetDimText(backup ? "Select backup location" : "Select your backup file");
    grid->Add(m_location, 1, wxEXPAND);
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse...");
    grid->Add(browse, 0);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* action = new wxButton(this, IDC_ACTION, backup ? "Backup" : "Restore");
    auto* cancel = new wxButton(this, IDC_CANCEL, "Cancel");
    buttons->AddStretchSpacer();
    buttons->Add(action, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);

    if (backup) {
        m_fileName->SetValue(wxString::FromUTF8(LibraryBackup::MakeBackupName()));
    } else {
        // Restoring needs only the archive: the explanation and the name go, the dialog
        // becomes lower.
        explanation->Hide();
        fileLabel->Hide();
        // The field is created in both modes, but OnAction reads it only for a backup.
        m_fileName->Disable();
        m_fileName->Hide();
    }
    action->SetDefault();
    // The cancel button does not carry wxID_CANCEL, so Escape has to be pointed at it by id; its
    // handler then ends the dialog with wxID_CANCEL.
    SetEscapeId(IDC_CANCEL);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    action->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAction(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialogWith(this, wxID_CANCEL); });
    // The restore branch hides its controls before this point because a sizer gives hidden windows
    // no room, which is what makes that dialog lower.
    SetSizerAndFit(top);
    SetMinSize(wxSize(FromDIP(480), GetSize().y));
    Fit();
    CentreOnParent();
}

void BackupRestoreDlg::OnBrowse() {
    if (m_mode == Backup) {
        CString folder;
        if (!BrowseForFolder(this, "Choose your backup location", folder, "") || folder.empty())
            return;
        // A picked /home/u/backups is shown as /home/u/backups/, while the root folder, already
        // ending in a slash, stays as it is. The emptiness test above is what makes back() valid
        // here.
        if (folder.back() != '/') folder += '/';
        m_location->SetValue(wxString::FromUTF8(folder));
        return;
    }
    FilePickRequest request;
    request.owner = this;
    request.title = "Which backup do you want to restore?";
    request.wildcard = "Tresora 2 backup files (*.t2back)|*.t2back";
    // An empty result leaves the location text as it was.
    const auto chosen = PickFiles(request);
    if (!chosen.empty()) m_location->SetValue(wxString::FromUTF8(chosen.front()));
}

void BackupRestoreDlg::OnAction() {
    const CString location = Utf8(m_location->GetValue());
    if (m_mode == Backup) {
        if (!IsFolder(location)) {
            ShowPrompt("Invaild destination folder", Tresora::UI::kProductTitle, PromptIcon::Exclamation);
            return;
        }
        const CString name = Utf8(m_fileName->GetValue());
        // The name is checked after the folder, so with both wrong the user hears about the folder
        // first.
        if (!IsValidBackupFileName(name)) {
            ShowPrompt("Invalid backup filename", Tresora::UI::kProductTitle, PromptIcon::Exclamation);
            m_fileName->SetFocus();
            return;
        }
        if (!LibraryBackup(m_accountFolder, location, name).Backup()) return;
        ShowPrompt("Library files backed up.", Tresora::UI::kProductTitle, PromptIcon::Information);
        EndDialogWith(this, wxID_OK);
        return;
    }
    if (!IsFile(location)) {
        ShowPrompt("Invaild backup file", Tresora::UI::kProductTitle, PromptIcon::Exclamation);
        return;
    }
    if (!RestoreLibraryBackup(location, m_accountFolder)) return;
    ShowPrompt("Backup restored successfully.", Tresora::UI::kProductTitle, PromptIcon::Information);
    // Set before the dialog ends, so that the caller finds the answer in Restored() as soon as the
    // modal call returns.
    m_restored = true;
    EndDialogWith(this, wxID_OK);
}
