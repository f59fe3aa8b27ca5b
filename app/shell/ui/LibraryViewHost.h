#pragma once
// The library view inside the main window: the LibraryController over the account folder's
// library files, its window (CTresoraView) and the seams the controller needs, answering the
// frame's MainView calls. The folder tree belongs to the library tree pane (LibraryTreePane),
// which the frame docks beside the view and which saves it at exit.
#include <memory>

#include "app/accounts/ui/TimeoutSettingsDlg.h"
#include "app/library/AccountLibraryFiles.h"
#include "app/library/Desktop.h"
#include "app/library/FolderTreeModel.h"
#include "app/library/InactivityTimer.h"
#include "app/library/Launcher.h"
#include "app/library/LibraryClock.h"
#include "app/library/LibraryController.h"
#include "app/library/LibraryFrame.h"
#include "app/library/OperationRunner.h"
#include "app/operations/ui/WxOperationRunner.h"
#include "app/shell/ui/LoggedOnAccount.h"
#include "app/library/ShellServices.h"
#include "app/library/ui/CTresoraView.h"
#include "app/library/ui/ProjectView.h"
#include "app/library/ui/WindowLock.h"
#include "app/notes/NotesAccount.h"
#include "app/notes/SecureNotesStore.h"
#include "app/shell/LibraryPane.h"
#include "app/shell/MainView.h"
#include "app/shell/ui/Placeholders.h"

namespace Tresora::UI {

// The account folder of the process's account store: the documents folder and
// "Tresora2Professional"; empty without a home folder.
CString DefaultAccountFolder();

class LibraryTreePane;
class SecureNotesListDlg;

class LibraryViewHost : public Tresora::Shell::MainView, private ShellServices, private PanelHost {
public:
    LibraryViewHost(CString accountFolder, LibraryFrame& frame);
    ~LibraryViewHost() override;

    // Makes the tree pane's window; call once, before CreateWindow.
    LibraryTreePane* CreatePane(wxWindow* parent);
    // What the inactivity lock needs of the program (logon, secrets); set before CreateWindow.
    WindowLock::Seams& LockSeams() { return m_lockSeams; }
    // The logged-on user's master password and hint, for the import and the secure notes
    // (none: the account store's).
    std::function<void(Tresora::Platform::Secret& password, CString& hint)> masterCredentials;
    // Makes the view's window and starts the inactivity timer; call once.
    wxWindow* CreateWindow(wxWindow* parent);
    // The runner of the batch operations, on the main window: top stays enabled while an
    // operation works, makeFileProgress gives each run its "Current File:" bar. Until this is
    // called the operations say they are not available.
    void AttachOperations(wxWindow* top,
                          std::function<std::unique_ptr<ProgressItem>()> makeFileProgress);
    WxOperationRunner* Operations() { return m_operations.get(); }
    // The inactivity lock (none before CreateWindow).
    WindowLock* Lock() const { return m_lock.get(); }
    // The tree pane (none before CreatePane).
    LibraryTreePane* Pane() const { return m_pane; }
    AccountLibraryFiles& Files() { return m_files; }
    LibraryController& Controller() { return m_controller; }
    // The secure notes and their panel (none before CreateWindow).
    SecureNotesStore& Notes() { return m_notes; }
    SecureNotesListDlg* NotesList() const { return m_notesList; }

    // MainView
    int GetSelectedCount() const override;
    int GetNotesSelectedCount() const override;
    bool IsNotesPanelShown() const override { return m_panels.PanelShown() == 1; }
    bool IsSelectedFileEncrypted() const override;
    bool IsLibraryModified() const override { return m_controller.IsModified(); }
    bool IsLibraryEmpty() const override;
    int GetOpenFileCount() const override;
    int GetNotesViewMode() const override;
    bool IsBusy() const override { return m_controller.IsBusy(); }
    bool IsLibraryWritable() const override { return m_controller.LibraryWritable(); }
    CString GetLibraryPath() const override { return m_controller.LibraryPath(); }
    std::shared_ptr<std::atomic<bool>> GetNewVersionFlag() override {
        return m_controller.NewVersionFlag();
    }

