#include "app/operations/ui/WxOperationHost.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <exception>
#include <future>

#include "core/batch/SessionEnd.h"
#include "core/progress/ProgressItem.h"
#include "core/ui/GuiProgressProxy.h"

namespace Tresora::UI {

namespace {

bool OnGuiThread() { return !wxTheApp || wxIsMainThread(); }

}  // namespace

// The progress the work stored and the GUI thread has not shown yet. Everything but the
// targets is guarded by the mutex; the targets are used on the GUI thread only, and only while
// alive holds (the host clears it when it goes).
class WxOperationHost::State {
public:
    std::mutex mutex;
    bool alive = true;
    bool pending = false;  // an application is posted and has not run yet
    std::atomic<int> applications{0};

    bool overallDirty = false;
    int overallPosition = 0, overallRange = 0;
    bool labelDirty = false;
    CString label;

    OperationHost* window = nullptr;

    // Takes what is stored and shows it (GUI thread).
    void Apply() {
        bool overall, text;
        int position, count;
        CString labelNow;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = false;
            if (!alive) return;
            ++applications;
            overall = overallDirty, text = labelDirty;
            overallDirty = labelDirty = false;
            position = overallPosition, count = overallRange;
            if (text) labelNow = label;
        }
        if (text) window->SetLabel(labelNow);
        if (overall) window->SetOverall(position, count);
    }
};

WxOperationHost::WxOperationHost(OperationHost& window, wxWindow* keepEnabled, std::vector<wxWindow*> disable)
    : m_window(window), m_keepEnabled(keepEnabled), m_disable(std::move(disable)),
      m_state(std::make_shared<State>()) {
    m_state->window = &m_window;
    // The file bar as the work sees it: each call from the worker is stored for the GUI thread.
    if (ProgressItem* file = m_window.FileProgress()) m_fileProxy = std::make_unique<GuiProgressProxy>(file);
}

WxOperationHost::~WxOperationHost() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->alive = false;
}

void WxOperationHost::PostProgress() {
    if (OnGuiThread()) {
        ApplyProgress();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->pending) return;  // the one posted shows this change too
        m_state->pending = true;
    }
    // The state outlives the host: an application that runs after the host has gone does
    // nothing.
    wxTheApp->CallAfter([state = m_state] { state->Apply(); });
}

void WxOperationHost::ApplyProgress() {
    m_state->Apply();
    if (m_fileProxy) m_fileProxy->Apply();
}

int WxOperationHost::ProgressApplications() const { return m_state->applications.load(); }

void WxOperationHost::OnGui(const std::function<void()>& call) {
    if (OnGuiThread()) {
        ApplyProgress();
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    wxTheApp->CallAfter([this, &call, done] {
        try {
            ApplyProgress();
            call();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    result.get();
}

std::vector<OperationItem> WxOperationHost::Items(bool selectedOnly) {
    std::vector<OperationItem> items;
    OnGui([&] { items = m_window.Items(selectedOnly); });
    return items;
}

ProgressItem* WxOperationHost::FileProgress() { return m_fileProxy.get(); }

void WxOperationHost::ShowProgress(bool show, bool showCancel) {
    OnGui([&] { m_window.ShowProgress(show, showCancel); });
}

void WxOperationHost::SetOverall(int position, int range) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->overallPosition = position, m_state->overallRange = range, m_state->overallDirty = true;
    }
    PostProgress();
}

void WxOperationHost::SetLabel(const CString& text) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->label = text, m_state->labelDirty = true;
    }
    PostProgress();
}

bool WxOperationHost::CancelRequested() {
    bool cancel = false;
    OnGui([&] { cancel = m_window.CancelRequested(); });
    return cancel;
}

Tresora::Platform::PromptAnswer WxOperationHost::Ask(const CString& text, Tresora::Platform::PromptIcon icon,
                                                     Tresora::Platform::PromptButtons buttons) {
    Tresora::Platform::PromptAnswer answer{};
    OnGui([&] { answer = m_window.Ask(text, icon, buttons); });
    return answer;
}

bool WxOperationHost::ShowDialog(OperationDialog dialog, int mode, bool askPassword, DialogAnswer& answer) {
    bool ok = false;
    OnGui([&] { ok = m_window.ShowDialog(dialog, mode, askPassword, answer); });
    return ok;
}

bool WxOperationHost::GetChangePasswordDetails(int mode, Tresora::Platform::Secret& newPassword, CString& hint,
                                               Tresora::Platform::Secret& oldPassword) {
    bool ok = false;
    OnGui([&] { ok = m_window.GetChangePasswordDetails(mode, newPassword, hint, oldPassword); });
    return ok;
}

bool WxOperationHost::SingleSignOn() {
    bool on = false;
    OnGui([&] { on = m_window.SingleSignOn(); });
    return on;
}

void WxOperationHost::SetSingleSignOn(bool on) {
    OnGui([&] { m_window.SetSingleSignOn(on); });
}

Tresora::Platform::Secret WxOperationHost::MasterPassword() {
    Tresora::Platform::Secret password;
    OnGui([&] { password = m_window.MasterPassword(); });
    return password;
}

CString WxOperationHost::MasterHint() {
    CString hint;
    OnGui([&] { hint = m_window.MasterHint(); });
    return hint;
}

bool WxOperationHost::ChangeMasterPassword(const CString& password, const CString& hint) {
    bool ok = false;
    OnGui([&] { ok = m_window.ChangeMasterPassword(password, hint); });
    return ok;
}

bool WxOperationHost::ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) {
    bool ok = false;
    OnGui([&] { ok = m_window.ChangeNotesPassword(oldPassword, newPassword); });
    return ok;
}

void WxOperationHost::FinishNotesPasswordChange(bool adopted) {
    OnGui([&] { m_window.FinishNotesPasswordChange(adopted); });
}

std::vector<LibraryEntry> WxOperationHost::EncryptedLibraryEntries() {
    std::vector<LibraryEntry> entries;
    OnGui([&] { entries = m_window.EncryptedLibraryEntries(); });
    return entries;
}

void WxOperationHost::UpdateLibraryItem(const CString& oldPath, const CString& newPath, const CString& folderKey) {
    OnGui([&] { m_window.UpdateLibraryItem(oldPath, newPath, folderKey); });
}

void WxOperationHost::ShowSummary(const ReportSummary& summary, const CString& openPath) {
    OnGui([&] { m_window.ShowSummary(summary, openPath); });
}

void WxOperationHost::ShowInFolder(const CString& path) {
    OnGui([&] { m_window.ShowInFolder(path); });
}

void WxOperationHost::RunWork(const std::function<void()>& work) {
    // A signal asking the program to end stops the run at a safe point; the program ends once
    // this work (and what it records) is done.
    Tresora::Batch::RunInFlight running;
    if (!wxTheApp || !wxIsMainThread() || m_working) {
        work();
        return;
    }
    m_working = true;
    std::exception_ptr failure;
    {
        // Every other window is disabled for the run; the kept window's listed children too.
        wxWindowDisabler disabler(m_keepEnabled);
        std::vector<wxWindow*> disabled;
        for (wxWindow* w : m_disable)
            if (w && w->IsEnabled()) w->Disable(), disabled.push_back(w);
        try {
            RunBeside(m_wait, work);
        } catch (...) {
            failure = std::current_exception();
        }
        for (wxWindow* w : disabled) w->Enable();
    }
    m_working = false;
    ApplyProgress();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace Tresora::UI
