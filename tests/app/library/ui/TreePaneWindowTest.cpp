// The tree pane's window over a real tree file, the library view's controller behind it.
#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/toolbar.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "core/ui/CDimEditCtrlLight.h"
#include "app/library/ui/FolderDialogs.h"
#include "app/library/ui/ProjectView.h"
#include "app/library/ui/XIdleSource.h"
#include "tests/app/library/ViewFakes.h"
#include "tests/support/ui/GuiTest.h"

namespace ViewTest {
namespace {

using Item = FolderTreeModel::Item;

class PaneWindow : public ViewFixture {
protected:
    PaneWindow() {
        window = new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(300, 500));
        // The last argument is the base fixture's frame, not the wxFrame made above, which is
        // called window. The view is reached through a function that returns the fixture's own.
        pane = new ProjectView(window, dir.path(), desktop, [this] { return &view; }, &frame);
        window->Show();
        TestSupport::RunPendingEvents();
    }
    // The events are run so that the pane is really deleted here, before the base fixture destroys
    // the view, desktop and frame it was given.
    ~PaneWindow() override {
        window->Destroy();
        TestSupport::RunPendingEvents();
    }
    // Goes from key to model item to tree item at each call. Tests keep keys and ask again, since
    // an id taken earlier need not outlast a rebuilt tree.
    wxTreeItemId ItemOf(const CString& key) {
        return pane->Tree()->ItemOf(pane->Controller().Model().FindItemByKey(key));
    }
    // The true asks for the label's rectangle alone, so the centre falls on the text and not on
    // empty space beside it. The point is in the tree's client coordinates, and the item must be
    // visible.
    wxPoint CentreOf(const wxTreeItemId& id) {
        wxRect r;
        EXPECT_TRUE(pane->Tree()->GetBoundingRect(id, r, true));
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    Item Selected() { return pane->Tree()->NodeOf(pane->Tree()->GetSelection()); }

    wxFrame* window = nullptr;
    ProjectView* pane = nullptr;
};

TEST_F(PaneWindow, DefaultTreeWrittenAndOnlyALeftClickShowsAFolder) {
    // Nothing has been saved by the test, so the file can only come from building the pane.
    ASSERT_TRUE(std::filesystem::exists(dir / "Tresora2Professional.t2f"));
    auto* tree = pane->Tree();
    EXPECT_EQ(tree->GetCount(), 3u);
    EXPECT_EQ(Selected()->record.key, DocumentsFolderKey);
    wxTreeItemId home = ItemOf(HomeFolderKey);
    EXPECT_TRUE(tree->IsExpanded(home));
    EXPECT_EQ(tree->GetItemText(home), "Home (All)");

    // Keys and double clicks change nothing.
    for (int key : {WXK_UP, WXK_DOWN, WXK_LEFT, WXK_SPACE, WXK_RETURN}) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.SetEventObject(tree);
        tree->ProcessWindowEvent(down);
    }
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetPosition(CentreOf(home));
    tree->ProcessWindowEvent(dclick);
    // Sent separately because a handmade double click does not make the control raise its own
    // activation event. Home must stay open after both.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, tree, home);
    tree->ProcessWindowEvent(activated);
    TestSupport::RunPendingEvents();
    EXPECT_TRUE(tree->IsExpanded(home));
    EXPECT_EQ(Selected()->record.key, DocumentsFolderKey);

