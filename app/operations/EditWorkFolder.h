#pragma once
// The private places of an edit session: its work folder ("T2P" + 8 random hex digits, 0700,
// in the private runtime folder), locked on its own descriptor for as long as the session
// lives, and the session mutex of a program (a lock file held for the life of the process).
#include "platform/CString.h"
#include "platform/UniqueFd.h"

namespace Tresora::Operations {

class EditWorkFolder {
public:
    EditWorkFolder() = default;
    ~EditWorkFolder();
    EditWorkFolder(const EditWorkFolder&) = delete;
    EditWorkFolder& operator=(const EditWorkFolder&) = delete;

    // Creates a new work folder in parent (the private runtime folder when empty) and locks
    // it. False with error set to the cause when the folder cannot be made or locked.
    bool Create(CString& error, const CString& parent = {});

    const CString& Path() const { return m_path; }
    bool IsCreated() const { return bool(m_fd); }

    // Shreds everything below the folder and removes it; then lets go of the lock. True when
    // the folder is gone.
    bool Shred();
    // Lets go of the lock and forgets the folder, leaving it as it is.
    void Release();

    // True when some live session holds the lock of the folder at path.
    static bool IsLocked(const CString& path);
    // True when the last component of path has the form of a work folder's name.
    static bool IsWorkFolderName(const CString& path);

private:
    CString m_path;
    Platform::UniqueFd m_fd;
};

// Shreds every regular file below folder and removes it and its subfolders. Symbolic links
// are removed themselves, never followed. True when the folder is gone (or never existed).
bool ShredFolderTree(const CString& folder);

// A program's session mutex: an exclusive lock on "<name>.lock" in the private runtime folder,
// held from the first Acquire until the process ends.
class SessionMutex {
public:
    enum class Result { Created, AlreadyExists, Failed };
    // Takes the lock named name (a GUID text). Created when this call took it, AlreadyExists
    // when another process or an earlier call of this one holds it.
    static Result Acquire(const CString& name, const CString& folder = {});
};

}  // namespace Tresora::Operations
