#pragma once
// What a batch operation needs of the program that runs it: the listed files as they stood
// when the run started, the progress and Cancel of the main window, questions and dialogs,
// the master password, the library and the summary. The window host runs the work on a
// worker while the window stays live; the scripted host runs everything inline for tests and
// the driver program.
#include <atomic>
#include <functional>
#include <vector>

#include "platform/CString.h"
#include "platform/Prompt.h"
#include "platform/Secret.h"
#include "core/progress/ProgressItem.h"

struct ReportSummary;

namespace Tresora::UI {

// One listed file, taken when the run starts, in list order.
struct OperationItem {
    CString path;       // full path
    CString fileName;   // after the last '/'
    CString folder;     // before the last '/'
    CString name;       // the library name (relative path)
    CString folderKey;  // the library folder it is filed under
};

// One encrypted entry of the library, wherever it is filed (an entry filed under several
// folders is listed once per folder).
struct LibraryEntry {
    CString path;
    CString name;       // the library name
    CString folderKey;
};

// What a destination or password dialog returns.
struct DialogAnswer {
    CString path;  // destination folder or output file
    Tresora::Platform::Secret password;
    CString hint;
};

// Which dialog an operation calls (the dialog library's mode numbers).
enum class OperationDialog { Credentials, SendTo, Sfx, Email, Zip };

class OperationHost {
public:
    virtual ~OperationHost() = default;

    // The selected items (or every item) in list order, as the list stood at the start.
    virtual std::vector<OperationItem> Items(bool selectedOnly) = 0;

    // Progress: the file bar (may be null), the overall bar with its label and the Cancel pane.
    // The Cancel pane is shown only with showCancel: an operation that never reads the cancel
    // flag offers no Cancel.
    virtual Tresora::UI::ProgressItem* FileProgress() = 0;
    virtual void ShowProgress(bool show, bool showCancel) = 0;
    virtual void SetOverall(int position, int range) = 0;
    virtual void SetLabel(const CString& text) = 0;
    // Whether the user confirmed Cancel; read between two files.
    virtual bool CancelRequested() = 0;
    // The flag behind CancelRequested where the window keeps one that any thread may read,
    // as cheap as a flag: the engine reads it between files and within a large one, so that a
    // Cancel takes effect at once. Null: the check between two files is all there is.
    virtual const std::atomic<bool>* CancelFlag() { return nullptr; }

    // A question or message box; the answer.
    virtual Tresora::Platform::PromptAnswer Ask(const CString& text, Tresora::Platform::PromptIcon icon,
                                                Tresora::Platform::PromptButtons buttons) = 0;
    // A dialog of the dialog library. askPassword false shows only the destination part.
    // mode: the operation kind's dialog mode. False: the user cancelled.
    virtual bool ShowDialog(OperationDialog dialog, int mode, bool askPassword, DialogAnswer& answer) = 0;
    virtual bool GetChangePasswordDetails(int mode, Tresora::Platform::Secret& newPassword, CString& hint,
                                          Tresora::Platform::Secret& oldPassword) = 0;

    // Single sign-on and the logged-on master password.
    virtual bool SingleSignOn() = 0;
    virtual void SetSingleSignOn(bool on) = 0;
    virtual Tresora::Platform::Secret MasterPassword() = 0;
    virtual CString MasterHint() = 0;

    // The master password of the account: the account file is rewritten for password and hint
    // and the logon takes them. False: nothing changed (the reason has been shown).
    virtual bool ChangeMasterPassword(const CString& password, const CString& hint) = 0;
    // Writes the secure notes under newPassword beside the store, which keeps opening with
    // oldPassword until FinishNotesPasswordChange; true when there is no store. False: nothing
    // changed.
    virtual bool ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) = 0;
    // After the account file was rewritten (adopted) or was not: the notes under the new
    // password replace the store, or are dropped. A failure here is settled by the next read of
    // the store, which takes the file that opens with the logon's password.
    virtual void FinishNotesPasswordChange(bool adopted) = 0;
    // Every encrypted entry of the library, folders in key order, entries in stored order.
    virtual std::vector<LibraryEntry> EncryptedLibraryEntries() = 0;

    // Re-points the library entry of folderKey from oldPath to newPath.
    virtual void UpdateLibraryItem(const CString& oldPath, const CString& newPath,
                                   const CString& folderKey) = 0;

    // The summary at the end; openPath is what its Open button opens (empty: none).
    virtual void ShowSummary(const ReportSummary& summary, const CString& openPath) = 0;
    // Opens the file manager on path's folder with path selected.
    virtual void ShowInFolder(const CString& path) = 0;

    // Runs the work of an operation: on a worker while the window keeps running, or inline.
    virtual void RunWork(const std::function<void()>& work) = 0;
};

// Opens the file manager at path's folder with path selected: the FileManager1 service's
// ShowItems, else xdg-open on the folder. False when neither could be started.
bool ShowItemInFolder(const CString& path);

}  // namespace Tresora::UI
