#include "app/shell/ui/CMainFrame.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <filesystem>

#include "platform/Process.h"
#include "platform/Prompt.h"
#include "core/net/HelpLauncher.h"
#include "core/net/VendorAddresses.h"
#include "core/settings/CRegValueBase.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/DialogHelpers.h"
#include "app/cloud/RibbonCloudFolder.h"
#include "app/shell/ClosingSequence.h"
#include "app/shell/CommandIds.h"
#include "app/shell/Profile.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/WindowPlacement.h"
#include "app/shell/ui/CAboutDlg.h"
#include "app/shell/ui/Placeholders.h"
#include "app/shell/ui/ShellUiResources.h"

using namespace Tresora::Shell;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

namespace Tresora::UI {

namespace {

constexpr int kAppButtonId = 395;
constexpr int kZoomOutId = 391;
constexpr int kZoomInId = 392;
constexpr int kExitId = CommandId(57602);

wxString Wx(const CString& s) { return wxString::FromUTF8(s); }

struct LookScheme {
    int art;  // 0 default, 1 AUI, 2 MSW
    wxColour primary, secondary, tertiary;
};

LookScheme SchemeOf(int look) {
    switch (look) {
    case 210: return {0, {}, {}, {}};
    case 211: return {1, {}, {}, {}};
    case 212:
        return {2, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE),
                wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT),
                wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)};
    case 213: return {2, {0x9E, 0xBE, 0xF5}, {0xF9, 0xC6, 0x6B}, {0xE3, 0xEF, 0xFF}};
    case 214: return {2, {0xD4, 0xD0, 0xC8}, {0x31, 0x6A, 0xC5}, {0xF7, 0xF6, 0xF3}};
    case 215: return {2, {0xC3, 0xD9, 0xFF}, {0x7E, 0xB4, 0xEA}, {0xE7, 0xEF, 0xFF}};
    case 216: return {2, {0x53, 0x53, 0x53}, {0xFF, 0xC2, 0x4A}, {0xDB, 0xDB, 0xDB}};
    case 218: return {2, {0xC3, 0xE4, 0xE4}, {0x4C, 0x9E, 0x9E}, {0xEC, 0xF6, 0xF6}};
    default: return {2, {0xD0, 0xD4, 0xDA}, {0x7A, 0x8C, 0xA4}, {0xF2, 0xF4, 0xF6}};
    }
}

CString Utf8(const wxString& s) { return CString(s.utf8_str()); }

}  // namespace

