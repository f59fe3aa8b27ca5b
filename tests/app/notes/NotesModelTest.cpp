// The models behind the notes list and the note dialog: what the list shows and counts, how it
// sorts, which notes a deletion takes and what reaches the store file, and what saving a note
// does to the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/notes/NoteEditModel.h"
#include "app/notes/NotesListModel.h"
#include "app/notes/SecureNotesStore.h"
#include "platform/Prompt.h"
#include "tests/app/notes/NotesTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace NotesTest;
using Tresora::NoteEditModel;
using Tresora::NotesListModel;
using Tresora::SecureNotesStore;

std::string Ids(const std::vector<Tresora::SecureNotePtr>& notes) {
    std::string ids;
    for (const auto& n : notes) ids += std::to_string(n->id) + " ";
    return ids;
}

struct NotesModel : ::testing::Test {
    TestSupport::TempDir dir;
    TestAccount account;
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt =
        std::make_shared<Tresora::Platform::ScriptedPrompt>();
    Tresora::Platform::ScopedPrompt scope{prompt};
    SecureNotesStore store{account};

    void SetUp() override {
        UseFolder(dir.path());
        store.Open();
    }
    // Describe() of the notes a fresh store reads from the file.
    std::string Saved() {
        SecureNotesStore fresh(account);
        fresh.Open();
        return fresh.loaded ? Describe(fresh.allNotes) : "not loaded";
    }
};

TEST_F(NotesModel, SearchDecidesTheRowsTheCountAndThePicture) {
    using Picture = NotesListModel::EmptyPicture;
    struct {
        std::vector<Tresora::SecureNotePtr> notes;
        const char* search;
        const char* ids;
        const char* count;
        Picture picture;
    } cases[] = {
        {{}, "", "", "All Notes (0)", Picture::NoNotes},
        {{}, "bank", "", "0 of 0 Notes", Picture::NothingFound},
        {{Note(1, "Bank PIN"), Note(2, "wifi")}, "", "1 2 ", "All Notes (2)", Picture::None},
        {{Note(1, "Bank PIN"), Note(2, "wifi"), Note(3, "bankers")}, "BANK", "1 3 ", "2 of 3 Notes",
         Picture::None},
        {{Note(1, "Bank PIN")}, "zzz", "", "0 of 1 Notes", Picture::NothingFound},
    };
    for (auto& c : cases) {
        store.allNotes = c.notes;
        NotesListModel model(store);
        model.SetSearch(c.search);
        EXPECT_EQ(Ids(model.Displayed()), c.ids) << c.search;
        EXPECT_EQ(model.CountLabel(), c.count) << c.search;
        EXPECT_EQ(model.Picture(), c.picture) << c.search;
        EXPECT_EQ(model.NoteAt(long(model.Displayed().size())), nullptr);
        EXPECT_EQ(model.NoteAt(-1), nullptr);
    }
    // A note added while a search is active shows once the list is refreshed; ending the
    // search shows every note again.
    store.allNotes = {Note(1, "Bank PIN")};
    NotesListModel model(store);
    model.SetSearch("bank");
    store.allNotes.push_back(Note(2, "bank two"));
    model.Refresh();
    EXPECT_EQ(Ids(model.Displayed()), "1 2 ");
    store.allNotes.push_back(Note(3, "other"));
    model.ClearSearch();
    EXPECT_FALSE(model.SearchActive());
    EXPECT_EQ(Ids(model.Displayed()), "1 2 3 ");
}

TEST_F(NotesModel, SortsByTitleBytesOrByCategoryName) {
    // Categories: 0 "Application Password", 2 "Legal Documents", 4 "No Category",
    // 9 "Wifi Password". Titles sort by bytes: capitals before small letters.
    auto fill = [&] {
        store.allNotes = {Note(1, "b", 9), Note(2, "B", 0), Note(3, "a", 4), Note(4, "c", 2)};
    };
    struct {
        int column;
        bool ascending;
        const char* ids;
    } cases[] = {
        {NotesListModel::TitleColumn, true, "2 3 1 4 "},
        {NotesListModel::TitleColumn, false, "4 1 3 2 "},
        {NotesListModel::CategoryColumn, true, "2 4 3 1 "},
        {NotesListModel::CategoryColumn, false, "1 3 4 2 "},
    };
    for (const auto& c : cases) {
        fill();
        NotesListModel model(store);
        EXPECT_TRUE(model.Sort(c.column, c.ascending));
        EXPECT_EQ(Ids(store.allNotes), c.ids) << c.column << c.ascending;
    }
    fill();
    NotesListModel model(store);
    EXPECT_FALSE(model.Sort(0, true));
    EXPECT_EQ(Ids(store.allNotes), "1 2 3 4 ");
    // A search keeps showing its matches in the new order.
    model.SetSearch("B");
    model.Sort(NotesListModel::TitleColumn, false);
    EXPECT_EQ(Ids(model.Displayed()), "1 2 ");
    // A click turns an ascending column round, and starts any other column ascending.
    EXPECT_TRUE(model.ClickSortsAscending(NotesListModel::TitleColumn));
    model.Sort(NotesListModel::TitleColumn, true);
    EXPECT_FALSE(model.ClickSortsAscending(NotesListModel::TitleColumn));
    EXPECT_TRUE(model.ClickSortsAscending(NotesListModel::CategoryColumn));
}

