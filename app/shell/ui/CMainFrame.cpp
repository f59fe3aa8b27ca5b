/*
 * Builds the main window and turns its events into commands. The constructor makes the ribbon and
 * status bar, then the library pane and the central view, and restores the stored layout once the
 * docking manager knows both. Clicks, menus and keys end in RunCommand, which hands nearly
 * everything to CommandTable with the view and the frame. Busy and progress calls change m_busy
 * first; ApplyBusyState then brings the controls in line with it. Closing waits for a running
 * operation, runs the closing sequence and joins the background threads before the window is
 * destroyed.
 */
#include "app/shell/ui/CMainFrame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <filesystem>

#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/SuiteFolders.h"
#include "core/net/HelpLauncher.h"
#include "core/net/VendorAddresses.h"
#include "core/settings/CRegValueBase.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/DialogHelpers.h"
#include "app/cloud/RibbonCloudFolder.h"
#include "app/shell/ClosingSequence.h"
#include "app/shell/CommandIds.h"
#include "app/shell/DesktopIntegration.h"
#include "app/shell/Profile.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/WindowPlacement.h"
#include "app/shell/ui/CAboutDlg.h"
#include "app/shell/ui/MainRibbonView.h"
#include "app/shell/ui/MainStatusBarView.h"
#include "app/shell/ui/Placeholders.h"
#include "app/shell/ui/ShellUiResources.h"
#include "app/shell/ShellResources.h"
#include "core/ui/UiResources.h"

using namespace Tresora::Shell;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

