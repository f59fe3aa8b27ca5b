// The recovery dialog's pictures and list: its warning picture and banner, and each leftover
// file with the desktop's icon of its type in the first column.
#include <gtest/gtest.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/statbmp.h>

#include <vector>

#include "app/operations/ui/CCrashDialog.h"
#include "tests/support/ui/GuiTest.h"

using Tresora::Operations::DocumentedFile;
using Tresora::Operations::UI::CCrashDialog;

TEST(CrashDialogTest, PicturesAndAnIconPerFile) {
    std::vector<DocumentedFile> records;
    for (const char* name : {"report.pdf", "notes.txt", "no-such-kind.zzqqxx"}) {
        DocumentedFile r;
        r.directory = "/nonexistent/T2P0000ABCD";
        // The folder does not exist, so the icon has to be found without reading the file.
        r.child = r.parent = r.directory + "/" + name;
        r.date = "Thursday, December 17, 2026";
        records.push_back(r);
    }
    // A fixed record is not listed: three records go in, and the rows below are report.pdf and the
    // unknown kind, without notes.txt.
    records[1].fixed = true;
    CCrashDialog dlg(records, 323);
    wxListCtrl* list = dlg.List();

    ASSERT_EQ(list->GetColumnCount(), 3);
    const char* headings[] = {"", "Filename", "Date last edited"};
    for (int i = 0; i < 3; ++i) {
        wxListItem column;
        // The mask tells GetColumn which fields to fill in; without it the text would not be
        // fetched.
        column.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(list->GetColumn(i, column));
        EXPECT_EQ(column.GetText(), headings[i]);
    }

    ASSERT_EQ(list->GetItemCount(), 2);
    wxImageList* icons = list->GetImageList(wxIMAGE_LIST_SMALL);
    ASSERT_NE(icons, nullptr);
    const char* names[] = {"report.pdf", "no-such-kind.zzqqxx"};
    for (long row = 0; row < 2; ++row) {
        EXPECT_EQ(list->GetItemText(row, 1), names[row]);
        EXPECT_EQ(list->GetItemText(row, 0), "");
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(list->GetItem(item));
        // An index of -1 would mean no picture, so even the unknown file type needs an icon, and
        // the index must lie within the image list.
        ASSERT_GE(item.GetImage(), 0) << names[row];
        ASSERT_LT(item.GetImage(), icons->GetImageCount());
        EXPECT_TRUE(icons->GetBitmap(item.GetImage()).IsOk()) << names[row];
    }

    // The warning picture beside the text and the banner above the buttons, neither empty.
    std::vector<wxSize> pictures;
    // Children come in the order they were added, so pictures[0] is the warning picture and
    // pictures[1] the banner. Adding another bitmap directly to the dialog would break the count
    // below.
    for (wxWindow* child : dlg.GetChildren())
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) {
            EXPECT_TRUE(picture->GetBitmap().IsOk());
            pictures.push_back(picture->GetBitmap().GetSize());
        }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_GT(pictures[0].x, 16);
    // The banner has to be more than four times as wide as it is high: 400 by 90 would pass, 400
    // by 100 would not.
    EXPECT_GT(pictures[1].x, 4 * pictures[1].y);
    TestSupport::RunPendingEvents();
}
