/*
 * Shows a small window around one editing session of an encrypted file and closes itself when the
 * session is over. A timer started in the constructor fires OnTimer, which runs the session
 * through m_model; the session is handed this window and steers it through calls such as Waiting,
 * Waited, ShowFinish and TakeFinish. The user's click on "Finish editing" only sets
 * m_finishClicked, and TakeFinish uses it up when asked. Hiding the window leaves the dialog
 * going, so it can be brought back.
 */
#include "launcher/OpenfileDlg.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "core/ui/CTextProgressCtrl.h"
#include "core/ui/ClassicProgressItem.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/UiResources.h"
#include "core/ui/WxPrompt.h"
#include "launcher/LauncherResources.h"
#include "platform/PathParts.h"

namespace Tresora::Launcher {
namespace {

wxString W(const CString& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

OpenfileDlg::OpenfileDlg(const CString& path, Tresora::Platform::Secret password)
    : wxDialog(nullptr, wxID_ANY, "T2Launcher", wxDefaultPosition, wxDefaultSize,
               wxBORDER_SIMPLE),
      m_model(path, std::move(password)) {
    // A replaceable function rather than a direct call: OnTimer runs whatever is stored here, and
    // an empty one counts as a session that did not end.
    runSession = [](Tresora::Operations::UI::SessionWindow& window, const CString& p,
                    Tresora::Platform::Secret pw) {
        return Tresora::Operations::UI::RunEditSession(
            window, p, std::move(pw), Tresora::Operations::UI::kLauncherProgram);
    };
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The banner: the encrypted file's picture, the product and the file's name.
    auto* banner = new wxBoxSizer(wxHORIZONTAL);
    banner->Add(new wxStaticBitmap(this, wxID_ANY,
                                   Tresora::UI::BitmapFromPng(
                                       FindLauncherResource("banner-encrypted.png"))),
                0, wxALIGN_CENTER_VERTICAL);
    auto* titles = new wxBoxSizer(wxVERTICAL);
    auto* product = new wxStaticText(this, wxID_ANY, Tresora::UI::kProductTitle);
    product->SetFont(product->GetFont().Bold().Larger());
    titles->Add(product);
    CString name = Tresora::Platform::FileNameOf(path);
    titles->Add(new wxStaticText(this, wxID_ANY, W(name), wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_MIDDLE),
                0, wxTOP | wxEXPAND, FromDIP(2));
    banner->Add(titles, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(10));
    top->Add(banner, 0, wxALL | wxEXPAND, FromDIP(10));

    m_label = new wxStaticText(this, kLabelId, "..................", wxDefaultPosition,
                               wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    top->Add(m_label, 0, wxLEFT | wxRIGHT | wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN,
             FromDIP(12));
    // The two bars share one place: copies and ciphers, then the wait.
    auto* place = new wxPanel(this);
    place->SetBackgroundColour(*wxWHITE);
    place->SetMinSize(FromDIP(wxSize(440, 18)));
    m_fileBar = new Tresora::UI::CTextProgressCtrl(place, kFileBarId);
    m_waitBar = new Tresora::UI::CTextProgressCtrl(place, kWaitBarId);
    // No sizer manages the two bars; each is stretched over the whole panel, so whichever is
    // visible fills it.
    place->Bind(wxEVT_SIZE, [this, place](wxSizeEvent&) {
        for (auto* bar : {m_fileBar, m_waitBar}) bar->SetSize(place->GetClientSize());
    });
    top->Add(place, 0, wxALL | wxEXPAND, FromDIP(12));
    m_finish = new wxButton(this, kFinishId, "Finish editing");
    top->Add(m_finish, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_RIGHT, FromDIP(12));
    m_finish->Hide();
    m_finish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_finishClicked = true; });

    m_waitBar->SetStep(10);
    m_waitBar->SetRange(0, 1000);
    m_waitBar->SetShowText(false);
    m_waitBar->Hide();
    m_fileItem = std::make_unique<Tresora::UI::ClassicProgressItem>(m_fileBar, *m_label);
    m_waitItem = std::make_unique<Tresora::UI::ClassicProgressItem>(m_waitBar, *m_label);
    m_waitItem->SetRange(0, 1000);
    m_waitItem->SetPos(0);
    m_fileBar->Hide();
    m_label->Hide();
    SetSizerAndFit(top);
    CentreOnScreen();
    // Without a title bar the desktop draws no frame: a thin one keeps the window apart.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        dc.SetPen(wxPen(wxColour(160, 160, 160)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(GetClientSize());
    });

    // The session ends the window; nothing else does.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (e.CanVeto()) e.Veto();
        else e.Skip();
    });
    // Escape and Return are swallowed here, before the focused control sees them, so neither can
    // close the dialog nor press "Finish editing".
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_ESCAPE && e.GetKeyCode() != WXK_RETURN) e.Skip();
    });
    m_start.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
    m_hide.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Conceal(); });
    // Repeats every 100 ms until OnTimer stops it; the delay lets the constructor finish and the
    // event loop start before the session runs.
    m_start.Start(100);
}

OpenfileDlg::~OpenfileDlg() {
    // The timers' handlers capture this, so neither may fire once destruction has begun.
    m_start.Stop();
    m_hide.Stop();
}

Tresora::UI::ProgressItem* OpenfileDlg::FileProgress() { return m_fileItem.get(); }

void OpenfileDlg::OnTimer() {
    m_start.Stop();  // the session runs once
    bool ended = m_model.RunOnce([this](const CString& path, Tresora::Platform::Secret password) {
        return runSession ? runSession(*this, path, std::move(password)) : false;
    });
    if (ended) {
        m_hide.Stop();
        EndDialogWith(this, wxID_OK);
    }
}

void OpenfileDlg::Waiting(const CString& name) {
    m_fileItem->Show(0);
    m_waitItem->SetRange(0, 1000);
    m_waitItem->SetPos(0);
    m_waitItem->SetLabelText("Waiting for: " + name);
    m_waitItem->Show(1);
    m_waitBar->StartAnimation(100, 10);
    Layout();
    // The window hides itself hideAfterMs after waiting begins, unless Waited or ShowFinish stops
    // the timer first.
    m_hide.StartOnce(hideAfterMs);
}

void OpenfileDlg::Waited() {
    m_hide.Stop();
    m_waitBar->StopAnimation();
    m_waitItem->Show(0);
}

void OpenfileDlg::ShowFinish() {
    // Stopped first, or a pending timer would hide the window again just after the button
    // appeared.
    m_hide.Stop();
    m_finish->Show();
    Fit();
    Layout();
    if (!IsShown()) wxDialogBase::Show(true);  // as Conceal: no second dialog set-up
    Raise();
}

// Uses up the click whatever the answer. With held false it returns true at once; with held true
// the user is asked, and after a refusal a new click is needed before this can return true.
bool OpenfileDlg::TakeFinish(bool held, const CString& name) {
    if (!m_finishClicked) return false;
    m_finishClicked = false;
    return !held || Tresora::Operations::UI::ConfirmFinishWhileHeld(this, name);
}

// Calls the base class because wxDialog::Show(false) would end a modal dialog, and the session
// still needs this one.
void OpenfileDlg::Conceal() { wxDialogBase::Show(false); }

}  // namespace Tresora::Launcher