namespace Tresora::UI {

namespace {

constexpr int kAppButtonId = MainRibbonView::kAppButtonId;
constexpr int kZoomOutId = MainStatusBarView::kZoomOutId;
constexpr int kZoomInId = MainStatusBarView::kZoomInId;
constexpr int kExitId = CommandId(57602);

// CString text is treated as UTF-8 on its way into and out of wx; a conversion through the current
// locale could spoil names outside ASCII.
wxString Wx(const CString& s) { return wxString::FromUTF8(s); }

CString Utf8(const wxString& s) { return CString(s.utf8_str()); }

}  // namespace

CMainFrame* GetMainFrame() {
    // Null before the application object exists, and also while the top window is something other
    // than this frame.
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

Tresora::Shell::MainView* GetMainView() {
    CMainFrame* frame = GetMainFrame();
    // Once the frame is being destroyed callers get null instead of a view that is about to go.
    return frame && !frame->IsBeingDeleted() ? frame->GetMainView() : nullptr;
}

std::function<void(wxWindow*, unsigned)>& CMainFrame::SecurityOptionsSeam() {
    // Starts out empty; ShowSecurityOptions does nothing until a function has been put here.
    static std::function<void(wxWindow*, unsigned)> seam;
    return seam;
}

// The library view's calls, on the frame's status bar, busy state, pane and ribbon.
class CMainFrame::LibraryFrameLink : public LibraryFrame {
public:
    explicit LibraryFrameLink(CMainFrame& frame) : m_frame(frame) {}
    void SetStatusPane(int pane, const CString& text) override {
        // The view may write only the count and size fields; text for another field is dropped.
        if (pane == kFieldCount || pane == kFieldSize)
            m_frame.m_wndStatusBar->SetStatusText(wxString::FromUTF8(text), pane);
    }
    void SetStatusLabel(const CString& text) override {
        // A hidden label field (width 0) keeps no text: its repaint rectangle would be negative.
        wxStatusBar* bar = m_frame.m_wndStatusBar;
        if (bar->GetStatusWidth(kFieldTotalLabel) == 0 && text.empty()) return;
        bar->SetStatusText(wxString::FromUTF8(text), kFieldTotalLabel);
    }
    void ShowProgress(bool show, bool animate, bool showCancel) override {
        m_frame.ShowProgress(show, animate, showCancel);
    }
    void SetProgressRange(int lower, int upper) override {
        // The range never falls below 1, so a job from 0 to 0 still gives the bar a usable range.
        m_frame.m_pTotalProgressBar->SetRange(std::max(upper - lower, 1));
    }
    void SetProgressPos(int pos) override {
        // wxGauge expects a value from 0 to its range: with range 10, a position of 12 is drawn as
        // 10 and -1 as 0.
        m_frame.m_pTotalProgressBar->SetValue(std::clamp(pos, 0, m_frame.m_pTotalProgressBar->GetRange()));
    }
    void StartBusy(const CString& label) override { m_frame.StartBusy(label); }
    void StopBusy() override { m_frame.StopBusy(); }
    void EnableInterface(bool enable) override {
        if (enable) {
            m_frame.EnableInterface();
        } else {
            // The frame's own EnableInterface only enables, so disabling goes to m_busy directly
            // and then updates the controls the same way.
            m_frame.m_busy.DisableInterface();
            m_frame.ApplyBusyState();
        }
    }
    CString SetFolderCount(const CString& key, int count) override {
        return m_frame.SetFolderCount(key, count);
    }
    bool IsCloudFolder(const CString& key) override { return m_frame.IsCloudFolder(key); }
    bool HasFolder(const CString& key) override {
        return m_frame.m_pane && m_frame.m_pane->HasFolder(key);
    }
    CString GetSelectedFolderKey() override { return m_frame.GetSelectedFolderKey(); }
    bool PostsTasks() const override { return true; }
    // The task runs later from the event loop on the window's thread, not inside this call. One
    // still queued when the frame is destroyed is dropped with it.
    void PostTask(std::function<void()> task) override { m_frame.CallAfter(std::move(task)); }
    void ShowChangePasswordButton(bool show) override { m_frame.ShowChangePasswordButton(show); }
    void ShowNewVersionButton() override { m_frame.ShowNewVersionButton(); }
    void RefreshCloudFolders(bool existingOnly) override {
        if (m_frame.m_pane) m_frame.m_pane->RefreshCloudFolders(existingOnly);
    }
    void Close() override { m_frame.Close(); }
    int ActivateRibbonCategory(const CString& name) override {
        return m_frame.m_ribbonView->ActivatePage(name);
    }
    void ShowLibraryPane(bool show) override {
        wxAuiPaneInfo& pane = m_frame.m_aui.GetPane(m_frame.m_paneWindow);
        // An unknown window yields a pane info that is not Ok. A pane already in the wanted state
        // is left alone, which saves a new layout.
        if (!pane.IsOk() || pane.IsShown() == show) return;
        pane.Show(show);
        m_frame.m_aui.Update();
    }

private:
    CMainFrame& m_frame;
};

namespace {

// The program's icon at each size it is drawn at, for the window manager to choose from.
wxIconBundle ProgramIcons() {
    // A size whose picture gives no usable icon is left out, and the others still serve.
    wxIconBundle icons;
    for (const int size : kIconSizes) {
        wxIcon icon;
        icon.CopyFromBitmap(Tresora::UI::BitmapFromPng(
            FindShellResource("tresora2pro-" + std::to_string(size) + ".png")));
        if (icon.IsOk()) icons.AddIcon(icon);
    }
    return icons;
}

}  // namespace

CMainFrame::CMainFrame(const Options& options)
    : wxFrame(nullptr, wxID_ANY, Wx(ProductTitle), wxDefaultPosition, wxSize(1100, 700)),
      m_options(options),
      m_busyTimer(this, kBusyTimerId),
      m_startupTimer(this, kStartupTimerId) {
    // Read before BuildRibbon, which passes the look to the ribbon view.
    m_look = int(Profile::ApplicationLook());
    SetMinSize(wxSize(kMinWidth, kMinHeight));
    SetIcons(ProgramIcons());

    BuildRibbon();
    BuildStatusBar();
    // Below the ribbon the docking area: the library pane and the view.
    m_auiHost = new wxPanel(this, wxID_ANY);
    m_aui.SetManagedWindow(m_auiHost);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_ribbonHost, 0, wxEXPAND);
    column->Add(m_auiHost, 1, wxEXPAND);
    SetSizer(column);

    // The library pane: docked at the left; it can only be resized.
    if (m_options.makePane) m_pane = m_options.makePane(m_auiHost, m_paneWindow);
    // The factory returns the pane and sets its window through the second argument. With no
    // factory, or a null result, one placeholder serves as both, so the code below always has a
    // window to dock.
    if (!m_pane) {
        auto* placeholder = new PlaceholderPane(m_auiHost);
        m_pane = placeholder;
        m_paneWindow = placeholder;
    }
    m_paneWindow->SetId(CommandId(57382));
    // The pane's name is its key in the saved docking layout; under a changed name, stored layouts
    // would no longer match it.
    m_aui.AddPane(m_paneWindow, wxAuiPaneInfo()
                                    .Name("LibraryView")
                                    .Caption("Library view")
                                    .Left()
                                    .Layer(0)
                                    .BestSize(FromDIP(wxSize(200, 200)))
                                    .MinSize(FromDIP(wxSize(200, 100)))
                                    .CloseButton(false)
                                    .PinButton(false)
                                    .MaximizeButton(false)
                                    .Floatable(false)
                                    .Movable(false)
                                    .LeftDockable(true)
                                    .RightDockable(false)
                                    .TopDockable(false)
                                    .BottomDockable(false));
    if (m_options.makeView) m_view = m_options.makeView(m_auiHost, m_viewWindow);
    if (!m_view) {
        auto* placeholder = new PlaceholderView(m_auiHost);
        m_view = placeholder;
        m_viewWindow = placeholder;
    }
    m_aui.AddPane(m_viewWindow, wxAuiPaneInfo().Name("View").CenterPane().PaneBorder(false));
    // Comes after both AddPane calls because a stored layout is applied to panes the manager
    // already knows. It does not lay them out itself; the Update that follows does so once.
    RestoreWindowState();
    m_aui.Update();
    // The ribbon has its look already; it is laid out once, at the frame's size.
    m_ribbonView->LayOut();
    KeepLook(m_look);

    SetTitle(Wx(ProductTitle));
    // A drop event goes to the window under the pointer and does not travel up to the parent, so
    // each of these windows needs the handler.
    for (wxWindow* w : {static_cast<wxWindow*>(this), m_auiHost, m_viewWindow, m_paneWindow}) {
        w->DragAcceptFiles(true);
        w->Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    }
    // Alt+Enter: the program's properties window of the selected file (no ribbon button);
    // F1: the framework's help command.
    wxAcceleratorEntry keys[3];
    keys[0].Set(wxACCEL_ALT, 'F', kAppButtonId);
    keys[1].Set(wxACCEL_ALT, WXK_RETURN, CommandId(359));
    keys[2].Set(wxACCEL_NORMAL, WXK_F1, CommandId(57670));
    // The keys arrive as menu events and so take the same way through OnMenu as a menu item.
    SetAcceleratorTable(wxAcceleratorTable(3, keys));

    Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &CMainFrame::OnRibbonClick, this);
    Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &CMainFrame::OnRibbonDropdown, this);
    Bind(wxEVT_RIBBONBAR_PAGE_CHANGED, &CMainFrame::OnPageChanged, this);
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this);
    Bind(wxEVT_BUTTON, &CMainFrame::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUI, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});  // no menu on the frame itself
    // Handled on the slider itself because the command needs the slider's position as its
    // argument.
    m_pZoomSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) {
        RunCommand(CommandId(60154), e.GetInt());
    });

    // One shot after three seconds; OnTimer then starts the worker.
    if (m_options.startWorker) m_startupTimer.StartOnce(3000);
}

