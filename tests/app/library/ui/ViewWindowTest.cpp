// The library view's window over the controller, with the other seams recorded.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "app/library/ui/CTresoraView.h"
#include "tests/app/library/ViewFakes.h"
#include "tests/support/ui/GuiTest.h"

namespace ViewTest {
namespace {

// Runs the library view inside a real frame against a real controller, so the tests read what the
// user would see. The constructor builds the windows, then hands the controller the view's own
// list and header along with fakes for its other collaborators. Tests fill the library through the
// controller or its model, select a folder to make rows appear, then send events or call the
// view's drag methods. Results are read from the list, the header, the model and the fakes, with
// pending events run first where the windows have to catch up.
class ViewWindow : public ::testing::Test {
protected:
    ViewWindow() : controller(dir / "lib") {
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(900, 600));
        view = new CTresoraView(frame, controller);
        LibraryController::Seams s;
        s.frame = &fakeFrame;
        s.list = &view->List();
        s.header = &view->Header();
        s.runner = &runner;
        s.desktop = &desktop;
        s.shell = &shell;
        s.timer = &timer;
        s.clock = &clock;
        s.launcher = &launcher;
        s.store = &store;
        controller.Attach(s);
        fakeFrame.titles = {{"Work", "Work"}};
        frame->Show();
        TestSupport::RunPendingEvents();
    }
    ~ViewWindow() override {
        // Destroy() on a top-level window only schedules its deletion, so the events are run here
        // to finish it. This body runs before the members are destroyed, so the view, a child of
        // the frame, goes while the controller it was given still exists.
        frame->Destroy();
        TestSupport::RunPendingEvents();
    }
    // The name is what follows the last slash, so a backslash stays part of it: "/home/u/a\b.txt"
    // gives "a\b.txt". Favourites are updated after each entry, so a test may select that folder
    // straight away.
    void Put(const CString& path, const CString& key, bool fav = false, bool enc = false) {
        Entry e;
        e.path = path;
        e.name = path.substr(path.rfind('/') + 1);
        e.favourite = fav;
        e.encrypted = enc;
        e.typeName = "plain text document";
        controller.AddEntryToLibrary(e, key);
        controller.Model().UpdateFavourites();
    }
    // A left click in the middle of a row's column, as the row window gets it: the row's
    // height found by hit tests, the column's place by the column widths.
    void ClickCell(long row, int column) {
        CProjectListView& list = view->List();
        wxWindow* rows = list.RowWindow();
        int y = -1;
        // Scans down one pixel at a time at x 40 and stops at the first pixel that belongs to the
        // row; adding 3 puts the click just inside the row instead of on its top edge.
        for (int probe = 0; probe < rows->GetClientSize().y && y < 0; ++probe) {
            int flags = 0;
            if (list.HitTest(wxPoint(40, probe), flags) == row) y = probe + 3;
        }
        // A fatal assertion returns from this helper only; the calling test is marked failed but
        // carries on.
        ASSERT_GE(y, 0) << "row " << row << " is not on screen";
        int x = 0;
        // Adds up the columns to the left; half the column's own width follows below. For column 0
        // the sum is 0. This holds while the list is not scrolled sideways.
        for (int i = 0; i < column; ++i) x += list.GetColumnWidth(i);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(wxPoint(x + list.GetColumnWidth(column) / 2, y));
        click.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(click);
        TestSupport::RunPendingEvents();
    }
    // Sends the key event straight to the list, so no keyboard focus is needed. It runs no pending
    // events; a caller that needs them run does so itself.
    void PressDelete() {
        wxListEvent key(wxEVT_LIST_KEY_DOWN, view->List().GetId());
        key.m_code = WXK_DELETE;
        key.SetEventObject(&view->List());
        view->List().GetEventHandler()->ProcessEvent(key);
    }