    void ReloadLibrary() override { m_controller.ReloadLibrary(); }
    void RefreshList() override { m_controller.RefreshList(); }
    void SaveLibrary(const CString& path) override { m_controller.SaveLibrary(path); }
    void BackupLibraryOnExit() override { m_files.AutoBackup(); }
    void AddFiles() override { m_controller.AddFiles(); }
    void AddFolder() override { m_controller.AddFolder(); }
    void AddDroppedFiles(const std::vector<CString>& paths) override {
        m_controller.AddDroppedFiles(paths);
    }
    void RemoveSelectedFiles() override { m_controller.RemoveSelectedFiles(); }
    // The old-project import into a folder of the tree.
    void ShowImportDialog(const CString& path) override;
    void ShowBackupDialog() override;
    // After a restore the tree and the library are read again from the restored files.
    void ShowRestoreDialog() override;
    void SelectAllShown(bool select) override;
    void SetZoom(int) override {}
    void RunOperation(int kind, bool selectedOnly, const CString& folder,
                      bool refreshCloud) override {
        m_controller.RunOperation(kind, selectedOnly, folder, refreshCloud);
    }
    void EncryptToFolder(const CString& folder) override { m_controller.EncryptToFolder(folder); }
    void DecryptToFolder(const CString& folder) override { m_controller.DecryptToFolder(folder); }
    void EmailSelectedFiles() override { m_controller.EmailSelectedFiles(); }
    void CreateSelfExtractor() override { m_controller.CreateSelfExtractor(); }
    void ChangeLibraryPassword() override { m_controller.ChangeLibraryPassword(); }
    void ShredSelectedFiles() override { m_controller.ShredSelectedFiles(); }
    void CancelOperation() override { m_controller.CancelOperation(); }
    void OpenSelectedFile() override { m_controller.OpenSelectedFile(); }
    void ShowOpenFiles() override;
    void ShowOriginalFilename() override { m_controller.ShowOriginalFilename(); }
    // The file manager's properties of the one selected file; where no file manager answers,
    // the program's own properties window.
    void ShowShellProperties() override;
    // The file manager shows the selected file in its folder.
    void OpenFileLocation() override {
        ShowSelectedFileLocation(m_desktop, m_controller.GetSelectedFilePath());
    }
    // The program's properties window for exactly one selected file.
    void ShowFileProperties() override;
    void ShowNotesPanel(bool show) override;
    // The note commands act on the notes panel while it shows.
    void AddNote() override;
    void EditSelectedNote() override;
    void DeleteSelectedNotes() override;
    void SetNotesViewMode(int mode) override;
    void ShowSecureNotesOptions() override;
    void LockLibrary() override;
    void ShowTimeoutSettings() override;
    void ShowPasswordSettings() override;
    void ShowRandomPassword() override;

private:
    // The logged-on account as the notes store sees it: the master credentials and the
    // account folder.
    class NotesAccountOfHost : public NotesAccount {
    public:
        explicit NotesAccountOfHost(LibraryViewHost& host) : m_host(host) {}
        Tresora::Platform::Secret GetPassword() const override;
        CString GetHint() const override;
        CString GetFolder() const override { return m_host.m_files.AccountFolder(); }

    private:
        void Credentials(Tresora::Platform::Secret& password, CString& hint) const;
        LibraryViewHost& m_host;
    };

    // Reads the notes store once with the password of the logon, which puts a store that an
    // earlier version saved under the empty password under this one; nothing of it is kept.
    void SettleNotesStore();

    // PanelHost
    CString NotesLocation() override;
    bool AskNotesLocation() override;
    void OpenNotes() override;
    void ShowNotesList(bool show) override;
    void ShowLibraryList(bool show) override;
    int ActivateRibbonCategory(const CString& name) override {
        return m_frame.ActivateRibbonCategory(name);
    }
    void ShowTreePane(bool show) override { m_frame.ShowLibraryPane(show); }
    void WriteMainView(int panel) override;

    // ShellServices
    CString GetAccountFolder() override { return m_files.AccountFolder(); }
    bool HasMasterPassword() override;
    Tresora::Platform::Secret GetMasterPassword() override;
    std::vector<CString> PickFiles(const CString& title, const CString& filter) override;
    CString PickFolder(const CString& title) override;
    void ShowSummary(int kind, int resultClass, const CString& message, const CString& extraText,
                     const std::vector<ReportRow>& rows) override;
    void ShowHelpTopic(int topic) override;
    void ShowFileProperties(const CString& folder, const CString& name) override;

    // Before the operations are attached a request says they are not available.
    struct PendingRunner : OperationRunner {
        void Run(const OperationRequest& request) override;
    };
    // The runner the controller calls: the attached one, else the pending one.
    struct Runner : OperationRunner {
        LibraryViewHost& host;
        explicit Runner(LibraryViewHost& h) : host(h) {}
        void Run(const OperationRequest& request) override;
        void RunWork(WorkProgress& view, const std::function<void(WorkProgress&)>& work) override;
    };

    AccountLibraryFiles m_files;
    LibraryTreePane* m_pane = nullptr;
    mutable LibraryController m_controller;
    LibraryFrame& m_frame;
    PendingRunner m_pending;
    Runner m_runner{*this};
    // The account the operations re-key; it outlives the runner that points to it.
    std::unique_ptr<LoggedOnAccount> m_operationAccount;
    std::unique_ptr<WxOperationRunner> m_operations;
    XdgDesktop m_desktop;
    WindowLock::Seams m_lockSeams;
    std::unique_ptr<WindowLock> m_lock;
    LibraryClock m_clock;
    ProcessLauncher m_launcher;
    CTresoraView* m_view = nullptr;
    PanelSwitcher m_panels{*this};
    NotesAccountOfHost m_notesAccount{*this};
    SecureNotesStore m_notes{m_notesAccount};
    SecureNotesListDlg* m_notesList = nullptr;  // a child of the view's notes slot
};

// The library tree pane as the main frame docks it: the tree of the account folder's tree
// file, beside the host's library view, with its cloud side.
class LibraryTreePane : public ProjectView, public Tresora::Shell::LibraryPane {
public:
    LibraryTreePane(wxWindow* parent, const CString& accountFolder, Desktop& desktop,
                    std::function<LibraryController*()> libraryView, LibraryFrame& frame,
                    const TreePaneCloudMaker& makeCloud)
        : ProjectView(parent, accountFolder, desktop, std::move(libraryView), &frame, makeCloud) {}

    void SaveTree() override { Controller().SaveTree(); }
    void SetZoom(int zoom) override { ProjectView::SetZoom(zoom); }
    void RefreshCloudFolders(bool existingOnly) override {
        ProjectView::RefreshCloudFolders(existingOnly);
    }
    void ShowCloudProviders() override { ProjectView::ShowCloudProviders(); }
    CString GetCurrentFolder() const override { return Controller().GetCurrentFolder(); }
    bool IsCloudFolder(const CString& key) const override {
        return Controller().IsCloudFolder(key);
    }
    bool HasFolder(const CString& key) const override { return Controller().HasFolder(key); }
    CString SetFolderCount(const CString& key, int count) override {
        return Controller().SetFolderCount(key, count);
    }
};

}  // namespace Tresora::UI