CMainFrame* GetMainFrame() {
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

Tresora::Shell::MainView* GetMainView() {
    CMainFrame* frame = GetMainFrame();
    return frame && !frame->IsBeingDeleted() ? frame->GetMainView() : nullptr;
}

std::function<void(wxWindow*, unsigned)>& CMainFrame::SecurityOptionsSeam() {
    static std::function<void(wxWindow*, unsigned)> seam;
    return seam;
}

// The library view's calls, on the frame's status bar, busy state, pane and ribbon.
class CMainFrame::LibraryFrameLink : public LibraryFrame {
public:
    explicit LibraryFrameLink(CMainFrame& frame) : m_frame(frame) {}
    void SetStatusPane(int pane, const CString& text) override {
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
        m_frame.m_pTotalProgressBar->SetRange(std::max(upper - lower, 1));
    }
    void SetProgressPos(int pos) override {
        m_frame.m_pTotalProgressBar->SetValue(std::clamp(pos, 0, m_frame.m_pTotalProgressBar->GetRange()));
    }
    void StartBusy(const CString& label) override { m_frame.StartBusy(label); }
    void StopBusy() override { m_frame.StopBusy(); }
    void EnableInterface(bool enable) override {
        if (enable) {
            m_frame.EnableInterface();
        } else {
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
    void ShowChangePasswordButton(bool show) override { m_frame.ShowChangePasswordButton(show); }
    void ShowNewVersionButton() override { m_frame.ShowNewVersionButton(); }
    void RefreshCloudFolders(bool existingOnly) override {
        if (m_frame.m_pane) m_frame.m_pane->RefreshCloudFolders(existingOnly);
    }
    void Close() override { m_frame.Close(); }
    int ActivateRibbonCategory(const CString& name) override {
        for (size_t i = 0; i < m_frame.m_ribbon->GetPageCount(); ++i) {
            wxRibbonPage* page = m_frame.m_ribbon->GetPage(int(i));
            if (page->GetLabel().utf8_string() != name) continue;
            m_frame.m_ribbon->SetActivePage(page);
            return int(i);
        }
        return -1;
    }
    void ShowLibraryPane(bool show) override {
        wxAuiPaneInfo& pane = m_frame.m_aui.GetPane(m_frame.m_paneWindow);
        if (!pane.IsOk() || pane.IsShown() == show) return;
        pane.Show(show);
        m_frame.m_aui.Update();
    }

private:
    CMainFrame& m_frame;
};

CMainFrame::CMainFrame(const Options& options)
    : wxFrame(nullptr, wxID_ANY, Wx(ProductTitle), wxDefaultPosition, wxSize(1100, 700)),
      m_options(options),
      m_busyTimer(this, kBusyTimerId),
      m_startupTimer(this, kStartupTimerId) {
    m_look = int(Profile::ApplicationLook());
    SetMinSize(wxSize(kMinWidth, kMinHeight));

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
    if (!m_pane) {
        auto* placeholder = new PlaceholderPane(m_auiHost);
        m_pane = placeholder;
        m_paneWindow = placeholder;
    }
    m_paneWindow->SetId(CommandId(57382));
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
    RestoreWindowState();
    m_aui.Update();
    ApplyLook(m_look);

    SetTitle(Wx(ProductTitle));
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
    m_pZoomSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) {
        RunCommand(CommandId(60154), e.GetInt());
    });

    if (m_options.startWorker) m_startupTimer.StartOnce(3000);
}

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
    bool detected[4];
    for (int i = 0; i < 4; ++i) detected[i] = !GetCloudFolder(i).empty();
    state.providers = RibbonModel::ProviderEntries(detected);
    m_model = RibbonModel::Build(state);

    auto* top = new wxPanel(this, wxID_ANY);
    m_ribbon = new wxRibbonBar(top, CommandId(59398), wxDefaultPosition, wxDefaultSize,
                               wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                                   wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS * 0 |
                                   wxRIBBON_BAR_SHOW_TOGGLE_BUTTON * 0);
    m_appButton = new wxBitmapButton(top, kAppButtonId, LoadShellBitmap("app-button-45.png"),
                                     wxDefaultPosition, wxSize(45, 45), wxBORDER_NONE);
    m_appButton->SetToolTip(Wx(m_model.applicationButton.tooltip));
    m_appButton->SetCursor(wxCursor(wxCURSOR_HAND));
    m_appButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowApplicationMenu(); });
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_appButton, 0, wxALIGN_TOP | wxALL, 2);
    row->Add(m_ribbon, 1, wxEXPAND);
    top->SetSizer(row);

    m_libraryPage = new wxRibbonPage(m_ribbon, wxID_ANY, Wx(m_model.library.name));
    m_notesPage = new wxRibbonPage(m_ribbon, wxID_ANY, Wx(m_model.notes.name));
    FillPage(m_libraryPage, m_model.library);
    FillPage(m_notesPage, m_model.notes);
    m_ribbon->Realise();
    m_ribbon->SetActivePage(m_model.notesActive ? m_notesPage : m_libraryPage);
    m_ribbonHost = top;
}