// The frame can also go without passing through OnClose, so everything is stopped here again; a
// repeated stop does no harm. The threads are joined while the members they use still exist, and
// the docking manager must let go of its window before that window is destroyed.
CMainFrame::~CMainFrame() {
    m_busyTimer.Stop();
    m_startupTimer.Stop();
    m_updates.Stop();
    m_worker.Stop();
    m_aui.UnInit();
}

// ---------------------------------------------------------------- ribbon

void CMainFrame::BuildRibbon() {
    RibbonState state;
    state.unitTest = m_options.unitTest;
    RegistrySettings& settings = RegistrySettings::Instance();
    state.singleSignOn = settings.singleSignOn.read() != 0;
    state.notesView = settings.mainview.read() == 1;
    state.dpiClass = GetDpiClass();
    // The index is the provider number for GetCloudFolder and the position ProviderEntries
    // expects, so the two orders must agree. A provider counts as found when its folder is not
    // empty.
    bool detected[4];
    for (int i = 0; i < 4; ++i) detected[i] = !GetCloudFolder(i).empty();
    state.providers = RibbonModel::ProviderEntries(detected);
    m_ribbonView = new MainRibbonView(this, state, m_look);
    m_ribbonHost = m_ribbonView;
}

wxRibbonBar* CMainFrame::GetRibbonBar() const { return m_ribbonView->Bar(); }
wxRibbonPage* CMainFrame::GetLibraryPage() const { return m_ribbonView->LibraryPage(); }
wxRibbonPage* CMainFrame::GetNotesPage() const { return m_ribbonView->NotesPage(); }
const RibbonModel& CMainFrame::GetRibbonModel() const { return m_ribbonView->Model(); }

