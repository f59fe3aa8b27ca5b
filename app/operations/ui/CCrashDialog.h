#pragma once
// The recovery dialog: the leftover plaintext of sessions that never ended, each to be dealt
// with before going on. No close box; Enter and Escape do nothing; it closes itself once its
// list is empty.
#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "app/operations/CrashRecovery.h"
#include "platform/Secret.h"

class wxListCtrl;

namespace Tresora::Operations::UI {

class CCrashDialog : public wxDialog {
public:
    enum { kListId = 1007, kBackupId = 327, kReencryptId = 328 };

    // fixId: the number of the "Fix" button (323 in the main program, 1008 in the launcher).
    CCrashDialog(std::vector<DocumentedFile>& records, int fixId);

    // Where a backup goes: a new file name the user picks, "" when cancelled.
    std::function<CString(wxWindow*, const CString& name)> chooseBackup;
    // The password of an encrypted file, false when cancelled.
    std::function<bool(wxWindow*, const CString& original, Tresora::Platform::Secret& password)> askPassword;

    wxListCtrl* List() const { return m_list; }

private:
    void FillList();
    // Removes the row of a fixed record; ends the dialog when none are left.
    void RowDone(long row);
    // The one selected row; with none, tells the user and gives -1.
    long SelectedRow();
    void OnFix(bool backup);
    void OnReencrypt();

    CrashRecovery m_recovery;
    wxListCtrl* m_list = nullptr;
    int m_fixId;
};

// Reads the records of sessions that never ended and, when there are any, runs the dialog and
// removes what it fixed.
void OfferRecovery(DocumentedFiles& records, int fixId);

}  // namespace Tresora::Operations::UI
