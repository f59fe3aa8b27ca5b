#include "app/shell/ui/LibraryViewHost.h"

#include <wx/app.h>
#include <wx/listctrl.h>

#include "app/accounts/AccountStore.h"
#include "app/accounts/ui/OpenFilesDlg.h"
#include "app/accounts/ui/PropertiesDlg.h"
#include "app/accounts/ui/SingleSignOnDlg.h"
#include "app/library/ui/BackupRestoreDlg.h"
#include "core/net/HelpLauncher.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/ReportData.h"
#include "core/ui/ReportSummaryDlg.h"
#include "platform/Prompt.h"
#include "platform/XdgFolders.h"
#include "portico/Portico.h"

namespace Tresora::UI {

CString DefaultAccountFolder() { return Tresora::Accounts::AccountStore::Instance().GetFolder(); }

LibraryViewHost::LibraryViewHost(CString accountFolder, LibraryFrame& frame)
    : m_files(std::move(accountFolder)),
      m_controller(m_files.LibraryPath()),
      m_frame(frame) {
    Tresora::Platform::EnsurePrivateFolder(m_files.AccountFolder());
    const CString message = m_files.LoadTree(m_tree);
    if (!message.empty())
        Tresora::Platform::ShowPrompt(message, kMessageTitle,
                                      Tresora::Platform::PromptIcon::Warning);
}

LibraryViewHost::~LibraryViewHost() = default;

wxWindow* LibraryViewHost::CreateWindow(wxWindow* parent) {
    m_view = new CTresoraView(parent, m_controller);
    LibraryController::Seams s;
    s.frame = &m_frame;
    s.list = &m_view->List();
    s.header = &m_view->Header();
    s.runner = &m_runner;
    s.desktop = &m_desktop;
    s.shell = this;
    s.timer = &m_timer;
    s.clock = &m_clock;
    s.launcher = &m_launcher;
    s.store = &m_files;
    m_controller.Attach(s);
    return m_view;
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
    for (long row = 0; row < long(list.RowCount()); ++row)
        list.SetItemState(row, select ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

void LibraryViewHost::ShowBackupDialog() {
    // The archive is made from the files: they first get what this session changed.
    m_files.SaveTree(m_tree);
    if (m_controller.LibraryLoaded() && m_controller.IsModified()) m_controller.SaveLibraryFile();
    BackupRestoreDlg dlg(wxTheApp->GetTopWindow(), BackupRestoreDlg::Backup,
                         m_files.AccountFolder());
    dlg.ShowModal();
}

void LibraryViewHost::ShowRestoreDialog() {
    BackupRestoreDlg dlg(wxTheApp->GetTopWindow(), BackupRestoreDlg::Restore,
                         m_files.AccountFolder());
    if (dlg.ShowModal() != wxID_OK) return;
    const CString message = m_files.LoadTree(m_tree);
    if (!message.empty())
        Tresora::Platform::ShowPrompt(message, kMessageTitle,
                                      Tresora::Platform::PromptIcon::Warning);
    m_controller.ReloadLibrary();
}

void LibraryViewHost::ShowOpenFiles() {
    Tresora::UI::ShowOpenFiles(wxTheApp->GetTopWindow(), m_controller.OpenFiles());
}

void LibraryViewHost::ShowShellProperties() {
    if (GetSelectedCount() != 1) return;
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
    m_frame.ShowChangePasswordButton(RegistrySettings::Instance().singleSignOn.read() == 0);
}

void LibraryViewHost::ShowRandomPassword() {
    CString password;
    CreateRandomPassword(wxTheApp->GetTopWindow(), password, true);
    Tresora::Platform::SecureWipe(password);
}

std::vector<CString> LibraryViewHost::PickFiles(const CString& title, const CString&) {
    FilePickRequest r;
    r.owner = wxTheApp->GetTopWindow();
    r.title = title;
    r.multiple = true;
    return ::PickFiles(r);
}

CString LibraryViewHost::PickFolder(const CString& title) {
    CString folder;
    return BrowseForFolder(wxTheApp->GetTopWindow(), title, folder, CString()) ? folder
                                                                                : CString();
}

void LibraryViewHost::ShowSummary(int kind, int resultClass, const CString& message,
                                  const CString& extraText, const std::vector<ReportRow>& rows) {
    ReportData report;
    for (const auto& row : rows) report.AddRow(row.name, row.reason, row.status, row.failed);
    report.extraText = extraText;
    ShowReportSummary(ReportSummary(report.BuildHtml(kind), resultClass, message, extraText, kind),
                      CString(), wxTheApp->GetTopWindow());
}

void LibraryViewHost::ShowHelpTopic(int topic) { HelpLauncher().ShowHelpTopic(topic); }

bool LibraryViewHost::HasMasterPassword() {
    return Tresora::Accounts::AccountStore::Instance().GetCredentialCache()->HasPassword();
}

CString LibraryViewHost::GetMasterPassword() {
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
    m_operations = std::make_unique<WxOperationRunner>(std::move(w));
}

void LibraryViewHost::Runner::Run(const OperationRequest& request) {
    if (host.m_operations) host.m_operations->Run(request);
    else host.m_pending.Run(request);
}

void LibraryViewHost::PendingRunner::Run(const OperationRequest& request) {
    Tresora::Platform::ShowPrompt("\"" + OperationWord(request.kind) +
                                      "\" is not part of this build yet.",
                                  kMessageTitle);
}

CString TreeFilePane::GetCurrentFolder() const {
    auto* item = m_host.Tree().GetSelectedItem();
    return item ? item->record.key : CString(kDocumentsFolderKey);
}

bool TreeFilePane::IsCloudFolder(const CString& key) const {
    auto* item = m_host.Tree().FindItemByKey(key);
    return item && item->record.cloud;
}

}  // namespace Tresora::UI
