/*
 * Shows the leftover files of unfinished sessions in a modal list and lets the user fix, back up
 * or re-encrypt each one. Every row carries the index of its record, which the button handlers
 * pass to CrashRecovery; a row goes once its record is fixed, and the last one to go ends the
 * dialog. OfferRecovery drives the sequence: read the records, run the dialog, then apply the
 * outcome to the same records.
 */
#include "app/operations/ui/CCrashDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "app/operations/ui/CrashDialogResources.h"
#include "core/library/ShellTypeName.h"
#include "core/ui/UiResources.h"
#include "platform/PathParts.h"
#include "core/ui/WxSecret.h"

namespace Tresora::Operations::UI {
namespace {
using Platform::FileNameOf;

wxString W(const CString& s) { return wxString::FromUTF8(s.c_str()); }
CString U(const wxString& s) { return CString(s.utf8_str()); }

// The picker itself asks before overwriting, so a returned path that already exists has been
// confirmed by the user.
CString DefaultChooseBackup(wxWindow* parent, const CString& name) {
    wxFileDialog dlg(parent, wxFileSelectorPromptStr, wxEmptyString, W(name),
                     "All files (*.*)|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dlg.ShowModal() == wxID_OK ? U(dlg.GetPath()) : CString();
}

// The desktop theme's small icon for a file of this name, the generic file icon when the theme
// has none for its type.
wxBitmap FileTypeIcon(const CString& path, const wxSize& size) {
    for (const CString& name : GetShellTypeIconNames(path)) {
        wxBitmap icon = wxArtProvider::GetBitmap(W(name), wxART_LIST, size);
        if (icon.IsOk()) return icon;
    }
    return wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_LIST, size);
}

bool DefaultAskPassword(wxWindow* parent, const CString& original, Tresora::Platform::Secret& password) {
    wxPasswordEntryDialog dlg(parent, "Password of " + W(FileNameOf(original)) + ":",
                              "Tresora 2 Professional");
    if (dlg.ShowModal() != wxID_OK) return false;
    wxString typed = dlg.GetValue();
    password = Tresora::UI::TakeSecret(typed);
    return true;
}

}  // namespace

CCrashDialog::CCrashDialog(std::vector<DocumentedFile>& records, int fixId)
    : wxDialog(nullptr, wxID_ANY, "Tresora 2 Professional", wxDefaultPosition, wxDefaultSize,
               wxCAPTION),
      m_recovery(records),
      m_fixId(fixId) {
    // Both are public and looked up at each click, so a caller can replace them after
    // construction.
    chooseBackup = DefaultChooseBackup;
    askPassword = DefaultAskPassword;
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxBoxSizer(wxHORIZONTAL);
    heading->Add(new wxStaticBitmap(this, wxID_ANY, Tresora::UI::LoadUiBitmap("result-failed.png")),
                 0, wxRIGHT | wxALIGN_TOP, FromDIP(10));
    auto* text = new wxStaticText(
        this, wxID_ANY,
        "Tresora 2 has detected that the following files did not close correctly during "
        "viewing or editing. You must fix these issues before continuing.");
    text->Wrap(FromDIP(390));
    heading->Add(text, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(heading, 0, wxALL | wxEXPAND, FromDIP(10));
    m_list = new wxListCtrl(this, kListId, wxDefaultPosition, FromDIP(wxSize(440, 130)),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    const wxSize iconSize = FromDIP(wxSize(16, 16));
    // The list control takes ownership of the image list and deletes it. This has to come before
    // FillList, which fetches it back to add the icons.
    m_list->AssignImageList(new wxImageList(iconSize.x, iconSize.y, true), wxIMAGE_LIST_SMALL);
    m_list->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, FromDIP(24));
    m_list->AppendColumn("Filename", wxLIST_FORMAT_LEFT, FromDIP(190));
    m_list->AppendColumn("Date last edited", wxLIST_FORMAT_LEFT, FromDIP(210));
    top->Add(m_list, 1, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(10));
    wxBitmap banner =
        Tresora::UI::BitmapFromPng(Tresora::UI::FindCrashDialogResource("recovery-banner.png"));
    top->Add(new wxStaticBitmap(this, wxID_ANY, banner), 0,
             wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER_HORIZONTAL, FromDIP(10));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kBackupId, "Backup and Fix"), 0, wxRIGHT, FromDIP(6));
    auto* reencrypt = new wxButton(this, kReencryptId, "Re-encrypt");
    buttons->Add(reencrypt, 0, wxRIGHT, FromDIP(6));
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, fixId, "Fix"));
    top->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(10));
    SetSizerAndFit(top);
    FillList();

    // Neither key nor the window manager ends the dialog.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    // A key that is not skipped goes no further, so Enter does not press a focused button either.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        int k = e.GetKeyCode();
        if (k == WXK_RETURN || k == WXK_NUMPAD_ENTER || k == WXK_ESCAPE) return;
        e.Skip();
    });
    // Vetoing the close does not affect EndModal, which sends no close event, so RowDone can still
    // end the dialog.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
        if (e.CanVeto()) e.Veto();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFix(false); }, m_fixId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFix(true); }, kBackupId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReencrypt(); }, kReencryptId);
    // The button follows the selected record, found through the row's item data rather than its
    // row number.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this, reencrypt](wxListEvent& e) {
        reencrypt->Enable(m_recovery.CanReencrypt(size_t(m_list->GetItemData(e.GetIndex()))));
    });
    // Nothing is selected at the start, so there is no record to re-encrypt yet.
    reencrypt->Enable(false);
    CentreOnScreen();
}

