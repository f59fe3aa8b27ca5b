// The main frame and the small controls under the virtual display.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/ribbon/art.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <fstream>

#include "platform/XdgFolders.h"
#include "core/ui/SignalCloser.h"
#include "core/settings/CRegValueBase.h"
#include "core/ui/RibbonProgressItem.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/Profile.h"
#include "app/shell/ui/CAboutDlg.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/ui/MainRibbonView.h"
#include "app/shell/DesktopIntegration.h"
#include "core/ui/MenuPictures.h"
#include "tests/core/net/TestHttpServer.h"
#include "tests/app/shell/RecordingView.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/GuiTest.h"

using namespace Tresora::Shell;
using Tresora::UI::CMainFrame;

namespace {

struct Log {
    std::vector<std::string> lines;
};

struct LoggingView : RecordingView {
    Log* log = nullptr;
    void SaveLibrary(const CString& p) override {
        log->lines.push_back("library");
        RecordingView::SaveLibrary(p);
    }
    void BackupLibraryOnExit() override {
        // The window's state is written after the backup.
        log->lines.push_back(Profile::GetString("Workspace", "Panes").empty() ? "backup"
                                                                               : "backup-late");
    }
};

struct LoggingPane : LibraryPane {
    Log* log = nullptr;
    void SaveTree() override { log->lines.push_back("tree"); }
    void SetZoom(int) override {}
    void RefreshCloudFolders(bool) override {}
    void ShowCloudProviders() override {}
    CString GetCurrentFolder() const override { return "key"; }
    bool IsCloudFolder(const CString&) const override { return false; }
    bool HasFolder(const CString&) const override { return false; }
    CString SetFolderCount(const CString&, int) override { return CString(); }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { Profile::WriteString("Workspace", "Panes", ""); }
    CMainFrame* MakeFrame(bool unitTest = false) {
        CMainFrame::Options o;
        o.unitTest = unitTest;
        o.startWorker = false;
        view = new LoggingView;
        view->log = &log;
        pane = new LoggingPane;
        pane->log = &log;
        o.makeView = [this](wxWindow* parent, wxWindow*& window) -> MainView* {
            window = new wxPanel(parent);
            return view;
        };
        o.makePane = [this](wxWindow* parent, wxWindow*& window) -> LibraryPane* {
            window = new wxPanel(parent);
            return pane;
        };
        auto* frame = new CMainFrame(o);
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        TestSupport::RunPendingEvents();
        return frame;
    }
    void TearDown() override {
        TestSupport::RunPendingEvents();
        delete view;
        delete pane;
    }
    Log log;
    LoggingView* view = nullptr;
    LoggingPane* pane = nullptr;
};

size_t PanelsOf(wxRibbonPage* page) {
    size_t n = 0;
    for (wxWindow* child : page->GetChildren())
        if (dynamic_cast<wxRibbonPanel*>(child)) ++n;
    return n;
}

TEST_F(FrameTest, PagesPanelsAndMinimumSize) {
    CMainFrame* frame = MakeFrame(true);
    wxRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_EQ(ribbon->GetPageCount(), 2u);
    EXPECT_EQ(ribbon->GetPage(0), frame->GetLibraryPage());
    EXPECT_EQ(ribbon->GetPage(1), frame->GetNotesPage());
    EXPECT_EQ(frame->GetLibraryPage()->GetLabel(), "Library");
    EXPECT_EQ(PanelsOf(frame->GetLibraryPage()), 9u);  // with the "Test" panel
    EXPECT_EQ(PanelsOf(frame->GetNotesPage()), 5u);
    EXPECT_EQ(ribbon->GetActivePage(), 0);
    EXPECT_EQ(frame->GetTitle(), "Tresora 2 Professional");
    // The window manager gets the program's icon at each size it is drawn at.
    const wxIconBundle& icons = frame->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), std::size(kIconSizes));
    for (size_t i = 0; i < icons.GetIconCount(); ++i)
        EXPECT_EQ(icons.GetIconByIndex(i).GetSize(), wxSize(kIconSizes[i], kIconSizes[i]));
    EXPECT_EQ(frame->GetMinSize(), wxSize(900, 400));
    frame->SetSize(300, 200);
    TestSupport::RunPendingEvents();
    EXPECT_GE(frame->GetSize().x, 900);
    EXPECT_GE(frame->GetSize().y, 400);

    frame->ShowNewVersionButton();
    EXPECT_EQ(PanelsOf(frame->GetLibraryPage()), 10u);
    // The page change reaches the view.
    wxRibbonBarEvent change(wxEVT_RIBBONBAR_PAGE_CHANGED, ribbon->GetId(), frame->GetNotesPage());
    frame->ProcessWindowEvent(change);
    EXPECT_EQ(view->calls.back(), "ShowNotesPanel(1)");

    // Menus take their state from the command table.
    wxUpdateUIEvent update(CommandId(309));
    frame->ProcessWindowEvent(update);
    EXPECT_FALSE(update.GetEnabled());
    view->selected = 2;
    wxUpdateUIEvent again(CommandId(309));
    frame->ProcessWindowEvent(again);
    EXPECT_TRUE(again.GetEnabled());
    frame->Destroy();
}

