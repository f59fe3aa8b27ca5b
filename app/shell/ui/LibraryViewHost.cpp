#include "app/shell/ui/LibraryViewHost.h"

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "app/accounts/AccountStore.h"
#include "app/accounts/ui/OpenFilesDlg.h"
#include "app/accounts/ui/PropertiesDlg.h"
#include "app/accounts/ui/SingleSignOnDlg.h"
#include "app/cloud/CloudPane.h"
#include "app/cloud/ui/CloudPaneWindow.h"
#include "app/library/ui/BackupRestoreDlg.h"
#include "app/library/ui/ImportDlg.h"
#include "app/notes/ui/SecureNotesListDlg.h"
#include "app/notes/ui/SecureNotesLocationDlg.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/settings/RegistrySettings.h"
#include "core/net/HelpLauncher.h"
#include "core/ui/DialogHelpers.h"
#include "core/model/ReportData.h"
#include "core/ui/ReportSummaryDlg.h"
#include "platform/Prompt.h"
#include "platform/XdgFolders.h"
#include "portico/Portico.h"

namespace Tresora::UI {

CString DefaultAccountFolder() { return Tresora::Accounts::AccountStore::Instance().GetFolder(); }

// The controller takes its path from m_files, so m_files has to be declared before m_controller in
// the class: members are initialised in declaration order, whatever the order here.
LibraryViewHost::LibraryViewHost(CString accountFolder, LibraryFrame& frame)
    : m_files(std::move(accountFolder), DetectLibraryCloudFolders),
      m_controller(m_files.LibraryPath()),
      m_frame(frame) {
    // Done in the constructor so that the folder is dealt with before CreatePane makes the pane
    // load its tree file from it.
    Tresora::Platform::EnsurePrivateFolder(m_files.AccountFolder());
}

LibraryViewHost::~LibraryViewHost() = default;

LibraryTreePane* LibraryViewHost::CreatePane(wxWindow* parent) {
    // The pane loads the tree file now; the view it tells about folders exists only once its
    // window is made.
    m_pane = new LibraryTreePane(parent, m_files.AccountFolder(), m_desktop,
                                 [this]() -> LibraryController* {
                                     // Tested on each call rather than once: the pane gets null
                                     // while it loads, and the controller as soon as CreateWindow
                                     // has set m_view.
                                     return m_view ? &m_controller : nullptr;
                                 },
                                 m_frame, MakeCloudPaneWindow);
    return m_pane;
}

// The order matters: the notes list needs the view's slot, the lock needs its finished hooks, and
// the controller needs pointers to the view's list and to the lock. The returned window belongs to
// its wx parent; m_view is a plain pointer to it.
wxWindow* LibraryViewHost::CreateWindow(wxWindow* parent) {
    m_view = new CTresoraView(parent, m_controller);
    // Rows dragged out of the list land on the tree pane's folders.
    if (m_pane) m_view->SetDropSite(m_pane);
    // The notes panel fills the view's notes slot.
    m_notesList = new SecureNotesListDlg(m_view->NotesSlot(), m_notes);
    // The slot owns the sizer after SetSizer. Proportion 1 with wxEXPAND makes the list follow the
    // slot's size in both directions.
    auto* notesSizer = new wxBoxSizer(wxVERTICAL);
    notesSizer->Add(m_notesList, 1, wxEXPAND);
    m_view->NotesSlot()->SetSizer(notesSizer);
    // A lock forgets the notes with the other secrets and reads them again after the logon.
    m_lockSeams.forgetSecrets = [this, forget = std::move(m_lockSeams.forgetSecrets)] {
        // The hook that was set before is moved into this lambda, so replacing the member does not
        // lose it. It runs first, then the notes are dropped and the list is redrawn without them.
        if (forget) forget();
        m_notes.Reset();
        if (m_notesList) m_notesList->Refresh();
    };
    // Chained like the hook above: the earlier one runs first, and the notes are opened after it.
    m_lockSeams.reopenNotes = [this, reopen = std::move(m_lockSeams.reopenNotes)] {
        if (reopen) reopen();
        OpenNotes();
    };
    // A hook that is already set is kept; the standard dialog is the fallback.
    if (!m_lockSeams.timeoutSettings)
        m_lockSeams.timeoutSettings = [] { Tresora::UI::RunTimeoutSettings(); };
    // Made once the hooks above are in place, and before Attach, which needs the lock's address as
    // the timer.
    m_lock = std::make_unique<WindowLock>(wxGetTopLevelParent(parent), m_lockSeams);
    // The controller receives plain pointers to members of this host and to parts of the view, so
    // these must stay alive as long as it uses them.
    LibraryController::Seams s;
    s.frame = &m_frame;
    s.list = &m_view->List();
    s.header = &m_view->Header();
    s.runner = &m_runner;
    s.desktop = &m_desktop;
    s.shell = this;
    s.timer = &m_lock->Lock();
    s.clock = &m_clock;
    s.launcher = &m_launcher;
    s.store = &m_files;
    m_controller.Attach(s);
    m_lock->Lock().RestartInactivityTimer();
    SettleNotesStore();
    // The panel of the last session; once the frame around the view is complete.
    if (RegistrySettings::Instance().mainview.read() == 1)
        m_view->CallAfter([this] { ShowNotesPanel(true); });
    return m_view;
}

// The lock is told what m_panels reports afterwards, not the requested value, so the two agree
// even if the panel ends up in another state.
void LibraryViewHost::ShowNotesPanel(bool show) {
    m_panels.ShowNotesPanel(show);
    if (m_lock) m_lock->Lock().SetNotesShown(m_panels.NotesShown());
}

CString LibraryViewHost::NotesLocation() { return RegistrySettings::Instance().GetNoteLocation(); }

// Opens a separate store that ends with this function; m_notes itself is left unopened. A location
// of "-" skips the step, while an empty one still goes through Open.
void LibraryViewHost::SettleNotesStore() {
    if (NotesLocation() == "-") return;
    SecureNotesStore store(m_notesAccount);
    store.Open();
}

bool LibraryViewHost::AskNotesLocation() {
    SecureNotesLocationDlg dlg(wxTheApp->GetTopWindow(), m_notesAccount);
    return dlg.ShowModal() == wxID_OK;
}

// The store is opened before the list is redrawn, so that the list shows what was read. The lock's
// reopen hook comes through here too.
void LibraryViewHost::OpenNotes() {
    m_notes.Open();
    if (m_notesList) m_notesList->Refresh();
}

// Counts as 0 while the panel is hidden, even if rows in the list are still selected.
int LibraryViewHost::GetNotesSelectedCount() const {
    return m_notesList && IsNotesPanelShown() ? int(m_notesList->SelectedRows().size()) : 0;
}

int LibraryViewHost::GetNotesViewMode() const {
    return m_notesList ? m_notesList->GetViewMode() : 1;
}

// The store is open while the panel shows; a note added to a store that is not open would
// replace the file's notes at the save.
void LibraryViewHost::AddNote() {
    if (m_notesList && IsNotesPanelShown()) m_notesList->AddNote();
}

void LibraryViewHost::EditSelectedNote() {
    if (m_notesList && IsNotesPanelShown()) m_notesList->EditSelectedNote();
}

void LibraryViewHost::DeleteSelectedNotes() {
    if (m_notesList && IsNotesPanelShown()) m_notesList->DeleteSelectedNotes();
}

// Needs the list but not a visible panel, unlike the commands that change notes.
void LibraryViewHost::SetNotesViewMode(int mode) {
    if (m_notesList) m_notesList->SetViewMode(mode, true);
}

void LibraryViewHost::ShowSecureNotesOptions() {
    // Qualified because the plain name would find this member, which takes no arguments.
    Tresora::UI::ShowSecureNotesOptions(wxTheApp->GetTopWindow(), m_notes);
}

// The host's masterCredentials function takes precedence and fills both values; the account store
// is asked when none is set. Nothing is kept, so each call gets the current values.
void LibraryViewHost::NotesAccountOfHost::Credentials(Tresora::Platform::Secret& password, CString& hint) const {
    if (m_host.masterCredentials) {
        m_host.masterCredentials(password, hint);
        return;
    }
    auto& store = Tresora::Accounts::AccountStore::Instance();
    password = store.GetPassword();
    hint = store.GetHint();
}

Tresora::Platform::Secret LibraryViewHost::NotesAccountOfHost::GetPassword() const {
    Tresora::Platform::Secret password;
    CString hint;
    Credentials(password, hint);
    return password;
}

// Fetches the pair as GetPassword does; the password is dropped on return.
CString LibraryViewHost::NotesAccountOfHost::GetHint() const {
    Tresora::Platform::Secret password;
    CString hint;
    Credentials(password, hint);
    return hint;
}

// A shown slot is also raised above its sibling windows. Hiding it does not bring the library list
// back; that is ShowLibraryList's part.
void LibraryViewHost::ShowNotesList(bool show) {
    if (!m_view) return;
    m_view->NotesSlot()->Show(show);
    if (show) m_view->NotesSlot()->Raise();
}

void LibraryViewHost::ShowLibraryList(bool show) {
    if (!m_view) return;
    m_view->Header().Show(show);
    m_view->HeaderSlot()->Show(show);
    m_view->List().Show(show);
}

// The stored number is read by the next CreateWindow: 1 makes it show the notes panel once the
// view is up, any other value leaves the panel alone.
void LibraryViewHost::WriteMainView(int panel) {
    RegistrySettings::Instance().mainview = (unsigned long)(panel);
}

void LibraryViewHost::LockLibrary() {
    if (m_lock) m_lock->Lock().LockLibrary();
}

void LibraryViewHost::ShowTimeoutSettings() {
    if (m_lock) m_lock->Lock().ShowTimeoutSettings();
}

int LibraryViewHost::GetSelectedCount() const {
    return m_view ? int(m_view->List().SelectedRowCount()) : 0;
}

bool LibraryViewHost::IsSelectedFileEncrypted() const { return m_controller.IsSelectedFileEncrypted(); }

bool LibraryViewHost::IsLibraryEmpty() const { return m_controller.Model().Files().empty(); }

int LibraryViewHost::GetOpenFileCount() const {
    return int(m_controller.OpenFiles().Records().size());
}

void LibraryViewHost::SelectAllShown(bool select) {
    if (!m_view) return;
    CProjectListView& list = m_view->List();
    // The last argument is the mask: with state 0 it clears the selected bit and leaves others,
    // such as the focus, as they are. An empty list runs no step.
    for (long row = 0; row < long(list.RowCount()); ++row)
        list.SetItemState(row, select ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

void LibraryViewHost::ShowBackupDialog() {
    // The archive is made from the files: they first get what this session changed.
    if (m_pane) m_pane->Controller().SaveTree();
    // Skipped when nothing changed or the library cannot be written; the backup dialog opens in
    // either case.
    if (m_controller.LibraryWritable() && m_controller.IsModified()) m_controller.SaveLibraryFile();
    // Begun after the saving and held until the dialog has closed.
    BusyScope busy(m_controller);
    BackupRestoreDlg dlg(wxTheApp->GetTopWindow(), BackupRestoreDlg::Backup,
                         m_files.AccountFolder());
    dlg.ShowModal();
}

// The inner block ends the dialog and the busy state before anything is reloaded. Leaving the
// dialog with anything but OK returns at once and keeps the tree and library as shown.
void LibraryViewHost::ShowRestoreDialog() {
    {
        BusyScope busy(m_controller);
        BackupRestoreDlg dlg(wxTheApp->GetTopWindow(), BackupRestoreDlg::Restore,
                             m_files.AccountFolder());
        if (dlg.ShowModal() != wxID_OK) return;
    }
    // The restored files replace what is shown: the tree first, then the library in it.
    if (m_pane) m_pane->Controller().ReloadTree();
    m_controller.ReloadLibrary();
}

void LibraryViewHost::ShowOpenFiles() {
    Tresora::UI::ShowOpenFiles(wxTheApp->GetTopWindow(), m_controller.OpenFiles());
}

void LibraryViewHost::ShowShellProperties() {
    if (GetSelectedCount() != 1) return;
    // The desktop's own properties window is tried first; if it reports failure, the controller's
    // dialog takes its place.
    if (!m_desktop.ShowShellProperties(m_controller.GetSelectedFilePath()))
        m_controller.ShowFileProperties();
}

void LibraryViewHost::ShowFileProperties() {
    if (GetSelectedCount() == 1) m_controller.ShowFileProperties();
}

// The single sign-on choice; "Change Password" of selected files is offered only with several
// passwords.
void LibraryViewHost::ShowPasswordSettings() {
    SingleSignOnDlg dlg(wxTheApp->GetTopWindow(), 1);
    dlg.ShowModal();
    // The setting is read again however the dialog was closed. Example: singleSignOn 0 shows the
    // button, 1 hides it.
    m_frame.ShowChangePasswordButton(RegistrySettings::Instance().singleSignOn.read() == 0);
}

namespace {

// The import's calls on the library view and the tree pane.
class ViewImportHost : public ImportHost {
public:
    // Keeps references to the controller and the credentials function, so it must not outlive the
    // host that owns them; ShowImportDialog makes it for one dialog run.
    ViewImportHost(LibraryController& view, LibraryTreePane* pane,
                   const std::function<void(Tresora::Platform::Secret&, CString&)>& credentials)
        : m_view(view), m_pane(pane), m_credentials(credentials) {}
    bool AddFileToFolder(const CString& path, const CString& key) override {
        return m_view.AddFileToFolder(path, key, false);
    }
    // Selects the folder in the tree and then in the view. A key the tree does not know leaves the
    // tree's selection unchanged, but the view is still asked to select it. The counts come last,
    // to take in the added files.
    void ShowFolder(const CString& key) override {
        if (m_pane) {
            auto& tree = m_pane->Controller().Model();
            if (auto* node = tree.FindItemByKey(key)) {
                tree.SelectItem(node);
                m_pane->TreeChanged();
            }
        }
        m_view.SelectFolder(key);
        m_view.RefreshCounts();
    }
    void GetMasterCredentials(Tresora::Platform::Secret& password, CString& hint) override {
        // With no function set, both values stay as the caller passed them.
        if (m_credentials) m_credentials(password, hint);
    }
    void ShowSummary(const CString& message, const std::vector<ImportRow>& rows) override {
        ShowImportSummary(message, rows, wxTheApp->GetTopWindow());
    }
    void Pump() override { Tresora::PumpWaitingMessages(); }

private:
    LibraryController& m_view;
    LibraryTreePane* m_pane;
    const std::function<void(Tresora::Platform::Secret&, CString&)>& m_credentials;
};

}  // namespace

void LibraryViewHost::ShowImportDialog(const CString& path) {
    FolderTreeModel::FolderList folders;
    // Without a pane the folder list stays empty and the dialog still opens.
    if (m_pane) m_pane->Controller().Model().GetFolderList(folders);
    ViewImportHost host(m_controller, m_pane, masterCredentials);
    // No lock and no other command while the import runs.
    BusyScope busy(m_controller);
    ImportDlg dlg(wxTheApp->GetTopWindow(), host, std::move(folders),
                  RegistrySettings::Instance().singleSignOn.read() != 0, path);
    dlg.ShowModal();
}

void LibraryViewHost::ShowRandomPassword() {
    Tresora::Platform::Secret password;
    CreateRandomPassword(wxTheApp->GetTopWindow(), password, true);
}

std::vector<CString> LibraryViewHost::PickFiles(const CString& title, const CString&) {
    FilePickRequest r;
    r.owner = wxTheApp->GetTopWindow();
    r.title = title;
    r.multiple = true;
    // The leading :: picks the global function; the plain name would find this method.
    return ::PickFiles(r);
}

CString LibraryViewHost::PickFolder(const CString& title) {
    CString folder;
    // A cancelled choice gives an empty string, whatever the browse call left in folder.
    return BrowseForFolder(wxTheApp->GetTopWindow(), title, folder, CString()) ? folder
                                                                                : CString();
}

void LibraryViewHost::ShowSummary(int kind, int resultClass, const CString& message,
                                  const CString& extraText, const std::vector<ReportRow>& rows) {
    ReportData report;
    for (const auto& row : rows) report.AddRow(row.name, row.reason, row.status, row.failed);
    // Rows and extra text both have to be in the report before BuildHtml runs in the next
    // statement.
    report.extraText = extraText;
    ShowReportSummary(ReportSummary(report.BuildHtml(kind), resultClass, message, extraText, kind),
                      CString(), wxTheApp->GetTopWindow());
}

void LibraryViewHost::ShowHelpTopic(int topic) { HelpLauncher().ShowHelpTopic(topic); }

// Asks the credential cache whether a password is there, without fetching it.
bool LibraryViewHost::HasMasterPassword() {
    return Tresora::Accounts::AccountStore::Instance().GetCredentialCache()->HasPassword();
}

Tresora::Platform::Secret LibraryViewHost::GetMasterPassword() {
    return Tresora::Accounts::AccountStore::Instance().GetPassword();
}

void LibraryViewHost::ShowFileProperties(const CString& folder, const CString& name) {
    PropertiesDlg dlg(wxTheApp->GetTopWindow(),
                      Tresora::Accounts::AccountStore::Instance().GetCredentialCache(), folder,
                      name);
    dlg.ShowModal();
}

void LibraryViewHost::AttachOperations(wxWindow* top,
                                       std::function<std::unique_ptr<ProgressItem>()> makeFileProgress) {
    WxOperationRunner::Window w;
    w.controller = &m_controller;
    w.frame = &m_frame;
    w.top = top;
    if (m_view) w.disable.push_back(&m_view->List());
    w.makeFileProgress = std::move(makeFileProgress);
    // Made before the runner, which gets a plain pointer to it; this host keeps ownership.
    m_operationAccount = std::make_unique<LoggedOnAccount>(top);
    w.account = m_operationAccount.get();
    m_operations = std::make_unique<WxOperationRunner>(std::move(w));
}

// Chooses at each call, so the pointer the controller received in Attach stays valid when
// AttachOperations comes later.
void LibraryViewHost::Runner::Run(const OperationRequest& request) {
    if (host.m_operations) host.m_operations->Run(request);
    else host.m_pending.Run(request);
}

void LibraryViewHost::Runner::RunWork(WorkProgress& view, const std::function<void(WorkProgress&)>& work) {
    // The qualified name runs OperationRunner's own version, so work can be carried out before
    // operations are attached.
    if (host.m_operations) host.m_operations->RunWork(view, work);
    else OperationRunner::RunWork(view, work);
}

void LibraryViewHost::PendingRunner::Run(const OperationRequest& request) {
    Tresora::Platform::ShowPrompt("\"" + OperationWord(request.kind) +
                                      "\" is not part of this build yet.",
                                  kMessageTitle);
}

}  // namespace Tresora::UI
