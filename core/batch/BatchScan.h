#pragma once
// The list of a batch: every regular file below the folders (links never followed) and the
// files named, each once, in order, each pinned as it was listed. Leftovers of an interrupted
// run (half outputs, shred stand-ins) are removed as they are met and never listed, named or
// found in a folder; nor are the suite's own files found in a folder.
#include <sys/stat.h>

#include <vector>

#include "core/batch/BatchObserver.h"
#include "core/batch/WorkFolders.h"
#include "platform/CString.h"

namespace Tresora::Batch {

struct ScannedFile {
    CString path;
    FileOrigin origin;
    // The file as it was listed (lstat, never through a link): what a step that replaces or
    // removes it makes sure its name still holds. Not pinned when it could not be looked at.
    bool pinned = false;
    struct stat listed = {};
};

class BatchScan {
public:
    explicit BatchScan(BatchObserver& observer) : m_observer(observer) {}

    // Appends the files to list; false when a folder could not be read whole (told as a note).
    // fileRoots: the folder each file was listed from (BatchPlan::fileRoots).
    bool Collect(const std::vector<CString>& folders, const std::vector<CString>& files,
                 std::vector<ScannedFile>& list, const std::vector<CString>& fileRoots = {});

private:
    // True when a file the scan met is to be listed.
    bool Keep(const CString& path, const CString& folder);
    // True (and removed, and noted) when path is what an interrupted run left: half an output
    // or a file it was shredding, never the user's file.
    bool IsLeftover(const CString& path);

    BatchObserver& m_observer;
    std::vector<CString> m_ownFolders;
    CString m_lastFolder;
    CString m_lastFolderReal;
};

}  // namespace Tresora::Batch