void CCrashDialog::FillList() {
    auto& records = m_recovery.Records();
    wxImageList* icons = m_list->GetImageList(wxIMAGE_LIST_SMALL);
    for (size_t i = 0; i < records.size(); ++i) {
        // Records already fixed get no row, so row numbers and record indexes can differ: if
        // record 0 is fixed, record 1 sits in row 0.
        if (records[i].fixed) continue;
        const CString name = FileNameOf(records[i].child);
        int icon = icons->Add(FileTypeIcon(name, icons->GetSize()));
        long row = m_list->InsertItem(m_list->GetItemCount(), wxEmptyString, icon);
        m_list->SetItem(row, 1, W(name));
        m_list->SetItem(row, 2, W(records[i].date));
        // The record index travels with the row and stays right when rows above it are deleted.
        m_list->SetItemData(row, long(i));
    }
}

long CCrashDialog::SelectedRow() {
    if (m_list->GetSelectedItemCount() == 1)
        return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    wxMessageBox("Please select a file to fix.", "Tresora 2 Professional",
                 wxOK | wxICON_INFORMATION, this);
    return -1;
}

// Only the row is deleted; the record stays in the vector, because removing it would shift the
// indexes held by the other rows.
void CCrashDialog::RowDone(long row) {
    m_list->DeleteItem(row);
    if (m_list->GetItemCount() == 0) EndModal(wxID_OK);
}

// Handles both fix buttons. The row goes only when fixed ends up true; a cancelled or failed
// attempt leaves it in the list for another try.
void CCrashDialog::OnFix(bool backup) {
    long row = SelectedRow();
    if (row < 0) return;
    size_t index = size_t(m_list->GetItemData(row));
    bool fixed = false;
    if (!backup) {
        CString message;
        // The message is tested apart from the result, so a text set by Fix is shown whether or
        // not the record was fixed.
        fixed = m_recovery.Fix(index, &message);
        if (!message.empty())
            wxMessageBox(W(message), "Tresora 2 Professional", wxOK | wxICON_ERROR, this);
    } else {
        CString message;
        if (m_recovery.IsGone(index, message)) {
            wxMessageBox(W(message), "Tresora 2 Professional", wxOK | wxICON_ERROR, this);
            // With the file gone there is nothing to back up. Marking the record as fixed, besides
            // the local flag, lets the row go and the dialog finish; otherwise this entry would
            // hold the user here.
            m_recovery.Records()[index].fixed = fixed = true;
        } else {
            CString destination = chooseBackup(this, FileNameOf(m_recovery.Records()[index].child));
            // Cancelling the picker returns before Backup is called, so the record is unchanged.
            if (destination.empty()) return;
            auto result = m_recovery.Backup(index, destination, message);
            // A failed save keeps the row, and the user can choose another destination.
            if (result == CrashRecovery::BackupResult::SaveFailed) {
                wxMessageBox(W(message), "Tresora 2 Professional", wxOK | wxICON_ERROR, this);
                return;
            }
            fixed = result == CrashRecovery::BackupResult::Fixed;
        }
    }
    if (fixed) RowDone(row);
}

void CCrashDialog::OnReencrypt() {
    long row = SelectedRow();
    if (row < 0) return;
    size_t index = size_t(m_list->GetItemData(row));
    // The button changes state only on selection events and can lag behind the list after a row is
    // deleted, so the record is tested again before a password is asked for.
    if (!m_recovery.CanReencrypt(index)) return;
    Tresora::Platform::Secret password;
    if (!askPassword(this, m_recovery.Records()[index].original, password)) return;
    CString message;
    const bool fixed = m_recovery.Reencrypt(index, password.Str(), message);
    // A failed attempt, such as one with a wrong password, keeps the row so that the user can try
    // again.
    if (!fixed) {
        if (!message.empty())
            wxMessageBox(W(message), "Tresora 2 Professional", wxOK | wxICON_ERROR, this);
        return;
    }
    RowDone(row);
}

void OfferRecovery(DocumentedFiles& records, int fixId) {
    // ReadRecords has to run first, as the dialog and Apply both work on what Records() then
    // returns. With no records, no window is created.
    if (records.ReadRecords().empty()) return;
    {
        // The inner block destroys the dialog, and the CrashRecovery inside it, before Apply works
        // on the records they were using.
        CCrashDialog dlg(records.Records(), fixId);
        dlg.ShowModal();
    }
    CrashRecovery::Apply(records, records.Records());
}

}  // namespace Tresora::Operations::UI
