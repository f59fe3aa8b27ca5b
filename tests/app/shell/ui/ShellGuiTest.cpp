// The main frame and the small controls under the virtual display.
#include <gtest/gtest.h>
#include <signal.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <fstream>

#include "platform/XdgFolders.h"
#include "core/settings/CRegValueBase.h"
#include "core/ui/RibbonProgressItem.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/Profile.h"
#include "app/shell/ui/CAboutDlg.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/ui/SignalCloser.h"
#include "app/shell/ui/SmallControls.h"
#include "tests/core/net/TestHttpServer.h"
#include "tests/app/shell/RecordingView.h"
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

TEST_F(FrameTest, SigtermClosesTheWindowNormally) {
    CMainFrame* frame = MakeFrame();
    wxWeakRef<wxFrame> alive(frame);
    Tresora::UI::SignalCloser closer;
    raise(SIGTERM);
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return !alive; }));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"tree", "library", "backup"}));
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

TEST(AboutBox, ShowsVersionAndBuild) {
    Tresora::UI::CAboutDlg about(nullptr);
    auto* version = about.FindWindow(Tresora::UI::CAboutDlg::IDC_VERSION);
    auto* build = about.FindWindow(Tresora::UI::CAboutDlg::IDC_BUILD);
    ASSERT_TRUE(version && build);
    EXPECT_EQ(version->GetLabel(), "Version " TRESORA_FILE_VERSION);
    EXPECT_EQ(build->GetLabel(), "Build " TRESORA_FILE_VERSION);
    EXPECT_EQ(about.GetTitle(), "About Tresora 2 Professional");
}

class TestResizingDialog : public CResizingDialog {
public:
    TestResizingDialog() : CResizingDialog(nullptr, "Note", wxSize(400, 300)) {
        text = new wxTextCtrl(this, 1002, "", wxPoint(10, 10), wxSize(200, 100));
        ok = new wxButton(this, 1001, "OK", wxPoint(250, 200), wxSize(80, 30));
        AddAnchor(1002, 15);
        AddAnchor(1001, 3);
        AddAnchor(1234, 15);  // no such control: skipped
        RestoreSize();
    }
    wxTextCtrl* text;
    wxButton* ok;
};

TEST(ResizingDialog, AnchorsSizeMemoryAndMinimum) {
    Profile::WriteInt("1ef", "CX", 0);
    Profile::WriteInt("1ef", "CY", 0);
    {
        // Opened and closed unchanged: nothing is stored.
        auto* d = new TestResizingDialog;
        EXPECT_EQ(d->GetMinSize(), d->GetSize());
        d->Destroy();
        TestSupport::RunPendingEvents();
        EXPECT_EQ(Profile::GetInt("1ef", "CX", 0), 0u);
    }
    auto* d = new TestResizingDialog;
    d->Show();
    TestSupport::RunPendingEvents();
    const wxRect text = d->text->GetRect(), ok = d->ok->GetRect();
    const wxSize client = d->GetClientSize();
    d->SetSize(d->GetSize() + wxSize(60, 40));
    TestSupport::RunEventsUntil([&] { return d->GetClientSize() != client; });
    const wxSize delta = d->GetClientSize() - client;
    EXPECT_EQ(d->text->GetRect(), wxRect(text.x, text.y, text.width + delta.x, text.height + delta.y));
    EXPECT_EQ(d->ok->GetRect(), wxRect(ok.x + delta.x, ok.y + delta.y, ok.width, ok.height));
    EXPECT_TRUE(d->WasResized());
    const wxSize stored = d->GetSize();
    d->Destroy();
    TestSupport::RunPendingEvents();
    EXPECT_EQ(Profile::GetInt("1ef", "CX", 0), unsigned(stored.x));
    EXPECT_EQ(Profile::GetInt("1ef", "CY", 0), unsigned(stored.y));

    auto* next = new TestResizingDialog;
    EXPECT_EQ(next->GetSize(), stored);
    EXPECT_EQ(next->GetProfileSection(), "1ef");
    next->Destroy();
    TestSupport::RunPendingEvents();
}

TEST(Hyperlink, ClickPostsTheCommandToItsOwner) {
    wxDialog owner(nullptr, wxID_ANY, "Logon");
    auto* link = new CHyperlink(&owner, 1050, "I forgot my password");
    link->SetOwner(&owner);
    int got = 0;
    owner.Bind(wxEVT_MENU, [&](wxCommandEvent& e) { got = e.GetId(); }, kHyperlinkCommandId);
    wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
    link->ProcessWindowEvent(click);
    TestSupport::RunPendingEvents();
    EXPECT_EQ(got, 768);
}

TEST(ColorStatic, KeepsItsColours) {
    wxDialog owner(nullptr, wxID_ANY, "Note");
    auto* s = new CColorStaticST(&owner, wxID_ANY, "Work");
    s->SetBkColor(wxColour(0x4C, 0x60, 0x00));
    EXPECT_EQ(s->GetBkColor(), wxColour(0x4C, 0x60, 0x00));
    EXPECT_EQ(s->GetBackgroundColour(), wxColour(0x4C, 0x60, 0x00));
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
