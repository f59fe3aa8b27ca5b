/*
 * Two panels that implement the frame's view and pane interfaces with fixed answers: their
 * commands do nothing and their queries describe an empty library. The exceptions are in
 * PlaceholderView, which remembers whether the notes panel is shown and hands out a shared
 * new-version flag.
 */
#pragma once
// Empty stand-ins for the library view and the library tree pane, shown until the real ones
// are wired into the frame. They hold no library: nothing is saved or backed up from them.
#include <wx/panel.h>

#include "app/shell/LibraryPane.h"
#include "app/shell/MainView.h"

namespace Tresora::UI {

// The window and the MainView interface are one object, so the parent window that destroys the
// panel ends the interface pointer's life as well.
class PlaceholderView : public wxPanel, public Tresora::Shell::MainView {
public:
    explicit PlaceholderView(wxWindow* parent);

    int GetSelectedCount() const override { return 0; }
    int GetNotesSelectedCount() const override { return 0; }
    bool IsNotesPanelShown() const override { return m_notes; }
    bool IsSelectedFileEncrypted() const override { return false; }
    bool IsLibraryModified() const override { return false; }
    // This must agree with the counts of 0 above, and with the library being neither modified nor
    // writable.
    bool IsLibraryEmpty() const override { return true; }
    int GetOpenFileCount() const override { return 0; }
    int GetNotesViewMode() const override { return 1; }
    bool IsBusy() const override { return false; }
    bool IsLibraryWritable() const override { return false; }
    CString GetLibraryPath() const override { return CString(); }
    // Returns another owner of the same flag, so a holder can still set or read it after the view
    // is gone.
    std::shared_ptr<std::atomic<bool>> GetNewVersionFlag() override { return m_newVersion; }

    void ReloadLibrary() override {}
    void RefreshList() override {}
    void SaveLibrary(const CString&) override {}
    void BackupLibraryOnExit() override {}
    void AddFiles() override {}
    void AddFolder() override {}
    void AddDroppedFiles(const std::vector<CString>&) override {}
    void RemoveSelectedFiles() override {}
    void ShowImportDialog(const CString&) override {}
    void ShowBackupDialog() override {}
    void ShowRestoreDialog() override {}
    void SelectAllShown(bool) override {}
    void SetZoom(int) override {}
    void RunOperation(int, bool, const CString&, bool) override {}
    void EncryptToFolder(const CString&) override {}
    void DecryptToFolder(const CString&) override {}
    void EmailSelectedFiles() override {}
    void CreateSelfExtractor() override {}
    void ChangeLibraryPassword() override {}
    void ShredSelectedFiles() override {}
    void CancelOperation() override {}
    void OpenSelectedFile() override {}
    void ShowOpenFiles() override {}
    void ShowOriginalFilename() override {}
    void ShowShellProperties() override {}
    void OpenFileLocation() override {}
    void ShowFileProperties() override {}
    // The one command with an effect: IsNotesPanelShown gives back the value set here, though no
    // panel appears.
    void ShowNotesPanel(bool show) override { m_notes = show; }
    void AddNote() override {}
    void EditSelectedNote() override {}
    void DeleteSelectedNotes() override {}
    void SetNotesViewMode(int) override {}
    void ShowSecureNotesOptions() override {}
    void LockLibrary() override {}
    void ShowTimeoutSettings() override {}
    void ShowPasswordSettings() override {}
    void ShowRandomPassword() override {}

private:
    bool m_notes = false;
    // Created with the view, so GetNewVersionFlag has a flag to return from the start; it begins
    // as false.
    std::shared_ptr<std::atomic<bool>> m_newVersion = std::make_shared<std::atomic<bool>>(false);
};

// Keeps no state at all: it knows no folder, so the current folder is empty and both folder tests
// answer false whatever the path.
class PlaceholderPane : public wxPanel, public Tresora::Shell::LibraryPane {
public:
    explicit PlaceholderPane(wxWindow* parent);
    void SaveTree() override {}
    void SetZoom(int) override {}
    void RefreshCloudFolders(bool) override {}
    void ShowCloudProviders() override {}
    CString GetCurrentFolder() const override { return CString(); }
    bool IsCloudFolder(const CString&) const override { return false; }
    bool HasFolder(const CString&) const override { return false; }
    // The count is dropped and the returned string is empty for any folder.
    CString SetFolderCount(const CString&, int) override { return CString(); }
};

}  // namespace Tresora::UI