wxBitmap CMainFrame::ElementBitmap(const RibbonElement& e, bool large) const {
    static const wxBitmap smallStrip = LoadShellBitmap(std::string_view(m_model.images.smallStrip));
    static const wxBitmap largeStrip = LoadShellBitmap(std::string_view(m_model.images.largeStrip));
    const int smallSize = m_model.images.smallSize, largeSize = m_model.images.largeSize;
    wxBitmap picture;
    if (large) {
        picture = StripPicture(largeStrip, e.largeImage, largeSize);
        if (!picture.IsOk() && e.smallImage >= 0)
            picture = wxBitmap(StripPicture(smallStrip, e.smallImage, smallSize)
                                   .ConvertToImage()
                                   .Scale(largeSize, largeSize, wxIMAGE_QUALITY_HIGH));
    } else {
        picture = StripPicture(smallStrip, e.smallImage, smallSize);
        if (!picture.IsOk() && e.largeImage >= 0)
            picture = wxBitmap(StripPicture(largeStrip, e.largeImage, largeSize)
                                   .ConvertToImage()
                                   .Scale(smallSize, smallSize, wxIMAGE_QUALITY_HIGH));
    }
    if (!picture.IsOk()) {
        const int size = large ? largeSize : smallSize;
        wxImage blank(size, size);
        blank.InitAlpha();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) blank.SetAlpha(x, y, 0);
        picture = wxBitmap(blank);
    }
    return picture;
}

void CMainFrame::FillPage(wxRibbonPage* page, const RibbonPage& model) {
    for (const RibbonPanel& panelModel : model.panels) {
        auto* panel = new wxRibbonPanel(page, wxID_ANY, Wx(panelModel.name), wxNullBitmap,
                                        wxDefaultPosition, wxDefaultSize,
                                        wxRIBBON_PANEL_NO_AUTO_MINIMISE);
        // One button bar per panel: the ribbon then sizes its buttons by the room it has.
        // (A gap between groups of a panel is not drawn: the bar has none.)
        auto* bar = new wxRibbonButtonBar(panel, wxID_ANY);
        m_buttonBars.push_back({page, bar, {}});
        for (const RibbonElement& e : panelModel.elements) {
            if (e.kind == RibbonElement::Kind::Separator) continue;
            const wxBitmap large = ElementBitmap(e, true), small = ElementBitmap(e, false);
            const wxString text = Wx(e.text), help = Wx(e.tooltip);
            if (e.kind == RibbonElement::Kind::Menu)
                bar->AddDropdownButton(e.id, text, large, help);
            else if (!e.items.empty())
                bar->AddHybridButton(e.id, text, large, help);
            else
                bar->AddButton(e.id, text, large, small, wxNullBitmap, wxNullBitmap,
                               wxRIBBON_BUTTON_NORMAL, help);
            if (e.largeImage < 0) bar->SetButtonMaxSizeClass(e.id, wxRIBBON_BUTTONBAR_BUTTON_MEDIUM);
            m_buttonBars.back().ids.push_back(e.id);
        }
    }
}

void CMainFrame::RebuildLibraryPage() {
    std::erase_if(m_buttonBars, [this](const BarIds& b) { return b.page == m_libraryPage; });
    m_libraryPage->DestroyChildren();
    FillPage(m_libraryPage, m_model.library);
    m_libraryPage->Realize();
    m_ribbon->Realise();
    FitRibbon();
}

void CMainFrame::FitRibbon() {
    m_ribbonHost->SetMinSize(wxSize(-1, std::max(m_ribbon->GetBestSize().y, 49)));
    m_ribbonHost->Layout();
    Layout();
}

const RibbonElement* CMainFrame::FindElement(int id) const {
    std::function<const RibbonElement*(const std::vector<RibbonElement>&)> find =
        [&](const std::vector<RibbonElement>& elements) -> const RibbonElement* {
        for (const RibbonElement& e : elements) {
            if (e.kind != RibbonElement::Kind::Separator && e.id == id) return &e;
            if (const RibbonElement* inner = find(e.items)) return inner;
        }
        return nullptr;
    };
    for (const RibbonPage* page : {&m_model.library, &m_model.notes})
        for (const RibbonPanel& panel : page->panels)
            if (const RibbonElement* e = find(panel.elements)) return e;
    return find(m_model.applicationMenu);
}

