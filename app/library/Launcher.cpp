#include "app/library/Launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/SuiteFolders.h"

namespace Tresora::UI {

CString ProcessLauncher::GetLauncherPath() {
    const Platform::SuiteFolders suite = Platform::OwnSuiteFolders();
    if (suite.programs.empty()) return CString();
    CString launcher = suite.programs + "/T2Launcher";
    struct stat st;
    if (::stat(launcher.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CString();
    return launcher;
}

bool ProcessLauncher::Start(const CString& launcherPath, const CString& file,
                            const CString& password) {
    Tresora::Platform::CProcess process;
    Tresora::Platform::CProcess::Options options;
    options.pipeStdin = true;
    if (!process.Start({launcherPath, file}, options)) return false;
    // A launcher that ends early closes its end: the write fails quietly (no SIGPIPE), and
    // the launcher reports its own failure.
    process.WriteStdin(password.data(), password.size());
    process.CloseStdin();
    process.Detach();
    return true;
}

}  // namespace Tresora::UI
