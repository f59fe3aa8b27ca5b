#pragma once
// Starting again with a new master password: explains what a reset means and runs it.
#include <wx/dialog.h>

#include "app/accounts/AccountStore.h"

namespace Tresora::UI {

class ResetPasswordDlg : public wxDialog {
public:
    ResetPasswordDlg(wxWindow* parent, Tresora::Accounts::AccountStore& store);
    void OnReset();

private:
    Tresora::Accounts::AccountStore& m_store;
};

}  // namespace Tresora::UI
