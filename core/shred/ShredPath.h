#pragma once
// One name as the shredder deals with it: the folder that holds it, opened once, and what the
// name referred to when it was examined (without following a link). Every later step works
// relative to that folder and checks that the name still refers to the same file, so a name
// swapped for a link or another file in between is never acted on.
#include <sys/stat.h>

#include "platform/CString.h"

namespace Tresora::ShredUtils::Detail {

class ShredPath {
public:
    ShredPath() = default;
    ~ShredPath();
    ShredPath(const ShredPath&) = delete;
    ShredPath& operator=(const ShredPath&) = delete;

    // Opens the folder and examines the name. False with Error() set when either fails;
    // a path that ends in '/' or names "." or ".." fails with EISDIR.
    bool Examine(const CString& path);

    int FolderFd() const { return m_dirFd; }
    const CString& Name() const { return m_name; }
    const struct stat& Status() const { return m_status; }
    int Error() const { return m_error; }
    bool IsRegularFile() const { return S_ISREG(m_status.st_mode); }

    // True when name (in the same folder) now refers to the file examined.
    bool StillRefersTo(const char* name) const;
    // True when an open descriptor is the file examined.
    bool IsSameFile(int fd) const;

    // fsync of the folder.
    bool SyncFolder() const;

private:
    int m_dirFd = -1;
    CString m_name;
    struct stat m_status {};
    int m_error = 0;
};

// The text a refusal of something that is not a regular file gives.
extern const char* const kNotRegularFileText;

}  // namespace Tresora::ShredUtils::Detail