// Every control of a ribbon (the bar's pages, their panels and the panels' button bars), and
// where each of those on screen lies.
void RibbonControls(wxWindow* parent, std::vector<wxRibbonControl*>& out) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* control = dynamic_cast<wxRibbonControl*>(child)) out.push_back(control);
        RibbonControls(child, out);
    }
}
std::vector<std::pair<wxWindow*, wxRect>> ShownRibbonControls(wxRibbonBar* ribbon) {
    std::vector<wxRibbonControl*> controls;
    RibbonControls(ribbon, controls);
    std::vector<std::pair<wxWindow*, wxRect>> shown;
    for (wxRibbonControl* control : controls)
        if (control->IsShownOnScreen()) shown.emplace_back(control, control->GetScreenRect());
    return shown;
}

// The frame opens in the look the profile holds, drawn by every part of the ribbon and laid out
// on screen as choosing that look again lays it out; the look stays stored for the next start.
TEST_F(FrameTest, OpensInTheStoredLook) {
    struct Case {
        int look;
        bool aui;         // drawn by the AUI art, else by the MSW art
        bool background;  // the view takes the look's colour
    };
    for (const Case& c : {Case{210, true, false}, Case{211, true, false}, Case{213, false, true},
                          Case{217, false, true}}) {
        SCOPED_TRACE(c.look);
        Profile::WriteInt(CString(), "ApplicationLook", unsigned(c.look));
        CRegDWORD(SettingsKey + "\\Look", 0, 1) = 0u;
        CMainFrame* frame = MakeFrame();
        wxRibbonBar* ribbon = frame->GetRibbonBar();
        wxRibbonArtProvider* art = ribbon->GetArtProvider();
        EXPECT_EQ(dynamic_cast<wxRibbonAUIArtProvider*>(art) != nullptr, c.aui);
        EXPECT_NE(dynamic_cast<wxRibbonMSWArtProvider*>(art), nullptr);
        std::vector<wxRibbonControl*> controls;
        RibbonControls(ribbon, controls);
        EXPECT_GT(controls.size(), 20u);
        for (wxRibbonControl* control : controls) EXPECT_EQ(control->GetArtProvider(), art);
        wxWindow* view = ribbon->GetParent();
        if (c.background)
            EXPECT_EQ(view->GetBackgroundColour(), art->GetColour(wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR));
        EXPECT_EQ(frame->GetLook(), c.look);
        EXPECT_EQ(Profile::ApplicationLook(), unsigned(c.look));
        EXPECT_EQ(unsigned(CRegDWORD(SettingsKey + "\\Look", 0, 1)), unsigned(c.look));

        const auto opened = ShownRibbonControls(ribbon);
        EXPECT_GT(opened.size(), 10u);
        const wxRect viewRect = view->GetScreenRect();
        frame->ApplyLook(c.look);
        TestSupport::RunPendingEvents();
        EXPECT_EQ(view->GetScreenRect(), viewRect);
        EXPECT_EQ(ShownRibbonControls(ribbon), opened);
        frame->Destroy();
        TestSupport::RunPendingEvents();
    }
}

