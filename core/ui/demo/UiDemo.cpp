// Shows the core's windows so that they can be looked at: a password edit rating what is
// typed, the text progress bar, the status-bar progress, the summary box and the report.
//   tresora_ui_demo              the main window; its buttons open the dialogs
//   tresora_ui_demo --summary    opens the summary box at start
//   tresora_ui_demo --report     opens the report at start
#include <wx/app.h>
#include <wx/button.h>
#include <wx/cmdline.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <memory>

#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/CReportDlg.h"
#include "core/ui/CTextProgressCtrl.h"
#include "core/ui/ClassicProgressItem.h"
#include "core/ui/GuiRuntime.h"
#include "core/model/PasswordStrength.h"
#include "core/model/ReportData.h"
#include "core/ui/ReportSummaryDlg.h"
#include "core/ui/RibbonProgressItem.h"

namespace {

using namespace Tresora::UI;

// Builds the sample result that both dialogs show: three files that went well and one that failed,
// matching the counts in the sentence below. One name holds an HTML tag and another an ampersand,
// so the report page can be looked at with characters that mean something in HTML.
ReportSummary SampleSummary() {
    ReportData report;
    report.Reset();
    report.AddRow("/home/user/Documents/budget.ods", "-", "OK", false);
    report.AddRow("/home/user/Documents/<img src=x onerror=alert(1)>.txt", "-", "OK", false);
    report.AddRow("/home/user/Documents/locked.pdf",
                  "The file is in use by another program and could not be opened.", "error", true);
    report.AddRow("/home/user/Documents/notes & plans.txt", "-", "OK", false);
    report.extraText = "Time taken: 1.25 secs";
    return ReportSummary(report.BuildHtml(0), 2,
                         "3 files were successfully encrypted. 1 file failed.",
                         report.GetExtraText(), 0);
}

// The six rating pictures: a swatch in the level's colour.
std::vector<wxBitmap> RatingImages() {
    std::vector<wxBitmap> images;
    // Entry 0 of the colour table is left out, so the picture for level n stands at index n - 1 of
    // the result.
    for (int level : {1, 2, 3, 4, 5, 6}) {
        wxImage image(24, 24);
        // The colour is read as 0xRRGGBB: 0x336699 would give red 0x33, green 0x66 and blue 0x99.
        uint32_t c = StrengthZoneColours[level].startColour;
        image.SetRGB(wxRect(0, 0, 24, 24), (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        images.emplace_back(image);
    }
    return images;
}

// The main window. Its constructor builds the controls, attaches the progress items to them, gives
// them sample values and binds the buttons. The two dialog functions are static, so that DemoApp
// can open the dialogs at start without holding on to a frame.
class DemoFrame : public wxFrame {
public:
    DemoFrame() : wxFrame(nullptr, wxID_ANY, "Tresora 2 Professional - windows demo") {
        auto* panel = new wxPanel(this);
        panel->SetBackgroundColour(*wxWHITE);
        auto* top = new wxBoxSizer(wxVERTICAL);

        top->Add(new wxStaticText(panel, wxID_ANY, "Password:"), 0, wxLEFT | wxTOP, 10);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_edit = new CDimEditCtrlLight(panel, wxID_ANY, wxTE_PASSWORD);
        m_edit->SetDimText("Enter your password");
        m_edit->ShowVirtualKeyboard(true);
        row->Add(m_edit, 1, wxRIGHT, 8);
        auto* image = new wxStaticBitmap(panel, wxID_ANY, wxBitmap(24, 24));
        row->Add(image, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        auto* label = new wxStaticText(panel, wxID_ANY, "Enter a password");
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        top->Add(row, 0, wxEXPAND | wxALL, 10);
        auto* advice = new wxStaticText(panel, wxID_ANY, "");
        top->Add(advice, 0, wxLEFT | wxRIGHT, 10);
        // The edit is given the picture, advice and label controls to work with, so they have to
        // be created before this call.
        m_edit->SetFeedbackIndicator(image, advice, label, RatingImages());

        top->Add(new wxStaticText(panel, wxID_ANY, "Progress:"), 0, wxLEFT | wxTOP, 10);
        m_progress = new CTextProgressCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(360, 22));
        m_progressLabel = new wxStaticText(panel, wxID_ANY, "");
        top->Add(m_progress, 0, wxEXPAND | wxALL, 10);
        top->Add(m_progressLabel, 0, wxLEFT, 10);
        // The item works on a bar and a label it did not create, so both must exist first.
        m_classic = std::make_unique<ClassicProgressItem>(m_progress, *m_progressLabel);
        m_classic->SetRange(0, 100);
        m_classic->SetPos(37);
        m_classic->SetLabelText("Encrypting: budget.ods");

        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* summary = new wxButton(panel, wxID_ANY, "Show summary");
        auto* report = new wxButton(panel, wxID_ANY, "Show report");
        auto* step = new wxButton(panel, wxID_ANY, "Step progress");
        buttons->Add(summary, 0, wxRIGHT, 6);
        buttons->Add(report, 0, wxRIGHT, 6);
        buttons->Add(step, 0);
        top->Add(buttons, 0, wxALL, 10);
        panel->SetSizer(top);

        auto* status = CreateStatusBar(3);
        // A negative width is a share of what is left: the first pane takes the space the fixed
        // 160 and 240 pixel panes do not use.
        int widths[] = {-1, 160, 240};
        status->SetStatusWidths(3, widths);
        status->SetStatusText("Ready", 0);
        // The gauge is a child of the status bar, not of the panel, so it is no part of the sizer
        // layout above.
        m_gauge = new wxGauge(status, wxID_ANY, 100);
        m_ribbon = std::make_unique<RibbonProgressItem>(m_gauge, status, 1, 2);
        m_ribbon->SetRange(0, 10);
        m_ribbon->Show(1);
        m_ribbon->SetPos(6);
        m_ribbon->SetLabelText("Shredding: old-draft.txt");

        summary->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowSummary(); });
        report->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowReport(); });
        step->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The remainder by 101 keeps the position in the range 0 to 100 set above: 37 goes to
            // 44, 93 to 100, and 100 wraps round to 107 - 101 = 6.
            m_classic->SetPos((m_classic->GetPos() + 7) % 101);
            m_ribbon->StepIt();
        });
        SetClientSize(wxSize(520, 330));
        // Filled in last, when the feedback controls are attached and the window has its size.
        m_edit->SetValue("Tr0ub4dor&3");
    }

    static void ShowSummary() {
        ReportSummary summary = SampleSummary();
        ShowReportSummary(summary, "/tmp");
    }
    // The dialog lives on the stack, which works because ShowModal returns only once it has been
    // closed. The page has to be set before that call.
    static void ShowReport() {
        CReportDlg dlg(nullptr);
        dlg.page = SampleSummary().page;
        dlg.ShowModal();
    }

