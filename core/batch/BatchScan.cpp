#include "core/batch/BatchScan.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <unordered_set>

#include "core/engine/EngineFileOps.h"
#include "core/engine/StagedOutputFile.h"
#include "core/library/FolderScanner.h"
#include "core/shred/CSecureDelete.h"
#include "platform/XdgFolders.h"
#include "platform/PathParts.h"

namespace Tresora::Batch {

using Tresora::Platform::FileNameOf;
using Tresora::Platform::FolderOf;

namespace {

// The real path of a folder, or empty.
CString RealFolder(const CString& folder) {
    char buf[PATH_MAX];
    return ::realpath(folder.c_str(), buf) ? CString(buf) : CString();
}

// Where a file below the folder the user named came from; a file outside it is reached by
// its own path.
FileOrigin OriginBelow(const CString& folder, const CString& path) {
    FileOrigin origin;
    const CString root = FolderScanner::TrimTrailingSeparators(folder);
    const CString prefix = root == "/" ? root : root + "/";
    if (root.empty() || path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return origin;
    const CString dir = FolderOf(path);
    origin.root = root;
    origin.folder = dir.size() > prefix.size() ? dir.substr(prefix.size()) : CString();
    origin.scanned = true;
    return origin;
}

}  // namespace

bool BatchScan::Collect(const std::vector<CString>& folders, const std::vector<CString>& files,
                        std::vector<ScannedFile>& list, const std::vector<CString>& fileRoots) {
    bool whole = true;
    std::unordered_set<CString> seen;
    for (const ScannedFile& f : list) seen.insert(f.path);
    auto add = [&](const CString& path, FileOrigin origin) {
        // Overlapping folders or a file named twice: every file is handled once.
        if (!seen.insert(path).second) return;
        ScannedFile file{path, std::move(origin)};
        file.pinned = ::lstat(path.c_str(), &file.listed) == 0;
        list.push_back(std::move(file));
    };
    FolderScanner reader;
    // Only the paths are wanted: no type name is looked up and no file is opened here.
    reader.BasicSearch();
    for (const CString& folder : folders) {
        reader.GetDirs(folder.c_str(), true);
        reader.BasicFiles().clear();
        bool complete = reader.GetFiles("*.*", true, false);
        for (const auto& entry : reader.BasicFiles()) {
            if (!Keep(entry.path, FolderOf(entry.path))) continue;
            add(entry.path, OriginBelow(folder, entry.path));
        }
        for (const auto& s : reader.Skipped()) {
            ScanNote note;
            note.path = s.path;
            note.error = s.error;
            if (s.reason == FolderScanner::CSkippedEntry::Unreadable) {
                whole = false;
                note.kind = ScanNote::Unreadable;
            } else {
                note.kind = s.reason == FolderScanner::CSkippedEntry::SymbolicLink ? ScanNote::SymbolicLink
                                                                                 : ScanNote::NotRegularFile;
            }
            m_observer.Noted(note);
        }
        if (!complete) {
            whole = false;
            m_observer.Noted({ScanNote::OutOfMemory, folder, 0});
        }
        reader.BasicFiles().clear();
        reader.ClearDirs();
        reader.ClearSkipped();
    }
    // Every named file counts, however short its name ("a.c" is a real path).
    for (size_t k = 0; k < files.size(); ++k)
        if (!files[k].empty() && !IsLeftover(files[k]))
            add(files[k], k < fileRoots.size() ? OriginBelow(fileRoots[k], files[k]) : FileOrigin());
    return whole;
}

bool BatchScan::IsLeftover(const CString& path) {
    using Security::StagedOutputFile;
    const CString name = FileNameOf(path);
    if (StagedOutputFile::IsStagedName(name)) {
        // Half an output of a run that was killed: never the user's file.
        if (StagedOutputFile::RemoveLeftover(path)) m_observer.Noted({ScanNote::LeftoverRemoved, path, 0});
        return true;
    }
    if (CSecureDelete::IsStandInName(name)) {
        // A file a killed run was shredding: what it still holds goes now.
        if (CSecureDelete::RemoveStandIn(path)) m_observer.Noted({ScanNote::LeftoverRemoved, path, 0});
        return true;
    }
    return false;
}

bool BatchScan::Keep(const CString& path, const CString& folder) {
    if (IsLeftover(path)) return false;
    if (m_ownFolders.empty()) {
        // The suite's settings, state (log, shred sessions) and runtime folders.
        const char* tmp = getenv("TMPDIR");
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        std::vector<CString> own = {
            Platform::XdgConfigHome() + "/tresora2pro",
            Platform::XdgStateHome() + "/tresora2pro",
            CString(tmp && *tmp ? tmp : "/tmp") + "/Tresora2Pro-" + std::to_string(::getuid()),
        };
        if (runtime && *runtime) own.push_back(CString(runtime) + "/Tresora2Pro");
        for (const CString& f : own) {
            CString real = RealFolder(f);
            if (!real.empty()) m_ownFolders.push_back(real);
        }
        // Never empty again: looked for once.
        m_ownFolders.push_back(CString());
    }
    // The files of one folder come together: its real path is looked up once.
    if (folder != m_lastFolder) {
        m_lastFolder = folder;
        m_lastFolderReal = RealFolder(folder);
    }
    const CString& real = m_lastFolderReal;
    for (const CString& own : m_ownFolders) {
        if (own.empty() || real.empty()) continue;
        if (real == own || real.compare(0, own.size() + 1, own + "/") == 0) {
            m_observer.Noted({ScanNote::OwnFile, path, 0});
            return false;
        }
    }
    return true;
}

}  // namespace Tresora::Batch
