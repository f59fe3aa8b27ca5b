#pragma once
// The library's files of one account folder as the main view and the frame use them: the
// library file through LibraryStore (with the backup taken before a load drops missing
// entries), the folder tree through FolderTreeModel (the default tree when the file is missing
// or damaged) and the automatic backup at exit.
#include <functional>
#include <vector>

#include "app/library/FolderTreeModel.h"
#include "app/library/LibraryPersistence.h"
#include "app/library/LibraryStore.h"
#include "platform/CString.h"

namespace Tresora::UI {

class AccountLibraryFiles : public LibraryPersistence {
public:
    // The folders of the cloud providers found now (the cloud side detects them).
    using CloudFolderFinder = std::function<std::vector<CString>()>;

    // Without a finder no cloud folder is known.
    explicit AccountLibraryFiles(CString accountFolder, CloudFolderFinder findCloudFolders = {});

    const CString& AccountFolder() const { return m_account; }
    CString LibraryPath() const;
    CString TreePath() const;

    // The detected cloud providers' folders, for the load's silent drop of their entries (each
    // load detects them afresh).
    LibraryEnv& Env() { return m_env; }

    // LibraryPersistence
    LoadResult Load(const CString& path, CSADirRead& model) override;
    LoadStatus BeginLoad(const CString& path, CSADirRead& model) override;
    void CheckFiles() override;
    LoadResult EndLoad(CSADirRead& model) override;
    bool Save(const CString& path, CSADirRead& model) override;
    // Skipped while the library file could not be read (nothing of this session is kept).
    void AutoBackup() override;

    // Loads the tree file into tree; when it is missing, damaged or unreadable the tree becomes
    // the default tree, written out unless saving it is blocked. Returns the text to show the
    // user ("" when there is nothing to tell).
    CString LoadTree(FolderTreeModel& tree);
    // 0 or errno (ECANCELED while the tree file may not be replaced).
    int SaveTree(FolderTreeModel& tree);

private:
    CString m_account;
    CloudFolderFinder m_findCloudFolders;
    LibraryStore m_store;
    LibraryEnv m_env;
    CString m_loading;               // the file of the load in steps
    LibraryLoadResult m_begun;       // what its first step found
};

}  // namespace Tresora::UI
