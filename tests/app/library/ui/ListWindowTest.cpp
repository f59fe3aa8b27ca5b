// The header bar's search and counts and the file list's own behaviour (sorting by heading,
// fixed columns, the hand over the favourite column, Ctrl+A, Tab and Ctrl+I) in the library
// view's window.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "core/ui/CDimEditCtrlLight.h"
#include "app/library/ui/CTresoraView.h"
#include "tests/app/library/ViewFakes.h"
#include "tests/support/ui/GuiTest.h"

namespace ViewTest {
namespace {

class ListWindow : public ViewFixture {
protected:
    // The window is shown and its events are run here so that rows and columns have real sizes
    // before a test measures them.
    ListWindow() {
        window = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(900, 500));
        cview = new CTresoraView(window, view);
        AttachSeams(&timer, &cview->List(), &cview->Header());
        window->Show();
        TestSupport::RunPendingEvents();
    }
    // Destroying a frame only schedules its deletion, so the events are run here, while the base
    // fixture's view and timer that the window uses still exist. The child view goes with the
    // frame.
    ~ListWindow() override {
        window->Destroy();
        TestSupport::RunPendingEvents();
    }
    // The library loaded with the names as entries of "Work", which the view then shows.
    void LoadWork(const std::vector<CString>& names) {
        // Put fills the model; the copy into the store must come before the reload, which is to
        // bring the same entries back as a loaded library.
        for (const CString& name : names) Put("/files/" + name, "Work");
        store.saved = view.Model().Library();
        view.ReloadLibrary();
        view.SelectFolder("Work");
        TestSupport::RunPendingEvents();
    }
    // Reads the texts row by row from the control, so the result is the order on screen and not
    // the model's.
    std::vector<CString> Column1() {
        std::vector<CString> out;
        for (long row = 0; row < cview->List().GetItemCount(); ++row)
            out.push_back(cview->List().ColumnText(row, 1).utf8_string());
        return out;
    }
    void Type(const wxString& text) {
        cview->Header().SearchBox()->SetValue(text);
        TestSupport::RunPendingEvents();
    }
    // Builds the key press by hand and hands it to the window that draws the rows, so neither
    // keyboard focus nor the desktop plays a part.
    void Key(int code, bool control) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.m_controlDown = control;
        key.SetEventObject(cview->List().RowWindow());
        cview->List().RowWindow()->ProcessWindowEvent(key);
    }

    wxFrame* window = nullptr;
    CTresoraView* cview = nullptr;
};

TEST_F(ListWindow, SearchCountsAndTheClearButton) {
    // Three of the ten names contain "doc" when case is ignored: "Doc-1.txt" at the start,
    // "my.DOC" at the end and "undocked" in the middle.
    const std::vector<CString> names = {"Doc-1.txt", "a.txt", "my.DOC", "b.txt", "c.txt",
                                        "d.txt",     "e.txt", "undocked", "f.txt", "g.txt"};
    for (const CString& name : names) Put("/files/" + name, "Work");
    view.SelectFolder("Work");
    LibraryHeaderBar& header = cview->Header();
    EXPECT_EQ(header.CountLabel(), "All files (10)");
    // Before the library is loaded a search changes nothing.
    Type("doc");
    EXPECT_EQ(header.CountLabel(), "All files (10)");
    EXPECT_FALSE(header.ButtonShowsClear());
    // The search text and the unloaded entries are both cleared, so the counts below rest on what
    // LoadWork brings in.
    Type("");
    view.Model().ClearLibrary();

    LoadWork(names);
    EXPECT_EQ(header.CountLabel(), "All files (10)");
    EXPECT_EQ(header.TitleLabel(), "Work");
    Type("doc");
    EXPECT_EQ(header.CountLabel(), "3 of 10 files");
    EXPECT_EQ(cview->List().GetItemCount(), 3);
    EXPECT_TRUE(header.ButtonShowsClear());

    // While a search is active this button clears it: the box empties, all ten rows return and the
    // button changes back.
    TestSupport::ClickButton(header.SearchButton());
    TestSupport::RunPendingEvents();
    EXPECT_EQ(header.SearchBox()->GetValue(), "");
    EXPECT_EQ(header.CountLabel(), "All files (10)");
    EXPECT_EQ(cview->List().GetItemCount(), 10);
    EXPECT_FALSE(header.ButtonShowsClear());

    header.Show(false);
    // IsShown reports a window's own flag and ignores hidden parents, so hiding the bar has to
    // reach the search box itself.
    EXPECT_FALSE(header.SearchBox()->IsShown());
    EXPECT_FALSE(header.SearchButton()->IsEnabled());
    header.Show(true);
    EXPECT_TRUE(header.SearchBox()->IsShown());
}