void CMainFrame::ShowChangePasswordButton(bool show) { m_ribbonView->ShowChangePasswordButton(show); }

void CMainFrame::ShowNewVersionButton() { m_ribbonView->ShowNewVersionButton(); }

// ---------------------------------------------------------------- status bar

wxStatusBar* CMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString&) {
    // CreateStatusBar calls this override, which is how the frame gets its own kind of bar. The
    // callback passes the zoom on as the argument of the same command the slider runs.
    auto* bar = new MainStatusBarView(this, id, style, [this](int zoom) { RunCommand(CommandId(60154), zoom); });
    bar->SetFieldsCount(number);
    return bar;
}

void CMainFrame::BuildStatusBar() {
    // The cast holds because OnCreateStatusBar makes exactly this type. kFieldTotal serves here as
    // the number of fields.
    m_statusView = static_cast<MainStatusBarView*>(
        CreateStatusBar(kFieldTotal, wxSTB_DEFAULT_STYLE, CommandId(59393)));
    m_wndStatusBar = m_statusView;
    m_pTotalProgressBar = m_statusView->TotalBar();
    m_pFileProgressBar = m_statusView->FileBar();
    m_pCancelPane = m_statusView->CancelButton();
    m_pZoomSlider = m_statusView->ZoomSlider();
    ApplyBusyState();
}

// Brings status bar, timer, ribbon and pane in line with m_busy, so it has to follow each change
// of that state. BuildStatusBar calls it before the pane window is made, hence the null tests.
void CMainFrame::ApplyBusyState() {
    if (!m_statusView) return;
    m_statusView->ShowBusyState(m_busy);
    if (m_busy.IsAnimating()) {
        // A running timer is not started again, since that would begin its 100 ms interval anew
        // and delay the next tick.
        if (!m_busyTimer.IsRunning()) m_busyTimer.Start(100);
    } else {
        m_busyTimer.Stop();
    }
    const bool enabled = m_busy.IsInterfaceEnabled();
    if (m_ribbonHost && m_ribbonHost->IsEnabled() != enabled) m_ribbonHost->Enable(enabled);
    if (m_paneWindow && m_paneWindow->IsEnabled() != enabled) m_paneWindow->Enable(enabled);
}

void CMainFrame::StartBusy(const CString& label) {
    m_busy.StartBusy(label);
    // An earlier job may have left another range, so the bar goes back to the one that belongs to
    // the busy state.
    m_pTotalProgressBar->SetRange(BusyState::kRange);
    ApplyBusyState();
}

