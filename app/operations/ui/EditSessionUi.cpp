#include "app/operations/ui/EditSessionUi.h"

#include <vector>
#include <memory>
#include <string.h>

#include <glib-unix.h>
#include <glib.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/utils.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/operations/EditSession.h"
#include "app/operations/GioEditLauncher.h"
#include "app/operations/ui/CCrashDialog.h"
#include "app/operations/ui/OpenWithDlg.h"
#include "core/batch/SessionEnd.h"
#include "core/ui/CProgressThread.h"
#include "core/ui/CTextProgressCtrl.h"
#include "core/ui/GuiProgressProxy.h"
#include "core/ui/ClassicProgressItem.h"
#include "platform/GLibHandles.h"
#include "platform/PathParts.h"

namespace Tresora::Operations::UI {
namespace {

wxString W(const CString& s) { return wxString::FromUTF8(s.c_str()); }

// Hides or shows the caller's window while the editing program runs. A modal dialog (the
// password dialog of "Tresora2Pro <file.t2p>") is hidden as a plain window: its own Show(false)
// would end its modal loop, and with it the second try after a failure.
void ShowCaller(wxWindow* window, bool show) {
    if (!window) return;
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
        dialog->wxDialogBase::Show(show);
    else
        window->Show(show);
}

// The small window of a session: what is going on, a bar, and "Finish editing" when needed.
// Shown with the caller's window hidden while the program runs.
class EditWaitWindow : public wxFrame, public SessionWindow {
public:
    enum { kLabelId = 337, kBarId = 1005, kFinishId = 1009 };
    EditWaitWindow(wxWindow* parent, Tresora::UI::ProgressItem* fileProgress)
        : wxFrame(parent, wxID_ANY, "Tresora 2 Professional", wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxMINIMIZE_BOX),
          m_parent(parent),
          m_fileProgress(fileProgress) {
        auto* panel = new wxPanel(this);
        panel->SetBackgroundColour(*wxWHITE);
        auto* top = new wxBoxSizer(wxVERTICAL);
        m_label = new wxStaticText(panel, kLabelId, "..................");
        top->Add(m_label, 0, wxALL | wxEXPAND, FromDIP(10));
        m_bar = new Tresora::UI::CTextProgressCtrl(panel, kBarId);
        m_bar->SetMinSize(FromDIP(wxSize(420, 18)));
        top->Add(m_bar, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, FromDIP(10));
        m_finish = new wxButton(panel, kFinishId, "Finish editing");
        top->Add(m_finish, 0, wxALL | wxALIGN_RIGHT, FromDIP(10));
        m_finish->Hide();
        panel->SetSizer(top);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(panel, 1, wxEXPAND);
        SetSizerAndFit(frameSizer);
        m_item = std::make_unique<Tresora::UI::ClassicProgressItem>(m_bar, *m_label);
        m_finish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_finishClicked = true; });
        Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
            if (e.CanVeto()) e.Veto();  // the session ends it
        });
        CentreOnScreen();
        if (!m_fileProgress) Show();
    }
    wxWindow* Window() override { return this; }
    Tresora::UI::ProgressItem* FileProgress() override {
        return m_fileProgress ? m_fileProgress : m_item.get();
    }
    wxWindow* ProgressWindow() override {
        return m_fileProgress && m_parent ? m_parent : static_cast<wxWindow*>(this);
    }
    void Waiting(const CString& name) override {
        m_label->SetLabelText("Waiting for: " + W(name));
        // An open-ended wait: the bar runs, without a percentage.
        m_bar->SetShowText(false);
        m_bar->SetRange(0, 1000);
        m_bar->StartAnimation(100, 10);
        Layout();
        Show();
        ShowCaller(m_parent, false);
    }
    void Waited() override {
        m_bar->StopAnimation();
        m_bar->SetShowText(true);
        ShowCaller(m_parent, true);
    }
    void ShowFinish() override {
        m_finish->Show();
        GetChildren()[0]->Layout();
        Fit();
    }
    bool FinishClicked() const override { return m_finishClicked; }
    bool TakeFinish(bool held, const CString& name) override {
        if (!m_finishClicked) return false;
        m_finishClicked = false;
        return !held || ConfirmFinishWhileHeld(this, name);
    }

private:
    wxWindow* m_parent;
    Tresora::UI::ProgressItem* m_fileProgress;
    wxStaticText* m_label;
    Tresora::UI::CTextProgressCtrl* m_bar;
    wxButton* m_finish;
    std::unique_ptr<Tresora::UI::ClassicProgressItem> m_item;
    bool m_finishClicked = false;
};

