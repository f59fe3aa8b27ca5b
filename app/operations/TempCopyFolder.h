#pragma once
// A private folder (0700) for the encrypted copies an operation packs: made beside the
// output, one sub-folder per item so each copy takes the name it would take beside its
// source, and removed with everything in it when the object goes, on every path. A folder of
// copies that a killed run left in the same place (".tresora-copies-XXXXXX" that no run
// holds) is removed when the next one is made there.
#include "platform/CString.h"
#include "platform/UniqueFd.h"

namespace Tresora::UI {

class TempCopyFolder {
public:
    // Creates the folder inside parent; Valid() tells whether it could.
    explicit TempCopyFolder(const CString& parent);
    ~TempCopyFolder();
    TempCopyFolder(const TempCopyFolder&) = delete;
    TempCopyFolder& operator=(const TempCopyFolder&) = delete;

    bool Valid() const { return !m_path.empty(); }
    const CString& Path() const { return m_path; }
    // A new sub-folder for item index; empty when it cannot be made.
    CString ItemFolder(size_t index);

private:
    CString m_path;
    Tresora::Platform::UniqueFd m_fd;  // the folder, holding its in-use lock (StaleTemporaries)
};

}  // namespace Tresora::UI
