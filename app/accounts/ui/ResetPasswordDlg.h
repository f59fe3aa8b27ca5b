#pragma once
// Starting again with a new master password: explains what a reset means and runs it, in the
// language of "Lingo" when the window opens.
#include <wx/dialog.h>

#include "app/accounts/ResetController.h"

namespace Tresora::UI {

class ResetPasswordDlg : public wxDialog {
public:
    ResetPasswordDlg(wxWindow* parent, Tresora::Accounts::AccountStore& store);
    void OnReset();

private:
    Tresora::Accounts::AccountStore& m_store;
    Tresora::Accounts::ResetController m_reset;
};

}  // namespace Tresora::UI
