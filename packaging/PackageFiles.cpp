// A build tool, never installed: writes the files an install adds beside the programs.
//   tresora_package_files --manual FOLDER SOURCE    the manual pages, FOLDER/<program>.1
//   tresora_package_files --desktop DATADIR PROGRAM the desktop entry, MIME package and icons
//                                                   below DATADIR (a prefix's share/), the
//                                                   entry starting PROGRAM
// Both write only what differs, so a second install over the first changes nothing.
#include <cstdio>
#include <string>

#include "TresoraExplorer/CommandLine.h"
#include "app/shell/DesktopIntegration.h"
#include "cltool/CommandManual.h"
#include "core/util/ManualPage.h"
#include "launcher/LauncherManual.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"

namespace {

bool WriteManualPages(const CString& folder, const CString& source) {
    for (const Tresora::ManualPage* page :
         {&Tresora::CommandLineManual(), &Tresora::Launcher::LauncherManual(),
          &Tresora::Explorer::ExplorerManual()}) {
        const CString roff = Tresora::ManualRoff(*page, source);
        try {
            Tresora::Platform::WriteFileAtomically(folder + "/" + page->name + ".1", roff.data(),
                                                   roff.size(), 0644);
        } catch (const CFileException&) {
            std::fprintf(stderr, "tresora_package_files: cannot write %s/%s.1\n", folder.c_str(),
                         page->name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode == "--manual") return WriteManualPages(argv[2], argv[3]) ? 0 : 1;
    if (mode == "--desktop") {
        if (Tresora::Shell::DesktopIntegration(argv[2], argv[3]).WriteFiles()) return 0;
        std::fprintf(stderr, "tresora_package_files: cannot write the desktop files below %s\n",
                     argv[2]);
        return 1;
    }
    std::fprintf(stderr, "usage: tresora_package_files --manual FOLDER SOURCE\n"
                         "       tresora_package_files --desktop DATADIR PROGRAM\n");
    return 2;
}
