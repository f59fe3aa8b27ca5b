#pragma once
// The main window: the ribbon view (MainRibbonView: the ribbon drawn from the ribbon model,
// with the application button at its left), the status bar view (MainStatusBarView: its
// progress items, Cancel button and zoom slider), the docked library pane at the left and the
// library view in the middle; its placement is kept by WindowPlacement. It answers the commands of
// the command table and the window's own events (drop, close, timers, page change); the view
// and the pane are reached only through their interfaces.
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>

#include "app/shell/BusyState.h"
#include "app/shell/CommandTable.h"
#include "app/shell/LibraryPane.h"
#include "app/shell/MainView.h"
#include "app/shell/RibbonModel.h"
#include "app/shell/StartupWorker.h"
#include "app/shell/UpdateChecker.h"
#include "app/library/LibraryFrame.h"

class wxButton;
class wxGauge;
class wxRibbonBar;
class wxRibbonButtonBarEvent;
class wxRibbonBarEvent;
class wxRibbonPage;
class wxSlider;
class wxStatusBar;

namespace Tresora::UI {

class MainRibbonView;
class MainStatusBarView;

class CMainFrame : public wxFrame, public Tresora::Shell::FrameActions {
public:
    struct Options {
        bool unitTest = false;  // "-UnitTest" was the first argument
        // Makes the view in the frame's client area; empty: the empty stand-in.
        std::function<Tresora::Shell::MainView*(wxWindow* parent, wxWindow*& window)> makeView;
        // Makes the library pane; empty: the empty stand-in.
        std::function<Tresora::Shell::LibraryPane*(wxWindow* parent, wxWindow*& window)> makePane;
        bool startWorker = true;  // the start-up timer starts the worker
    };

    // Status-bar fields.
    enum Field {
        kFieldCount = 0,
        kFieldSize,
        kFieldTotalLabel,
        kFieldTotalBar,
        kFieldCancel,
        kFieldFileLabel,
        kFieldFileBar,
        kFieldZoom,
        kFieldTotal
    };

    explicit CMainFrame(const Options& options);
    ~CMainFrame() override;

    Tresora::Shell::MainView* GetMainView() const { return m_view; }
    // The frame as the library view sees it (status bar, busy display, folders, ribbon).
    LibraryFrame& GetLibraryFrame();
    Tresora::Shell::LibraryPane* GetLibraryPane() const { return m_pane; }

    // The busy state and the progress items' elements.
    void StartBusy(const CString& label);
    void StopBusy();
    void ShowProgress(bool show, bool animate, bool showCancel);
    void EnableInterface();
    const Tresora::Shell::BusyState& GetBusyState() const { return m_busy; }
    wxGauge* m_pTotalProgressBar = nullptr;
    wxGauge* m_pFileProgressBar = nullptr;
    wxButton* m_pCancelPane = nullptr;
    wxSlider* m_pZoomSlider = nullptr;
    wxStatusBar* m_wndStatusBar = nullptr;

    CString GetSelectedFolderKey() const;
    bool IsCloudFolder(const CString& key) const;
    CString SetFolderCount(const CString& key, int count);
    void ShowChangePasswordButton(bool show);
    void ShowNewVersionButton();

    wxRibbonBar* GetRibbonBar() const;
    wxRibbonPage* GetLibraryPage() const;
    wxRibbonPage* GetNotesPage() const;
    const Tresora::Shell::RibbonModel& GetRibbonModel() const;
    wxAuiManager& GetAuiManager() { return m_aui; }

    // Runs a command as its control would.
    void RunCommand(int id, int argument = 0);
    // Brings the ribbon buttons up to date with the command table now.
    void UpdateRibbonButtons();
    // Hands dropped paths to the view.
    void DropFiles(const std::vector<CString>& paths);

    // FrameActions.
    void ApplyLook(int lookId) override;
    int GetLook() const override { return m_look; }
    void ToggleStatusBar() override;
    bool IsStatusBarVisible() const override;
    void OpenRecentFile(int index) override;
    void ClearRecentFiles() override;
    void ShowCloudProviders() override;
    CString GetCloudFolder(int provider) override;
    void SetPaneZoom(int zoom) override;
    void StoreZoom(int zoom) override;
    void ShowSecurityOptions() override;
    void ShowAbout() override;
    void ShowHelpTopic(int topic) override;
    void OpenLicence() override;
    void CheckForUpdates() override;
    void OpenLatestVersionPage() override;

    // Seams for the dialogs that other parts of the suite provide.
    static std::function<void(wxWindow* owner, unsigned look)>& SecurityOptionsSeam();

    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 400;

private:
    // The ribbon, in the look of the profile (m_look).
    void BuildRibbon();
    // Makes lookId the frame's look and stores it for the next start.
    void KeepLook(int lookId);
    void BuildStatusBar();
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;
    void ApplyBusyState();
    void SaveWindowState();
    void RestoreWindowState();

    void OnRibbonClick(wxRibbonButtonBarEvent& event);
    void OnRibbonDropdown(wxRibbonButtonBarEvent& event);
    void OnPageChanged(wxRibbonBarEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);

    class LibraryFrameLink;
    std::unique_ptr<LibraryFrameLink> m_libraryFrame;
    Options m_options;
    wxAuiManager m_aui;
    MainRibbonView* m_ribbonView = nullptr;
    wxWindow* m_ribbonHost = nullptr;  // the ribbon view
    wxWindow* m_auiHost = nullptr;     // the docking area below the ribbon
    MainStatusBarView* m_statusView = nullptr;
    Tresora::Shell::BusyState m_busy;
    Tresora::Shell::MainView* m_view = nullptr;
    wxWindow* m_viewWindow = nullptr;
    Tresora::Shell::LibraryPane* m_pane = nullptr;
    wxWindow* m_paneWindow = nullptr;
    wxTimer m_busyTimer;
    wxTimer m_startupTimer;
    Tresora::Shell::StartupWorker m_worker;
    Tresora::Shell::UpdateChecker m_updates;
    int m_look = 217;
    bool m_closing = false;
    bool m_closeWhenIdle = false;  // a close was refused while busy: it follows the work's end
};

// The main window of the application, when it is a CMainFrame.
CMainFrame* GetMainFrame();
// The main window's library view; null while there is none (the window is being built or
// closed).
Tresora::Shell::MainView* GetMainView();

}  // namespace Tresora::UI
