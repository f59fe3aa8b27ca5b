#pragma once
// One password for everything (single sign-on) or a password for each operation. Mode 0 is
// the last step of the first user; any other mode is the settings window.
#include <wx/dialog.h>

class wxBitmapButton;
class wxStaticText;

namespace Tresora::UI {

class SingleSignOnDlg : public wxDialog {
public:
    SingleSignOnDlg(wxWindow* parent, int mode);

    bool GetSelection() const { return m_single; }
    void Select(bool single);
    void OnOK();
    wxStaticText* Heading() const { return m_heading; }

private:
    bool m_single = true;
    int m_mode;
    wxBitmapButton* m_singleButton = nullptr;
    wxBitmapButton* m_multipleButton = nullptr;
    wxStaticText* m_heading = nullptr;
};

}  // namespace Tresora::UI