    // Declaration order matters: members are built top down and destroyed bottom up, so the
    // directory, the prompt and the fakes exist before the controller and outlive it.
    TestSupport::TempDir dir;
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt =
        std::make_shared<Tresora::Platform::ScriptedPrompt>(Tresora::Platform::PromptAnswer::Ok);
    Tresora::Platform::ScopedPrompt scopedPrompt{prompt};
    FakeFrame fakeFrame;
    FakeRunner runner;
    FakeDesktop desktop;
    FakeShell shell;
    FakeTimer timer;
    LibraryClock clock;
    FakeLauncher launcher;
    MemoryStore store;
    LibraryController controller;
    wxFrame* frame = nullptr;
    CTresoraView* view = nullptr;
};

TEST_F(ViewWindow, RowsShowTheirEntrysTextsAndImages) {
    Put("/home/u/docs/report.t2p", "Work", true, true);
    Put("/home/u/a\\b.txt", "Work");
    controller.SelectFolder("Work");
    CProjectListView& list = view->List();
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.ColumnText(0, 1), "report.t2p");
    // The encrypted entry has no text in column 2 but image 2 there; the plain one has the text
    // "." and no image, which is -1.
    EXPECT_EQ(list.ColumnText(0, 2), "");
    EXPECT_EQ(list.ColumnText(0, 3), "plain text document");
    EXPECT_EQ(list.ColumnText(0, 4), "/home/u/docs");
    EXPECT_EQ(list.ColumnText(0, 5), "report.t2p");
    EXPECT_EQ(list.ColumnText(0, 6), "Work");
    EXPECT_EQ(list.ColumnText(1, 1), "a\\b.txt");
    EXPECT_EQ(list.ColumnText(1, 2), ".");
    EXPECT_EQ(list.ColumnImage(0, 0), 0);
    EXPECT_EQ(list.ColumnImage(1, 0), 1);
    EXPECT_EQ(list.ColumnImage(0, 2), 2);
    EXPECT_EQ(list.ColumnImage(1, 2), -1);
    // What the list itself draws for a visible column, and nothing past the end.
    EXPECT_EQ(list.GetItemText(1, 4), "/home/u");
    EXPECT_EQ(list.ColumnText(5, 1), "");
    EXPECT_EQ(view->Header().CountLabel(), "All files (2)");
    EXPECT_EQ(view->Header().TitleLabel(), "Work");
    EXPECT_EQ(list.ShownPicture(), PictureNone);
    EXPECT_TRUE(list.HasFlag(wxLC_HRULES));
    // An empty folder shows its picture without grid lines.
    controller.SelectFolder("Empty");
    EXPECT_EQ(list.ShownPicture(), PictureEmptyFolder);
    EXPECT_FALSE(list.HasFlag(wxLC_HRULES));
}

TEST_F(ViewWindow, AHundredThousandRowsShowAtOnce) {
    for (int i = 0; i < 100000; ++i) {
        Entry e;
        e.path = "/lib/f" + std::to_string(i) + ".t2p";
        e.name = e.path.substr(5);
        // Even and odd numbers go to different folders, so the home folder has to show 50,000 rows
        // from each. 99999 is odd, hence "Odd" in the last row.
        e.folderKey = i % 2 ? "Odd" : "Even";
        controller.Model().addFileToLibrary(e, e.folderKey);
    }
    controller.SelectFolder(kHomeFolderKey);
    TestSupport::RunPendingEvents();
    EXPECT_EQ(view->List().GetItemCount(), 100000);
    EXPECT_EQ(view->List().ColumnText(99999, 1), "f99999.t2p");
    EXPECT_EQ(view->List().ColumnText(99999, 6), "Odd");
    view->List().EnsureVisible(99999);
    TestSupport::RunPendingEvents();
    EXPECT_EQ(view->Header().CountLabel(), "All files (100000)");
}

