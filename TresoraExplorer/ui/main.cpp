// TresoraExplorer: the helper that the file managers' menus run. "--menu" prints the menu for
// a selection (no display needed), "--command" carries out one menu item, "--install" and
// "--uninstall" add and remove the menus of the user's file managers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "TresoraExplorer/CommandLine.h"
#include "TresoraExplorer/Installer.h"
#include "TresoraExplorer/MenuModel.h"
#include "TresoraExplorer/ui/ExplorerCommand.h"
#include "extractor/ExtractorStub.h"
#include "platform/Secret.h"
#include "platform/SuiteFolders.h"

using namespace Tresora::Explorer;

namespace {

// Doubles the buffer while getcwd reports ERANGE, so 4096 bytes become 8192 and so on. Any other
// failure, such as a current folder that has been removed, gives an empty string.
CString CurrentFolder() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::vector<CString> Selection(const ExplorerArgs& args) {
    std::vector<CString> paths = args.paths;
    // The list from standard input replaces the paths of the command line. It is read to its end
    // and split at NUL, the one byte a path cannot contain, so names with line breaks survive.
    if (args.nulInput) {
        std::string input((std::istreambuf_iterator<char>(std::cin)),
                          std::istreambuf_iterator<char>());
        paths = SplitNul(input);
    }
    const CString cwd = CurrentFolder();
    for (CString& p : paths) p = MakeAbsolute(p, cwd);
    return paths;
}

// Looks only at the environment and opens no connection. A variable that is set but empty counts
// as missing.
bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Status 2 marks a wrong call, apart from the 1 that main returns for work that failed.
int Usage(const CString& error) {
    std::cerr << "TresoraExplorer: " << error << "\n" << Tresora::ManualUsage(ExplorerManual());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything else, so that it is in force before a command can take in a password.
    Tresora::Platform::ForbidCoreDumps();
    InstallExtractorStub();
    ExplorerArgs args;
    CString error;
    if (!ParseArgs(std::vector<CString>(argv, argv + argc), args, error)) return Usage(error);

    switch (args.action) {
    case ExplorerArgs::Action::Help:
        std::cout << Tresora::ManualHelpText(ExplorerManual());
        return std::cout ? 0 : 1;
    case ExplorerArgs::Action::Menu: {
        MenuModel model;
        std::optional<MenuItem> menu = model.Build(Selection(args));
        // No menu for the selection is not an error: nothing is printed and the status is still 0.
        if (menu) std::cout << FormatMenu(*menu);
        // Pushes the buffered text out now, so that a failed write shows in the stream state
        // tested next.
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    case ExplorerArgs::Action::Command: {
        std::vector<CString> paths = Selection(args);
        if (paths.empty()) return Usage("--command needs at least one path");
        // Tested before any window code runs, so a text session gets a plain message.
        if (!HaveDisplay()) {
            std::cerr << "TresoraExplorer: " << CommandName(args.command)
                      << " needs a graphical display\n";
            return 1;
        }
        return RunExplorerCommand(argv[0], args.command, paths);
    }
    case ExplorerArgs::Action::Install:
    case ExplorerArgs::Action::Uninstall: {
        InstallReport report;
        if (args.action == ExplorerArgs::Action::Install) {
            const CString self = Tresora::Platform::OwnProgramFile();
            // The menus are installed with this path, so nothing is installed when it is unknown.
            if (self.empty()) {
                std::cerr << "TresoraExplorer: cannot find the helper's own path\n";
                return 1;
            }
            report = InstallMenus(self);
        } else {
            report = UninstallMenus();
        }
        // The whole report goes to one stream, chosen by its overall result and not line by line.
        for (const CString& line : report.lines)
            (report.ok ? std::cout : std::cerr) << line << "\n";
        return report.ok ? 0 : 1;
    }
    }
    // Each case above returns, so only an action without a case gets here.
    return 1;
}
