#pragma once
// The folders a batch works in, each reached again from the root the user named without
// following a link (VerifiedFolder) and held open while its files are worked on, so that a
// folder renamed or swapped for a link after the scan can never lead the work elsewhere.
#include <map>
#include <memory>

#include "core/engine/VerifiedFolder.h"
#include "platform/CString.h"

namespace Tresora::Batch {

// Where a file of the list came from: a folder scan (below root, in the folder relative to
// it) or a name given by the user.
struct FileOrigin {
    CString root;
    CString folder;
    bool scanned = false;
};

class WorkFolders {
public:
    WorkFolders() = default;
    WorkFolders(const WorkFolders&) = delete;
    WorkFolders& operator=(const WorkFolders&) = delete;

    // The path through which a file is worked on: inside its folder reached again from its
    // root, or its own path when it was named. False (with errno) when that folder cannot be
    // reached that way any more. The folder stays open until Release.
    bool WorkPath(const CString& path, const FileOrigin& origin, CString& work);
    void Release();
    // The text of work paths made by WorkPath, with the path the user knows in their place.
    CString Shown(const CString& text) const;

private:
    struct OpenFolder {
        std::unique_ptr<Security::VerifiedFolder> folder;
        CString shown;  // the folder's path as the user knows it, with a trailing '/'
    };
    std::map<CString, OpenFolder> m_open;
};

}  // namespace Tresora::Batch