    // A right click selects without showing; a left click shows.
    view.SelectFolder(kDocumentsFolderKey);
    // The view was put on Documents just before. The right click moves the tree's selection to
    // Favourites while the view stays where it was; the left click below then moves the view too.
    EXPECT_EQ(pane->ContextAt(CentreOf(ItemOf(FavouritesFolderKey))), 371);
    EXPECT_EQ(Selected()->record.key, FavouritesFolderKey);
    EXPECT_EQ(view.CurrentFolderKey(), kDocumentsFolderKey);
    pane->ClickAt(CentreOf(ItemOf(FavouritesFolderKey)));
    EXPECT_EQ(view.CurrentFolderKey(), kFavouritesFolderKey);
}

// A folder's new count shows in the tree at once, without the tree being built again.
TEST_F(PaneWindow, ACountChangeRelabelsTheFolderOnScreen) {
    const struct {
        CString key;
        int count;
        const char* shown;
    } rows[] = {{DocumentsFolderKey, 5, "Documents (5)"},
                {HomeFolderKey, 4999, "Home (All) (4999)"},
                {DocumentsFolderKey, 0, "Documents"}};
    for (const auto& row : rows) {
        // Documents is set to 5 and later to 0, so the last row shows the number and its brackets
        // disappearing again, not a label that never had them.
        pane->Controller().SetFolderCount(row.key, row.count);
        EXPECT_EQ(pane->Tree()->GetItemText(ItemOf(row.key)).utf8_string(), row.shown);
    }
}

// Fills the folder dialog and presses Add.
class FillFolder : public wxExpectModalBase<NewTreeNodeDlg> {
public:
    explicit FillFolder(CString name) : m_name(std::move(name)) {}

protected:
    // Called by the modal hook instead of showing the dialog; what it returns becomes the result
    // of ShowModal. If the dialog refuses the values the answer is Cancel, so no folder is added
    // on a false success.
    int OnInvoked(NewTreeNodeDlg* dlg) const override {
        auto* edit = dynamic_cast<CDimEditCtrlLight*>(dlg->FindWindow(IdFolderName));
        EXPECT_NE(edit, nullptr);
        EXPECT_EQ(dlg->FindWindow(wxID_OK)->GetLabel(), "Add");
        edit->SetValue(wxString::FromUTF8(m_name));
        return dlg->TakeValues() ? wxID_OK : wxID_CANCEL;
    }

private:
    CString m_name;
};

TEST_F(PaneWindow, NewFolderThroughTheDialogAndAnImageOutOfRange) {
    pane->Controller().Model().SelectItem(
        pane->Controller().Model().FindItemByKey(DocumentsFolderKey));
    wxCommandEvent command(wxEVT_MENU, IdNewFolder);
    // Fails if the expected dialog does not open. The name ends in a two-byte UTF-8 character,
    // which has to survive the way into the edit control, the record and the tree label.
    wxTEST_DIALOG(pane->ProcessWindowEvent(command), FillFolder("Taxes \xC3\xA9"));
    Item added = Selected();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->record.title, "Taxes \xC3\xA9");
    // FillFolder sets only the name, so this is the icon the dialog starts with.
    EXPECT_EQ(added->record.image, 1);
    EXPECT_EQ(pane->Tree()->GetItemText(pane->Tree()->GetSelection()).utf8_string(),
              "Taxes \xC3\xA9");
    EXPECT_EQ(view.CurrentFolderKey(), added->record.key);

    // An index the images do not have draws image 0; the record keeps its value.
    added->record.image = 999;
    pane->TreeChanged();
    EXPECT_EQ(pane->Tree()->GetItemImage(pane->Tree()->ItemOf(added)), 0);
    EXPECT_EQ(added->record.image, 999);
    EXPECT_GE(pane->Images()->GetImageCount(), 145);
}