wxMenu* CMainFrame::MakeMenu(const std::vector<RibbonElement>& items) const {
    auto* menu = new wxMenu;
    for (const RibbonElement& item : items) {
        if (item.kind == RibbonElement::Kind::MenuSeparator) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* entry;
        if (item.kind == RibbonElement::Kind::Menu)
            entry = new wxMenuItem(menu, item.id, Wx(item.text), Wx(item.tooltip), wxITEM_NORMAL,
                                   MakeMenu(item.items));
        else
            entry = new wxMenuItem(menu, item.id, Wx(item.text), Wx(item.tooltip));
        entry->SetBitmap(ElementBitmap(item, false));
        menu->Append(entry);
    }
    return menu;
}

void CMainFrame::ShowApplicationMenu() {
    wxMenu menu;
    static const wxBitmap strip = LoadShellBitmap("appmenu-16.png");
    for (const RibbonElement& e : m_model.applicationMenu) {
        auto* entry = new wxMenuItem(&menu, e.id, Wx(e.text));
        entry->SetBitmap(StripPicture(strip, e.smallImage, 16));
        menu.Append(entry);
    }
    m_appButton->PopupMenu(&menu, 0, m_appButton->GetSize().y);
}

void CMainFrame::ShowChangePasswordButton(bool show) {
    if (m_model.ShowChangePasswordButton(show)) RebuildLibraryPage();
}

void CMainFrame::ShowNewVersionButton() {
    m_model.AddNewVersionPanel();
    RebuildLibraryPage();
}

// ---------------------------------------------------------------- status bar

void CMainFrame::BuildStatusBar() {
    m_wndStatusBar = CreateStatusBar(kFieldTotal, wxSTB_DEFAULT_STYLE, CommandId(59393));
    m_wndStatusBar->SetMinHeight(FromDIP(28));
    m_pTotalProgressBar = new wxGauge(m_wndStatusBar, CommandId(324), BusyState::kRange);
    m_pFileProgressBar = new wxGauge(m_wndStatusBar, CommandId(360), 100);
    m_pCancelPane = new wxButton(m_wndStatusBar, CommandId(32788), "Cancel", wxDefaultPosition,
                                 wxDefaultSize, wxBORDER_NONE | wxBU_EXACTFIT);
    m_zoomOut = new wxButton(m_wndStatusBar, kZoomOutId, "-", wxDefaultPosition, wxDefaultSize,
                             wxBORDER_NONE | wxBU_EXACTFIT);
    m_zoomIn = new wxButton(m_wndStatusBar, kZoomInId, "+", wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE | wxBU_EXACTFIT);
    const int zoom = int(RegistrySettings::Instance().zoom.read());
    m_pZoomSlider = new wxSlider(m_wndStatusBar, CommandId(60154), std::clamp(zoom, -4, 4), -4, 4);
    m_pZoomSlider->SetToolTip("Zoom");
    m_pZoomSlider->SetLineSize(1);
    m_zoomOut->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_pZoomSlider->SetValue(std::max(m_pZoomSlider->GetMin(), m_pZoomSlider->GetValue() - 1));
        RunCommand(CommandId(60154), m_pZoomSlider->GetValue());
    });
    m_zoomIn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_pZoomSlider->SetValue(std::min(m_pZoomSlider->GetMax(), m_pZoomSlider->GetValue() + 1));
        RunCommand(CommandId(60154), m_pZoomSlider->GetValue());
    });
    m_wndStatusBar->Bind(wxEVT_SIZE, &CMainFrame::OnStatusBarSize, this);
    m_pFileProgressBar->Hide();
    ApplyBusyState();
}

