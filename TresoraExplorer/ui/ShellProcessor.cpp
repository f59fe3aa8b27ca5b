/*
 * Shows one operation as a dialog and runs it from an event handler of that dialog. The
 * constructor lays out the controls and gives ShellRun a set of callbacks, through which the run
 * changes the texts, bars and buttons. Showing the dialog starts a one-shot timer, whose handler
 * asks for the parameters, stores them in the run and starts it. The run calls back until it ends,
 * after which the window closes or turns into a summary. m_running tells the Cancel and close
 * handlers whether a click means stopping the work or leaving the window.
 */
#include "TresoraExplorer/ui/ShellProcessor.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "core/protect/CredentialCache.h"
#include "core/ui/CReportDlg.h"
#include "core/ui/CTextProgressCtrl.h"
#include "core/ui/ClassicProgressItem.h"
#include "core/ui/GuiMessagePump.h"
#include "core/ui/GuiProgressProxy.h"
#include "core/model/PasswordChange.h"
#include "core/ui/UiResources.h"
#include "portico/Portico.h"

namespace Tresora::Explorer {

namespace {

// Modes without a picture of their own, the two copy commands among them, get the encrypt picture.
const char* ModeImage(int mode) {
    switch (mode) {
    case ShellDecrypt: return "kind-decrypt.png";
    case ShellSelfExtractor: return "kind-sfx.png";
    case ShellShred: return "kind-shred.png";
    case ShellZip: return "kind-zip.png";
    case ShellChangePassword: return "kind-change-password.png";
    case ShellEmail: return "kind-email.png";
    default: return "kind-encrypt.png";
    }
}

// The bytes are taken as UTF-8 whatever the locale is, so file names outside ASCII keep their
// letters.
wxString Wx(const CString& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

ShellProcessor::ShellProcessor(std::vector<CString> selection, int mode, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kMenuTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_mode(mode),
      m_startTimer(this) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* headRow = new wxBoxSizer(wxHORIZONTAL);
    m_image = new wxStaticBitmap(this, wxID_ANY, Tresora::UI::LoadUiBitmap(ModeImage(mode)));
    m_heading = new wxStaticText(this, wxID_ANY, Wx(ShellRun::Heading(mode)));
    wxFont headFont(wxFontInfo(20).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    m_heading->SetFont(headFont);
    m_heading->SetForegroundColour(wxColour(0x1f, 0x4e, 0x8c));
    headRow->Add(m_image, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    headRow->Add(m_heading, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(headRow, 0, wxEXPAND | wxALL, 10);

    // The width stays at 520 whatever the text: a long path is shortened in the middle, keeping
    // its start and its file name readable, and does not stretch the window.
    m_status = new wxStaticText(this, wxID_ANY, "...", wxDefaultPosition, wxSize(520, -1),
                                wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
    m_result = new wxStaticBitmap(this, wxID_ANY, Tresora::UI::LoadUiBitmap("result-ok.png"));
    statusRow->Add(m_result, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    statusRow->Add(m_status, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(statusRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* bars = new wxFlexGridSizer(2, 6, 8);
    bars->AddGrowableCol(1);
    m_fileLabel = new wxStaticText(this, wxID_ANY, "Current File:");
    m_fileBar = new Tresora::UI::CTextProgressCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(400, 16));
    m_totalLabel = new wxStaticText(this, wxID_ANY, "Total Progress");
    m_totalBar = new Tresora::UI::CTextProgressCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(400, 16));
    m_totalBar->SetShowText(true);
    bars->Add(m_fileLabel, 0, wxALIGN_CENTER_VERTICAL);
    bars->Add(m_fileBar, 1, wxEXPAND);
    bars->Add(m_totalLabel, 0, wxALIGN_CENTER_VERTICAL);
    bars->Add(m_totalBar, 1, wxEXPAND);
    top->Add(bars, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_time = new wxStaticText(this, wxID_ANY, "");
    m_report = new wxButton(this, wxID_ANY, "View Errors");
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(m_time, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_report, 0, wxRIGHT, 6);
    buttons->Add(m_cancel, 0);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Sized with everything shown, so that nothing overlaps when the bars and the summary
    // come and go.
    SetSizerAndFit(top);
    // Taken before the controls below are hidden, so the later Layout calls always have room for
    // the full set.
    SetMinSize(GetSize());
    // Without this, Esc would press the button that carries wxID_CANCEL.
    SetEscapeId(wxID_NONE);

    m_result->Hide();
    m_report->Hide();
    m_fileLabel->Hide();
    m_fileBar->Hide();
    m_totalLabel->Hide();
    m_totalBar->Hide();
    m_progress = std::make_unique<Tresora::UI::ClassicProgressItem>(m_fileBar, *m_fileLabel);

    // The callbacks capture this, so the run must not outlive the dialog; m_run is owned here for
    // that reason.
    ShellRunHost host;
    host.status = [this](const CString& text) {
        m_status->SetLabel(Wx(text));
        m_status->Update();
    };
    host.showTotal = [this](bool show) {
        m_totalBar->Show(show);
        m_totalLabel->Show(show);
        Layout();
    };
    // A range of zero or less becomes 1, so the bar never gets an empty range: total(0, 0) shows
    // position 0 of 1.
    host.total = [this](int position, int range) {
        m_totalBar->SetRange(0, range > 0 ? range : 1);
        m_totalBar->SetPos(position);
    };
    // The values that the engine threads left in the proxy go to the bar first, so that the
    // repaint handled by the pump already shows them.
    host.pump = [this] {
        m_fileProgress->Apply();
        Tresora::UI::GuiPumpWaitingMessages();
    };
    host.cancelShown = [this](bool shown) {
        m_cancel->Enable(shown);
        m_cancel->Show(shown);
        Layout();
    };
    host.modeChanged = [this](int m) { ShowMode(m); };
    // The run keeps only a pointer; m_wait is declared before m_run in the class and is therefore
    // destroyed after it.
    host.wait = &m_wait;
    // Has to exist before the host is moved into the run, which takes the raw pointer set on the
    // next line.
    m_fileProgress = std::make_unique<Tresora::UI::GuiProgressProxy>(m_progress.get());
    host.fileProgress = m_fileProgress.get();
    m_run = std::make_unique<ShellRun>(mode, std::move(selection), std::move(host));

    Bind(wxEVT_INIT_DIALOG, &ShellProcessor::OnInitDialog, this);
    Bind(wxEVT_TIMER, &ShellProcessor::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &ShellProcessor::OnClose, this);
    // Bound on the button itself, so this handler sees the click before the dialog's built-in
    // treatment of wxID_CANCEL, and ends it there by not skipping the event.
    m_cancel->Bind(wxEVT_BUTTON, &ShellProcessor::OnCancelClicked, this);
    m_report->Bind(wxEVT_BUTTON, &ShellProcessor::OnViewReport, this);
    Centre();
}

ShellProcessor::~ShellProcessor() = default;

void ShellProcessor::SetDestination(const CString& path) { m_run->destination = path; }

// Fills the run's password, hint and destination from the dialog that fits the mode. The password
// cache is read first, so that the dialogs can start from what it holds. The passwords are moved
// into the run even when the dialog was cancelled; the caller must look at the result before it
// starts the work.
bool ShellProcessor::AskParameters() {
    using namespace Tresora::UI;
    Tresora::Platform::Secret password, oldPassword;
    CString hint;
    ShellRun::ReadPasswordCache(password, hint);
    Tresora::Security::CredentialCache cache(false);
    // An empty password means nothing was cached, and the local cache then stays unset.
    if (!password.empty()) cache.Set(password.View(), hint);
    ShellRun& run = *m_run;
    run.hint = hint;
    bool ok = true;
    switch (m_mode) {
    case ShellChangePassword:
        ok = GetChangePasswordDetails(eChangeSelectedFiles, 0, password, run.hint, oldPassword);
        break;
    case ShellSelfExtractor: ok = GetSfx(&cache, 2, true, run.destination, password, run.hint); break;
    case ShellEmail: ok = GetEmail(&cache, 11, true, run.destination, password, run.hint); break;
    case ShellZip: ok = GetZip(&cache, 9, true, run.destination, password, run.hint); break;
    case ShellEncryptedCopyTo: ok = GetSendTo(&cache, 0, true, run.destination, password, run.hint); break;
    case ShellDecryptedCopyTo: ok = GetSendTo(&cache, 1, true, run.destination, password, run.hint); break;
    // Shredding needs no password, so no dialog opens and ok stays true.
    case ShellShred: break;
    // The remaining modes need only credentials; spare and view satisfy the call's signature and
    // are dropped afterwards.
    default: {
        CString spare;
        bool view = false;
        ok = GetCredentials(&cache, m_mode, 0, password, run.hint, spare, view);
    }
    }
    // The run keeps its own copies, which it wipes when it ends.
    run.password = std::move(password);
    run.oldPassword = std::move(oldPassword);
    return ok;
}

void ShellProcessor::OnInitDialog(wxInitDialogEvent& event) {
    // Lets the standard dialog initialisation run as well.
    event.Skip();
    m_startTimer.StartOnce(100);
}

void ShellProcessor::OnTimer(wxTimerEvent&) {
    // The dialogs are asked once the window is on the screen, so that they open over it.
    m_cancelledAtStart = !AskParameters();
    // The only path that ends with wxID_CANCEL; a run that was started ends the dialog with
    // wxID_OK, even if it was stopped or failed.
    if (m_cancelledAtStart) {
        EndModal(wxID_CANCEL);
        return;
    }
    StartRun();
}

// Returns only when the work is over. Start handles window events through the host's pump and
// wait, so OnCancelClicked and OnClose can run while this method is still on the stack.
void ShellProcessor::StartRun() {
    m_status->Show();
    m_time->Hide();
    m_fileLabel->Show();
    m_fileBar->Show();
    Layout();
    // Set before Start, because clicks that arrive during the run are judged by it.
    m_running = true;
    if (m_mode == ShellShred) m_cancel->SetLabel("Stop");
    const ShellRun::End end = m_run->Start();
    m_running = false;
    m_fileLabel->Hide();
    m_fileBar->Hide();
    m_cancel->SetLabel("Close");
    // The run can ask for the window to go without a summary; EndModal is valid only for a dialog
    // shown modally.
    if (end == ShellRun::End::Close) {
        if (IsModal()) EndModal(wxID_OK);
        return;
    }
    ShowSummary();
}

void ShellProcessor::ShowMode(int mode) {
    m_heading->SetLabel(Wx(ShellRun::Heading(mode)));
    Layout();
    Refresh();
}

// Reuses the status line for the result: the picture, the larger font and the time appear in the
// place of the progress display.
void ShellProcessor::ShowSummary() {
    const ShellSummary& s = m_run->Summary();
    m_result->SetBitmap(Tresora::UI::LoadUiBitmap(s.image == ShellSummary::Image::Success ? "result-ok.png"
                                                                                         : "result-failed.png"));
    m_result->Show();
    wxFont font(wxFontInfo(12).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    m_status->SetFont(font);
    // The summary texts carry a left indent meant for a picture drawn beside them.
    CString text = s.text;
    // Drops the leading spaces: with three of them the first other character is at 3, so three are
    // erased. A text of spaces only gives npos and is erased whole.
    text.erase(0, text.find_first_not_of(' ') == CString::npos ? text.size() : text.find_first_not_of(' '));
    m_status->SetLabel(Wx(text));
    m_time->SetLabel(Wx(s.timeText));
    m_time->Show();
    m_report->SetLabel(Wx(s.reportButton));
    // An empty button text from the run means that there is no report to offer.
    m_report->Show(!s.reportButton.empty());
    Layout();
    Refresh();
}

// One button with two meanings: during the run it asks and passes the request on, and the window
// stays open; otherwise it closes the window. Answering No changes nothing.
void ShellProcessor::OnCancelClicked(wxCommandEvent&) {
    if (m_running) {
        if (wxMessageBox("Are you sure you want to cancel?", kMenuTitle, wxYES_NO | wxICON_QUESTION, this) == wxYES) {
            m_run->RequestCancel();
            m_running = false;
        }
        return;
    }
    // A modal dialog has to leave through EndModal so that ShowModal returns; a modeless one has
    // no such caller and destroys itself.
    if (IsModal()) EndModal(wxID_OK);
    else Destroy();
}

void ShellProcessor::OnClose(wxCloseEvent& event) {
    // Closing the window while files are worked on asks like Cancel does.
    if (m_running && event.CanVeto()) {
        // The veto keeps the window, and with it the run that is still on the stack; the question
        // is then left to the Cancel handler, which ignores its event argument.
        event.Veto();
        wxCommandEvent click;
        OnCancelClicked(click);
        return;
    }
    if (IsModal()) EndModal(wxID_OK);
    else Destroy();
}

void ShellProcessor::OnViewReport(wxCommandEvent&) {
    // The page is built at each click from the finished run, which is why m_run is kept after
    // Start has returned.
    CReportDlg report(nullptr);
    report.page = m_run->BuildReportPage();
    report.ShowModal();
}

}  // namespace Tresora::Explorer