// A folder dragged onto another folder goes there with its sub-folders and the tree file is
// written; a drop onto its own sub-folder moves nothing.
TEST_F(PaneWindow, FolderDragMovesItsSubTreeAndSaves) {
    auto& model = pane->Controller().Model();
    Item home = model.FindItemByKey(HomeFolderKey);
    Item work = model.InsertItem(LibraryTreeItem(1, "Work", 0, CString()), home);
    Item sub = model.InsertItem(LibraryTreeItem(1, "Sub", 0, CString()), work);
    Item archive = model.InsertItem(LibraryTreeItem(1, "Archive", 0, CString()), home);
    // Keys are copied now because Work and Sub are looked up again after a drag; a move may put
    // new items in place of the old ones.
    const CString workKey = work->record.key, subKey = sub->record.key;
    // Brings the inserted folders into the tree control; ItemOf finds no tree item for them before
    // that.
    pane->TreeChanged();
    auto* tree = pane->Tree();
    // The first event carries the folder picked up, the second the one under the pointer at the
    // drop. Together they make a full drag without a mouse.
    auto drag = [&](const CString& from, const CString& onto) {
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree, ItemOf(from));
        tree->ProcessWindowEvent(begin);
        wxTreeEvent end(wxEVT_TREE_END_DRAG, tree, ItemOf(onto));
        tree->ProcessWindowEvent(end);
        TestSupport::RunPendingEvents();
    };
    // Kept to compare the whole file: a refused drop must not write it at all differently.
    const std::string before = TestSupport::ReadFile(dir / "Tresora2Professional.t2f");
    drag(workKey, subKey);
    EXPECT_EQ(FolderTreeModel::GetParentItem(model.FindItemByKey(workKey)), home);
    EXPECT_EQ(TestSupport::ReadFile(dir / "Tresora2Professional.t2f"), before);

    drag(workKey, archive->record.key);
    Item moved = model.FindItemByKey(workKey);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(FolderTreeModel::GetParentItem(moved)->record.key, archive->record.key);
    // Sub was not dragged itself, so finding it still under Work shows that the branch moved as
    // one.
    EXPECT_EQ(FolderTreeModel::GetParentItem(model.FindItemByKey(subKey)), moved);
    EXPECT_EQ(tree->GetItemParent(ItemOf(workKey)), ItemOf(archive->record.key));
    EXPECT_EQ(view.CurrentFolderKey(), workKey);
    // A second model reads the file from disk, so these checks cannot be met by the pane's model
    // in memory.
    FolderTreeModel saved;
    saved.LoadTree(dir / "Tresora2Professional.t2f");
    Item savedWork = saved.FindItemByKey(workKey);
    ASSERT_NE(savedWork, nullptr);
    EXPECT_EQ(FolderTreeModel::GetParentItem(savedWork)->record.key, archive->record.key);
    EXPECT_NE(saved.FindItemByKey(subKey), nullptr);
}

// Rows dragged out of the list find their folder on the tree: the entry moves there.
TEST_F(PaneWindow, RowDroppedOnAFolderMovesItsEntry) {
    auto& model = pane->Controller().Model();
    Item work = model.InsertItem(LibraryTreeItem(1, "Work", 0, CString()),
                                 model.FindItemByKey(HomeFolderKey));
    const CString workKey = work->record.key;
    pane->TreeChanged();
    // The new row needs its place on screen before its centre is measured below.
    window->Layout();
    TestSupport::RunPendingEvents();
    const CString path = MakeFile("report.txt");
    Put(path, kDocumentsFolderKey);
    view.SelectFolder(kDocumentsFolderKey);
    list.Select({0});
    ASSERT_TRUE(view.BeginDrag());

    // Contains, MarkTarget and FolderAt take screen points because the drag starts in another
    // window, so the tree's client point is converted first.
    const wxPoint over = pane->Tree()->ClientToScreen(CentreOf(ItemOf(workKey)));
    EXPECT_TRUE(pane->Contains(over));
    EXPECT_FALSE(pane->Contains(pane->Tree()->GetScreenRect().GetBottomRight() + wxPoint(5, 5)));
    pane->MarkTarget(&over);
    CString key;
    // Starts as true so that the false expected below must have been written by FolderAt.
    bool cloud = true;
    ASSERT_TRUE(pane->FolderAt(over, key, cloud));
    EXPECT_EQ(key, workKey);
    EXPECT_FALSE(cloud);
    pane->MarkTarget(nullptr);
    view.DropOnFolder(key, cloud, true);
    // The view still shows Documents, which has lost its only entry; the same path then turns up
    // under Work.
    EXPECT_TRUE(Shown().empty());
    view.SelectFolder(workKey);
    EXPECT_EQ(Shown(), std::vector<CString>{path});
}

TEST_F(PaneWindow, FolderDialogChecksAndTheIconListWithNothingSelected) {
    struct Row {
        CString name;
        int icon;
        CString refusal;
    };
    // Check returns the text of the refusal, empty when the pair is accepted. Icon -1 means
    // nothing is chosen while 0 is a valid icon, and a name of blanks passes.
    for (const auto& row : std::vector<Row>{{"", 1, "Please enter a folder name"},
                                            {"Work", -1, "Please select an Icon for your new folder"},
                                            {"   ", 1, ""},
                                            {"Work", 0, ""}})
        EXPECT_EQ(NewTreeNodeDlg::Check(row.name, row.icon), row.refusal);

    IconSelectionDlg icons(window, pane->Images(), 3, false);
    EXPECT_EQ(icons.List()->GetItemCount(), pane->Images()->GetImageCount());
    EXPECT_EQ(icons.List()->GetSelectedItemCount(), 0);
    // Each row carries its image index as item data; the last of 145 images is checked here.
    EXPECT_EQ(icons.List()->GetItemData(144), 144u);
    // With no images there are no rows to select, so OK has to end in a message even though the
    // dialog was asked to start with a selection.
    wxImageList empty(16, 16);
    IconSelectionDlg none(window, &empty, 1, true);
    EXPECT_EQ(none.List()->GetItemCount(), 0);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    none.ProcessWindowEvent(ok);
    ASSERT_FALSE(prompt->Requests().empty());
    EXPECT_EQ(prompt->Requests().back().text, "Please select an icon");
}

}  // namespace
}  // namespace ViewTest