TEST_F(FrameTest, StatusBarItemsShowAndHide) {
    CMainFrame* frame = MakeFrame();
    wxStatusBar* bar = frame->m_wndStatusBar;
    for (int f : {CMainFrame::kFieldTotalLabel, CMainFrame::kFieldTotalBar, CMainFrame::kFieldCancel,
                  CMainFrame::kFieldFileLabel, CMainFrame::kFieldFileBar})
        EXPECT_EQ(bar->GetStatusWidth(f), 0) << f;
    EXPECT_FALSE(frame->m_pTotalProgressBar->IsShown());
    EXPECT_FALSE(frame->m_pFileProgressBar->IsShown());

    frame->StartBusy("Loading Project...");
    EXPECT_GT(bar->GetStatusWidth(CMainFrame::kFieldTotalBar), 0);
    EXPECT_EQ(bar->GetStatusWidth(CMainFrame::kFieldCancel), 0);
    EXPECT_EQ(bar->GetStatusText(CMainFrame::kFieldTotalLabel), "Loading Project...");
    EXPECT_TRUE(frame->m_pTotalProgressBar->IsShown());
    EXPECT_FALSE(frame->GetRibbonBar()->IsEnabled());
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(CMainFrame::kFieldTotalBar, field));
    EXPECT_TRUE(field.Contains(frame->m_pTotalProgressBar->GetRect().GetTopLeft()));
    frame->ShowProgress(true, false, true);
    EXPECT_GT(bar->GetStatusWidth(CMainFrame::kFieldCancel), 0);
    EXPECT_TRUE(frame->m_pCancelPane->IsShown());
    frame->StopBusy();
    EXPECT_EQ(bar->GetStatusWidth(CMainFrame::kFieldTotalBar), 0);
    EXPECT_EQ(bar->GetStatusWidth(CMainFrame::kFieldCancel), 0);
    EXPECT_TRUE(frame->GetRibbonBar()->IsEnabled());

    // The core's progress item drives the per-file bar and keeps the other fields.
    {
        Tresora::UI::RibbonProgressItem item(frame->m_pFileProgressBar, bar,
                                             CMainFrame::kFieldFileBar, CMainFrame::kFieldFileLabel);
        item.Show(1);
        item.SetLabelText("Current File: a.txt");
        EXPECT_GT(bar->GetStatusWidth(CMainFrame::kFieldFileBar), 0);
        EXPECT_TRUE(frame->m_pFileProgressBar->IsShown());
        EXPECT_EQ(bar->GetStatusText(CMainFrame::kFieldFileLabel), "Current File: a.txt");
        frame->ShowProgress(true, true, false);  // the busy state leaves the item's fields alone
        EXPECT_GT(bar->GetStatusWidth(CMainFrame::kFieldFileBar), 0);
        item.Show(0);
        EXPECT_EQ(bar->GetStatusWidth(CMainFrame::kFieldFileBar), 0);
    }
    frame->Destroy();
}

TEST_F(FrameTest, DroppedPathsReachTheViewWhole) {
    CMainFrame* frame = MakeFrame();
    const std::string longName = "/home/u/" + std::string(300, 'x') + "/\xc3\xa9t\xc3\xa9.txt";
    wxString* files = new wxString[2]{wxString::FromUTF8(longName), "/tmp/b file.t2p"};
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 2, files);  // the event owns the array
    frame->ProcessWindowEvent(drop);
    ASSERT_FALSE(view->calls.empty());
    EXPECT_EQ(view->calls.back(), "AddDroppedFiles(" + longName + "|/tmp/b file.t2p)");
    frame->Destroy();
}

TEST_F(FrameTest, CloseSavesTreeLibraryBackupThenProfile) {
    CMainFrame* frame = MakeFrame();
    wxWeakRef<wxFrame> alive(frame);
    view->busy = true;
    EXPECT_FALSE(frame->Close(false));
    TestSupport::RunPendingEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(log.lines.empty());

    view->busy = false;
    EXPECT_TRUE(frame->Close(false));
    TestSupport::RunPendingEvents();
    EXPECT_FALSE(alive);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"tree", "library", "backup"}));
    EXPECT_FALSE(Profile::GetString("Workspace", "Panes").empty());
}

TEST_F(FrameTest, ALibraryThatFailedToLoadIsNotSavedOver) {
    CMainFrame* frame = MakeFrame();
    view->writable = false;
    frame->Close(false);
    TestSupport::RunPendingEvents();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"tree"}));
}