using SourcePtr = Tresora::Platform::GSourcePtr;

gboolean WakeOnFd(gint, GIOCondition, gpointer woke) {
    *static_cast<bool*>(woke) = true;
    return G_SOURCE_CONTINUE;
}

gboolean WakeOnTime(gpointer woke) {
    *static_cast<bool*>(woke) = true;
    return G_SOURCE_CONTINUE;
}

// The editing program's wait in the GUI loop: it sleeps in GLib's poll until one of fds is
// readable, ms have passed, the user chose to finish or a logout came. Only the session's
// window stays usable meanwhile. Each source is destroyed once, by its handle.
void WaitForEvents(SessionWindow& window, const std::vector<int>& fds, int64_t ms) {
    wxWindowDisabler others(window.Window());
    bool woke = false;
    std::vector<SourcePtr> sources;
    for (int fd : fds) {
        sources.emplace_back(g_unix_fd_source_new(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR)));
        g_source_set_callback(sources.back().get(), reinterpret_cast<GSourceFunc>(WakeOnFd), &woke,
                              nullptr);
    }
    if (ms >= 0) {
        sources.emplace_back(g_timeout_source_new(guint(ms)));
        g_source_set_callback(sources.back().get(), WakeOnTime, &woke, nullptr);
    }
    for (const SourcePtr& source : sources) g_source_attach(source.get(), nullptr);
    while (!woke && !window.FinishClicked() && !Tresora::Batch::SessionEndRequested())
        g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

bool ConfirmFinishWhileHeld(wxWindow* owner, const CString& name) {
    return wxMessageBox(W(name) + " is still open in a program. Changes it has not saved "
                                  "yet will be lost.\n\nFinish editing anyway?",
                        "Tresora 2 Professional", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        owner) == wxYES;
}

bool RunEditSession(SessionWindow& window, const CString& path, Platform::Secret password,
                    const SessionProgram& program) {
    // An operation in flight: a logout or kill lets it save back what the editor saved, and
    // ends the program once it is over (SessionEnd).
    Tresora::Batch::RunInFlight running;
    // The copies and ciphers run on a worker; their progress reaches the window's bar on the
    // GUI thread only.
    Tresora::UI::GuiProgressProxy progress(window.FileProgress());
    wxWindow* progressWindow = window.ProgressWindow();
    CString name = Tresora::Platform::FileNameOf(path);

    EditSession session(&progress, false);
    session.mutexName = program.mutexName;
    int fixId = program.fixId;
    session.offerRecovery = [fixId](DocumentedFiles& records) { OfferRecovery(records, fixId); };
    session.runBlocking = [&progress, progressWindow](const std::function<void()>& step) {
        Tresora::UI::CProgressThread thread(&progress);
        thread.CreateThread();
        thread.RunWhileShowing(step, progressWindow);
        thread.Stop();
        progress.Apply();
    };

    GioEditLauncher launcher;
    // The session's window stays usable meanwhile ("Finish editing"); the others do not.
    launcher.wait = [&window](const std::vector<int>& fds, int64_t ms) {
        WaitForEvents(window, fds, ms);
    };
    launcher.onManual = [&window] { window.ShowFinish(); };
    launcher.finishRequested = [&window, name](bool held) { return window.TakeFinish(held, name); };
    launcher.chooseProgram = [&window, name](const CString& type) {
        return ChooseProgram(window.Window(), name, type);
    };

    // The window tells of the wait from the launch until the program is done.
    struct Announce : EditLauncher {
        EditLauncher& inner;
        SessionWindow& window;
        Announce(EditLauncher& i, SessionWindow& w) : inner(i), window(w) {}
        void LaunchAndWait(const CString& p, const CString& n) override {
            window.Waiting(n);
            inner.LaunchAndWait(p, n);
            window.Waited();
        }
    } announce(launcher, window);

    return session.Run(path, true, true, std::move(password), announce);
}

bool RunEditSession(wxWindow* parent, const CString& path, Platform::Secret password,
                    const SessionProgram& program, Tresora::UI::ProgressItem* fileProgress) {
    auto* window = new EditWaitWindow(parent, fileProgress);
    const bool ok = RunEditSession(*window, path, std::move(password), program);
    window->Destroy();
    return ok;
}

}  // namespace Tresora::Operations::UI
