#pragma once
// The About box: the program's version and build from its version information, and the
// legal notice.
#include <wx/dialog.h>

namespace Tresora::UI {

class CAboutDlg : public wxDialog {
public:
    enum { IDD = 100, IDC_BUILD = 320, IDC_VERSION = 321, IDC_NOTICE = 1055 };
    explicit CAboutDlg(wxWindow* parent);
};

}  // namespace Tresora::UI
