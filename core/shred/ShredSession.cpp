/*
 * Sets up one shredding batch and decides who works it off. The constructor settles the path of
 * T2Cleaner, then writes a list file and registers it. Run later shreds in this process or passes
 * that list file on, and falls back to this process when either path is unusable.
 */
#include "core/shred/ShredSession.h"

#include <dlfcn.h>

#include "core/shred/CSecureDelete.h"
#include "core/shred/CleanerProcess.h"
#include "core/shred/ShredUtils.h"
#include "platform/XdgFolders.h"

CString GetModuleFolder() {
    Dl_info info;
    // Looking up this function's own address yields the module that contains it, which may be a
    // shared library rather than the main program.
    if (::dladdr(reinterpret_cast<void*>(&GetModuleFolder), &info) == 0 || !info.dli_fname)
        return CString();
    CString module = info.dli_fname;
    // The main program's own entry may come without a folder.
    if (module.find('/') == CString::npos) {
        CString beside = Tresora::ShredUtils::Detail::SuiteCleaner();
        // The +1 keeps the slash: "/opt/x/T2Cleaner" gives "/opt/x/", ready for a file name to be
        // appended.
        return beside.empty() ? CString() : beside.substr(0, beside.rfind('/') + 1);
    }
    return module.substr(0, module.rfind('/') + 1);
}

ShredSession::ShredSession(bool besideModule)
    : cleanerBesideModule(besideModule), sessionList(std::make_shared<ShredSessionList>()) {
    SetCleanerPath();
    CreateListFile();
}

ShredSession::~ShredSession() = default;

void ShredSession::SetCleanerPath() {
    if (cleanerBesideModule) {
        CString folder = GetModuleFolder();
        cleanerPath = folder.empty() ? CString() : folder + "T2Cleaner";
    } else {
        cleanerPath = Tresora::ShredUtils::Detail::SuiteCleaner();
    }
}

void ShredSession::CreateListFile() {
    CString created;
    // A list file that cannot be written has told the error sink why.
    if (!ShredSessionList::WriteListFile("T2S", items, created)) return;
    // Set only after a successful write, so an empty listFilePath tells Run that there is no list
    // to hand over.
    listFilePath = created;
    sessionList->Add(listFilePath);
}

bool ShredSession::AddFile(CString) { return false; }

bool ShredSession::Run(bool inProcess) {
    if (inProcess) {
        Tresora::ShredUtils::ShredFiles(items);
        return true;
    }
    if (!Tresora::ShredUtils::Detail::IsRunnableProgram(cleanerPath) || listFilePath.empty()) {
        Tresora::ShredUtils::ShredFiles(items);
        if (!listFilePath.empty()) sessionList->Remove(listFilePath);
        return false;
    }
    // A start that fails leaves the session registered for the next resume.
    Tresora::ShredUtils::Detail::StartCleaner(cleanerPath, listFilePath);
    return true;
}
