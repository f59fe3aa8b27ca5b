/*
 * Builds the box that tells a batch operation's outcome and runs it modally. The constructor lays
 * out heading, outcome and buttons from the summary, which is read again when the user asks for
 * the report. Opening the location goes through a process-wide function slot guarded by a mutex,
 * and xdg-open serves while that slot is empty.
 */
#include "core/ui/ReportSummaryDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <mutex>

#include "core/ui/CReportDlg.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/UiResources.h"
#include "core/ui/WxPrompt.h"

namespace {

std::mutex g_openerMutex;

LocationOpener& OpenerSlot() {
    static LocationOpener slot;
    return slot;
}

bool OpenWithDesktop(const CString& path) {
    // An absolute path cannot be taken for an option of xdg-open.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec) return false;
    const char* argv[] = {"xdg-open", absolute.c_str(), nullptr};
    // The argument array hands the path over as one argument, so blanks and quotes in it need no
    // escaping. The call does not wait: a positive result is the process id and says nothing about
    // whether the path was opened.
    return wxExecute(argv, wxEXEC_ASYNC) > 0;
}

}  // namespace

LocationOpener SetLocationOpener(LocationOpener opener) {
    std::lock_guard<std::mutex> lock(g_openerMutex);
    // After the swap the parameter holds the former opener, which is returned so that a caller can
    // put it back.
    std::swap(OpenerSlot(), opener);
    return opener;
}

ReportSummaryDlg::ReportSummaryDlg(wxWindow* parent, const ReportSummary* summary,
                                   CString pathToOpen)
    : wxDialog(parent, IDD, Tresora::UI::kProductTitle),
      m_summary(summary),
      m_pathToOpen(std::move(pathToOpen)) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The operation's picture and title.
    auto* heading = new wxBoxSizer(wxHORIZONTAL);
    const CString imageName = SummaryKindImage(m_summary->kind);
    if (!imageName.empty())
        heading->Add(new wxStaticBitmap(this, wxID_ANY, Tresora::UI::LoadUiBitmap(imageName)), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* title = new wxStaticText(this, wxID_ANY,
                                   wxString::FromUTF8(SummaryKindTitle(m_summary->kind)),
                                   wxDefaultPosition, wxDefaultSize, 0, "SummaryTitle");
    wxFont titleFont;
    if (CreateDpiScaledFont(titleFont, 30)) title->SetFont(titleFont);
    heading->Add(title, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(heading, 0, wxALL, 10);

    // The outcome: a picture for success or failure, the message and the extra line.
    auto* outcome = new wxBoxSizer(wxHORIZONTAL);
    auto* okPicture =
        new wxStaticBitmap(this, IDC_PICTURE_OK, Tresora::UI::LoadUiBitmap("result-ok.png"));
    auto* failedPicture = new wxStaticBitmap(this, IDC_PICTURE_FAILED,
                                             Tresora::UI::LoadUiBitmap("result-failed.png"));
    // Class 0 shows the first picture, 1 and 2 the second, any other value neither; a hidden
    // picture takes no room in the sizer.
    okPicture->Show(m_summary->resultClass == 0);
    failedPicture->Show(m_summary->resultClass == 1 || m_summary->resultClass == 2);
    outcome->Add(okPicture, 0, wxALIGN_TOP | wxRIGHT, 8);
    outcome->Add(failedPicture, 0, wxALIGN_TOP | wxRIGHT, 8);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* message = new wxStaticText(this, IDC_MESSAGE, wxString());
    // SetLabelText shows an ampersand as it is, where a label given to the constructor would take
    // it for a mnemonic mark.
    message->SetLabelText(wxString::FromUTF8(m_summary->message));
    wxFont messageFont;
    if (CreateDpiScaledFont(messageFont, 16)) message->SetFont(messageFont);
    // Wrap measures the text in the control's current font, so it has to follow SetFont.
    message->Wrap(FromDIP(420));
    texts->Add(message, 0, wxBOTTOM, 6);
    auto* extra = new wxStaticText(this, IDC_EXTRA_TEXT, wxString());
    extra->SetLabelText(wxString::FromUTF8(m_summary->extraText));
    texts->Add(extra, 0);
    outcome->Add(texts, 1, wxEXPAND);
    top->Add(outcome, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    // The buttons.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* view = new wxButton(this, IDC_VIEW_REPORT, "&View Report");
    auto* open = new wxButton(this, IDC_OPEN_LOCATION, "&Open Location");
    auto* close = new wxButton(this, IDC_CLOSE, "&Close");
    SetupImageButton(view, "button-view-report.png", "");
    SetupImageButton(open, "button-open-location.png", "");
    SetupImageButton(close, "button-close.png", "");
    // A path of two characters such as "/a" hides the button, "/ab" keeps it. OnOpen repeats the
    // test because it is public and can be called without the button.
    if (m_pathToOpen.size() < 3) {
        open->Disable();
        open->Hide();
    }
    buttons->Add(view, 0, wxRIGHT, 6);
    buttons->Add(open, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);

    close->SetDefault();
    // Escape and the window's own close button now act as a click on Close, so they end the dialog
    // through the same handler.
    SetEscapeId(IDC_CLOSE);
    view->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewReport(); });
    open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpen(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialogWith(this, wxID_OK); });

    SetSizerAndFit(top);
    SetMinSize(wxSize(FromDIP(460), GetSize().y));
    Fit();
    CentreOnParent();
}

void ReportSummaryDlg::OnViewReport() {
    CReportDlg report(this);
    // Set before ShowModal, which returns only when the report has been closed; the summary box
    // stays open beneath it.
    report.page = m_summary->page;
    report.ShowModal();
}

void ReportSummaryDlg::OnOpen() {
    if (m_pathToOpen.size() < 3) return;
    LocationOpener opener;
    {
        // The function is copied under the lock and called after its release: an opener that
        // itself called SetLocationOpener would otherwise block on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_openerMutex);
        opener = OpenerSlot();
    }
    // As with the shell's execute before, the outcome is not reported.
    if (opener)
        opener(m_pathToOpen);
    else
        OpenWithDesktop(m_pathToOpen);
}

void ShowReportSummary(const ReportSummary& summary, CString pathToOpen, wxWindow* parent) {
    ReportSummaryDlg dlg(parent, &summary, std::move(pathToOpen));
    dlg.ShowModal();
}
