/*
 * Runs a library view's request through two hosts built on the caller's stack: an inner one that
 * reaches the status bar, dialogs, account and library model directly, and a WxOperationHost
 * around it that lets the work run beside the window. Run has a processor of the request's kind
 * drive the outer host; RunWork gives a bare function a progress adapter over that host instead.
 * Both publish the outer host through m_current until they return. The inner host refers to the
 * runner's public window member, so that member must stay unchanged during a run.
 */
#include "app/operations/ui/WxOperationRunner.h"

#include "app/operations/ProjectChangePassword.h"
#include "app/operations/ProjectDecryptor.h"
#include "app/operations/ProjectEncryptor.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/ProjectTester.h"
#include "app/operations/ProjectZip.h"
#include "app/operations/ui/WxOperationHost.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/ReportSummaryDlg.h"
#include "platform/Prompt.h"
#include "portico/Portico.h"

namespace Tresora::UI {

namespace {

// The host on the GUI thread: the main window's status bar and dialogs, the library view's
// model and cancel flag, the logged-on account.
class LibraryWindowHost : public OperationHost {
public:
    // The items are copied here, so the run keeps its own list whatever happens to the request or
    // the model later. An empty makeFileProgress leaves m_file null, and FileProgress then returns
    // null.
    LibraryWindowHost(const WxOperationRunner::Window& w, const OperationRequest& request)
        : m_w(w), m_file(w.makeFileProgress ? w.makeFileProgress() : nullptr) {
        for (const LibraryItem& i : request.items)
            m_items.push_back({i.path, i.fileName, i.folder, i.name, i.folderKey});
    }

    // The flag makes no difference here: both values give the items copied from the request.
    std::vector<OperationItem> Items(bool) override { return m_items; }
    ProgressItem* FileProgress() override { return m_file.get(); }
    void ShowProgress(bool show, bool showCancel) override {
        // The file bar first: the frame then lays its own elements out beside it.
        if (m_file) m_file->Show(show ? 1 : 0);
        m_w.frame->ShowProgress(show, false, showCancel);
    }
    void SetOverall(int position, int range) override {
        // The range goes first, so that a position that fits only the new range is not applied
        // against the old one.
        m_w.frame->SetProgressRange(0, range);
        m_w.frame->SetProgressPos(position);
    }
    void SetLabel(const CString& text) override { m_w.frame->SetStatusLabel(text); }
    bool CancelRequested() override { return m_w.controller->CancelRequested(); }
    // The address of the controller's own atomic, so a worker can poll it without a trip to the
    // GUI thread. It is valid as long as the controller lives.
    const std::atomic<bool>* CancelFlag() override { return &m_w.controller->CancelFlag(); }
    Tresora::Platform::PromptAnswer Ask(const CString& text, Tresora::Platform::PromptIcon icon,
                                        Tresora::Platform::PromptButtons buttons) override {
        return Tresora::Platform::ShowPrompt(text, kMessageTitle, icon, buttons);
    }
    bool ShowDialog(OperationDialog dialog, int mode, bool askPassword, DialogAnswer& a) override {
        auto* cache = m_w.account ? m_w.account->CredentialCache() : nullptr;
        switch (dialog) {
            case OperationDialog::Credentials: {
                // GetCredentials fills these two as well; their values are dropped, and neither
                // askPassword nor a.path plays a part in this case.
                CString spare;
                bool flag = false;
                return GetCredentials(cache, mode, 0, a.password, a.hint, spare, flag);
            }
            case OperationDialog::SendTo: return GetSendTo(cache, mode, askPassword, a.path, a.password, a.hint);
            case OperationDialog::Sfx: return GetSfx(cache, mode, askPassword, a.path, a.password, a.hint);
            case OperationDialog::Email: return GetEmail(cache, mode, askPassword, a.path, a.password, a.hint);
            case OperationDialog::Zip: return GetZip(cache, mode, askPassword, a.path, a.password, a.hint);
        }
        // Every case above returns, so only a dialog value without a case gets here.
        return false;
    }
    bool GetChangePasswordDetails(int mode, Platform::Secret& newPassword, CString& hint,
                                  Platform::Secret& oldPassword) override {
        return Tresora::UI::GetChangePasswordDetails(static_cast<ePasswordChange>(mode), 0, newPassword, hint,
                                                     oldPassword);
    }
    bool SingleSignOn() override { return RegistrySettings::Instance().singleSignOn.read() != 0; }
    void SetSingleSignOn(bool on) override { RegistrySettings::Instance().singleSignOn = on ? 1 : 0; }
    Platform::Secret MasterPassword() override { return m_w.account ? m_w.account->MasterPassword() : Platform::Secret(); }
    CString MasterHint() override { return m_w.account ? m_w.account->MasterHint() : CString(); }
    // No account means failure here, whereas ChangeNotesPassword then reports success.
    bool ChangeMasterPassword(const CString& password, const CString& hint) override {
        return m_w.account && m_w.account->ChangeMasterPassword(password, hint);
    }
    bool ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) override {
        // Without an account there is no notes store to re-key.
        return !m_w.account || m_w.account->ChangeNotesPassword(oldPassword, newPassword);
    }
    void FinishNotesPasswordChange(bool adopted) override {
        if (m_w.account) m_w.account->FinishNotesPasswordChange(adopted);
    }
    // Flattens the model's folders into one list and repeats the folder key in each entry: a
    // folder with three files, two of them encrypted, gives two entries with the same key.
    std::vector<LibraryEntry> EncryptedLibraryEntries() override {
        std::vector<LibraryEntry> out;
        for (const auto& [key, entries] : m_w.controller->Model().Library())
            for (const auto& e : entries)
                if (e.encrypted) out.push_back({e.path, e.name, key});
        return out;
    }
    void UpdateLibraryItem(const CString& oldPath, const CString& newPath, const CString& folderKey) override {
        m_w.controller->UpdateLibraryItem(oldPath, newPath, folderKey);
    }
    void ShowSummary(const ReportSummary& summary, const CString& openPath) override {
        ShowReportSummary(summary, openPath, m_w.top);
    }
    void ShowInFolder(const CString& path) override { ShowItemInFolder(path); }
    // This host has no worker of its own: the work runs on the calling thread and its exceptions
    // pass straight through.
    void RunWork(const std::function<void()>& work) override { work(); }

private:
    // A reference to the runner's member, not a copy. That holds because the host is a local of
    // the runner's methods and ends before they return.
    const WxOperationRunner::Window& m_w;
    std::unique_ptr<ProgressItem> m_file;
    std::vector<OperationItem> m_items;
};

}  // namespace

