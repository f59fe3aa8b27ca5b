#pragma once
// The encrypted files still open for editing, kept current once a second.
#include <wx/dialog.h>
#include <wx/timer.h>

#include "app/library/OpenFileList.h"

class wxListCtrl;
class wxStaticText;

namespace Tresora::UI {

class OpenFilesDlg : public wxDialog {
public:
    OpenFilesDlg(wxWindow* parent, ::OpenFileList& list);
    ~OpenFilesDlg() override;
    void Fill();
    // What the one-second timer does.
    void Refresh1();
    wxListCtrl* List() const { return m_list; }
    wxStaticText* CountText() const { return m_count; }

private:
    ::OpenFileList& m_files;
    wxListCtrl* m_list = nullptr;
    wxStaticText* m_count = nullptr;
    wxTimer m_timer;
};

// Drops the closed files, then shows the list.
void ShowOpenFiles(wxWindow* parent, ::OpenFileList& list);

}  // namespace Tresora::UI
