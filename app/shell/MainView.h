#pragma once
// The members of the library view that the main frame uses, as an interface: the frame and
// its command table reach the view only through it. The library view implements it; until it
// is wired in, the frame shows an empty stand-in.
#include <atomic>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "app/library/ProjectOperation.h"

namespace Tresora::Shell {

// The kinds of the view's operation dispatcher: the library view's own.
using Tresora::UI::ProjectOperation;
using enum Tresora::UI::ProjectOperation;

class MainView {
public:
    virtual ~MainView() = default;

    // State read by the enabling rules.
    virtual int GetSelectedCount() const = 0;             // the file list
    virtual int GetNotesSelectedCount() const = 0;        // the secure-notes list
    virtual bool IsNotesPanelShown() const = 0;
    virtual bool IsSelectedFileEncrypted() const = 0;     // the first selected file
    virtual bool IsLibraryModified() const = 0;
    virtual bool IsLibraryEmpty() const = 0;
    virtual int GetOpenFileCount() const = 0;             // files open for editing
    virtual int GetNotesViewMode() const = 0;             // 1 icons, 0 details
    virtual bool IsBusy() const = 0;                      // an operation runs
    // A load of the library file ran and did not find a file it could not read (there was
    // none yet, or it was read): closing saves and backs up only then, never over a library
    // file that this session could not read.
    virtual bool IsLibraryWritable() const = 0;
    virtual CString GetLibraryPath() const = 0;
    // The flag the start-up worker sets when a newer version exists.
    virtual std::shared_ptr<std::atomic<bool>> GetNewVersionFlag() = 0;

    // The library.
    virtual void ReloadLibrary() = 0;
    virtual void RefreshList() = 0;
    virtual void SaveLibrary(const CString& path) = 0;
    virtual void BackupLibraryOnExit() = 0;
    virtual void AddFiles() = 0;
    virtual void AddFolder() = 0;
    virtual void AddDroppedFiles(const std::vector<CString>& paths) = 0;
    virtual void RemoveSelectedFiles() = 0;
    virtual void ShowImportDialog(const CString& path) = 0;
    virtual void ShowBackupDialog() = 0;
    virtual void ShowRestoreDialog() = 0;
    // Selects (true) or clears every item of the list shown.
    virtual void SelectAllShown(bool select) = 0;
    virtual void SetZoom(int zoom) = 0;

    // Operations.
    virtual void RunOperation(int kind, bool selectedOnly, const CString& folder,
                              bool refreshCloud) = 0;
    virtual void EncryptToFolder(const CString& folder) = 0;
    virtual void DecryptToFolder(const CString& folder) = 0;
    virtual void EmailSelectedFiles() = 0;
    virtual void CreateSelfExtractor() = 0;
    virtual void ChangeLibraryPassword() = 0;
    virtual void ShredSelectedFiles() = 0;
    virtual void CancelOperation() = 0;

    // The selected file.
    virtual void OpenSelectedFile() = 0;
    virtual void ShowOpenFiles() = 0;
    virtual void ShowOriginalFilename() = 0;
    virtual void ShowShellProperties() = 0;
    virtual void OpenFileLocation() = 0;
    virtual void ShowFileProperties() = 0;

    // Panels, notes and settings.
    virtual void ShowNotesPanel(bool show) = 0;
    virtual void AddNote() = 0;
    virtual void EditSelectedNote() = 0;
    virtual void DeleteSelectedNotes() = 0;
    virtual void SetNotesViewMode(int mode) = 0;
    virtual void ShowSecureNotesOptions() = 0;
    virtual void LockLibrary() = 0;
    virtual void ShowTimeoutSettings() = 0;
    virtual void ShowPasswordSettings() = 0;
    virtual void ShowRandomPassword() = 0;
};

}  // namespace Tresora::Shell
