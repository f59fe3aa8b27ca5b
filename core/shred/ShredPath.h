#pragma once
// One name as the shredder deals with it: the folder that holds it, opened once, and what the
// name referred to when it was examined (without following a link). Every later step works
// relative to that folder and checks that the name still refers to the same file, so a name
// swapped for a link or another file in between is never acted on.
#include <sys/stat.h>

#include <map>
#include <memory>

#include "platform/CString.h"
#include "platform/UniqueFd.h"

namespace Tresora::ShredUtils::Detail {

// An open folder that several names in it share (a batch of files in few folders); closed
// when the last of them lets go.
class OpenFolder {
public:
    explicit OpenFolder(int fd) : m_fd(fd) {}
    int Fd() const { return m_fd.Get(); }

private:
    Platform::UniqueFd m_fd;
};

// The folders opened for one batch, by the path they were opened by.
using OpenFolders = std::map<CString, std::shared_ptr<OpenFolder>>;

class ShredPath {
public:
    ShredPath() = default;
    ShredPath(const ShredPath&) = delete;
    ShredPath& operator=(const ShredPath&) = delete;

    // Opens the folder and examines the name. False with Error() set when either fails;
    // a path that ends in '/' or names "." or ".." fails with EISDIR. With shared, a folder
    // already opened for the batch by the same path is used again, and one opened here is
    // added to it.
    bool Examine(const CString& path, OpenFolders* shared = nullptr);

    int FolderFd() const { return m_dir ? m_dir->Fd() : -1; }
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
    std::shared_ptr<OpenFolder> m_dir;
    CString m_name;
    struct stat m_status {};
    int m_error = 0;
};

// The text a refusal of something that is not a regular file gives.
extern const char* const kNotRegularFileText;

}  // namespace Tresora::ShredUtils::Detail
