// T2Launcher: edits one encrypted file for the main program without asking anything. The path
// is the one argument; the password comes on standard input (read to its end, taken as it
// stands) and never on the command line.
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>

#include "app/operations/OpenfileModel.h"
#include "core/ui/GuiRuntime.h"
#include "core/ui/SignalCloser.h"
#include "launcher/OpenfileDlg.h"
#include "platform/CString.h"
#include "platform/Secret.h"

namespace {

Tresora::Platform::Secret ReadAll(int fd) {
    Tresora::Platform::Secret out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.Append(std::string_view(buf, size_t(n)));
    }
    ::explicit_bzero(buf, sizeof buf);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Tresora::Platform::ForbidCoreDumps();
    if (argc < 2 || ::isatty(STDIN_FILENO)) return 0;
    CString path = argv[1];
    Tresora::Platform::Secret password = ReadAll(STDIN_FILENO);
    if (!Tresora::Operations::OpenfileModel::WantsSession(path, password.Str())) return 0;
    wxApp::SetInstance(new wxApp());
    wxInitializer init(argc, argv);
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