void CMainFrame::ApplyBusyState() {
    if (!m_wndStatusBar) return;
    int widths[kFieldTotal] = {-1, FromDIP(160), 0, 0, 0, 0, 0, FromDIP(180)};
    // Fields that a progress item has opened keep their width (hidden at first).
    if (m_statusBarLaidOut)
        for (int f : {kFieldFileLabel, kFieldFileBar}) widths[f] = m_wndStatusBar->GetStatusWidth(f);
    m_statusBarLaidOut = true;
    widths[kFieldTotalLabel] = m_busy.IsLabelShown() ? FromDIP(240) : 0;
    widths[kFieldTotalBar] = m_busy.IsBarShown() ? FromDIP(210) : 0;
    widths[kFieldCancel] = m_busy.IsCancelShown() ? FromDIP(70) : 0;
    // A field's text changes only while the field has a width: the status bar repaints the
    // field's rectangle, which is negative for a field of width 0.
    const bool labelShown = m_busy.IsLabelShown();
    if (!labelShown) m_wndStatusBar->SetStatusText(wxString(), kFieldTotalLabel);
    m_wndStatusBar->SetStatusWidths(kFieldTotal, widths);
    if (labelShown) m_wndStatusBar->SetStatusText(Wx(m_busy.GetLabel()), kFieldTotalLabel);
    m_pTotalProgressBar->Show(m_busy.IsBarShown());
    m_pCancelPane->Show(m_busy.IsCancelShown());
    if (m_busy.IsBarShown()) m_pTotalProgressBar->SetRange(m_busy.GetRangeUpper());
    if (m_busy.IsAnimating()) {
        if (!m_busyTimer.IsRunning()) m_busyTimer.Start(100);
    } else {
        m_busyTimer.Stop();
    }
    const bool enabled = m_busy.IsInterfaceEnabled();
    if (m_ribbonHost && m_ribbonHost->IsEnabled() != enabled) m_ribbonHost->Enable(enabled);
    if (m_paneWindow && m_paneWindow->IsEnabled() != enabled) m_paneWindow->Enable(enabled);
    LayoutStatusBar();
    m_wndStatusBar->Refresh();
    m_wndStatusBar->Update();
}

void CMainFrame::LayoutStatusBar() {
    wxRect r;
    // A hidden field has no width: its control keeps its last place and stays hidden.
    auto place = [&](int field, wxWindow* control) {
        if (m_wndStatusBar->GetFieldRect(field, r) && r.width > 2 && r.height > 2)
            control->SetSize(r.Deflate(1));
    };
    place(kFieldTotalBar, m_pTotalProgressBar);
    place(kFieldFileBar, m_pFileProgressBar);
    place(kFieldCancel, m_pCancelPane);
    if (m_wndStatusBar->GetFieldRect(kFieldZoom, r)) {
        const int button = std::min(r.height, FromDIP(22));
        m_zoomOut->SetSize(r.x, r.y, button, r.height);
        m_zoomIn->SetSize(r.GetRight() - button + 1, r.y, button, r.height);
        m_pZoomSlider->SetSize(r.x + button, r.y, std::max(r.width - 2 * button, 10), r.height);
    }
}

void CMainFrame::OnStatusBarSize(wxSizeEvent& event) {
    LayoutStatusBar();
    event.Skip();
}

void CMainFrame::StartBusy(const CString& label) {
    m_busy.StartBusy(label);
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
    if (id == kExitId) {
        Close();
        return;
    }
    if (id == kAppButtonId) {
        ShowApplicationMenu();
        return;
    }
    CommandTable::Context context{m_view, this};
    CommandTable::Main().Execute(id, context, argument);
}

void CMainFrame::UpdateRibbonButtons() {
    const ViewSnapshot snapshot = ViewSnapshot::Take(m_view);
    for (const BarIds& b : m_buttonBars)
        for (int id : b.ids) {
            // Redraws only the buttons whose state changes.
            b.bar->EnableButton(id, CommandTable::Main().Update(id, snapshot, *this).enabled);
        }
}

void CMainFrame::OnRibbonClick(wxRibbonButtonBarEvent& event) { RunCommand(event.GetId()); }

