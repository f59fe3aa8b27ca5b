#pragma once
// One batch of files to shred after an operation: a list file in the per-user state folder,
// registered in the shred-session register until the batch is known to be finished, worked off
// in process or by the suite's shredding program T2Cleaner.
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "core/shred/ShredSessionList.h"

class ShredSession {
public:
    // cleanerBesideModule: look for T2Cleaner in the folder of the module holding this code
    // (the file-manager integration) rather than beside the running program. Creates and
    // registers the session's list file.
    explicit ShredSession(bool cleanerBesideModule);
    ~ShredSession();
    ShredSession(const ShredSession&) = delete;
    ShredSession& operator=(const ShredSession&) = delete;

    // Takes no files: returns false, and the caller shreds the file at once itself.
    bool AddFile(CString path);
    // In process: shreds the files here and returns true; the session stays registered until
    // the next resume drops it. Otherwise hands the list file to T2Cleaner and returns true;
    // without T2Cleaner the files are shredded here, the session is dropped and false returned.
    bool Run(bool inProcess);

    const CString& GetListFilePath() const { return listFilePath; }
    const CString& GetCleanerPath() const { return cleanerPath; }

protected:
    void SetCleanerPath();
    void CreateListFile();

    bool cleanerBesideModule;
    CString listFilePath;
    CString cleanerPath;
    std::vector<CString> items;
    std::shared_ptr<ShredSessionList> sessionList;
};

// The folder (with a trailing '/') of the module that holds the calling code; empty when it
// cannot be found.
CString GetModuleFolder();
