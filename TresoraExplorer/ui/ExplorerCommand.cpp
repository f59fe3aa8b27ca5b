/*
 * Runs one menu command as a short-lived wxWidgets program: it starts the toolkit, shows what the
 * command needs, and shuts the toolkit down again. An offset that maps to a shell mode opens the
 * operation dialog on the paths; the hint, original name, update and options commands are handled
 * by a switch after it. Each command blocks until its windows are closed.
 */
#include "TresoraExplorer/ui/ExplorerCommand.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cstdio>

#include "TresoraExplorer/MenuModel.h"
#include "TresoraExplorer/ui/ShellProcessor.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/net/HelpLauncher.h"
#include "core/net/UpdateCheck.h"
#include "core/net/VendorAddresses.h"
#include "core/protect/CredentialCache.h"
#include "core/ui/GuiRuntime.h"
#include "core/ui/SignalCloser.h"
#include "portico/Portico.h"

namespace Tresora::Explorer {

namespace {

void Inform(const CString& text) {
    wxMessageBox(wxString::FromUTF8(text), kMenuTitle, wxOK | wxICON_INFORMATION);
}

void ViewOriginalName(const CString& path) {
    Security::CredentialCache cache(false);
    Platform::Secret password;
    CString hint, spare;
    bool flag = false;
    // A declined password prompt ends the command without a message.
    if (!UI::GetCredentials(&cache, 3, 0, password, hint, spare, flag)) return;
    // Shown as it is if the lookup leaves the name untouched.
    CString name = "n/a";
    Security::GetOriginalFileName(password.Str(), path, name);
    Inform(name);
}

void CheckForUpdates() {
    Utils::CUpdateCheck check;
    if (check.Check(Utils::UpdateCheckAddress())) {
        if (wxMessageBox("A new version of Tresora 2 Professional is available. Would you like "
                         "to download the new version?",
                         kMenuTitle, wxYES_NO | wxICON_QUESTION) == wxYES)
            OpenUrl(Utils::LatestVersionAddress());
    } else {
        Inform("You are using the latest version of Tresora 2 Professional");
    }
}

}  // namespace

// Returns 0 once the command has run, whatever its outcome, and 1 when the toolkit cannot start.
// The hint and original name commands read paths.front(), so paths must not be empty for them.
int RunExplorerCommand(char* program, int offset, const std::vector<CString>& paths) {
    const CString name = CommandName(offset);
    // Must be on the heap, because wxEntryCleanup deletes the application object.
    wxApp::SetInstance(new wxApp);
    {
        // Silences wx's own log messages during start-up only, so a missing display gives just the
        // line printed below.
        wxLogNull quiet;
        // wx sees the program's name only: the command line is ours.
        int argc = 1;
        char* argv[] = {program, nullptr};
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "TresoraExplorer: %s needs a graphical display\n", name.c_str());
            return 1;
        }
    }
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }
    // PNG images cannot be decoded until their handler is registered, so this comes before any
    // window.
    wxImage::AddHandler(new wxPNGHandler);
    UI::InstallGuiRuntime();
    // A logout lets a run in flight stop at a safe point and closes what shows.
    std::optional<UI::SignalCloser> closer(std::in_place);
    if (const std::optional<ShellMode> mode = ModeForOffset(offset)) {
        ShellProcessor dialog(paths, *mode);
        if (*mode == ShellEncryptedCopyTo || *mode == ShellDecryptedCopyTo) {
            MenuModel model;
            model.DetectClouds();
            const CString cloud = model.GetCloudTarget(offset);
            // Only the two copy modes can have a cloud folder as target; an empty result leaves
            // the dialog's destination alone.
            if (!cloud.empty()) dialog.SetDestination(cloud);
        }
        dialog.ShowModal();
    }
    switch (offset) {
    case CmdViewHint: Inform(Security::GetPasswordHint(paths.front())); break;
    case CmdViewOriginalName: ViewOriginalName(paths.front()); break;
    case CmdCheckUpdates: CheckForUpdates(); break;
    case CmdOptions: ::CipherOptions(true); break;
    default: break;
    }
    // Held in an optional so that it can be ended here, while the application still exists, rather
    // than at the closing brace after the cleanup.
    closer.reset();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

}  // namespace Tresora::Explorer