TEST_F(ListWindow, HeadingClicksToggleTheSortAndShowIt) {
    // Loaded out of order, so the first ascending click has something to change.
    LoadWork({"b.txt", "a.txt", "c.txt"});
    CProjectListView& list = cview->List();
    auto click = [&](int column) {
        wxListEvent e(wxEVT_LIST_COL_CLICK, list.GetId());
        e.m_col = column;
        e.SetEventObject(&list);
        list.ProcessWindowEvent(e);
        TestSupport::RunPendingEvents();
    };
    const std::vector<CString> up = {"a.txt", "b.txt", "c.txt"}, down = {"c.txt", "b.txt", "a.txt"};
    struct Step {
        int column;
        std::vector<CString> rows;
        bool ascending;
    };
    // Four clicks on column 1 alternate the direction and end descending. The click on column 3
    // must then come out ascending, which shows that a new column does not take over the previous
    // direction.
    for (const Step& step : {Step{1, up, true}, Step{1, down, false}, Step{1, up, true},
                             Step{1, down, false}, Step{3, {}, true}}) {
        click(step.column);
        // (The entries share one type: another column only starts ascending.)
        if (!step.rows.empty()) {
            EXPECT_EQ(Column1(), step.rows) << "column " << step.column;
        }
        EXPECT_EQ(list.GetSortIndicator(), step.column);
        EXPECT_EQ(list.IsAscendingSortIndicator(), step.ascending);
    }
}

TEST_F(ListWindow, FixedColumnsKeepTheirWidth) {
    CProjectListView& list = cview->List();
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        const bool fixed = column == 0 || column == 2 || column == 5 || column == 6;
        wxListEvent drag(wxEVT_LIST_COL_BEGIN_DRAG, list.GetId());
        drag.m_col = column;
        drag.SetEventObject(&list);
        // The list answers the start of a drag by vetoing the event for a fixed column, and
        // IsAllowed then returns false.
        list.ProcessWindowEvent(drag);
        EXPECT_EQ(drag.IsAllowed(), !fixed) << "column " << column;

        // A double click on the column's divider.
        int right = 0;
        // The divider lies at the sum of the widths up to and including this column; for column 2
        // that is the widths of 0, 1 and 2. It is added up anew each time because an earlier
        // double click may have resized a column.
        for (int i = 0; i <= column; ++i) right += list.GetColumnWidth(i);
        const int width = list.GetColumnWidth(column);
        wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
        dclick.SetPosition(wxPoint(right, 5));
        dclick.SetEventObject(list.HeaderWindow());
        list.HeaderWindow()->ProcessWindowEvent(dclick);
        TestSupport::RunPendingEvents();
        // A column that is not fixed may change its width on the double click, so nothing is
        // claimed about it.
        if (fixed) {
            EXPECT_EQ(list.GetColumnWidth(column), width) << "column " << column;
        }
    }
}

TEST_F(ListWindow, HandOverTheFavouriteColumnAndTheSelectionKeys) {
    LoadWork({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
    CProjectListView& list = cview->List();
    wxRect row;
    ASSERT_TRUE(list.GetItemRect(0, row));
    const int y = row.y + row.height / 2;
    // Three points: the middle of the favourite column, 20 pixels to the right of it, and inside
    // it but 20 row heights down, where a list of five entries has no row.
    EXPECT_TRUE(list.HandAt(wxPoint(row.x + list.GetColumnWidth(0) / 2, y)));
    EXPECT_FALSE(list.HandAt(wxPoint(row.x + list.GetColumnWidth(0) + 20, y)));
    EXPECT_FALSE(list.HandAt(wxPoint(5, row.y + 20 * row.height)));

    struct Press {
        int code;
        bool control;
        int selectedAfter;
    };
    for (const Press& p : {Press{'A', true, 5}, Press{WXK_TAB, false, 0}, Press{'A', true, 5},
                           Press{'I', true, 0}, Press{'A', false, 0}}) {
        Key(p.code, p.control);
        TestSupport::RunPendingEvents();
        EXPECT_EQ(list.GetSelectedItemCount(), p.selectedAfter)
            << "key " << p.code << (p.control ? " with Ctrl" : "");
    }
}

}  // namespace
}  // namespace ViewTest