// Two notes read from a file may share an id: a deletion takes the notes of the rows chosen,
// never another note with the same id, and the store file holds what is left.
TEST_F(NotesModel, DeletionTakesTheChosenNotesAndSavesTheStore) {
    store.allNotes = {Note(2, "other"), Note(5, "keep"), Note(2, "twin"), Note(7, "twin too")};
    NotesListModel model(store);
    model.SetSearch("twin");
    ASSERT_EQ(Ids(model.Displayed()), "2 7 ");
    EXPECT_TRUE(model.DeleteRows({0, 5}));
    EXPECT_EQ(Describe(store.allNotes), "2\t4\tother\n5\t4\tkeep\n7\t4\ttwin too\n");
    EXPECT_EQ(Ids(model.Displayed()), "7 ");
    EXPECT_EQ(Saved(), Describe(store.allNotes));
    model.ClearSearch();
    EXPECT_TRUE(model.DeleteRows({0, 1, 2}));
    EXPECT_EQ(Saved(), "");
    EXPECT_EQ(model.Picture(), NotesListModel::EmptyPicture::NoNotes);
    EXPECT_EQ(prompt->Count(), 0u);
}

TEST_F(NotesModel, SavingANoteChangesTheStoreInMemory) {
    using Result = NoteEditModel::SaveResult;
    store.allNotes = {Note(3, "old", 1, "old details", "{\\rtf1 old}")};
    // A new note needs a title, and joins with an id of its own.
    NoteEditModel added(store);
    EXPECT_EQ(added.Note(), nullptr);
    EXPECT_EQ(added.Save("", 2, "d", "r"), Result::NeedsTitle);
    EXPECT_EQ(store.allNotes.size(), 1u);
    EXPECT_EQ(added.Save("new", 2, "plain", "{\\rtf1 rich}"), Result::Saved);
    ASSERT_EQ(store.allNotes.size(), 2u);
    const auto& fresh = *store.allNotes.back();
    EXPECT_NE(fresh.id, 3);
    EXPECT_EQ(fresh.title, "new");
    EXPECT_EQ(fresh.category, 2);
    EXPECT_EQ(fresh.details, "plain");
    EXPECT_EQ(fresh.detailsRTF, "{\\rtf1 rich}");
    // An edited note keeps its id and place.
    NoteEditModel edited(store, 3);
    ASSERT_NE(edited.Note(), nullptr);
    EXPECT_EQ(edited.Note()->title, "old");
    EXPECT_EQ(edited.Save("", 6, "x", "y"), Result::NeedsTitle);
    EXPECT_EQ(store.allNotes[0]->title, "old");
    EXPECT_EQ(edited.Save("renamed", 6, "x", "y"), Result::Saved);
    EXPECT_EQ(Describe(store.allNotes).substr(0, 12), "3\t6\trenamed\n");
    EXPECT_EQ(store.allNotes[0]->details, "x");
    EXPECT_EQ(store.allNotes[0]->detailsRTF, "y");
    // A note deleted while its dialog was open is not brought back.
    store.DeleteNote(3);
    EXPECT_EQ(edited.Note(), nullptr);
    EXPECT_EQ(edited.Save("again", 1, "", ""), Result::Gone);
    EXPECT_EQ(store.allNotes.size(), 1u);
    EXPECT_EQ(store.FindNote(3), nullptr);
    // Nothing reached the disk: the list saves the store.
    EXPECT_FALSE(std::filesystem::exists(dir / "T2_SecureNotes.t2n.t2p"));
}

}  // namespace
