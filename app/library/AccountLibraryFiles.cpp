/*
 * Ties the library and tree files of one account folder to the classes that read and write them,
 * and turns their results into statuses and texts for the user. A library load has three steps,
 * BeginLoad, CheckFiles and EndLoad, which hand the cloud folders, the path and the first result
 * on through members. They must therefore run in that order, and one object can carry only one
 * load at a time; Load runs all three in a row.
 */
#include "app/library/AccountLibraryFiles.h"

#include "app/library/LibraryBackup.h"

namespace Tresora::UI {

AccountLibraryFiles::AccountLibraryFiles(CString accountFolder, CloudFolderFinder findCloudFolders)
    : m_account(std::move(accountFolder)), m_findCloudFolders(std::move(findCloudFolders)) {}

CString AccountLibraryFiles::LibraryPath() const { return m_account + "/" + kLibraryFileName; }

CString AccountLibraryFiles::TreePath() const { return m_account + "/" + kTreeFileName; }

LibraryPersistence::LoadResult AccountLibraryFiles::Load(const CString& path,
                                                         CSADirRead& model) {
    BeginLoad(path, model);
    CheckFiles();
    return EndLoad(model);
}

LibraryPersistence::LoadStatus AccountLibraryFiles::BeginLoad(const CString& path,
                                                              CSADirRead& model) {
    // Renewed before the other steps, since CheckFiles and EndLoad both work with m_env; without a
    // finder the list is emptied.
    m_env.cloudFolders = m_findCloudFolders ? m_findCloudFolders() : std::vector<CString>();
    m_loading = path;
    // The whole result is kept for EndLoad, which builds the messages; the caller gets only the
    // status at this point.
    m_begun = m_store.BeginLoad(path, model);
    switch (m_begun.status) {
        case LibraryLoadResult::Status::Absent: return LoadStatus::Absent;
        case LibraryLoadResult::Status::Loaded: return LoadStatus::Loaded;
        case LibraryLoadResult::Status::Damaged: return LoadStatus::Damaged;
        case LibraryLoadResult::Status::Unreadable: break;
    }
    return LoadStatus::Unreadable;
}

void AccountLibraryFiles::CheckFiles() { m_store.CheckFiles(m_env); }

LibraryPersistence::LoadResult AccountLibraryFiles::EndLoad(CSADirRead& model) {
    // The result is moved out and the member reset, so nothing of this load, such as its missing
    // entries, carries over into a later one.
    LibraryLoadResult loaded = std::move(m_begun);
    m_begun = LibraryLoadResult();
    m_store.EndLoad(model, m_env, loaded);
    const CString& path = m_loading;
    LoadResult result;
    switch (loaded.status) {
        case LibraryLoadResult::Status::Absent: result.status = LoadStatus::Absent; break;
        case LibraryLoadResult::Status::Loaded: result.status = LoadStatus::Loaded; break;
        case LibraryLoadResult::Status::Damaged:
            result.status = LoadStatus::Damaged;
            result.message = LibraryStore::DamagedMessage(loaded);
            break;
        case LibraryLoadResult::Status::Unreadable:
            result.status = LoadStatus::Unreadable;
            // The status is Unreadable either way; the flag decides only whether the user gets a
            // text.
            if (loaded.reportError)
                result.message = "The library file \"" + path + "\" could not be read (" +
                                 FormatSystemError(loaded.error) +
                                 "). It will not be changed during this session.";
            break;
    }
    result.missing = std::move(loaded.missing);
    // The view saves the library without the missing entries right after the summary: keep
    // the files as they were first.
    if (!result.missing.empty()) {
        CString archive;
        // A failed backup does not fail the load: the missing entries are still reported, only
        // without the note about the archive.
        if (LibraryBackup::BackupBeforePrune(m_account, archive))
            result.extraText = LibraryBackup::PruneBackupNote(archive);
    }
    return result;
}

bool AccountLibraryFiles::Save(const CString& path, CSADirRead& model) {
    // The store returns 0 for success; the caller learns only whether the save worked, not the
    // error number.
    return m_store.Save(path, model) == 0;
}

void AccountLibraryFiles::AutoBackup() {
    if (m_store.SaveAllowed()) LibraryBackup::AutoBackup(m_account);
}

CString AccountLibraryFiles::LoadTree(FolderTreeModel& tree) {
    TreeLoadResult loaded;
    tree.LoadTree(TreePath(), &loaded);
    // A file that loads but holds no items is treated like a missing one: the default tree is
    // built and no message is returned.
    if (loaded.status == TreeLoadResult::Status::Loaded && !tree.IsEmpty()) return CString();
    // Clears whatever the load left in the tree, so that the default folders do not mix with it.
    tree.DeleteAllItems();
    tree.BuildDefaultTree();
    // The check comes first so that a file which must not be replaced keeps its contents; the
    // default tree is then used in memory only.
    if (tree.SaveAllowed()) tree.SaveTree(TreePath());
    if (loaded.status == TreeLoadResult::Status::Damaged)
        return FolderTreeModel::DamagedMessage(loaded);
    if (loaded.status == TreeLoadResult::Status::Unreadable)
        return "The folder tree file \"" + TreePath() + "\" could not be read (" +
               FormatSystemError(loaded.error) + "). It will not be changed during this session.";
    return CString();
}

int AccountLibraryFiles::SaveTree(FolderTreeModel& tree) { return tree.SaveTree(TreePath()); }

}  // namespace Tresora::UI
