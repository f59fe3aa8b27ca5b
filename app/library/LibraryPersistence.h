#pragma once
// Where the library file is read from and written to. The library store implements it; the
// view's load and save steps (progress, counts, the report of missing files) sit on top.
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "core/library/CSADirRead.h"

namespace Tresora::UI {

class LibraryPersistence {
public:
    enum class LoadStatus { Absent, Loaded, Damaged, Unreadable };
    struct LoadResult {
        LoadStatus status = LoadStatus::Absent;
        // Paths of entries whose files are gone (outside the cloud folders), in file order.
        std::vector<CString> missing;
        // A text for the user when the file was damaged or unreadable.
        CString message;
        // The line under the summary of missing files (where their entries were kept).
        CString extraText;
    };

    virtual ~LibraryPersistence() = default;
    // Fills model (which is empty) from the file at path; every entry gets its folderKey.
    virtual LoadResult Load(const CString& path, CSADirRead& model) = 0;

    // The same load in three steps, so that the rows can show before the files are looked
    // at: BeginLoad fills model with an entry for every record and says how the file was
    // read; CheckFiles looks at the files, on any thread, without touching the model (which
    // the window's thread may read and change meanwhile); EndLoad, on the window's thread,
    // drops the entries whose files are gone and gives what Load gives. By default BeginLoad
    // is the whole Load.
    virtual LoadStatus BeginLoad(const CString& path, CSADirRead& model) {
        m_begun = Load(path, model);
        return m_begun.status;
    }
    virtual void CheckFiles() {}
    virtual LoadResult EndLoad(CSADirRead& model) {
        (void)model;
        return std::move(m_begun);
    }
    // Writes model to path; false (the file as it was) on failure.
    virtual bool Save(const CString& path, CSADirRead& model) = 0;
    // The dated automatic backup of the account folder made at exit.
    virtual void AutoBackup() {}

private:
    LoadResult m_begun;
};

}  // namespace Tresora::UI
