/*
 * Checks an in-memory library that keeps the same entries in several places: a map of folders, a
 * flat list of files, the favourites and the result of the last search. The fixture fills them in
 * a fixed order, each test changes one thing through the model, and the lists are then compared as
 * plain paths in order. Adding files is followed by UpdateFavourites and ApplyFilter wherever a
 * test needs those two lists current, while removing, moving, toggling and updating must bring
 * them up to date themselves. Only the last test touches the disk, because the encrypted flag is
 * read from file contents.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/library/CSADirRead.h"
#include "tests/support/TempDir.h"

namespace {

using Entry = CSADirRead::CSAFileEntry;

// Takes the name from what follows the last slash: in "/d/a.txt" that slash is at index 2, so the
// name starts at 3 and is "a.txt". The key stored in the entry is separate from the folder
// argument of addFileToLibrary, so callers pass the same key to both.
Entry MakeEntry(const CString& path, const CString& key, uint64_t size = 0, bool fav = false) {
    Entry e;
    e.path = path;
    e.name = path.substr(path.rfind('/') + 1);
    e.folderKey = key;
    e.size = size;
    e.favourite = fav;
    return e;
}

// Reduces a list to its paths in list order, so comparing the result also checks order and
// duplicates, but not the other fields.
std::vector<CString> Paths(const CSADirRead::FileList& list) {
    std::vector<CString> out;
    for (const auto& e : list) out.push_back(e.path);
    return out;
}

// A library of two folders, one favourite, and the search showing everything.
class LibraryModel : public ::testing::Test {
protected:
    // Later tests rely on these numbers: the sizes add up to 10 + 20 + 30 = 60, and /w/c.txt is at
    // index 2 of the flat list. The favourites and the search result are filled last because they
    // are derived from the files added before.
    void SetUp() override {
        lib.addFileToLibrary(MakeEntry("/d/a.txt", "Docs", 10), "Docs");
        lib.addFileToLibrary(MakeEntry("/d/b.txt", "Docs", 20, true), "Docs");
        lib.addFileToLibrary(MakeEntry("/w/c.txt", "Work", 30), "Work");
        lib.UpdateFavourites();
        lib.ApplyFilter("", lib.Files());
    }
    // GoogleTest builds a new fixture object for each test, so no test sees another's changes.
    CSADirRead lib;
};

TEST_F(LibraryModel, AddingToANewFolderCreatesItAndCountsTheSize) {
    uint64_t before = lib.runningSize();
    lib.addFileToLibrary(MakeEntry("/n/x.bin", "New", 1000), "New");
    ASSERT_EQ(lib.Library().count("New"), 1u);
    EXPECT_EQ(Paths(lib.Library()["New"]), std::vector<CString>{"/n/x.bin"});
    EXPECT_TRUE(lib.findFileInList("/n/x.bin"));
    EXPECT_EQ(lib.runningSize(), before + 1000);
    // The 60 bytes from SetUp plus the 1000 just added.
    EXPECT_EQ(lib.getProjectSize(), 1060u);
}

// Uses a model of its own so that the fixture's 60 bytes do not enter the sums. The total of 5 GiB
// does not fit in 32 bits: a 32-bit sum would wrap to 1 GiB. Taking away the 3 GiB entry must then
// leave exactly 2 GiB.
TEST_F(LibraryModel, SizesAddUpBeyondFourGibibytes) {
    CSADirRead big;
    const uint64_t gib = 1ull << 30;
    big.addFile(MakeEntry("/a", "K", 3 * gib));
    big.addFile(MakeEntry("/b", "K", 2 * gib));
    EXPECT_EQ(big.getProjectSize(), 5 * gib);
    EXPECT_EQ(big.runningSize(), 5 * gib);
    big.removeFile("/a");
    EXPECT_EQ(big.runningSize(), 2 * gib);
}

// Varies the case once in the file name and once in the directory. The count of three afterwards
// shows that the failed removals took nothing out.
TEST_F(LibraryModel, PathsCompareExactly) {
    EXPECT_TRUE(lib.findFileInList("/d/a.txt"));
    EXPECT_FALSE(lib.findFileInList("/d/A.txt"));
    EXPECT_FALSE(lib.removeLibraryFile("/d/A.txt", "Docs"));
    EXPECT_FALSE(lib.removeFile("/D/a.txt"));
    EXPECT_EQ(lib.Files().size(), 3u);
    EXPECT_TRUE(lib.Files()[0] == CString("/d/a.txt"));
    EXPECT_FALSE(lib.Files()[0] == CString("/d/A.TXT"));
}

// Neither UpdateFavourites nor ApplyFilter is called after the removal, so removeLibraryFile
// itself has to clean the derived lists. The size falls from 60 to 60 - 20 = 40.
TEST_F(LibraryModel, RemovingAFileTakesItOutOfEveryList) {
    ASSERT_TRUE(lib.removeLibraryFile("/d/b.txt", "Docs"));
    EXPECT_EQ(Paths(lib.Library()["Docs"]), std::vector<CString>{"/d/a.txt"});
    EXPECT_FALSE(lib.findFileInList("/d/b.txt"));
    EXPECT_TRUE(lib.Favourites().empty());
    EXPECT_EQ(Paths(lib.LibraryWithFilter()), (std::vector<CString>{"/d/a.txt", "/w/c.txt"}));
    EXPECT_EQ(lib.runningSize(), 40u);
    // In the wrong folder the file is not found and nothing changes.
    EXPECT_FALSE(lib.removeLibraryFile("/w/c.txt", "Docs"));
    EXPECT_TRUE(lib.findFileInList("/w/c.txt"));
}

TEST_F(LibraryModel, LookingUpAnUnknownFolderCreatesNothing) {
    const size_t folders = lib.Library().size();
    EXPECT_FALSE(lib.removeLibraryFile("/d/a.txt", "Nowhere"));
    EXPECT_FALSE(lib.toggleFavourite("Nowhere", "/nope"));
    lib.UpdateLibraryItem("/nope", "/nope.t2p", "Nowhere");
    // A move of a path that is not in the source folder makes no target folder either.
    lib.moveFileToNewLibrary("Nowhere", "Elsewhere", "/nope");
    // Folders are checked with size and count, since indexing the map with an unknown key would
    // create the very folder whose absence is being tested.
    EXPECT_EQ(lib.Library().size(), folders);
    EXPECT_EQ(lib.Library().count("Nowhere"), 0u);
    EXPECT_EQ(lib.Library().count("Elsewhere"), 0u);
}

// Two rules for comparing keys meet here. Entries leave the flat list when their folder key
// matches ignoring case, so /d/z.txt under DOCS goes along with the Docs files, while the map
// loses only the exact key.
TEST_F(LibraryModel, RemovingAFolderMatchesKeysIgnoringCaseAndSortsDescending) {
    lib.addFileToLibrary(MakeEntry("/d/z.txt", "DOCS", 5), "DOCS");
    lib.UpdateFavourites();
    ASSERT_TRUE(lib.removeLibrary("Docs"));
    EXPECT_EQ(Paths(lib.Files()), std::vector<CString>{"/w/c.txt"});
    EXPECT_TRUE(lib.Favourites().empty());
    EXPECT_EQ(lib.Library().count("Docs"), 0u);
    // The map's keys are case-sensitive: the DOCS folder stays.
    EXPECT_EQ(lib.Library().count("DOCS"), 1u);

    // No entry of K is removed, yet the files added as b, c, a come out as c, b, a. An index into
    // Files() taken before removeLibrary may therefore point to another entry afterwards.
    CSADirRead order;
    for (const char* p : {"/b", "/c", "/a"}) order.addFileToLibrary(MakeEntry(p, "K"), "K");
    order.addFileToLibrary(MakeEntry("/x", "Gone"), "Gone");
    order.removeLibrary("Gone");
    EXPECT_EQ(Paths(order.Files()), (std::vector<CString>{"/c", "/b", "/a"}));
}

// The moved entry is appended to the target folder, hence c before b, and its folderKey must
// change in each flat list as well as in the folder. The flat list keeps its order, which is why
// index 2 is still /w/c.txt at the end. A true result does not prove that the target folder
// exists: the second move returns true without creating Other.
TEST_F(LibraryModel, MovingRetargetsEveryList) {
    ASSERT_TRUE(lib.moveFileToNewLibrary("Docs", "Work", "/d/b.txt"));
    EXPECT_EQ(Paths(lib.Library()["Docs"]), std::vector<CString>{"/d/a.txt"});
    EXPECT_EQ(Paths(lib.Library()["Work"]), (std::vector<CString>{"/w/c.txt", "/d/b.txt"}));
    EXPECT_EQ(lib.Library()["Work"].back().folderKey, "Work");
    for (auto* list : {&lib.Files(), &lib.Favourites(), &lib.LibraryWithFilter()}) {
        auto it = std::find(list->begin(), list->end(), CString("/d/b.txt"));
        ASSERT_NE(it, list->end());
        EXPECT_EQ(it->folderKey, "Work");
    }
    // A path that is not in the source folder still retargets the flat lists.
    ASSERT_TRUE(lib.moveFileToNewLibrary("Docs", "Other", "/w/c.txt"));
    EXPECT_EQ(lib.Library().count("Other"), 0u);
    EXPECT_EQ(lib.Files()[2].folderKey, "Other");
}

// Source and target are the same list here. The entry must be taken out once and appended once,
// which turns a, b into b, a without losing or doubling it.
TEST_F(LibraryModel, MovingWithinOneFolderKeepsTheEntry) {
    ASSERT_TRUE(lib.moveFileToNewLibrary("Docs", "Docs", "/d/a.txt"));
    EXPECT_EQ(Paths(lib.Library()["Docs"]), (std::vector<CString>{"/d/b.txt", "/d/a.txt"}));
}

// The return value is the new state of the flag, not whether the call succeeded. The flag has to
// change in the search result too, where /w/c.txt is at index 2.
TEST_F(LibraryModel, ToggleFavouriteTwiceRestoresAndRebuildsInFilesOrder) {
    EXPECT_TRUE(lib.toggleFavourite("Work", "/w/c.txt"));
    EXPECT_EQ(Paths(lib.Favourites()), (std::vector<CString>{"/d/b.txt", "/w/c.txt"}));
    EXPECT_TRUE(lib.LibraryWithFilter()[2].favourite);
    EXPECT_FALSE(lib.toggleFavourite("Work", "/w/c.txt"));
    EXPECT_EQ(Paths(lib.Favourites()), std::vector<CString>{"/d/b.txt"});
    EXPECT_FALSE(lib.Files()[2].favourite);
    EXPECT_FALSE(lib.LibraryWithFilter()[2].favourite);
}

TEST_F(LibraryModel, FilterMatchesNamesIgnoringCase) {
    CSADirRead::FileList shown = {MakeEntry("/r/Reports/q1.t2p", "K"), MakeEntry("/r/b.txt", "K")};
    // MakeEntry would store just "q1.t2p" as the name, which does not contain "REP". With the
    // directory in the name, the match must come from "Reports".
    shown[0].name = "Reports/q1.t2p";
    lib.ApplyFilter("REP", shown);
    EXPECT_EQ(Paths(lib.LibraryWithFilter()), std::vector<CString>{"/r/Reports/q1.t2p"});
    EXPECT_EQ(lib.LibraryWithFilter()[0].name, "Reports/q1.t2p");
    // Filtering the current result by itself.
    lib.ApplyFilter("q1", lib.LibraryWithFilter());
    // Source and destination of the filter were the same list, so the source must not be emptied
    // before it has been read.
    EXPECT_EQ(lib.LibraryWithFilter().size(), 1u);
    lib.ApplyFilter("", shown);
    // Two entries, not the three of the library: the filter draws from the list it is given.
    EXPECT_EQ(lib.LibraryWithFilter().size(), 2u);
}

// The two assertions at the start make sure there is something to clear; otherwise the checks for
// empty lists would prove nothing.
TEST_F(LibraryModel, ClearingTheLibraryClearsEveryDerivedList) {
    ASSERT_FALSE(lib.Favourites().empty());
    ASSERT_FALSE(lib.LibraryWithFilter().empty());
    lib.ClearLibrary();
    EXPECT_TRUE(lib.Library().empty());
    EXPECT_TRUE(lib.Files().empty());
    EXPECT_TRUE(lib.Favourites().empty());
    EXPECT_TRUE(lib.LibraryWithFilter().empty());
    EXPECT_EQ(lib.runningSize(), 0u);
}

TEST_F(LibraryModel, UpdateItemFollowsTheReplacingFile) {
    TestSupport::TempDir dir;
    const CString plain = dir / "report.txt";
    const CString enc = dir / "report.txt.t2p";
    const CString fake = dir / "fake.t2p";
    TestSupport::WriteFile(enc, "ciphertext...trailer<tkk>");
    TestSupport::WriteFile(fake, "no trailer here");
    lib.addFileToLibrary(MakeEntry(plain, "Docs", 77, true), "Docs");
    lib.UpdateFavourites();
    lib.ApplyFilter("", lib.Files());

    // No rebuild follows this call, so it must rewrite the entry in the folder and in the three
    // flat lists. Path, name and encrypted flag follow the new file, while the size stays at the
    // 77 given when the entry was added.
    lib.UpdateLibraryItem(plain, enc, "Docs");
    for (auto* list : {&lib.Library()["Docs"], &lib.Files(), &lib.Favourites(),
                       &lib.LibraryWithFilter()}) {
        auto it = std::find(list->begin(), list->end(), enc);
        ASSERT_NE(it, list->end());
        EXPECT_EQ(it->name, "report.txt.t2p");
        EXPECT_TRUE(it->encrypted);
        EXPECT_EQ(it->size, 77u);
    }
    // The encrypted flag comes from the contents, not the name.
    lib.UpdateLibraryItem(enc, fake, "Docs");
    EXPECT_FALSE(lib.Files().back().encrypted);
    EXPECT_EQ(lib.Files().back().name, "fake.t2p");
}

}  // namespace
