/*
 * Expands the selected paths into a flat list of work items and reshapes that list for the batch
 * engine. ExpandedSelection reads the disk once, and the other functions take its result, so
 * positions in the list identify items from then on. Symbolic links are examined with lstat and so
 * count as themselves, not as what they point to.
 */
#include "TresoraExplorer/WorkList.h"

#include <sys/stat.h>

#include <map>
#include <memory>

#include "core/batch/BatchPlan.h"
#include "core/library/FolderScanner.h"
#include "platform/PathParts.h"

namespace Tresora::Explorer {

namespace {

// A path that lstat cannot read counts as no folder, so ExpandedSelection keeps it as a plain item
// instead of dropping it.
bool IsFolder(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders of an item's name with their closing '/', or empty for a selected file.
CString NameFolders(const CString& name) {
    size_t slash = name.rfind('/');
    return slash == CString::npos ? CString() : name.substr(0, slash + 1);
}

// Where a copy of item goes: the destination followed by the folders of its name.
CString CopyFolder(const CString& destination, const CString& name) {
    // With destination "/out" and name "docs/sub/a.txt" the result is "/out/docs/sub"; a bare
    // "a.txt" gives "/out". The closing slashes go, but a lone "/" stays as the root.
    CString folder = destination;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += NameFolders(name);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

CString TrimSlashes(CString path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::vector<WorkItem> ExpandedSelection(const std::vector<CString>& selection) {
    std::vector<WorkItem> work;
    for (const CString& selected : selection) {
        // The closing slash must go before lstat, which would otherwise follow a link to a folder,
        // and before the parent is cut off below.
        const CString path = TrimSlashes(selected);
        if (!IsFolder(path)) {
            work.push_back({path, Platform::FileNameOf(path)});
            continue;
        }
        FolderScanner scan;
        scan.BasicSearch();
        scan.GetDirs(path.c_str(), true);
        scan.ClearFiles();
        scan.GetFiles("*.*", true, false);
        scan.buildWorkDirectorys(path);
        for (const auto& file : scan.BasicFiles()) work.push_back({file.path, file.name});
        // Links and special files are items of their own, never followed: a shred removes
        // the link, the other runs report what they cannot do with it.
        const size_t parent = path.rfind('/') + 1;
        for (const auto& skipped : scan.Skipped())
            if (skipped.reason != FolderScanner::CSkippedEntry::Unreadable && skipped.path.size() > parent)
                work.push_back({skipped.path, skipped.path.substr(parent)});
        for (const auto& dir : scan.Dirs()) work.push_back({dir.path, dir.path, true});
    }
    return work;
}

uint64_t SelectionSize(const std::vector<WorkItem>& work) {
    uint64_t total = 0;
    for (const WorkItem& item : work) {
        struct stat st;
        if (::lstat(item.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
    }
    return total;
}

std::vector<CString> NamesOf(const std::vector<WorkItem>& work) {
    std::vector<CString> names;
    for (const WorkItem& item : work) names.push_back(item.name);
    return names;
}

std::vector<CString> EngineList(const std::vector<WorkItem>& work, Tresora::Batch::BatchPlan& plan,
                                const CString* copiesTo) {
    std::vector<CString> list;
    auto nameOf = std::make_shared<std::map<CString, CString>>();
    for (const WorkItem& item : work) {
        // A folder leaves an empty entry rather than none, so index k means the same item in both
        // lists.
        list.push_back(item.folder ? CString() : item.path);
        // The first name wins when a path occurs twice.
        nameOf->emplace(item.path, item.name);
    }
    if (copiesTo)
        plan.copyFolder = [nameOf, to = *copiesTo](size_t, const CString& path) {
            return CopyFolder(to, nameOf->at(path));
        };
    return list;
}

}  // namespace Tresora::Explorer