void CMainFrame::StopBusy() {
    m_busy.StopBusy();
    ApplyBusyState();
}

void CMainFrame::ShowProgress(bool show, bool animate, bool showCancel) {
    m_busy.ShowProgress(show, animate, showCancel);
    ApplyBusyState();
}

void CMainFrame::EnableInterface() {
    m_busy.EnableInterface();
    ApplyBusyState();
}

LibraryFrame& CMainFrame::GetLibraryFrame() {
    // Made on first use, then reused; the frame owns it, so the reference it hands out must not
    // outlive the frame.
    if (!m_libraryFrame) m_libraryFrame = std::make_unique<LibraryFrameLink>(*this);
    return *m_libraryFrame;
}

CString CMainFrame::GetSelectedFolderKey() const { return m_pane ? m_pane->GetCurrentFolder() : CString(); }
bool CMainFrame::IsCloudFolder(const CString& key) const { return m_pane && m_pane->IsCloudFolder(key); }
CString CMainFrame::SetFolderCount(const CString& key, int count) {
    return m_pane ? m_pane->SetFolderCount(key, count) : CString();
}

// ---------------------------------------------------------------- commands

void CMainFrame::RunCommand(int id, int argument) {
    // Leaving goes through Close, so that OnClose can still put it off while an operation runs.
    if (id == kExitId) {
        Close();
        return;
    }
    if (id == kAppButtonId) {
        m_ribbonView->ShowApplicationMenu();
        return;
    }
    CommandTable::Context context{m_view, this};
    CommandTable::Main().Execute(id, context, argument);
}

void CMainFrame::UpdateRibbonButtons() {
    // One snapshot serves all buttons, so they are judged against the same state and the view is
    // asked only once per pass.
    const ViewSnapshot snapshot = ViewSnapshot::Take(m_view);
    m_ribbonView->UpdateButtons(
        [&](int id) { return CommandTable::Main().Update(id, snapshot, *this).enabled; });
}

void CMainFrame::OnRibbonClick(wxRibbonButtonBarEvent& event) { RunCommand(event.GetId()); }

void CMainFrame::OnRibbonDropdown(wxRibbonButtonBarEvent& event) {
    const RibbonElement* e = m_ribbonView->FindElement(event.GetId());
    if (!e || e->items.empty()) return;
    // The popup returns only when the menu is closed, so the menu can be freed here. A command
    // chosen from it is queued by id alone and does not need the menu any more.
    std::unique_ptr<wxMenu> menu(m_ribbonView->MakeMenu(e->items));
    event.PopupMenu(menu.get());
}

void CMainFrame::OnPageChanged(wxRibbonBarEvent& event) {
    if (m_view) m_view->ShowNotesPanel(event.GetPage() == m_ribbonView->NotesPage());
}

void CMainFrame::OnMenu(wxCommandEvent& event) {
    const int id = event.GetId();
    // The frame runs no command for the zoom buttons; their events are passed on to other
    // handlers.
    if (id == kZoomInId || id == kZoomOutId || (id == CommandId(60154) && event.GetEventType() == wxEVT_SLIDER)) {
        event.Skip();
        return;
    }
    // Run once the menu that sent the command is gone: a dialog opened from inside the menu's
    // own loop would not be drawn.
    if (id == kAppButtonId || id == kExitId || CommandTable::Main().Contains(id))
        CallAfter([this, id] { RunCommand(id); });
    else
        event.Skip();
}

