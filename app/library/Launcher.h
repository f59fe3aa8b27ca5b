#pragma once
// Starting the launcher program that runs one editing session for an encrypted file.
#include "platform/CString.h"

namespace Tresora::UI {

class Launcher {
public:
    virtual ~Launcher() = default;
    // The launcher program's path, empty when it is not installed.
    virtual CString GetLauncherPath() = 0;
    // Starts the launcher for file and hands it password on its standard input. False when it
    // could not be started.
    virtual bool Start(const CString& launcherPath, const CString& file,
                       const CString& password) = 0;
};

// "T2Launcher" among the programs of this program's suite, argv [launcher, file] as they are; the
// password goes through a pipe on its standard input, with no terminator, and is wiped.
class ProcessLauncher : public Launcher {
public:
    CString GetLauncherPath() override;
    bool Start(const CString& launcherPath, const CString& file,
               const CString& password) override;
};

}  // namespace Tresora::UI