namespace ViewTest {
namespace {

// The folder images per DPI class: 145 drawn pictures of the class's size, every fixed place
// (Home, a folder, Favourites, Documents, the cloud services and their folders) drawn.
// Where the display draws each pixel as two, the toolbar's pictures are the theme's drawn at
// twice the size, not the small ones made larger.
TEST_F(PaneWindow, ToolbarPicturesAtTwiceTheSize) {
    wxToolBar* bar = pane->ToolBar();
    // Separators are left out so that the remaining buttons line up one to one with the art ids
    // below; the size check has to pass before both are indexed together.
    std::vector<wxBitmapBundle> pictures;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
        if (!bar->GetToolByPos(int(i))->IsSeparator())
            pictures.push_back(bar->GetToolByPos(int(i))->GetNormalBitmapBundle());
    const wxArtID art[] = {wxART_NEW_DIR, wxART_EDIT, wxART_DELETE, wxART_HARDDISK};
    ASSERT_EQ(pictures.size(), std::size(art));
    for (size_t i = 0; i < std::size(art); ++i) {
        const wxBitmap large = wxArtProvider::GetBitmap(art[i], wxART_OTHER, wxSize(32, 32));
        EXPECT_TRUE(TestSupport::SameImage(pictures[i].GetBitmap(wxSize(32, 32)), large)) << art[i];
    }
}

TEST(TreeImages, OneStripPerDpiClass) {
    struct Row {
        int dpiClass;
        wxSize size;
    };
    // Classes 2 and 5 share one size, while 0 and 1 have images taller than wide.
    for (const Row& row : {Row{0, {16, 19}}, Row{1, {20, 23}}, Row{2, {20, 20}}, Row{5, {20, 20}}}) {
        // The function hands over a new list, which the caller has to delete.
        std::unique_ptr<wxImageList> images(Tresora::UI::CreateTreeImageList(row.dpiClass));
        EXPECT_EQ(images->GetSize(), row.size) << "class " << row.dpiClass;
        ASSERT_GE(images->GetImageCount(), 145);
        for (int index : {0, 1, 2, 3, 121, 123, 124, 142, 143, 144}) {
            wxImage picture = images->GetBitmap(index).ConvertToImage();
            // Without an alpha channel GetAlpha returns null, so the test must stop here before
            // the loop reads it.
            ASSERT_TRUE(picture.HasAlpha());
            int opaque = 0;
            for (int i = 0; i < picture.GetWidth() * picture.GetHeight(); ++i)
                opaque += picture.GetAlpha()[i] > 0;
            // Counts pixels that are not fully transparent. A blank slot in the strip would give
            // 0; in class 0 a picture has 16 x 19 = 304 pixels.
            EXPECT_GT(opaque, 20) << "class " << row.dpiClass << ", image " << index;
        }
    }
}

TEST(XIdle, GrowsWithoutInputAndSimulatedInputResetsIt) {
    Tresora::UI::XIdleSource idle;
    ASSERT_TRUE(idle.Available());
    wxUIActionSimulator input;
    // The first move sets the idle time back, so the growth is measured from a recent input.
    input.MouseMove(10, 10);
    TestSupport::RunPendingEvents();
    uint64_t first = idle.IdleMilliseconds();
    ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return idle.IdleMilliseconds() > first + 300; }));
    uint64_t grown = idle.IdleMilliseconds();
    // Goes to a different position, since a move to where the pointer already is need not count as
    // input.
    input.MouseMove(40, 40);
    // Compared with the grown value and not with zero, because time passes between the input and
    // the reading.
    ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return idle.IdleMilliseconds() < grown; }));
}

}  // namespace
}  // namespace ViewTest
