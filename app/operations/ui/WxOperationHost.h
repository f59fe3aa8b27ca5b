#pragma once
// The window host of the batch operations. It wraps a host whose every call belongs to the
// GUI thread (the main window's status bar, dialogs, library) and adds the worker: RunWork runs
// the operation's work beside the window (RunBeside): the GUI thread keeps handling events in a
// nested loop, every window but the one kept enabled (the Cancel pane's) being disabled.
//
// Calls the work makes from its thread are handed to the GUI thread: progress (overall bar,
// label, the file bar) is stored and applied there, many changes coalesced into one redraw;
// questions, dialogs, library updates and the summary wait for the GUI thread's answer. Calls
// made on the GUI thread go straight to the wrapped host.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/operations/OperationHost.h"
#include "app/operations/ui/WxBesideWait.h"

class wxWindow;

namespace Tresora::UI {

class GuiProgressProxy;

class WxOperationHost : public OperationHost {
public:
    // window: the GUI-thread host (not owned). keepEnabled: the top-level window that stays
    // enabled while the work runs (the main window, whose Cancel pane is the only control the
    // operation leaves usable); disable: its children that are disabled meanwhile (the list).
    WxOperationHost(OperationHost& window, wxWindow* keepEnabled, std::vector<wxWindow*> disable = {});
    ~WxOperationHost() override;

    std::vector<OperationItem> Items(bool selectedOnly) override;
    Tresora::UI::ProgressItem* FileProgress() override;
    void ShowProgress(bool show, bool showCancel) override;
    void SetOverall(int position, int range) override;
    void SetLabel(const CString& text) override;
    bool CancelRequested() override;
    const std::atomic<bool>* CancelFlag() override { return m_window.CancelFlag(); }
    Tresora::Platform::PromptAnswer Ask(const CString& text, Tresora::Platform::PromptIcon icon,
                                        Tresora::Platform::PromptButtons buttons) override;
    bool ShowDialog(OperationDialog dialog, int mode, bool askPassword, DialogAnswer& answer) override;
    bool GetChangePasswordDetails(int mode, Tresora::Platform::Secret& newPassword, CString& hint,
                                  Tresora::Platform::Secret& oldPassword) override;
    bool SingleSignOn() override;
    void SetSingleSignOn(bool on) override;
    Tresora::Platform::Secret MasterPassword() override;
    CString MasterHint() override;
    bool ChangeMasterPassword(const CString& password, const CString& hint) override;
    bool ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) override;
    void FinishNotesPasswordChange(bool adopted) override;
    std::vector<LibraryEntry> EncryptedLibraryEntries() override;
    void UpdateLibraryItem(const CString& oldPath, const CString& newPath, const CString& folderKey) override;
    void ShowSummary(const ReportSummary& summary, const CString& openPath) override;
    void ShowInFolder(const CString& path) override;
    // Runs work on the worker while the GUI loop runs; returns when it has ended and passes on
    // what it threw. Off the GUI thread or without a running application it runs inline.
    void RunWork(const std::function<void()>& work) override;

    // Whether a work is running now (for the window's close and its tests).
    bool Working() const { return m_working.load(); }
    // How many times stored progress was applied on the GUI thread (coalescing shows as fewer
    // applications than changes).
    int ProgressApplications() const;

    class State;

private:
    // Runs call on the GUI thread (after the progress stored so far) and waits for it.
    void OnGui(const std::function<void()>& call);
    // Asks for one application of the stored progress on the GUI thread, unless one is pending.
    void PostProgress();
    void ApplyProgress();

    OperationHost& m_window;
    wxWindow* m_keepEnabled;
    std::vector<wxWindow*> m_disable;
    std::shared_ptr<State> m_state;
    std::unique_ptr<Tresora::UI::GuiProgressProxy> m_fileProxy;
    WxBesideWait m_wait;
    std::atomic<bool> m_working{false};
};

}  // namespace Tresora::UI
