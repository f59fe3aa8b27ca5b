#pragma once
// The register of shred sessions not known to be finished: "shredSessions.txt" in the per-user
// state folder ($XDG_STATE_HOME/tresora2pro), one session list file per line. A session list
// file lives in the same folder and names one file to shred per line.
//
// The register is read and rewritten only under a lock file beside it, by a temporary file
// that replaces it, so threads and processes that register and drop sessions at the same time
// lose nothing, and a process killed while writing leaves the previous register.
#include <functional>
#include <vector>

#include "platform/CString.h"

class ShredSessionList {
public:
    ShredSessionList() = default;
    virtual ~ShredSessionList() = default;
    ShredSessionList(const ShredSessionList&) = delete;
    ShredSessionList& operator=(const ShredSessionList&) = delete;

    // Every operation below that fails for a reason other than a plain "no" (a list file not
    // of this folder, an entry not registered) tells the shredder's error sink why.

    // Finds the register (from the setting shredManager, or made anew and recorded there) and
    // appends its entries; blank lines are skipped. False when it cannot be read; a register
    // that does not exist yet has no entries.
    bool Load(bool pathFromSetting);
    // Rewrites the register from the entries; false when it could not be written (the
    // register is then as it was).
    bool Save();
    // Registers one session list file (which must lie in the state folder).
    bool Add(const CString& sessionPath);
    // Drops the first entry equal to sessionPath and deletes that list file; false when it is
    // not registered (nothing changes then) or the register could not be written.
    bool Remove(const CString& sessionPath);
    // Shreds in process what each registered session still lists, and drops (and deletes the
    // list file of) every session whose files are all gone. Catches every error; failures go
    // to the shredder's error sink. Meant for the shred-resume worker thread.
    void ResumePending() noexcept;

    const CString& GetPath() const { return path; }
    const std::vector<CString>& GetEntries() const { return entries; }

    // The folder of the register and the list files, created 0700 when missing. Throws
    // CFileException when it is unusable.
    static CString SessionFolder();
    // SessionFolder() + "/shredSessions.txt".
    static CString RegisterPath();
    // True when path names a regular file (not a link) of this user directly inside the
    // session folder: the only list files that are read, worked off or deleted.
    static bool IsSessionListFile(const CString& path);
    // The paths a list file names (blank lines skipped). False when it is not a session list
    // file or cannot be read.
    static bool ReadListFile(const CString& listPath, std::vector<CString>& paths);
    // Creates a new list file in the session folder named prefix + random + ".tmp" holding
    // paths (made absolute), and returns its path. False when a path cannot be written as
    // one line (it holds a line break) or the file cannot be written; nothing is left then,
    // and the error sink has been told why.
    static bool WriteListFile(const CString& prefix, const std::vector<CString>& paths,
                              CString& listPath);
    // Deletes a session list file; other paths are left alone.
    static void DeleteListFile(const CString& listPath);
    // Shreds in process what a list file names; true when every listed file is gone. A path
    // that is not absolute is not acted on and counts as not done.
    static bool WorkOffListFile(const CString& listPath);
    // What T2Cleaner does with its list file: works it off, and when every file is gone drops
    // the session from the register and deletes the list file. True when finished.
    static bool FinishSession(const CString& listPath);

protected:
    // Called after a new register has been written and before it replaces the old one.
    virtual void BeforeRegisterCommit() {}

private:
    class RegisterLock;

    CString ReadRegisterPath();
    CString CreateRegisterPath();
    // Without taking the lock: the caller holds it.
    bool ReadRegister(std::vector<CString>& out) const;
    bool WriteRegister(const std::vector<CString>& lines);
    // Under the lock: reads the register, lets change edit the lines and, when it returns true,
    // writes them back. entries then hold the register as it stands. True when written.
    bool UpdateRegister(const std::function<bool(std::vector<CString>&)>& change);

    CString path;
    std::vector<CString> entries;
};