void CMainFrame::OnUpdateUI(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    if (!CommandTable::Main().Contains(id)) {
        event.Skip();
        return;
    }
    const CommandState state = CommandTable::Main().Update(id, ViewSnapshot::Take(m_view), *this);
    event.Enable(state.enabled);
    // Only an item that can carry a check mark may be given one.
    if (event.IsCheckable()) event.Check(state.checked);
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    // Finishes a close that OnClose had put off. The flag is cleared before Close is queued, so
    // further idle events do not queue a second one; if that close is vetoed too, OnClose sets the
    // flag again.
    if (m_closeWhenIdle && CanClose(m_view)) {
        m_closeWhenIdle = false;
        CallAfter([this] { Close(); });
    }
    UpdateRibbonButtons();
    event.Skip();
}

void CMainFrame::OnTimer(wxTimerEvent& event) {
    if (event.GetId() == kBusyTimerId) {
        m_busy.Tick();
        // Work of unknown length pulses. Otherwise the tick is held to the bar's range, which
        // SetProgressRange may have made smaller: tick 40 with range 10 shows 10.
        if (m_busy.IsInfinite())
            m_pTotalProgressBar->Pulse();
        else
            m_pTotalProgressBar->SetValue(std::min(m_busy.GetTick(), m_pTotalProgressBar->GetRange()));
        m_pTotalProgressBar->Refresh();
    } else if (event.GetId() == kStartupTimerId) {
        // The worker shares ownership of the flag, so it can still set it if the view goes first.
        // Without a view it gets null and only stores its result.
        m_worker.Start(m_view ? m_view->GetNewVersionFlag() : nullptr);
    }
}

void CMainFrame::DropFiles(const std::vector<CString>& paths) {
    if (!paths.empty() && m_view) m_view->AddDroppedFiles(paths);
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    std::vector<CString> paths;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) paths.push_back(Utf8(event.GetFiles()[i]));
    DropFiles(paths);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // A forced close cannot be vetoed and goes on even while an operation runs.
    if (!CanClose(m_view) && event.CanVeto()) {
        // The operation ends first (its library save included); then the window closes.
        event.Veto();
        m_closeWhenIdle = true;
        return;
    }
    // A further close event that arrives during the closing sequence must not run it twice.
    if (m_closing) return;
    m_closing = true;
    // Stopped first, so that the start-up timer cannot launch the worker while the window is
    // closing.
    m_startupTimer.Stop();
    m_busyTimer.Stop();
    RunClosingSequence(m_view, m_pane, [this] { SaveWindowState(); });
    // Both threads are joined before Destroy because the update check's answer is queued on this
    // frame. Any transfer under way is told to abort, so the wait need not last for all of it.
    m_worker.Stop();
    m_updates.Stop();
    Destroy();
}

// ---------------------------------------------------------------- window state

void CMainFrame::SaveWindowState() {
    WorkspaceState state;
    state.maximized = IsMaximized();
    // The rectangle of a maximised or minimised window is not the one to come back to, so none is
    // recorded then and SaveWorkspace keeps the old one.
    if (!state.maximized && !IsIconized()) {
        const wxRect r = GetRect();
        state.placement = WindowPlacement{r.x, r.y, r.width, r.height};
    }
    state.panes = Utf8(m_aui.SavePerspective());
    state.statusBar = IsStatusBarVisible();
    SaveWorkspace(state);
}

void CMainFrame::RestoreWindowState() {
    const WorkspaceState state = LoadWorkspace(kMinWidth, kMinHeight);
    if (state.placement)
        SetSize(state.placement->x, state.placement->y, state.placement->width, state.placement->height);
    if (!state.panes.empty()) {
        // False puts off the layout, so the correction on the next statement is made before
        // anything is shown.
        m_aui.LoadPerspective(Wx(state.panes), false);
        // Whatever was stored, the library pane stays docked at the left and shown.
        m_aui.GetPane(m_paneWindow).Left().Show().Dock();
    }
    // Follows SetSize, so that leaving the maximised state returns the window to the stored
    // placement.
    if (state.maximized) Maximize();
    if (!state.statusBar) m_wndStatusBar->Hide();
}

// ---------------------------------------------------------------- frame actions

