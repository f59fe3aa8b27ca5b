#pragma once
// The operation window of the file managers' menu commands: asks for the password and the
// destination with the shared dialogs, then runs the work (ShellRun) a moment after it is
// shown, with the current file's and the total progress, Cancel between files, the summary
// and the report.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

#include "TresoraExplorer/ShellRun.h"
#include "app/operations/ui/WxBesideWait.h"
#include "platform/CString.h"

class wxButton;
class wxStaticBitmap;
class wxStaticText;

namespace Tresora::UI {
class CTextProgressCtrl;
class ClassicProgressItem;
class GuiProgressProxy;
}  // namespace Tresora::UI

namespace Tresora::Explorer {

class ShellProcessor : public wxDialog {
public:
    ShellProcessor(std::vector<CString> selection, int mode, wxWindow* parent = nullptr);
    ~ShellProcessor() override;

    // The destination of a copy command sent to a cloud folder (modes 4 and 5).
    void SetDestination(const CString& path);

    // Asks the mode's dialog; false when the user cancelled it (the window then closes as
    // soon as it runs). Called when the window starts.
    bool AskParameters();
    // Runs the work and shows the summary (or closes the window when the work says so).
    void StartRun();

    ShellRun& Run() { return *m_run; }
    wxButton* CancelButton() const { return m_cancel; }
    wxButton* ReportButton() const { return m_report; }
    wxStaticText* StatusText() const { return m_status; }
    wxStaticText* HeadingText() const { return m_heading; }

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCancelClicked(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnViewReport(wxCommandEvent& event);
    void ShowMode(int mode);
    void ShowSummary();

    // The window runs its events while the engine works beside it.
    Tresora::UI::WxBesideWait m_wait;
    std::unique_ptr<ShellRun> m_run;
    int m_mode;
    bool m_running = false;
    bool m_cancelledAtStart = false;
    wxTimer m_startTimer;

    wxStaticBitmap* m_image = nullptr;
    wxStaticText* m_heading = nullptr;
    wxStaticText* m_fileLabel = nullptr;
    Tresora::UI::CTextProgressCtrl* m_fileBar = nullptr;
    wxStaticText* m_totalLabel = nullptr;
    Tresora::UI::CTextProgressCtrl* m_totalBar = nullptr;
    wxStaticText* m_status = nullptr;
    wxStaticBitmap* m_result = nullptr;
    wxStaticText* m_time = nullptr;
    wxButton* m_report = nullptr;
    wxButton* m_cancel = nullptr;
    std::unique_ptr<Tresora::UI::ClassicProgressItem> m_progress;
    // The file bar as the run's engine threads move it.
    std::unique_ptr<Tresora::UI::GuiProgressProxy> m_fileProgress;
};

}  // namespace Tresora::Explorer