void CMainFrame::OnRibbonDropdown(wxRibbonButtonBarEvent& event) {
    const RibbonElement* e = FindElement(event.GetId());
    if (!e || e->items.empty()) return;
    std::unique_ptr<wxMenu> menu(MakeMenu(e->items));
    event.PopupMenu(menu.get());
}

void CMainFrame::OnPageChanged(wxRibbonBarEvent& event) {
    if (m_view) m_view->ShowNotesPanel(event.GetPage() == m_notesPage);
}

void CMainFrame::OnMenu(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == kZoomInId || id == kZoomOutId || id == CommandId(60154) && event.GetEventType() == wxEVT_SLIDER) {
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
    if (event.IsCheckable()) event.Check(state.checked);
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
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
        if (m_busy.IsInfinite())
            m_pTotalProgressBar->Pulse();
        else
            m_pTotalProgressBar->SetValue(std::min(m_busy.GetTick(), m_pTotalProgressBar->GetRange()));
        m_pTotalProgressBar->Refresh();
    } else if (event.GetId() == kStartupTimerId) {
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
    if (!CanClose(m_view) && event.CanVeto()) {
        // The operation ends first (its library save included); then the window closes.
        event.Veto();
        m_closeWhenIdle = true;
        return;
    }
    if (m_closing) return;
    m_closing = true;
    m_startupTimer.Stop();
    m_busyTimer.Stop();
    RunClosingSequence(m_view, m_pane, [this] { SaveWindowState(); });
    m_worker.Stop();
    m_updates.Stop();
    Destroy();
}

// ---------------------------------------------------------------- window state

void CMainFrame::SaveWindowState() {
    WorkspaceState state;
    state.maximized = IsMaximized();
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
        m_aui.LoadPerspective(Wx(state.panes), false);
        // Whatever was stored, the library pane stays docked at the left and shown.
        m_aui.GetPane(m_paneWindow).Left().Show().Dock();
    }
    if (state.maximized) Maximize();
    if (!state.statusBar) m_wndStatusBar->Hide();
}

// ---------------------------------------------------------------- frame actions

void CMainFrame::ApplyLook(int lookId) {
    wxBusyCursor wait;
    m_look = lookId;
    const LookScheme scheme = SchemeOf(lookId);
    wxRibbonArtProvider* art = scheme.art == 0   ? static_cast<wxRibbonArtProvider*>(new wxRibbonDefaultArtProvider)
                               : scheme.art == 1 ? static_cast<wxRibbonArtProvider*>(new wxRibbonAUIArtProvider)
                                                 : new wxRibbonMSWArtProvider;
    if (scheme.primary.IsOk()) art->SetColourScheme(scheme.primary, scheme.secondary, scheme.tertiary);
    m_ribbon->SetArtProvider(art);
    m_ribbon->Realise();
    if (scheme.primary.IsOk()) m_ribbonHost->SetBackgroundColour(art->GetColour(wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR));
    FitRibbon();
    Refresh(true);
    Update();
    Profile::WriteInt(CString(), "ApplicationLook", unsigned(lookId));
    CRegDWORD look(SettingsKey + "\\Look", 217, 1);
    look = unsigned(lookId);
}

void CMainFrame::ToggleStatusBar() {
    m_wndStatusBar->Show(!m_wndStatusBar->IsShown());
    SendSizeEvent();
}

bool CMainFrame::IsStatusBarVisible() const { return m_wndStatusBar && m_wndStatusBar->IsShown(); }

void CMainFrame::OpenRecentFile(int index) {
    std::vector<CString> files = Profile::RecentFiles();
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
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    Tresora::Platform::StartDetached(
        {"xdg-open", (self.parent_path() / "END USER LICENSE AGREEMENT.rtf").string()});
}

void CMainFrame::CheckForUpdates() {
    // The check runs beside the window, which stays usable; its answer comes back here.
    m_updates.Start(UpdateCheckUrl(), [this](bool newer) {
        CallAfter([this, newer] {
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