private:
    // The plain pointers are not deleted here: wx destroys child windows together with their
    // parents.
    CDimEditCtrlLight* m_edit;
    CTextProgressCtrl* m_progress;
    wxStaticText* m_progressLabel;
    wxGauge* m_gauge;
    // The progress items are the frame's own. As members they are destroyed before the wxFrame
    // base takes down the child windows, so the controls they point to outlive them.
    std::unique_ptr<ClassicProgressItem> m_classic;
    std::unique_ptr<RibbonProgressItem> m_ribbon;
};

// Reads the two switches and starts the frame. The base class's OnInit parses the command line and
// calls OnInitCmdLine, then OnCmdLineParsed, so both flags are set by the time the rest of OnInit
// looks at them.
class DemoApp : public wxApp {
public:
    bool OnInit() override {
        // False means the command line was not accepted or only asked for help; returning false
        // ends the program before a window is made.
        if (!wxApp::OnInit()) return false;
        InstallGuiRuntime();
        // Never deleted here: a wx top-level window is destroyed by the toolkit after it is
        // closed.
        auto* frame = new DemoFrame;
        frame->Show();
        // Put off until the event loop runs, since a modal dialog opened right here would keep
        // OnInit from returning until it was closed.
        if (m_summary) CallAfter([] { DemoFrame::ShowSummary(); });
        if (m_report) CallAfter([] { DemoFrame::ShowReport(); });
        return true;
    }
    void OnInitCmdLine(wxCmdLineParser& parser) override {
        // The base adds the standard switches, such as the one for help; without this call they
        // would be unknown.
        wxApp::OnInitCmdLine(parser);
        // The empty first argument means there is no short form, only "--summary".
        parser.AddSwitch("", "summary", "open the summary box at start");
        parser.AddSwitch("", "report", "open the report at start");
    }
    bool OnCmdLineParsed(wxCmdLineParser& parser) override {
        m_summary = parser.Found("summary");
        m_report = parser.Found("report");
        return wxApp::OnCmdLineParsed(parser);
    }

private:
    bool m_summary = false;
    bool m_report = false;
};

}  // namespace

// Supplies the program's main function, which creates the DemoApp and runs it.
wxIMPLEMENT_APP(DemoApp);
