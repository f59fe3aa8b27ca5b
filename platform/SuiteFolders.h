#pragma once
// Where the suite's own files are, found from a program's own file. A build folder keeps every
// program, the dialog library and the licence side by side (build/bin/). An installed suite
// keeps the programs users run in <prefix>/bin, the helper programs the suite starts in
// <prefix>/libexec/tresora, its private libraries in <prefix>/lib/tresora and its documents in
// <prefix>/share/doc/tresora (the folder names as the build was configured); its helpers'
// folder is what tells an installed suite from a build folder.
#include "platform/CString.h"

namespace Tresora::Platform {

struct SuiteFolders {
    bool installed = false;
    CString programs;   // the programs users run: Tresora2Pro, Tresora2CL, T2Launcher, ...
    CString helpers;    // the programs the suite starts itself: T2Cleaner
    CString libraries;  // the private libraries: libPortico.so
    CString documents;  // the licence and the README
};

// The folders of the suite that the program file `program` (an absolute path) belongs to;
// every folder empty for a path without a folder.
SuiteFolders SuiteFoldersOf(const CString& program);

// The running program's own file (the target of /proc/self/exe, any length); empty when it
// cannot be read.
CString OwnProgramFile();

// The folders of the suite of the running program.
SuiteFolders OwnSuiteFolders();

// The folders below an installed prefix, as the build was configured.
struct InstalledFolderNames {
    const char* programs;
    const char* helpers;
    const char* libraries;
    const char* documents;
};
extern const InstalledFolderNames kInstalledFolders;

}  // namespace Tresora::Platform
