// T2Launcher: edits one encrypted file for the main program without asking anything. The path
// is the one argument, taken as the bytes it is; the password comes as one line on standard
// input (its end, if any, is not part of it, as with Tresora2CL) and never on the command line.
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>

#include "app/operations/OpenfileModel.h"
#include "core/ui/GuiRuntime.h"
#include "core/ui/SignalCloser.h"
#include "launcher/LauncherManual.h"
#include "launcher/OpenfileDlg.h"
#include "platform/CString.h"
#include "platform/Secret.h"

int main(int argc, char** argv) {
    Tresora::Platform::ForbidCoreDumps();
    const CString first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(Tresora::ManualHelpText(Tresora::Launcher::LauncherManual()).c_str(), stdout);
        return 0;
    }
    if (argc < 2 || ::isatty(STDIN_FILENO)) return 0;
    CString path = argv[1];
    Tresora::Platform::Secret password;
    Tresora::Platform::ReadSecretLine(STDIN_FILENO, password);
    if (!Tresora::Operations::OpenfileModel::WantsSession(path, password.Str())) return 0;
    wxApp::SetInstance(new wxApp());
    // The path is bytes and need not be UTF-8: wx, which would take each argument as text and
    // drop one that is not with a warning box, sees the program's name only.
    char name[] = "T2Launcher";
    char* wxArgv[] = {name, nullptr};
    int wxArgc = 1;
    wxInitializer init(wxArgc, wxArgv);
    if (!init.IsOk()) {
        std::fputs("Fatal Error: MFC initialization failed\n", stdout);
        return 1;
    }
    Tresora::UI::InstallGuiRuntime();
    {
        // A logout lets the session save back what the editor saved, then ends the program.
        Tresora::UI::SignalCloser closer;
        // The window owns the password from here and wipes it once the session is over.
        Tresora::Launcher::OpenfileDlg dialog(path, std::move(password));
        dialog.ShowModal();
    }
    return 0;
}