// The folder kinds get the same processor as their plain kinds; a destination is set only when
// r.sendTo is true, whatever the kind. OpEncryptToFolder without sendTo therefore gives a
// ProjectEncryptor with its destination untouched.
std::unique_ptr<ProjectProcessor> MakeProcessor(OperationHost& host, const OperationRequest& r) {
    std::unique_ptr<ProjectProcessor> p;
    switch (r.kind) {
        case OpEncrypt:
        case OpEncryptToFolder: p = std::make_unique<ProjectEncryptor>(host, r.selectedOnly); break;
        case OpDecrypt:
        case OpDecryptToFolder: p = std::make_unique<ProjectDecryptor>(host, r.selectedOnly); break;
        case OpSelfExtractor:
        case OpEmail: {
            // The attachment field is set while the pointer still has the derived type, before it
            // moves into the base pointer. Its value comes from the request for both kinds.
            auto sfx = std::make_unique<ProjectSelfExtractor>(host, r.selectedOnly);
            sfx->attachment = r.attachment;
            p = std::move(sfx);
            break;
        }
        case OpTest: p = std::make_unique<ProjectTester>(host, r.selectedOnly); break;
        case OpZip: p = std::make_unique<ProjectZip>(host, r.selectedOnly); break;
        case OpChangePassword:
        case OpChangeMasterPassword:
        case OpChangeMasterAndFiles: {
            auto change = std::make_unique<ProjectChangePassword>(host, r.selectedOnly);
            change->mode = r.mode;
            p = std::move(change);
            break;
        }
        // Leaves before the sendTo step, so p is not null there.
        default: return nullptr;
    }
    if (r.sendTo) {
        p->sendTo = true;
        p->destination = r.destination;
    }
    return p;
}

WxOperationRunner::WxOperationRunner(Window w) : window(std::move(w)) {}

WxOperationRunner::~WxOperationRunner() = default;

namespace {

// The host's current run, cleared when it ends.
struct CurrentRun {
    // Refers to the runner's pointer itself, so the destructor clears it even when the run throws.
    // It sets null rather than the former value, so runs must not be nested.
    CurrentRun(WxOperationHost*& current, WxOperationHost& host) : m_current(current) { m_current = &host; }
    ~CurrentRun() { m_current = nullptr; }
    WxOperationHost*& m_current;
};

// A work's progress as the window host takes it from the worker.
class HostProgress : public WorkProgress {
public:
    HostProgress(WxOperationHost& host, LibraryController& view) : m_host(host), m_view(view) {}
    void SetOverall(int position, int range) override { m_host.SetOverall(position, range); }
    void SetLabel(const CString& text) override { m_host.SetLabel(text); }
    bool CancelRequested() override { return m_view.CancelRequested(); }
    ProgressItem* FileProgress() override { return m_host.FileProgress(); }

private:
    WxOperationHost& m_host;
    LibraryController& m_view;
};

}  // namespace

void WxOperationRunner::Run(const OperationRequest& request) {
    // The order of these locals matters: host wraps gui, and the processor works on host. They are
    // destroyed in reverse, so m_current is cleared before any of them goes.
    LibraryWindowHost gui(window, request);
    WxOperationHost host(gui, window.top, window.disable);
    std::unique_ptr<ProjectProcessor> processor = MakeProcessor(host, request);
    // Leaves before CurrentRun is made, so Current() stays null for a kind without a processor.
    if (!processor) return;
    CurrentRun current(m_current, host);
    processor->Run();
}

// The caller's own progress object is ignored; the work receives the HostProgress built here.
void WxOperationRunner::RunWork(WorkProgress&, const std::function<void(WorkProgress&)>& work) {
    // An empty request: bare work has no items, and this host is needed for its progress and
    // dialogs only.
    LibraryWindowHost gui(window, OperationRequest{});
    WxOperationHost host(gui, window.top, window.disable);
    CurrentRun current(m_current, host);
    HostProgress progress(host, *window.controller);
    // Capturing by reference is fine because the host's RunWork returns only after the work has
    // ended.
    host.RunWork([&] { work(progress); });
}

}  // namespace Tresora::UI