TEST_F(ViewWindow, TheFavouriteClickTogglesOnlyInTheMarkColumn) {
    Put("/f/one", "Work");
    Put("/f/two", "Work");
    controller.SelectFolder("Work");
    TestSupport::RunPendingEvents();
    ClickCell(1, 1);
    EXPECT_FALSE(controller.Model().Library()["Work"][1].favourite);
    ClickCell(1, 0);
    EXPECT_TRUE(controller.Model().Library()["Work"][1].favourite);
    EXPECT_EQ(view->List().ColumnImage(1, 0), 0);
    EXPECT_TRUE(controller.IsModified());
    // In Favourites a click that takes the mark away takes the row away.
    controller.SelectFolder(kFavouritesFolderKey);
    TestSupport::RunPendingEvents();
    ASSERT_EQ(view->List().GetItemCount(), 1);
    ClickCell(0, 0);
    EXPECT_EQ(view->List().GetItemCount(), 0);
    EXPECT_EQ(view->List().ShownPicture(), PictureFavourites);
}

TEST_F(ViewWindow, TheDeleteKeyRemovesTheSelectedRows) {
    for (int i = 0; i < 5; ++i) Put("/d/f" + std::to_string(i), "Work");
    controller.SelectFolder("Work");
    view->List().SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->List().SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PressDelete();
    TestSupport::RunPendingEvents();
    EXPECT_EQ(view->List().GetItemCount(), 3);
    // Of f0 to f4, rows 1 and 3 went, so f2 moved up to row 1. The single save counted below
    // covers both removals.
    EXPECT_EQ(view->List().ColumnText(1, 1), "f2");
    EXPECT_EQ(view->List().SelectedRows(), std::vector<long>{0});
    EXPECT_EQ(store.saves, 1);
}

TEST_F(ViewWindow, WhileAnOperationRunsTheListTakesNoClickKeyOrDrag) {
    for (int i = 0; i < 3; ++i) Put("/b/f" + std::to_string(i), "Work");
    controller.SelectFolder("Work");
    view->List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The callback runs in the middle of the operation, and the three inputs are tried only there.
    // The checks after RunOperation show that no row was deleted and no mark set.
    runner.onRun = [&](const OperationRequest&) {
        ClickCell(0, 0);
        PressDelete();
        view->BeginRowDrag();
        EXPECT_FALSE(view->Dragging());
        EXPECT_FALSE(view->HasCapture());
    };
    controller.RunOperation(OpEncrypt, true, CString(), false);
    ASSERT_EQ(runner.requests.size(), 1u);
    EXPECT_EQ(view->List().GetItemCount(), 3);
    EXPECT_FALSE(controller.Model().Library()["Work"][0].favourite);
}

// Rows dropped on a folder of the tree stand-in move there.
class ListDropSite : public FolderDropSite {
public:
    bool FolderAt(const wxPoint&, CString& key, bool& cloud) override {
        key = target;
        cloud = false;
        return !target.empty();
    }
    bool Contains(const wxPoint&) override { return true; }
    void MarkTarget(const wxPoint* p) override { marks += p ? 1 : 0; }
    CString target;
    int marks = 0;
};

TEST_F(ViewWindow, ARowDragCapturesTheMouseAndDropsOnAFolder) {
    Put("/g/1", "Work");
    Put("/g/2", "Work");
    controller.SelectFolder("Work");
    ListDropSite site;
    view->SetDropSite(&site);
    view->List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->BeginRowDrag();
    EXPECT_TRUE(view->Dragging());
    EXPECT_TRUE(view->HasCapture());
    view->DragMoveTo(wxPoint(10, 10));
    EXPECT_EQ(site.marks, 1);
    // The site ignores the point it is given, so this value alone decides the folder, and it must
    // be set before the drop.
    site.target = "Play";
    view->DropAt(wxPoint(10, 10));
    EXPECT_FALSE(view->HasCapture());
    EXPECT_EQ(controller.Model().Library()["Play"].size(), 1u);
    EXPECT_EQ(view->List().GetItemCount(), 1);
}

}  // namespace
}  // namespace ViewTest
