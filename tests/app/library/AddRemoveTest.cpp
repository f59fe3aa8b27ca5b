// Adding files and folders to the library and removing entries.
#include "core/progress/PumpWaitingMessages.h"
#include "tests/app/library/ViewFakes.h"

namespace ViewTest {
namespace {

class AddRemove : public ViewFixture {};

TEST_F(AddRemove, RefusalsOfSpecialAndCloudFolders) {
    const CString special = "You can\u2019t add files to this folder.";
    const CString cloud =
        "You cannot add files to \u2018Cloud\u2019 folders.\n\nTo add a files to your cloud "
        "folder:\n1) Open your Cloud folder\n2) Add the required files or folders\n3) Click the "
        "Cloud refresh button on the library toolbar.";
    // What the fake shell answers when AddFiles and AddFolder ask for a choice; AddDroppedFiles is
    // given its path directly.
    shell.files = {MakeFile("a.txt")};
    shell.folder = dir.path();
    // The order matters to the checks below: three special folders first, then the cloud folder.
    for (const CString& key : {CString(kHomeFolderKey), CString(kFavouritesFolderKey),
                               CString("91997f05-b0ea-4284-8fc6-61712ac5bc4d"), CString("Cloudy")}) {
        view.SelectFolder(key);
        view.AddFiles();
        view.AddFolder();
        view.AddDroppedFiles({shell.files[0]});
    }
    EXPECT_TRUE(view.Model().Files().empty());
    auto requests = prompt->Requests();
    // Four folders with three refused calls each make 12 messages: 0 to 8 come from the special
    // folders, 9 to 11 from the cloud one.
    ASSERT_EQ(requests.size(), 12u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(requests[i].text, special) << i;
    for (size_t i = 9; i < 12; ++i) EXPECT_EQ(requests[i].text, cloud) << i;
    // Removing from a cloud folder is refused too.
    list.count = 1;
    // Cloudy is still the current folder after the loop, so a selected row is all the removal
    // needs to reach the refusal.
    list.Select({0});
    view.RemoveSelectedFiles();
    EXPECT_EQ(prompt->Requests().back().text.substr(0, 50),
              "You cannot delete cloud files from your library. T");
}

TEST_F(AddRemove, AddFileCases) {
    CString a = MakeFile("dir/a.txt");
    CString upper = MakeFile("dir/A.txt");
    CString sub = MakeFile("dir/sub/deep.txt");
    view.SelectFolder("Work");
    // A new file is filed with its key; the same path again is not; a case variant is a
    // different file on Linux and is added.
    EXPECT_TRUE(view.AddFile(a, true));
    // The false answer means the path was already filed; the size of 2 checked below comes from
    // a.txt and A.txt alone.
    EXPECT_FALSE(view.AddFile(a, true));
    EXPECT_TRUE(view.AddFile(upper, true));
    // A missing file adds nothing.
    EXPECT_FALSE(view.AddFile(dir / "missing.txt", true));
    ASSERT_EQ(view.Model().Library()["Work"].size(), 2u);
    const Entry& e = view.Model().Library()["Work"][0];
    EXPECT_EQ(e.folderKey, "Work");
    EXPECT_EQ(e.name, "a.txt");
    EXPECT_EQ(e.size, 1u);
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(frame.counts["Work"], 2);
    EXPECT_EQ(header.CountText(), "All files (2)");
    // A file already filed under another folder is not added there.
    view.SelectFolder(kDocumentsFolderKey);
    // The check for a known path covers the whole library, not just the current folder, so the
    // count here stays 0.
    EXPECT_FALSE(view.AddFile(a, true));
    EXPECT_EQ(frame.counts[kDocumentsFolderKey], 0);
    // A folder adds its files, named below the folder's parent, and answers false.
    view.SelectFolder("Deep");
    // False here does not mean that nothing was added: deep.txt is filed, and its name keeps the
    // "sub/" part.
    EXPECT_FALSE(view.AddFile(dir / "dir/sub", true));
    ASSERT_EQ(view.Model().Library()["Deep"].size(), 1u);
    EXPECT_EQ(view.Model().Library()["Deep"][0].name, "sub/deep.txt");
    EXPECT_EQ(view.Model().Library()["Deep"][0].folderKey, "Deep");
}

TEST_F(AddRemove, AFolderAddsWhatTheLibraryLacksInDescendingPathOrder) {
    for (const char* n : {"f/b.txt", "f/d.txt", "f/a.txt", "f/c.txt"}) MakeFile(n);
    view.SelectFolder("Work");
    // Files c.txt under Work first, so that adding the whole folder to Pics has to skip it.
    view.AddFile(dir / "f/c.txt", false);
    view.SelectFolder("Pics");
    shell.folder = dir / "f";
    view.AddFolder();
    // The files were made in the order b, d, a, c, so d, b, a shows sorting by descending path and
    // not the order of creation.
    EXPECT_EQ(Paths(view.Model().Library()["Pics"]),
              (std::vector<CString>{dir / "f/d.txt", dir / "f/b.txt", dir / "f/a.txt"}));
    EXPECT_EQ(view.Model().Library()["Pics"][0].name, "f/d.txt");
    EXPECT_FALSE(view.IsBusy());
    EXPECT_TRUE(frame.enabled);
    EXPECT_EQ(frame.counts["Pics"], 3);
}

TEST_F(AddRemove, ProgressOnlyAboveFiftyFilesInStepsOfFive) {
    for (int n : {50, 51}) {
        // Both passes use the same fixture, so what the first one recorded must be cleared.
        frame.ranges.clear();
        frame.positions.clear();
        CString folder = "p" + std::to_string(n);
        for (int i = 0; i < n; ++i) MakeFile(folder + "/f" + std::to_string(i));
        view.SelectFolder(folder);
        view.AddFolderPath(dir / folder);
        EXPECT_EQ(view.Model().Library()[folder].size(), size_t(n));
        if (n == 50) {
            EXPECT_TRUE(frame.ranges.empty());
            EXPECT_TRUE(frame.positions.empty());
        } else {
            EXPECT_EQ(frame.ranges, (std::vector<std::pair<int, int>>{{0, 12}}));
            // Eleven positions for 51 files fit one report at each of files 0, 5, 10 and so on up
            // to 50.
            EXPECT_EQ(frame.positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        }
    }
}

TEST_F(AddRemove, ABulkAddKeepsItsTargetWhenTheFolderChangesMidway) {
    for (int i = 0; i < 60; ++i) MakeFile("bulk/f" + std::to_string(i));
    view.SelectFolder("Target");
    int pumps = 0;
    // SetMessagePump hands back the pump it replaces. That one is restored right after the add,
    // because this lambda refers to locals of the test.
    auto previous = Tresora::SetMessagePump([&] {
        // What a click in the tree would do while the add lets messages through.
        if (++pumps == 1) {
            // Done on the first pump only, so the rest of the add runs with Other as the current
            // folder.
            view.SelectFolder("Other");
            view.RemoveSelectedFiles();  // refused while busy
            EXPECT_TRUE(view.IsBusy());
            EXPECT_FALSE(frame.enabled);
            EXPECT_FALSE(timer.running);
        }
    });
    view.AddFolderPath(dir / "bulk");
    Tresora::SetMessagePump(previous);
    // Without this the test could pass although the folder was never changed during the add.
    EXPECT_GT(pumps, 0);
    // The target is fixed when the add starts: all 60 files land there and none in Other.
    EXPECT_EQ(view.Model().Library()["Target"].size(), 60u);
    EXPECT_TRUE(view.Model().Library()["Other"].empty());
    EXPECT_TRUE(frame.enabled);
    EXPECT_TRUE(timer.running);
}

TEST_F(AddRemove, RemovalSelectsTheRowBeforeTheFirstRemovedOne) {
    for (int i = 0; i < 7; ++i) Put("/r/f" + std::to_string(i), "Work");
    view.SelectFolder("Work");
    // Rows 3 to 5 go, so the selection moves to row 2, the one before the first removed row. That
    // leaves f0, f1, f2 and f6.
    list.Select({3, 4, 5});
    const int savesBefore = store.saves;
    const int countCalls = list.setCountCalls;
    view.RemoveSelectedFiles();
    EXPECT_EQ(Shown(), (std::vector<CString>{"/r/f0", "/r/f1", "/r/f2", "/r/f6"}));
    EXPECT_EQ(list.count, 4u);
    EXPECT_EQ(list.selected, std::set<long>{2});
    // Three rows removed in one call cost one count update and one save, not one for each row.
    EXPECT_EQ(list.setCountCalls, countCalls + 1);
    EXPECT_EQ(store.saves, savesBefore + 1);
    EXPECT_EQ(frame.counts["Work"], 4);
    EXPECT_FALSE(view.IsBusy());
    // Row 0 has no row before it, so nothing is selected afterwards. The next call therefore meets
    // an empty selection.
    list.Select({0});
    view.RemoveSelectedFiles();
    EXPECT_TRUE(list.selected.empty());
    // Nothing selected: the message, nothing removed.
    view.RemoveSelectedFiles();
    EXPECT_EQ(prompt->Requests().back().text, "No items were selected.");
    // Seven entries less three, less one; the refused call took none.
    EXPECT_EQ(view.Model().Files().size(), 3u);
}

TEST_F(AddRemove, RemovalFromHomeTakesEachEntryFromItsOwnFolder) {
    // The same path filed in two folders: the row's own key decides which entry goes.
    Put("/h/same.txt", "Work");
    Put("/h/same.txt", "Play", true);
    Put("/h/other.txt", "Play");
    view.SelectFolder(kHomeFolderKey);
    ASSERT_EQ(Shown(), (std::vector<CString>{"/h/same.txt", "/h/same.txt", "/h/other.txt"}));
    // Rows 1 and 2 are Play's two entries; row 0 is the same path filed under Work. Removing by
    // path alone would take that one too.
    list.Select({1, 2});
    view.RemoveSelectedFiles();
    EXPECT_EQ(Paths(view.Model().Library()["Work"]), std::vector<CString>{"/h/same.txt"});
    EXPECT_TRUE(view.Model().Library()["Play"].empty());
    EXPECT_EQ(view.Model().Files().size(), 1u);
    EXPECT_EQ(frame.counts["Work"], 1);
    EXPECT_EQ(frame.counts["Play"], 0);
    // Home counts the entries of all folders, so it drops to 1 together with the library's total.
    EXPECT_EQ(frame.counts[kHomeFolderKey], 1);
    EXPECT_EQ(header.CountText(), "All files (1)");
}

TEST_F(AddRemove, RemovalWhileSearchingShowsTheFilteredCount) {
    for (const char* n : {"/s/report1", "/s/report2", "/s/memo"}) Put(n, "Work");
    // Saved first so that the read on the next line finds the three entries again.
    view.SaveLibraryFile();
    view.ReadLibrary(view.LibraryPath());  // loaded, so the search box works
    view.SelectFolder("Work");
    header.SetSearchText("rep");
    view.OnSearchChanged();
    // "rep" matches report1 and report2 but not memo. Removing one match lowers both numbers,
    // hence "1 of 2 files" at the end.
    EXPECT_EQ(header.CountText(), "2 of 3 files");
    list.Select({0});
    view.RemoveSelectedFiles();
    EXPECT_EQ(Shown(), std::vector<CString>{"/s/report2"});
    EXPECT_EQ(header.CountText(), "1 of 2 files");
}

}  // namespace
}  // namespace ViewTest
