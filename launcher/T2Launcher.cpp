// T2Launcher: edits one encrypted file for the main program without asking anything. The path
// is the one argument; the password comes on standard input (read to its end, taken as it
// stands) and never on the command line.
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "app/operations/GioEditLauncher.h"
#include "app/operations/ui/EditSessionUi.h"
#include "core/ui/GuiMessagePump.h"
#include "core/ui/WxPrompt.h"
#include "platform/CString.h"

namespace {

CString ReadAll(int fd) {
    CString out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    ::explicit_bzero(buf, sizeof buf);
    return out;
}

void Wipe(CString& s) {
    if (!s.empty()) ::explicit_bzero(s.data(), s.size());
    s.clear();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || ::isatty(STDIN_FILENO)) return 0;
    CString path = argv[1];
    CString password;
    password = ReadAll(STDIN_FILENO);
    if (path.size() <= 1 || password.size() <= 1) {
        Wipe(password);
        return 0;
    }
    wxApp::SetInstance(new wxApp());
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        Wipe(password);
        std::fputs("Fatal Error: MFC initialization failed\n", stdout);
        return 1;
    }
    Tresora::UI::InstallWxPrompt();
    Tresora::UI::InstallGuiMessagePump();
    Tresora::Operations::GioEditLauncher::InstallEndSignals();
    // No main loop runs: the session pumps events itself, through this loop.
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    Tresora::Operations::UI::RunEditSession(nullptr, path, password,
                                            Tresora::Operations::UI::kLauncherProgram);
    Wipe(password);
    return 0;
}