void CMainFrame::ApplyLook(int lookId) {
    wxBusyCursor wait;
    m_ribbonView->ApplyLook(lookId);
    Refresh(true);
    // Refresh only marks the window for painting; Update paints it at once, while the wait cursor
    // is still shown.
    Update();
    KeepLook(lookId);
}

// Records the look in the member, in the profile and under the settings key the suite's programs
// share. It does not restyle anything; ApplyLook does that first.
void CMainFrame::KeepLook(int lookId) {
    m_look = lookId;
    Profile::WriteInt(CString(), "ApplicationLook", unsigned(lookId));
    CRegDWORD look(SettingsKey + "\\Look", 217, 1);
    look = unsigned(lookId);
}

void CMainFrame::ToggleStatusBar() {
    m_wndStatusBar->Show(!m_wndStatusBar->IsShown());
    // Showing or hiding the bar does not by itself lay out the frame, so a size event makes the
    // content take up or give back the space.
    SendSizeEvent();
}

bool CMainFrame::IsStatusBarVisible() const { return m_wndStatusBar && m_wndStatusBar->IsShown(); }

void CMainFrame::OpenRecentFile(int index) {
    std::vector<CString> files = Profile::RecentFiles();
    // With three files, 0 to 2 are valid. The negative test comes first because the cast would
    // turn -1 into a huge number.
    if (index < 0 || size_t(index) >= files.size()) return;
    const CString path = files[size_t(index)];
    if (m_view) m_view->ShowImportDialog(path);
    files.erase(files.begin() + index);
    Profile::WriteRecentFiles(files);
}

void CMainFrame::ClearRecentFiles() { Profile::WriteRecentFiles({}); }

void CMainFrame::ShowCloudProviders() {
    if (m_pane) m_pane->ShowCloudProviders();
}

CString CMainFrame::GetCloudFolder(int provider) { return RibbonCloudFolder(provider); }

void CMainFrame::SetPaneZoom(int zoom) {
    if (m_pane) m_pane->SetZoom(zoom);
}

void CMainFrame::StoreZoom(int zoom) { RegistrySettings::Instance().zoom = (unsigned long)(zoom); }

void CMainFrame::ShowSecurityOptions() {
    if (SecurityOptionsSeam()) SecurityOptionsSeam()(this, unsigned(m_look));
}

void CMainFrame::ShowAbout() {
    CAboutDlg about(this);
    about.ShowModal();
}

void CMainFrame::ShowHelpTopic(int topic) { HelpLauncher().ShowHelpTopic(topic); }

void CMainFrame::OpenLicence() {
    const Tresora::Platform::SuiteFolders suite = Tresora::Platform::OwnSuiteFolders();
    if (suite.documents.empty()) return;
    // The file name holds spaces, so it is passed as an argument of its own, without quoting.
    Tresora::Platform::StartDetached(
        {"xdg-open", suite.documents + "/END USER LICENSE AGREEMENT.rtf"});
}

void CMainFrame::CheckForUpdates() {
    // The check runs beside the window, which stays usable; its answer comes back here.
    m_updates.Start(UpdateCheckUrl(), [this](bool newer) {
        // The answer arrives on the checker's thread, where no window may be touched; CallAfter
        // moves the rest to the window's thread.
        CallAfter([this, newer] {
            // Released before the prompt, since until then Start refuses another check.
            m_updates.Finished();
            if (!newer) {
                ShowPrompt("You are using the latest version of Tresora 2 Professional",
                           ProductTitle, PromptIcon::Information);
            } else if (ShowPrompt("A new version of Tresora 2 Professional is available, would "
                                  "you like to download now?",
                                  ProductTitle, PromptIcon::Question,
                                  PromptButtons::YesNo) == PromptAnswer::Yes) {
                OpenLatestVersionPage();
            }
        });
    });
}

void CMainFrame::OpenLatestVersionPage() {
    OpenVendorPage(Tresora::Utils::LatestVersionAddress(), "LatestVersionUrl");
}

}  // namespace Tresora::UI
