// tresora_library_demo: the library's files of one account folder, without the main program.
//
//   tresora_library_demo --account DIR --headless
//       loads the folder tree (or makes the default one) and the library, prints what it
//       found and the missing paths, then saves both as the program does at exit and makes
//       the automatic backup.
//   tresora_library_demo --account DIR --backup DEST NAME
//   tresora_library_demo --account DIR --restore FILE
//   tresora_library_demo --account DIR --dialog import|backup|restore
//       [--password PW] [--hint HINT] [--no-sso] [--project FILE.tvf]
//
// Exits 1 when the step fails.
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/library/FolderTreeModel.h"
#include "app/library/ImportSession.h"
#include "app/library/LibraryBackup.h"
#include "app/library/LibraryStore.h"
#include "app/library/ui/BackupRestoreDlg.h"
#include "app/library/ui/ImportDlg.h"
#include "core/library/CSADirRead.h"
#include "core/ui/GuiRuntime.h"
#include "platform/CString.h"
#include "platform/PathParts.h"

namespace {

// One run's command line. An empty string means the option was not given. main tests headless,
// backup, restore and dialog in that order, so the first one set decides what runs.
struct Options {
    CString account, backupDest, backupName, restoreFile, dialog, password, hint, project;
    bool headless = false;
    bool singleSignOn = true;
};

const char* StatusText(LibraryLoadResult::Status s) {
    switch (s) {
        case LibraryLoadResult::Status::Absent: return "absent";
        case LibraryLoadResult::Status::Loaded: return "loaded";
        case LibraryLoadResult::Status::Damaged: return "damaged";
        case LibraryLoadResult::Status::Unreadable: return "unreadable";
    }
    return "?";
}

const char* TreeStatusText(TreeLoadResult::Status s) {
    switch (s) {
        case TreeLoadResult::Status::Absent: return "absent";
        case TreeLoadResult::Status::Loaded: return "loaded";
        case TreeLoadResult::Status::Damaged: return "damaged";
        case TreeLoadResult::Status::Unreadable: return "unreadable";
    }
    return "?";
}

CString In(const Options& o, const char* name) { return o.account + "/" + name; }

// The start-up load of the program: tree, then library.
bool LoadAll(const Options& o, FolderTreeModel& tree, CSADirRead& model, LibraryStore& store) {
    TreeLoadResult tr;
    // When the load fails, items it may have left are deleted first, so the default tree is built
    // from empty.
    if (!tree.LoadTree(In(o, kTreeFileName), &tr)) {
        if (!tree.IsEmpty()) tree.DeleteAllItems();
        tree.BuildDefaultTree();
        // The default tree is written at once when the file was absent or damaged, but not here
        // when it could not be read, as its content is then unknown.
        if (tr.status != TreeLoadResult::Status::Unreadable) tree.SaveTree(In(o, kTreeFileName));
    }
    std::printf("tree: %s\n", TreeStatusText(tr.status));
    if (tr.status == TreeLoadResult::Status::Damaged)
        std::printf("  %s\n", FolderTreeModel::DamagedMessage(tr).c_str());
    const LibraryLoadResult r = store.Load(In(o, kLibraryFileName), model, LibraryEnv{});
    std::printf("library: %s, %zu records, %zu entries\n", StatusText(r.status), r.records,
                model.Files().size());
    if (r.status == LibraryLoadResult::Status::Unreadable)
        std::printf("  cannot read: %s\n", FormatSystemError(r.error).c_str());
    if (r.status == LibraryLoadResult::Status::Damaged)
        std::printf("  %s\n", LibraryStore::DamagedMessage(r).c_str());
    for (const auto& p : r.missing) std::printf("  missing: %s\n", p.c_str());
    if (!r.missing.empty()) {
        CString kept;
        // The backup has to come before the save below, which writes the library without the
        // missing files' entries. kept carries the outcome to the note that is printed.
        LibraryBackup::BackupBeforePrune(o.account, kept);
        std::printf("%zu files are missing from your computer and have not been added to your "
                    "library.\n%s\n",
                    r.missing.size(), LibraryBackup::PruneBackupNote(kept).c_str());
        if (store.Save(In(o, kLibraryFileName), model) != 0) return false;
    }
    // An absent or damaged library still counts as loaded, and the run goes on with what the model
    // holds. False makes Headless and Dialog return before their own saves, so a library file that
    // could not be read is not overwritten.
    return r.status != LibraryLoadResult::Status::Unreadable;
}

int Headless(const Options& o) {
    FolderTreeModel tree;
    CSADirRead model;
    LibraryStore store;
    if (!LoadAll(o, tree, model, store)) return 1;
    FolderTreeModel::FolderList folders;
    tree.GetFolderList(folders);
    for (const auto& [key, label] : folders) std::printf("folder: %s %s\n", key.c_str(), label.c_str());
    // Exit: both files saved, then the backup.
    int err = tree.SaveTree(In(o, kTreeFileName));
    if (err != 0) std::printf("tree not saved: %s\n", FormatSystemError(err).c_str());
    const int libErr = store.Save(In(o, kLibraryFileName), model);
    if (libErr != 0) std::printf("library not saved: %s\n", FormatSystemError(libErr).c_str());
    const bool backup = LibraryBackup::AutoBackup(o.account);
    std::printf("backup: %s\n", backup ? "made" : "failed");
    // The three steps are all tried, whatever the earlier ones gave; the exit code is 0 only when
    // both saves and the backup succeeded.
    return err == 0 && libErr == 0 && backup ? 0 : 1;
}

// The main view as far as the import needs it.
class DemoImportHost : public ImportHost {
public:
    // Keeps references only, so the model and the options must outlive the host. In Dialog both
    // do.
    DemoImportHost(CSADirRead& model, const Options& o) : m_model(model), m_options(o) {}
    bool AddFileToFolder(const CString& path, const CString& key) override {
        LibraryRecord r;
        r.path = path;
        r.folderKey = key;
        r.name = Tresora::Platform::FileNameOf(path);
        // Compares the last four characters, and the path must be longer than the extension
        // itself. "/d/a.t2p" has 8 characters, so the comparison starts at position 4 and matches.
        r.encrypted = path.size() > 4 && path.compare(path.size() - 4, 4, ".t2p") == 0;
        return LibraryStore::AddLibraryEntry(m_model, r, LibraryEnv{}) == LibraryStore::AddResult::Added;
    }
    void ShowFolder(const CString& key) override { std::printf("showing folder %s\n", key.c_str()); }
    void GetMasterCredentials(Tresora::Platform::Secret& password, CString& hint) override {
        password.Assign(m_options.password);
        hint = m_options.hint;
    }
    void ShowSummary(const CString& message, const std::vector<ImportRow>& rows) override {
        ShowImportSummary(message, rows, nullptr);
    }

private:
    CSADirRead& m_model;
    const Options& m_options;
};

int Dialog(const Options& o) {
    // Backup and restore work on the account folder directly, so neither the tree nor the library
    // is loaded for them.
    if (o.dialog == "backup" || o.dialog == "restore") {
        BackupRestoreDlg dlg(nullptr, o.dialog == "backup" ? BackupRestoreDlg::Backup
                                                           : BackupRestoreDlg::Restore,
                             o.account);
        const int rc = dlg.ShowModal();
        // Cancelling is a normal way out and gives 0; a dialog that ends with another code counts
        // as failed.
        return rc == wxID_OK || rc == wxID_CANCEL ? 0 : 1;
    }
    // An unknown dialog name is refused before LoadAll, which can write to the account folder.
    if (o.dialog != "import") return 1;
    FolderTreeModel tree;
    CSADirRead model;
    LibraryStore store;
    if (!LoadAll(o, tree, model, store)) return 1;
    FolderTreeModel::FolderList folders;
    tree.GetFolderList(folders);
    DemoImportHost host(model, o);
    ImportDlg dlg(nullptr, host, folders, o.singleSignOn, o.project);
    // The host adds imported files to model in memory, so they reach the library file only through
    // this save. Leaving the dialog any other way drops them and still returns 0.
    if (dlg.ShowModal() == wxID_OK) return store.Save(In(o, kLibraryFileName), model) == 0 ? 0 : 1;
    return 0;
}

// Returns false for an unknown option, a missing value or a command line without --account; main
// then prints the usage.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument as the option's value and moves i onto it, so the loop does
        // not read it as an option. With --account at 1, the value is argument 2 and the loop goes
        // on at 3. The value is taken as it stands, even when it begins with dashes.
        auto next = [&](CString& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        bool ok = true;
        // --backup reads two values from left to right, the destination and then the name, and
        // fails when either is missing.
        if (a == "--account") ok = next(o.account);
        else if (a == "--headless") o.headless = true;
        else if (a == "--backup") ok = next(o.backupDest) && next(o.backupName);
        else if (a == "--restore") ok = next(o.restoreFile);
        else if (a == "--dialog") ok = next(o.dialog);
        else if (a == "--password") ok = next(o.password);
        else if (a == "--hint") ok = next(o.hint);
        else if (a == "--project") ok = next(o.project);
        else if (a == "--no-sso") o.singleSignOn = false;
        else ok = false;
        if (!ok) return false;
    }
    return !o.account.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s --account DIR (--headless | --backup DEST NAME | --restore FILE | "
                     "--dialog import|backup|restore [--password PW] [--hint HINT] [--no-sso] "
                     "[--project FILE])\n",
                     argv[0]);
        return 1;
    }
    // Headless, backup and restore runs return before wxWidgets is started; only --dialog gets
    // that far.
    if (o.headless) return Headless(o);
    if (!o.backupDest.empty()) {
        LibraryBackup job(o.account, o.backupDest, o.backupName);
        const bool ok = job.Backup();
        if (ok) std::printf("%s\n", job.ArchivePath().c_str());
        return ok ? 0 : 1;
    }
    if (!o.restoreFile.empty()) return RestoreLibraryBackup(o.restoreFile, o.account) ? 0 : 1;
    if (o.dialog.empty()) return 1;
    // wxWidgets is told of the program name alone, so it does not try to parse this program's
    // options.
    int wxArgc = 1;
    // The application object must be set before wxEntryStart, which would otherwise look for one
    // declared by macro. wxEntryCleanup deletes it.
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(wxArgc, argv)) return 1;
    wxTheApp->CallOnInit();
    Tresora::UI::InstallGuiRuntime();
    // No main loop is run, because ShowModal runs its own. The dialogs are locals of the function
    // called here, so they are destroyed before the toolkit is shut down.
    const int rc = Dialog(o);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
