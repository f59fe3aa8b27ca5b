/*
 * Keeps lists of files to shred, and a register of the lists still to be worked off, as lines of
 * text in one state folder. A list is written first, entered with Add, shredded through
 * WorkOffListFile, and only then dropped from the register and deleted, so an interruption leaves
 * an entry for ResumePending to find. Changes to single entries go through UpdateRegister, which
 * reads, edits and rewrites under one RegisterLock. That lock is not held while files are
 * shredded. Read, write and lock failures are told to the shredder's error sink.
 */
#include "core/shred/ShredSessionList.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/AtomicFile.h"
#include "core/settings/CRegValueBase.h"
#include "core/shred/CSecureDelete.h"
#include "platform/File.h"
#include "core/shred/ShredUtils.h"
#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"

namespace {

const char* const kRegisterName = "shredSessions.txt";
const char* const kLockName = "shredSessions.lock";
const char* const kSettingKey = "SOFTWARE\\Tresora2Pro\\shredManager";
// List files are named <prefix><12 hex digits>.tmp; sessions use "T2S", lists handed
// straight to T2Cleaner "Tre".
const char* const kListPrefixes[] = {"T2S", "Tre"};
// With a three-letter prefix and the suffix this makes names of 3 + 12 + 4 = 19 characters, such
// as "T2S0123456789ab.tmp".
const size_t kListRandomChars = 12;
const char* const kListSuffix = ".tmp";
// How long a register operation waits for another one to finish.
const auto kLockWait = std::chrono::seconds(20);

// Tells the shredder's error sink why an operation on the register or a list file failed.
void ReportFailure(const std::exception& e, const CString& path) {
    // A file exception with a system error number is reported with the system's text and its own
    // file name when it has one; anything else is reported with its what() text.
    auto* fileError = dynamic_cast<const CFileException*>(&e);
    if (fileError && fileError->m_lOsError != 0)
        CSecureDelete::ReportError(fileError->m_lOsError,
                                   fileError->m_strFileName.empty() ? path : fileError->m_strFileName);
    else
        CSecureDelete::ReportError(CString(e.what()), path);
}

bool IsBlank(const CString& line) {
    return line.find_first_not_of(" \t") == CString::npos;
}

// Prefix, length and suffix must fit before the middle is tested for lower-case hex digits. As
// every character is accounted for, a name that passes holds no '/' and cannot lead into another
// folder.
bool IsListFileName(const CString& name) {
    for (const char* prefix : kListPrefixes) {
        CString p(prefix);
        size_t expected = p.size() + kListRandomChars + strlen(kListSuffix);
        if (name.size() != expected || name.compare(0, p.size(), p) != 0 ||
            name.compare(name.size() - strlen(kListSuffix), CString::npos, kListSuffix) != 0)
            continue;
        return std::all_of(name.begin() + long(p.size()), name.begin() + long(p.size() + kListRandomChars),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }
    return false;
}

// The lines of a text file (line feeds, with or without carriage returns), blank lines left
// out. A file that does not exist has no lines when missingIsEmpty is set.
bool ReadLines(const CString& path, std::vector<CString>& out, bool missingIsEmpty) {
    CFile file;
    CFileException error(CFileException::none, 0, path);
    if (!file.Open(path, CFile::modeRead | CFile::noFollow, &error)) {
        if (missingIsEmpty && error.m_lOsError == ENOENT) return true;
        CSecureDelete::ReportError(error.m_lOsError ? error.m_lOsError : EIO, path);
        return false;
    }
    // The open handle is examined rather than the path, so the check applies to the very file that
    // is read below, even if the name is replaced meanwhile.
    struct stat st;
    if (::fstat(file.GetHandle(), &st) != 0) {
        CSecureDelete::ReportError(errno, path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        CSecureDelete::ReportError("Not a regular file; it was not read.", path);
        return false;
    }
    CString text;
    char buf[65536];
    try {
        size_t n;
        while ((n = file.Read(buf, sizeof buf)) > 0) text.append(buf, n);
    } catch (const CFileException& e) {
        ReportFailure(e, path);
        return false;
    }
    // The last line needs no line feed: "a\r\n\nb" gives "a" (carriage return dropped), skips the
    // blank line, then finds no further line feed, takes "b" up to the end at 5 and stops with
    // start at 6.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == CString::npos) end = text.size();
        CString line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!IsBlank(line)) out.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

}  // namespace

// An exclusive lock on "shredSessions.lock" beside the register, held for one read-modify-write.
// Each holder opens the file itself, so threads of one process exclude each other as well as
// processes do.
class ShredSessionList::RegisterLock {
public:
    // A lock that cannot be had is reported to the shredder's error sink.
    explicit RegisterLock(const CString& folder) {
        CString lockPath = folder + "/" + kLockName;
        m_fd.Reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!m_fd) {
            CSecureDelete::ReportError(errno, lockPath);
            return;
        }
        auto deadline = std::chrono::steady_clock::now() + kLockWait;
        // LOCK_NB with short sleeps is used because a blocking flock has no time limit. A lock
        // held elsewhere or a signal means another try until the deadline; any other error ends
        // the wait at once.
        while (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            bool timedOut = std::chrono::steady_clock::now() > deadline;
            if ((err != EWOULDBLOCK && err != EINTR) || timedOut) {
                m_fd.Reset();
                if (timedOut && err == EWOULDBLOCK)
                    CSecureDelete::ReportError("The list of shred sessions stayed locked by another "
                                               "program; it was left as it is.",
                                               lockPath);
                else
                    CSecureDelete::ReportError(err, lockPath);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool Held() const { return bool(m_fd); }

private:
    // Closing this descriptor releases the lock. The lock file itself stays in the folder: if it
    // were deleted, a newcomer could lock a new file while an earlier holder still had the old
    // one.
    Tresora::Platform::UniqueFd m_fd;
};

// ---------------------------------------------------------------- paths

CString ShredSessionList::SessionFolder() { return Tresora::Platform::StateFolder(); }

CString ShredSessionList::RegisterPath() { return SessionFolder() + "/" + kRegisterName; }

CString ShredSessionList::ReadRegisterPath() {
    // The setting records where the register is; only the register in the state folder is
    // ever used, whatever another program may have left in the setting.
    return RegisterPath();
}

// Unlike ReadRegisterPath this also brings the setting up to date, writing it only when it
// differs.
CString ShredSessionList::CreateRegisterPath() {
    CString own = RegisterPath();
    CRegString setting(kSettingKey, "-", 1, HKEY_LOCAL_MACHINE);
    if (setting.read() != own) setting = own;
    return own;
}

// Gate for reading, registering and deleting list files: the path must lie directly in the state
// folder, have a list file's name, and be a regular file owned by the effective user. A missing
// file gives false without a report.
bool ShredSessionList::IsSessionListFile(const CString& listPath) {
    try {
        CString folder = SessionFolder();
        // The character after the folder must be '/', so that with folder "/a/state" a path
        // starting "/a/state2/" is turned down although the text before it matches.
        if (listPath.size() <= folder.size() + 1 || listPath.compare(0, folder.size(), folder) != 0 ||
            listPath[folder.size()] != '/')
            return false;
        CString name = listPath.substr(folder.size() + 1);
        if (!IsListFileName(name)) return false;
        struct stat st;
        return ::lstat(listPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == ::geteuid();
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- list files

bool ShredSessionList::ReadListFile(const CString& listPath, std::vector<CString>& paths) {
    return IsSessionListFile(listPath) && ReadLines(listPath, paths, false);
}

bool ShredSessionList::WriteListFile(const CString& prefix, const std::vector<CString>& paths,
                                     CString& listPath) {
    CString text;
    CString folder;
    try {
        for (const CString& p : paths) {
            // A line break inside a name would be read back as two different paths. The explicit
            // length 3 is what puts the null character into the set.
            if (p.empty() || p.find_first_of(CString("\n\r\0", 3)) != CString::npos) {
                CSecureDelete::ReportError("The name cannot be written to a list of files to shred "
                                           "(it is empty or holds a line break).",
                                           p);
                return false;
            }
            // Made absolute now, because the program that reads the list may have another working
            // folder and WorkOffListFile refuses relative lines.
            text += std::filesystem::absolute(p).string();
            text += '\n';
        }
        folder = SessionFolder();
        CString created;
        CFile file = Tresora::Platform::CreateUniqueFile(folder, prefix, kListRandomChars,
                                                         kListSuffix, created);
        // A list that was only partly written is removed before the error goes on to the outer
        // handler, which reports it.
        try {
            file.Write(text.data(), text.size());
            file.Flush();
            file.Close();
        } catch (...) {
            file.Abort();
            ::unlink(created.c_str());
            throw;
        }
        Tresora::Platform::SyncParentFolder(created);
        listPath = created;
        return true;
    } catch (const std::exception& e) {
        // folder is still empty when the failure came before the state folder was known, so the
        // report names the expected place instead.
        ReportFailure(e, folder.empty() ? Tresora::Platform::XdgStateHome() + "/tresora2pro" : folder);
        return false;
    }
}

void ShredSessionList::DeleteListFile(const CString& listPath) {
    if (IsSessionListFile(listPath)) ::unlink(listPath.c_str());
}

bool ShredSessionList::WorkOffListFile(const CString& listPath) {
    std::vector<CString> listed;
    if (!ReadListFile(listPath, listed)) return false;
    std::vector<CString> paths;
    bool allAbsolute = true;
    for (CString& p : listed) {
        // ReadLines leaves out blank lines, so p has a first character to look at.
        if (p.front() == '/') {
            paths.push_back(std::move(p));
        } else {
            allAbsolute = false;
            CSecureDelete::ReportError("Not a full path; the file was not shredded.", p);
        }
    }
    bool shredded = Tresora::ShredUtils::ShredFiles(paths);
    // One relative line does not stop the others from being shredded, but the result is false, so
    // the callers keep the session and its list file.
    return shredded && allAbsolute;
}

// The files are shredded before the entry is dropped; the other order would lose track of them if
// the program ended in between.
bool ShredSessionList::FinishSession(const CString& listPath) {
    if (!WorkOffListFile(listPath)) return false;
    ShredSessionList sessions;
    // A list handed over without a session has no entry; its file goes all the same.
    if (!sessions.Remove(listPath)) DeleteListFile(listPath);
    return true;
}

// ---------------------------------------------------------------- the register

bool ShredSessionList::ReadRegister(std::vector<CString>& out) const {
    return ReadLines(path, out, true);
}

// Replaces the whole register and expects the caller to hold the lock. Exceptions other than
// CFileException pass through to the callers, which catch them.
bool ShredSessionList::WriteRegister(const std::vector<CString>& lines) {
    CString text;
    for (const CString& line : lines) {
        text += line;
        text += '\n';
    }
    try {
        Tresora::Platform::AtomicFileWriter writer(path, 0600);
        writer.File().Write(text.data(), text.size());
        BeforeRegisterCommit();
        writer.Commit();
        return true;
    } catch (const CFileException& e) {
        CSecureDelete::ReportError(e.m_lOsError ? e.m_lOsError : EIO, path);
        return false;
    }
}

bool ShredSessionList::Load(bool pathFromSetting) {
    try {
        path = pathFromSetting ? ReadRegisterPath() : CreateRegisterPath();
        RegisterLock lock(SessionFolder());
        // ReadRegister appends, so entries must be empty beforehand if only the register's lines
        // are wanted; ResumePending clears it for that reason.
        return lock.Held() && ReadRegister(entries);
    } catch (const std::exception& e) {
        ReportFailure(e, path);
        return false;
    }
}

bool ShredSessionList::Save() {
    try {
        if (path.empty()) path = CreateRegisterPath();
        RegisterLock lock(SessionFolder());
        return lock.Held() && WriteRegister(entries);
    } catch (const std::exception& e) {
        ReportFailure(e, path);
        return false;
    }
}

// Reads the register afresh, lets change edit the lines and writes them back, so entries added by
// other programs survive. False means either that change altered nothing or that a step failed;
// entries is refreshed in the first case and left alone in the second. change must not start
// another register operation: that would open the lock file anew, wait for this very lock and give
// up after kLockWait.
bool ShredSessionList::UpdateRegister(const std::function<bool(std::vector<CString>&)>& change) {
    RegisterLock lock(SessionFolder());
    if (!lock.Held()) return false;
    std::vector<CString> current;
    if (!ReadRegister(current)) return false;
    bool changed = change(current);
    if (changed && !WriteRegister(current)) return false;
    entries = std::move(current);
    return changed;
}

bool ShredSessionList::Add(const CString& sessionPath) {
    if (!IsSessionListFile(sessionPath)) return false;
    try {
        path = CreateRegisterPath();
        return UpdateRegister([&](std::vector<CString>& current) {
            // Added without looking for an equal line, so one list may be registered twice.
            current.push_back(sessionPath);
            return true;
        });
    } catch (const std::exception& e) {
        ReportFailure(e, sessionPath);
        return false;
    }
}

bool ShredSessionList::Remove(const CString& sessionPath) {
    try {
        path = ReadRegisterPath();
        bool removed = UpdateRegister([&](std::vector<CString>& current) {
            auto it = std::find(current.begin(), current.end(), sessionPath);
            if (it == current.end()) return false;
            current.erase(it);
            return true;
        });
        // After a successful update entries mirrors the register. With a list registered twice,
        // the first Remove erases one line and keeps the file, and the second deletes it.
        if (removed && std::find(entries.begin(), entries.end(), sessionPath) == entries.end())
            DeleteListFile(sessionPath);
        return removed;
    } catch (const std::exception& e) {
        ReportFailure(e, sessionPath);
        return false;
    }
}

// Works in two locked steps with the shredding between them, so other programs can use the
// register during a long run. Nothing may escape, since an exception leaving a noexcept function
// ends the program.
void ShredSessionList::ResumePending() noexcept {
    try {
        entries.clear();
        if (!Load(true) || entries.empty()) return;
        std::vector<CString> finished;
        for (const CString& session : entries)
            if (WorkOffListFile(session)) finished.push_back(session);
        if (finished.empty()) return;
        // Sessions registered while the files were being shredded stay.
        bool dropped = UpdateRegister([&](std::vector<CString>& current) {
            for (const CString& session : finished) {
                auto it = std::find(current.begin(), current.end(), session);
                // The line may already be gone, for instance when another process finished the
                // same session meanwhile.
                if (it != current.end()) current.erase(it);
            }
            // True even if nothing was erased, so that dropped is false only when the lock, the
            // read or the write failed. The list files are then kept, because the register may
            // still name them.
            return true;
        });
        if (!dropped) return;
        for (const CString& session : finished)
            if (std::find(entries.begin(), entries.end(), session) == entries.end())
                DeleteListFile(session);
    } catch (const std::exception& e) {
        // Reporting itself may fail (out of memory): there is nowhere left to tell it then.
        try {
            ReportFailure(e, path);
        } catch (const std::exception&) {
        }
    }
}