// SIGTERM closes the window the way the user would, whatever shows over it: the dialogs answer
// Cancel, the innermost first, and the window closes and saves once they have returned to the
// code that opened them (never under a dialog of its own that is still in its ShowModal).
TEST_F(FrameTest, SigtermClosesTheWindowNormally) {
    enum class Open { Nothing, Dialog, BoxOverDialog };
    for (Open open : {Open::Nothing, Open::Dialog, Open::BoxOverDialog}) {
        SCOPED_TRACE(int(open));
        TestSupport::ScopedRealDialogs real;
        log.lines.clear();
        Profile::WriteString("Workspace", "Panes", "");
        CMainFrame* frame = MakeFrame();
        wxWeakRef<wxFrame> alive(frame);
        std::vector<int> returned;
        {
            // As the main program: the signal waits for the window's close.
            Tresora::UI::SignalCloser closer(true);
            auto signal = [] { ::raise(SIGTERM); };
            if (open == Open::Nothing) signal();
            else
                frame->CallAfter([&] {
                    wxDialog dialog(frame, wxID_ANY, "note", wxDefaultPosition, wxSize(300, 200));
                    if (open == Open::Dialog) {
                        wxTheApp->CallAfter(signal);
                    } else {
                        wxTheApp->CallAfter([&] {
                            wxMessageDialog box(&dialog, "Save the note?", "box", wxYES_NO);
                            wxTheApp->CallAfter(signal);
                            returned.push_back(box.ShowModal());
                        });
                    }
                    returned.push_back(dialog.ShowModal());
                });
            EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return !alive; }));
            EXPECT_TRUE(Tresora::Batch::SessionEndRequested());
            Tresora::Batch::ClearSessionEndRequest();
        }
        EXPECT_EQ(returned, std::vector<int>(size_t(open), wxID_CANCEL));
        EXPECT_EQ(log.lines, (std::vector<std::string>{"tree", "library", "backup"}));
        delete view;
        delete pane;
        view = nullptr;
        pane = nullptr;
    }
}

TEST_F(FrameTest, CheckForUpdatesLeavesTheWindowWorkingAndEndsWithIt) {
    TestHttpServer stalled({200, "", true});
    CRegString address(SettingsKey + "\\UpdateCheckUrl", CString(), 1);
    address = stalled.Url("//files//Latest//latest7.txt");
    CMainFrame* frame = MakeFrame();
    wxWeakRef<wxFrame> alive(frame);
    frame->RunCommand(CommandId(60151));
    // The window keeps handling events while the server does not answer.
    bool handled = false;
    frame->CallAfter([&] { handled = true; });
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return handled && !stalled.Requests().empty(); }));
    // Closing ends the check under way; no message comes.
    frame->Close(false);
    TestSupport::RunPendingEvents();
    EXPECT_FALSE(alive);
    address = CString();
}

// What the process writes to standard error while body runs.
std::string StandardErrorOf(const std::function<void()>& body) {
    TestSupport::TempDir dir;
    const std::string path = dir / "stderr";
    fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    body();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return TestSupport::ReadFile(path);
}

// With every progress field open, the fixed fields take more than a window of the smallest
// width has: the count's field is squeezed to nothing, and a new count there asks the display
// for no rectangle of negative size.
TEST_F(FrameTest, TextOfASqueezedFieldAsksForNoNegativeRectangle) {
    CMainFrame* frame = MakeFrame();
    frame->SetSize(frame->GetMinSize());
    TestSupport::RunPendingEvents();
    wxStatusBar* bar = frame->m_wndStatusBar;
    frame->StartBusy("Shredding...");
    frame->ShowProgress(true, true, true);
    Tresora::UI::RibbonProgressItem item(frame->m_pFileProgressBar, bar, CMainFrame::kFieldFileBar,
                                         CMainFrame::kFieldFileLabel);
    item.Show(1);
    TestSupport::RunPendingEvents();
    wxRect count;
    ASSERT_TRUE(bar->GetFieldRect(CMainFrame::kFieldCount, count));
    ASSERT_LE(count.width, 0);  // the case this test is about
    const std::string said = StandardErrorOf([&] {
        for (const char* text : {"Files (1)", "Files (2)"}) {
            bar->SetStatusText(text, CMainFrame::kFieldCount);
            item.SetLabelText(text);
            TestSupport::RunPendingEvents();
        }
    });
    EXPECT_EQ(said.find("Invalid rectangle"), std::string::npos) << said;
    EXPECT_EQ(bar->GetStatusText(CMainFrame::kFieldCount), "Files (2)");
    item.Show(0);
    frame->StopBusy();
    frame->Destroy();
}

