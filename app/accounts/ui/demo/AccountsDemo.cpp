// Shows one window of the logon area, to look at it:
//   accounts_demo logon|newuser|reset|sso|sso-settings|timeout|openfiles|properties [file]
// The logon and reset use the account folder of $HOME (a first user is made when none
// exists, with the password "demo-password").
#include <wx/app.h>

#include "app/accounts/AccountStore.h"
#include "app/accounts/ui/AccountUi.h"
#include "app/accounts/ui/LogonDlg.h"
#include "app/accounts/ui/NewUserDlg.h"
#include "app/accounts/ui/OpenFilesDlg.h"
#include "app/accounts/ui/PropertiesDlg.h"
#include "app/accounts/ui/ResetPasswordDlg.h"
#include "app/accounts/ui/SingleSignOnDlg.h"
#include "app/accounts/ui/TimeoutSettingsDlg.h"
#include "app/library/OpenFileList.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/GuiRuntime.h"
#include "platform/PathParts.h"

namespace {

// Runs the chosen window from OnInit and then ends the program, so there is no main window and no
// main loop.
class DemoApp : public wxApp {
public:
    bool OnInit() override {
        Tresora::UI::InstallGuiRuntime();
        namespace A = Tresora::Accounts;
        using namespace Tresora::UI;
        // Without arguments the logon window is shown. A word that matches none of the branches
        // below shows nothing, and the program just ends.
        const wxString which = argc > 1 ? argv[1] : wxString("logon");
        const CString file = argc > 2 ? CString(argv[2].utf8_str()) : CString("/etc/hostname");
        auto& store = A::AccountStore::Instance();
        // An account file is written only when the folder has none, so an existing account is
        // kept. The other windows do not cause one to be made.
        if ((which == "logon" || which == "reset") && !store.AccountFileExists())
            store.WriteAccountFile("demo-password", "the demo's hint");
        if (which == "logon") {
            LogonDlg(nullptr, store.GetFolder()).ShowModal();
        } else if (which == "newuser") {
            NewUserDlg(nullptr).ShowModal();
        } else if (which == "reset") {
            ResetPasswordDlg(nullptr, store).ShowModal();
        } else if (which == "sso" || which == "sso-settings") {
            // Mode 0 shows the window as the first user's last step, 1 as the settings window.
            SingleSignOnDlg(nullptr, which == "sso" ? 0 : 1).ShowModal();
        } else if (which == "timeout") {
            TimeoutSettingsDlg(nullptr).ShowModal();
        } else if (which == "openfiles") {
            // The callback answers true for each path it is asked about. The two entries differ in
            // the ".t2p" ending, so the window can be seen with both kinds of name.
            OpenFileList list([](const CString&) { return true; });
            list.Add({file, FormatCurrentDateTime()});
            list.Add({file + ".t2p", FormatCurrentDateTime()});
            OpenFilesDlg(nullptr, list).ShowModal();
        } else if (which == "properties") {
            PropertiesDlg(nullptr, store.GetCredentialCache(), Tresora::Platform::FolderOf(file),
                          Tresora::Platform::FileNameOf(file))
                .ShowModal();
        }
        // False tells wxWidgets not to enter the main loop. By now ShowModal has returned, having
        // run its own event loop while the window was open.
        return false;
    }
};

}  // namespace

wxIMPLEMENT_APP(DemoApp);
