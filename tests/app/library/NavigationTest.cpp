// Folders, sorting, favourites, row drags and files dropped on the window; loading and saving.
#include <unistd.h>

#include "app/library/AccountLibraryFiles.h"
#include "core/shred/ShredSessionList.h"
#include "core/util/FormatFileSize.h"
#include "tests/app/library/ViewFakes.h"

namespace ViewTest {
namespace {

using Tresora::Platform::PromptAnswer;

class Navigation : public ViewFixture {
protected:
    // A second list for the test that builds its own controller, so that controller does not fill
    // the list belonging to the fixture's view.
    FakeList list_;
};

TEST_F(Navigation, SortingEachColumnBothWays) {
    // Two files of one name in different folders; names, types and flags differ.
    Put("/b/same.txt", "Work", true, false);
    // The third argument marks a favourite and the fourth an encrypted file, so /b is the only
    // favourite and /a the only encrypted entry.
    Put("/a/same.txt", "Work", false, true);
    Put("/c/Alpha.doc", "Work", false, false);
    // The indexes follow the order of the Put calls: 0 is /b, 1 is /a and 2 is /c. They hold only
    // until the first sort, so the fields are set before it.
    view.Model().Library()["Work"][0].typeName = "text";
    view.Model().Library()["Work"][1].typeName = "Binary";
    view.Model().Library()["Work"][2].typeName = "word";
    view.Model().Library()["Work"][0].name = "b\\same.txt";
    view.Model().Library()["Work"][1].name = "a/same.txt";
    view.Model().Library()["Work"][2].name = "Alpha.doc";
    view.SelectFolder("Work");
    // An order with a single path checks only the first row, because the other two rows are equal
    // in that column and their order is not part of the test.
    struct Row {
        int column;
        bool ascending;
        std::vector<CString> order;
    };
    // Column 4 shows why letter case must be ignored: a byte comparison would put "Alpha.doc"
    // before "a/same.txt", as a capital A sorts below a small one. Without case the first letters
    // tie and the slash sorts before the l.
    const std::vector<Row> table = {
        {1, true, {"/a/same.txt", "/b/same.txt", "/c/Alpha.doc"}},
        {1, false, {"/c/Alpha.doc", "/b/same.txt", "/a/same.txt"}},
        {0, true, {"/b/same.txt"}},   // the favourite first
        {0, false, {}},               // the favourite last
        {2, true, {"/a/same.txt"}},   // the encrypted first
        {3, true, {"/a/same.txt", "/b/same.txt", "/c/Alpha.doc"}},  // Binary, text, word
        {3, false, {"/c/Alpha.doc", "/b/same.txt", "/a/same.txt"}},
        {4, true, {"/a/same.txt", "/c/Alpha.doc", "/b/same.txt"}},  // a/, Alpha, b\ (case-blind)
    };
    for (const auto& row : table) {
        view.SortList(row.ascending, row.column);
        auto shown = Shown();
        // Must come before the size test: this row's order is empty, so it would otherwise reach
        // the full comparison and fail.
        if (row.column == 0 && !row.ascending)
            EXPECT_EQ(shown.back(), "/b/same.txt");
        else if (row.order.size() == 1)
            EXPECT_EQ(shown.front(), row.order[0]) << row.column;
        else
            EXPECT_EQ(shown, row.order) << row.column << row.ascending;
    }
    // The order is the model's: Home shows all entries in their own order.
    view.SelectFolder(kHomeFolderKey);
    view.SortList(true, 1);
    EXPECT_EQ(Paths(view.Model().Files()),
              (std::vector<CString>{"/a/same.txt", "/b/same.txt", "/c/Alpha.doc"}));
}

TEST_F(Navigation, AFavouriteClickInFavouritesTakesTheRowAway) {
    Put("/f/one", "Work", true);
    Put("/f/two", "Work", true);
    view.SelectFolder(kFavouritesFolderKey);
    ASSERT_EQ(list.count, 2u);
    // Row 0 is /f/one. Losing its mark means it no longer belongs to the folder shown, so the list
    // shrinks and the favourites count drops from 2 to 1.
    view.ToggleFavourite(0);
    EXPECT_EQ(Shown(), std::vector<CString>{"/f/two"});
    EXPECT_EQ(list.count, 1u);
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(frame.counts[kFavouritesFolderKey], 1);
    EXPECT_EQ(header.Title(), "Favourites");
    // Elsewhere the row stays and only its mark changes; the header keeps its folder.
    frame.titles["Work"] = "Work";
    view.SelectFolder("Work");
    // Row 0 is /f/one again, which lost its mark above, so this click sets it and the count goes
    // back from 1 to 2.
    view.ToggleFavourite(0);
    EXPECT_EQ(Shown(), (std::vector<CString>{"/f/one", "/f/two"}));
    EXPECT_TRUE(view.Model().Library()["Work"][0].favourite);
    EXPECT_EQ(frame.counts[kFavouritesFolderKey], 2);
    EXPECT_EQ(header.Title(), "Work");
}

TEST_F(Navigation, DroppingDraggedRowsOnFolders) {
    Put("/d/a", "Work");
    Put("/d/b", "Work");
    view.SelectFolder("Work");
    list.Select({0, 1});
    const CString special = "You can\u2019t add files to this folder.";
    struct Row {
        CString target;
        bool cloud;
        bool overNode;
        CString message;
        size_t leftInWork;
    };
    // The one row that moves the files stands last, so each row before it starts with both entries
    // still in Work and with the same selection.
    const std::vector<Row> table = {
        {kHomeFolderKey, false, true, special, 2},
        {kFavouritesFolderKey, false, true, special, 2},
        {"Cloudy", true, true, "You cannot drag files to \u2018Cloud\u2019 folders.", 2},
        {"work", false, true, "", 2},  // the folder shown, in other case
        {"Play", false, false, "", 2},  // not over a node
        {"Play", false, true, "", 0},
    };
    for (const auto& row : table) {
        ASSERT_TRUE(view.BeginDrag());
        // The prompts add up over the rows, so each row compares with the count taken just before
        // its own drop.
        const size_t asked = prompt->Count();
        view.DropOnFolder(row.target, row.cloud, row.overNode);
        EXPECT_EQ(view.Model().Library()["Work"].size(), row.leftInWork) << row.target;
        if (row.message.empty()) {
            EXPECT_EQ(prompt->Count(), asked);
        } else {
            ASSERT_EQ(prompt->Count(), asked + 1);
            // Only the start of the text is compared, which leaves the prompt free to say more
            // after it.
            EXPECT_EQ(prompt->Requests().back().text.substr(0, row.message.size()), row.message);
        }
    }
    EXPECT_EQ(Paths(view.Model().Library()["Play"]), (std::vector<CString>{"/d/a", "/d/b"}));
    // The flat list of all files has to follow the move too, or Home would still carry the old
    // folder for this entry.
    EXPECT_EQ(view.Model().Files()[0].folderKey, "Play");
    EXPECT_TRUE(view.IsModified());
    // The view still shows Work, which the last drop emptied.
    EXPECT_EQ(list.count, 0u);
    // No drag starts in Favourites or a cloud folder.
    view.SelectFolder(kFavouritesFolderKey);
    EXPECT_FALSE(view.BeginDrag());
    view.SelectFolder("Cloudy");
    EXPECT_FALSE(view.BeginDrag());
}

TEST_F(Navigation, RowsDraggedFromHomeLeaveTheirOwnFolders) {
    Put("/m/1", "A");
    Put("/m/2", "B");
    Put("/m/3", "A");
    Put("/m/4", "C");
    view.SelectFolder(kHomeFolderKey);
    // Home lists the entries in the order they were put, so these rows are /m/1, /m/2 and /m/3,
    // from folders A, B and A. Each must be taken out of its own folder, since the folder shown is
    // not the one that holds it.
    list.Select({0, 1, 2});
    ASSERT_TRUE(view.BeginDrag());
    view.DropOnFolder("T", false, true);
    EXPECT_TRUE(view.Model().Library()["A"].empty());
    EXPECT_TRUE(view.Model().Library()["B"].empty());
    EXPECT_EQ(Paths(view.Model().Library()["C"]), std::vector<CString>{"/m/4"});
    EXPECT_EQ(Paths(view.Model().Library()["T"]), (std::vector<CString>{"/m/1", "/m/2", "/m/3"}));
    // The key inside each entry must match the folder that now holds it.
    for (const auto& e : view.Model().Library()["T"]) EXPECT_EQ(e.folderKey, "T");
    EXPECT_EQ(frame.counts["A"], 0);
    EXPECT_EQ(frame.counts["T"], 3);
    // Home still shows all four, because a move changes an entry's folder and not whether it is in
    // the library.
    EXPECT_EQ(list.count, 4u);
}

TEST_F(Navigation, DroppedFilesSkipWhatAnyFolderHolds) {
    CString a = MakeFile("drop/a.txt");
    CString b = MakeFile("drop/b\\name.txt");  // a backslash is part of a Linux name
    CString c = MakeFile("drop/c.txt");
    view.SelectFolder("Work");
    view.AddFile(a, false);
    view.SelectFolder("Play");
    const int saves = store.saves;
    // Work already holds a, and the second c repeats the first, so only c and b are added. They
    // end up with b before c although c was dropped first.
    view.AddDroppedFiles({c, a, b, c});
    EXPECT_EQ(Paths(view.Model().Library()["Play"]), (std::vector<CString>{b, c}));
    EXPECT_EQ(view.Model().Library()["Play"][0].name, "b\\name.txt");
    EXPECT_EQ(Paths(view.Model().Library()["Work"]), std::vector<CString>{a});
    // One save covers the whole drop, not one for each file.
    EXPECT_EQ(store.saves, saves + 1);
    EXPECT_EQ(list.count, 2u);
    // Nothing new: the library file is still written.
    view.AddDroppedFiles({a});
    EXPECT_EQ(store.saves, saves + 2);
}

TEST_F(Navigation, ALoadStartsInTheTreesFolderOrInDocuments) {
    Put("/l/1", "Work");
    Put("/l/2", kDocumentsFolderKey);
    // Puts both entries into the store, because every load below replaces the model with what the
    // store holds.
    view.SaveLibraryFile();
    struct Row {
        CString selected;
        CString current;
    };
    const std::vector<Row> table = {
        {"Work", "Work"}, {"", kDocumentsFolderKey}, {"NoSuchNode", kDocumentsFolderKey},
        {kHomeFolderKey, kHomeFolderKey}};
    for (const auto& row : table) {
        frame.selectedKey = row.selected;
        view.ReadLibrary(view.LibraryPath());
        EXPECT_EQ(view.CurrentFolderKey(), row.current) << row.selected;
        EXPECT_FALSE(view.IsModified());
        EXPECT_TRUE(view.LibraryLoaded());
        EXPECT_FALSE(view.IsBusy());
    }
    // Still two after four loads, so a load does not add to the entries already in the model. The
    // last row selects Home, which is why the list also shows two.
    EXPECT_EQ(view.Model().Files().size(), 2u);
    EXPECT_EQ(list.count, 2u);
}

TEST_F(Navigation, MissingFilesAreReportedAndTheLibraryRewritten) {
    // The fake store reports this path as missing, so no real file is needed.
    store.missing = {"/gone/one"};
    const int saves = store.saves;
    view.ReadLibrary(view.LibraryPath());
    ASSERT_EQ(shell.summaries.size(), 1u);
    EXPECT_EQ(shell.summaries[0].kind, 13);
    EXPECT_EQ(shell.summaries[0].result, 2);
    EXPECT_EQ(shell.summaries[0].message,
              "1 files are missing from your computer and have not been added to your library.");
    EXPECT_EQ(shell.summaries[0].rows[0].reason, "Missing file");
    EXPECT_EQ(store.saves, saves + 1);
}

TEST_F(Navigation, RowsShowBeforeTheFilesAreLookedAtAndTheMissingGoWhenTheCheckIsDone) {
    const CString kept = MakeFile("docs/kept.t2p", std::string(5000, 'k')), gone = dir / "docs/gone.t2p";
    Put(kept, "Work");
    Put(gone, "Work");
    AccountLibraryFiles files(dir.path());
    // The view reads from its own path while the test writes through the store, so the test means
    // nothing unless both name the same file.
    ASSERT_EQ(files.LibraryPath(), view.LibraryPath());
    ASSERT_TRUE(files.Save(files.LibraryPath(), view.Model()));
    // Swaps the fake store for the one that works on real files, since the check has to look at
    // the disk.
    AttachSeams(&timer, nullptr, nullptr, &files);
    // The frame keeps the finishing task until RunPostedTask is called, which lets the test look
    // at the state between the load and the end of the check.
    frame.postsTasks = true;
    frame.selectedKey = "Work";
    // Both rows at once, the view busy while the files are looked at beside it; then the
    // missing row goes, with its summary and a save. Closing during a check ends it first,
    // and its late task does nothing more.
    for (bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst);
        // The library file is written anew in each pass, because the pass before rewrote it
        // without the missing entry.
        CSADirRead both;
        for (const CString& p : {kept, gone}) {
            Entry e;
            e.path = p;
            both.addFileToLibrary(e, "Work");
        }
        ASSERT_TRUE(files.Save(files.LibraryPath(), both));
        shell.summaries.clear();
        view.ReadLibrary(view.LibraryPath());
        EXPECT_EQ(Shown(), (std::vector<CString>{kept, gone}));
        EXPECT_EQ(list.count, 2u);
        EXPECT_TRUE(view.IsBusy());
        EXPECT_TRUE(shell.summaries.empty());
        // The exit has to finish the check itself, so the posted task below finds its work already
        // done.
        if (closeFirst) view.SaveOnExit();
        frame.RunPostedTask();
        EXPECT_FALSE(view.IsBusy());
        EXPECT_TRUE(view.LibraryLoaded());
        EXPECT_EQ(Shown(), std::vector<CString>{kept});
        EXPECT_EQ(list.count, 1u);
        // The entry was saved without a size, so the 5000 comes from looking at the file during
        // the check.
        EXPECT_EQ(view.Model().Files()[0].size, 5000u);
        EXPECT_EQ(frame.panes[1], "Size (" + FormatFileSize(5000) + ")");
        // Exactly one summary in both passes: when the exit has ended the check, the late task
        // must not report the missing file again.
        ASSERT_EQ(shell.summaries.size(), 1u);
        ASSERT_EQ(shell.summaries[0].rows.size(), 1u);
        EXPECT_EQ(shell.summaries[0].rows[0].name, gone);
        // Reads the file back into a fresh model, which proves that the row is gone from the disk
        // and not only from the view.
        CSADirRead saved;
        LibraryStore().Load(files.LibraryPath(), saved);
        EXPECT_EQ(saved.Files().size(), 1u);
    }
}

TEST_F(Navigation, AnUnreadableLibraryIsNeverOverwrittenAndAbsentOneLeavesSearchOff) {
    store.status = LibraryPersistence::LoadStatus::Absent;
    view.ReadLibrary(view.LibraryPath());
    EXPECT_FALSE(view.LibraryLoaded());
    Put("/u/1", "Work");
    header.SetSearchText("x");
    view.OnSearchChanged();  // ignored until a library was loaded
    EXPECT_EQ(header.CountText(), "All files (0)");
    EXPECT_EQ(list.count, 0u);
    header.SetSearchText("");
    store.status = LibraryPersistence::LoadStatus::Unreadable;
    view.ReadLibrary(view.LibraryPath());
    // Taken after the load, so only the two calls below could raise it. Both the ordinary save and
    // the one on exit must refuse, or the file that could not be read would be lost.
    const int saves = store.saves;
    view.SaveLibraryFile();
    view.SaveOnExit();
    EXPECT_EQ(store.saves, saves);
    EXPECT_EQ(store.backups, 0);
}

// Closing keeps what the session did (a first run has no library file yet) and makes the exit
// backup, except over a library file the load could not read.
TEST_F(Navigation, ClosingSavesUnlessTheLoadFoundAnUnreadableFile) {
    using S = LibraryPersistence::LoadStatus;
    // A damaged library counts as loaded here and is saved and backed up; only the unreadable one
    // is left alone.
    const struct {
        S status;
        bool saved;
    } cases[] = {{S::Absent, true}, {S::Loaded, true}, {S::Damaged, true}, {S::Unreadable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        store.status = c.status;
        // Emptied for each case, so content found at the end was written by this pass and not by
        // an earlier one.
        store.saved.clear();
        view.ReadLibrary(view.LibraryPath());
        Put("/u/1", kDocumentsFolderKey);
        // Counted after the load and the Put, so the differences below belong to SaveOnExit alone.
        const int saves = store.saves, backups = store.backups;
        view.SaveOnExit();
        EXPECT_EQ(store.saves, saves + (c.saved ? 1 : 0));
        EXPECT_EQ(store.backups, backups + (c.saved ? 1 : 0));
        EXPECT_EQ(!store.saved.empty(), c.saved);
    }
}

TEST_F(Navigation, AReloadFinishesUnfinishedShredSessionsOnAWorker) {
    CString left = MakeFile("left-over.txt", "plaintext");
    CString list;
    // Writes a list naming the file and returns the list's path in the last argument. Adding that
    // path to the session list without shredding anything leaves a session for the reload to
    // finish.
    ASSERT_TRUE(ShredSessionList::WriteListFile("T2S", {left}, list));
    ASSERT_TRUE(ShredSessionList().Add(list));
    {
        // The inner scope matters: the controller's end waits for its last worker, so the checks
        // after the scope cannot run before the shredding is over.
        LibraryController second(dir / "other.t2L");
        LibraryController::Seams s;
        s.frame = &frame;
        s.list = &list_;
        s.header = &header;
        s.timer = &timer;
        s.store = &store;
        s.shell = &shell;
        second.Attach(s);
        second.ReloadLibrary();
        second.ReloadLibrary();  // the first worker is joined before the next starts
    }  // and the last one at the end
    // A result other than zero means that the file can no longer be found.
    EXPECT_NE(::access(left.c_str(), F_OK), 0);
    ShredSessionList after;
    ASSERT_TRUE(after.Load(true));
    EXPECT_TRUE(after.GetEntries().empty());
}

TEST_F(Navigation, AFailedSaveSaysSoAndStaysModified) {
    Put("/s/1", "Work");
    store.failSave = true;
    EXPECT_FALSE(view.SaveLibrary(view.LibraryPath()));
    // After a failed save the changes exist only in memory, so clearing the mark would make them
    // look stored.
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(prompt->Requests().back().text, "Failed to save project");
}

TEST_F(Navigation, SearchingAcrossAFolderSwitchKeepsTheText) {
    for (const char* n : {"/q/Doc1", "/q/doc2", "/q/x", "/q/DOCS"}) Put(n, "Work");
    Put("/q/y", "Play");
    Put("/q/mydoc", "Play");
    view.SaveLibraryFile();
    // A search is ignored until a library has been loaded, so the entries are saved and read back
    // before any text is entered.
    view.ReadLibrary(view.LibraryPath());
    view.SelectFolder("Work");
    header.SetSearchText("doc");
    view.OnSearchChanged();
    // Letter case does not matter: Doc1, doc2 and DOCS match and x does not, which gives 3 of 4.
    EXPECT_EQ(header.CountText(), "3 of 4 files");
    EXPECT_EQ(list.count, 3u);
    // The text stays in force and is applied to the new folder at once. It may match inside a
    // name, so mydoc is shown and y is not.
    view.SelectFolder("Play");
    EXPECT_EQ(header.CountText(), "1 of 2 files");
    EXPECT_EQ(Shown(), std::vector<CString>{"/q/mydoc"});
    // With a text entered, the button ends the search, and both files of Play come back.
    view.OnSearchButton();
    EXPECT_EQ(header.CountText(), "All files (2)");
    EXPECT_EQ(list.count, 2u);
}

}  // namespace
}  // namespace ViewTest