// The application menu and every drop-down menu of the ribbon show their pictures, which GTK 3
// leaves out unless told.
TEST(RibbonMenus, ShowTheirPictures) {
    auto* host = new wxFrame(nullptr, wxID_ANY, "Ribbon");
    auto* ribbon = new Tresora::UI::MainRibbonView(host, RibbonState{}, 210);
    std::vector<std::unique_ptr<wxMenu>> menus;
    menus.emplace_back(ribbon->MakeApplicationMenu());
    for (const RibbonPage* page : {&ribbon->Model().library, &ribbon->Model().notes})
        for (const RibbonPanel& panel : page->panels)
            for (const RibbonElement& e : panel.elements)
                if (!e.items.empty()) menus.emplace_back(ribbon->MakeMenu(e.items));
    ASSERT_GE(menus.size(), 2u);
    for (const auto& menu : menus) {
        menu->SetupBitmaps(host);  // as a pop-up does, for the window's scale
        for (const wxMenuItem* item : menu->GetMenuItems())
            if (!item->IsSeparator())
                EXPECT_TRUE(ShowsMenuPicture(*item)) << item->GetItemLabelText();
    }
    menus.clear();
    host->Destroy();
    TestSupport::RunPendingEvents();
}

TEST(AboutBox, ShowsVersionAndBuild) {
    Tresora::UI::CAboutDlg about(nullptr);
    auto* version = about.FindWindow(Tresora::UI::CAboutDlg::IDC_VERSION);
    auto* build = about.FindWindow(Tresora::UI::CAboutDlg::IDC_BUILD);
    ASSERT_TRUE(version && build);
    EXPECT_EQ(version->GetLabel(), "Version " TRESORA_FILE_VERSION);
    EXPECT_EQ(build->GetLabel(), "Build " TRESORA_FILE_VERSION);
    EXPECT_EQ(about.GetTitle(), "About Tresora 2 Professional");
}

}  // namespace

namespace {

// The cloud providers the ribbon offers to encrypt to.
void CollectProviders(const std::vector<Tresora::Shell::RibbonElement>& elements,
                      std::vector<std::string>& names) {
    for (const auto& e : elements) {
        for (int id : {60158, 60165, 60160, 60161})
            if (e.id == CommandId(id)) names.push_back(e.text);
        CollectProviders(e.items, names);
    }
}

std::vector<std::string> OfferedProviders(const CMainFrame& frame) {
    std::vector<std::string> names;
    for (const auto& panel : frame.GetRibbonModel().library.panels)
        CollectProviders(panel.elements, names);
    return names;
}

// The ribbon offers a cloud provider, and its commands a destination, only where the provider's
// client is found; one no longer found gives no destination at all.
TEST_F(FrameTest, CloudProvidersComeFromTheClientsFound) {
    const std::string home = Tresora::Platform::HomeFolder();
    CMainFrame* frame = MakeFrame();
    EXPECT_TRUE(OfferedProviders(*frame).empty());
    EXPECT_EQ(frame->GetCloudFolder(0), "");
    frame->Destroy();
    TestSupport::RunPendingEvents();

    std::filesystem::create_directories(home + "/.dropbox");
    std::filesystem::create_directories(home + "/Dropbox (Test)");
    std::ofstream(home + "/.dropbox/info.json")
        << "{\"personal\": {\"path\": \"" << home << "/Dropbox (Test)\", \"host\": 1}}";
    frame = MakeFrame();
    EXPECT_EQ(OfferedProviders(*frame), std::vector<std::string>{"DropBox"});
    EXPECT_EQ(frame->GetCloudFolder(0), home + "/Dropbox (Test)");
    for (int other : {1, 2, 3}) EXPECT_EQ(frame->GetCloudFolder(other), "") << other;

    // The client went away while the program ran: its command sends nothing anywhere.
    std::filesystem::remove_all(home + "/.dropbox");
    view->calls.clear();
    frame->RunCommand(CommandId(60158));
    for (const auto& call : view->calls) EXPECT_EQ(call.rfind("EncryptToFolder", 0), std::string::npos) << call;
    frame->Destroy();
    std::filesystem::remove_all(home + "/Dropbox (Test)");
}

}  // namespace
