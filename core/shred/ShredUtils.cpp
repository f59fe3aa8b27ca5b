/*
 * Deletes files in this process through CSecureDelete, or leaves a written list to a started
 * T2Cleaner. In process, a file is first examined as a ShredPath; then an empty one is unlinked at
 * once and the rest go to the shredder. Refusals in ShredFile are reported together with the path.
 */
#include "core/shred/ShredUtils.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/shred/CleanerProcess.h"
#include "core/shred/ShredPath.h"
#include "core/shred/ShredSessionList.h"

namespace Tresora::ShredUtils {

using Detail::ShredPath;

namespace {

// An empty file has nothing to overwrite: it is deleted, provided the name still refers to
// the same file and it is still empty.
bool DeleteEmptyFile(const ShredPath& target, const CString& path) {
    // The status is read afresh, because target's own was taken earlier: a file that has grown
    // since would be unlinked with its contents not overwritten.
    struct stat now;
    if (::fstatat(target.FolderFd(), target.Name().c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        CSecureDelete::ReportError(errno, path);
        return false;
    }
    if (!target.StillRefersTo(target.Name().c_str()) || now.st_size != 0) {
        CSecureDelete::ReportError("The file changed while it was being shredded; it was not deleted.",
                                   path);
        return false;
    }
    if (::unlinkat(target.FolderFd(), target.Name().c_str(), 0) != 0) {
        CSecureDelete::ReportError(errno, path);
        return false;
    }
    target.SyncFolder();
    return true;
}

}  // namespace

bool ShredFile(CSecureDelete* shredder, const CString& path) { return ShredFile(shredder, path, nullptr); }

bool ShredFile(CSecureDelete* shredder, const CString& path, const CSecureDelete::Expected* expected) {
    try {
        ShredPath target;
        if (!target.Examine(path)) {
            CSecureDelete::ReportError(target.Error(), path);
            return false;
        }
        if (!target.IsRegularFile()) {
            CSecureDelete::ReportError(Detail::kNotRegularFileText, path);
            return false;
        }
        // Comes before the empty case, so an empty file that took the expected one's place is not
        // deleted either.
        if (expected && !expected->Matches(target.Status())) {
            CSecureDelete::ReportError(expected->ChangedText(), path);
            return false;
        }
        if (target.Status().st_size == 0) return DeleteEmptyFile(target, path);
        std::optional<CSecureDelete> own;
        // Built only when there is something to overwrite; own outlives the call below, so the
        // pointer stays valid.
        if (!shredder) shredder = &own.emplace();
        return expected ? shredder->DeleteFileSecurely(path, *expected) : shredder->DeleteFileSecurely(path);
    } catch (const std::exception& e) {
        CSecureDelete::ReportError(e.what(), path);
        return false;
    }
}

bool ShredFiles(const std::vector<CString>& paths) {
    CSecureDelete shredder;
    size_t done = 0;
    for (const CString& path : paths) {
        struct stat st;
        // A dangling link still exists for lstat. Other errors, such as EACCES, go on to
        // ShredFile. A failure does not end the loop: with one path gone, one shredded and one
        // refused, done is 2 of 3 and the result false.
        if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            ++done;  // already gone
            continue;
        }
        if (ShredFile(&shredder, path)) ++done;
    }
    return done == paths.size();
}

bool ShredFilesInNewProcess(const std::vector<CString>& paths) {
    CString cleaner = Detail::SuiteCleaner();
    // Tested before the list is written, so a missing program leaves no list file behind. True at
    // the end means started, not shredded.
    if (!Detail::IsRunnableProgram(cleaner)) return false;
    CString listFile;
    if (!ShredSessionList::WriteListFile("Tre", paths, listFile)) return false;
    if (!Detail::StartCleaner(cleaner, listFile)) {
        ShredSessionList::DeleteListFile(listFile);
        return false;
    }
    return true;
}

}  // namespace Tresora::ShredUtils
