#pragma once
// The list of a batch: every regular file below the folders (links never followed) and the
// files named, each once, in order. Leftovers of an interrupted run (half outputs, shred
// stand-ins) are removed as they are met and never listed; nor are the suite's own files.
#include <vector>

#include "core/batch/BatchObserver.h"
#include "core/batch/WorkFolders.h"
#include "platform/CString.h"

namespace Tresora::Batch {

struct ScannedFile {
    CString path;
    FileOrigin origin;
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

    BatchObserver& m_observer;
    std::vector<CString> m_ownFolders;
    CString m_lastFolder;
    CString m_lastFolderReal;
};

}  // namespace Tresora::Batch
