// Choosing, moving and copying the notes store's folder, and the notes probe.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/notes/NotesLocation.h"
#include "core/settings/RegistrySettings.h"
#include "tests/app/notes/NotesTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace NotesTest;
using Tresora::AcceptNotesLocation;
using Tresora::MoveNotesStore;
using Tresora::NotesLocationMode;
using Tresora::SecureNotesStore;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;


// Checks where the notes store lives and how it gets elsewhere, using real files in temporary
// folders. The chosen folder is a setting shared by the whole process: AcceptNotesLocation and
// MoveNotesStore change it on success, and a store opened afterwards works in that folder. The
// tests therefore compare the setting, the files on disk and the notes in memory after each step,
// and later steps build on the state earlier ones left. The last test does the same kind of work
// from outside, by running the probe program with passwords on its standard input.
CString NoteLocation() { return RegistrySettings::Instance().GetNoteLocation(); }

void MakeStore(TestAccount& account, const std::string& folder, const std::string& title) {
    UseFolder(folder);
    SecureNotesStore store(account);
    store.Open();
    store.allNotes = {Note(1, title)};
    ASSERT_TRUE(store.Save());
}

TEST(NotesLocationTest, ChoosingTheFolder) {
    TempDir dir;
    TestAccount account;
    std::filesystem::create_directories(dir / "Cloud");
    MakeStore(account, dir / "Cloud", "x");
    // Each of these three files is wrong in one way: this one has the right name but is not
    // encrypted, while the next two are true copies of a store under a name in small letters and a
    // name with a prefix.
    WriteFile(dir / "T2_SecureNotes.t2n.t2p", "plain, not encrypted");
    std::filesystem::copy_file(dir / "Cloud/" + kStore, dir / "Cloud/" + "t2_securenotes.t2n.t2p");
    std::filesystem::copy_file(dir / "Cloud/" + kStore, dir / "Cloud/" + "old_T2_SecureNotes.t2n.t2p");
    const std::string invalidFolder = "Invalid destination folder";
    const std::string chooseFile =
        "Please choos a valid Tresora 2 secure notes file (T2_SecureNote.t2n.t2p)";
    const std::string invalidFile = "Invalid Secure Notes file";
    // An accepted folder is stored with exactly one slash at its end, whether or not it was typed
    // with one. For an existing file the folder holding it is stored. A file given as a folder is
    // refused like a missing folder.
    struct Case {
        NotesLocationMode mode;
        std::string folder, file;
        std::string error, location;  // location: noteloc afterwards when accepted
    } cases[] = {
        {NotesLocationMode::DefaultFolder, "", "", "", "/account/folder/"},
        {NotesLocationMode::CustomFolder, dir / "Cloud", "", "", dir / "Cloud/"},
        {NotesLocationMode::CustomFolder, dir / "Cloud/", "", "", dir / "Cloud/"},
        {NotesLocationMode::CustomFolder, dir / "missing", "", invalidFolder, ""},
        {NotesLocationMode::CustomFolder, dir / "Cloud/" + kStore, "", invalidFolder, ""},
        {NotesLocationMode::ExistingFile, "", dir / "Cloud/" + kStore, "", dir / "Cloud/"},
        {NotesLocationMode::ExistingFile, "", dir / "missing/" + kStore, chooseFile, ""},
        {NotesLocationMode::ExistingFile, "", "", chooseFile, ""},
        {NotesLocationMode::ExistingFile, "", dir / "Cloud/t2_securenotes.t2n.t2p", invalidFile, ""},
        {NotesLocationMode::ExistingFile, "", dir / "Cloud/old_T2_SecureNotes.t2n.t2p", invalidFile, ""},
        {NotesLocationMode::ExistingFile, "", dir / kStore, invalidFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + c.file);
        // Resets the setting before each case, so that a refusal can be told from an acceptance:
        // after a refusal it must still be "-".
        RegistrySettings::Instance().noteloc = "-";
        auto e = AcceptNotesLocation(c.mode, "/account/folder", c.folder, c.file);
        EXPECT_EQ(e.text, c.error);
        EXPECT_EQ(NoteLocation(), c.error.empty() ? c.location : "-");
    }
    // A long folder is kept whole, as typed.
    std::string deep = dir.path();
    while (deep.size() < 300) deep += "/Folder-With-A-Long-Name";
    std::filesystem::create_directories(deep);
    EXPECT_FALSE(AcceptNotesLocation(NotesLocationMode::CustomFolder, "", deep, ""));
    EXPECT_EQ(NoteLocation(), deep + "/");
    MakeStore(account, deep, "deep");
    SecureNotesStore store(account);
    store.Open();
    EXPECT_EQ(Describe(store.allNotes), "1\t4\tdeep\n");
}

TEST(NotesLocationTest, MovingAndCopyingTheStore) {
    TempDir dir;
    TestAccount account;
    for (const char* f : {"Old", "New", "Taken"}) std::filesystem::create_directories(dir / f);
    MakeStore(account, dir / "Taken", "taken");
    // "Old" is made last because MakeStore leaves its folder as the chosen one, and the store
    // opened below must be this one.
    MakeStore(account, dir / "Old", "mine");
    const std::string mine = ReadFile(dir / "Old/" + kStore);
    SecureNotesStore store(account);
    store.Open();

    // The second path leads back to "Old" through "..", so folders are compared by where they lead
    // and not by their text. "Taken" already holds a store, which must not be overwritten.
    struct Case {
        std::string folder;
        bool move;
        std::string error;
    } refusals[] = {
        {dir / "Old", true, "Please enter a new location for your Secure Notes file"},
        {dir / "New/../Old/", false, "Please enter a new location for your Secure Notes file"},
        {dir / "missing", true, "Invalid destination folder"},
        {dir / "Taken", true, "Could not move Notes file to new folder"},
        {dir / "Taken", false, "Could not copy Notes file to new folder"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(MoveNotesStore(store, c.folder, c.move).text, c.error);
        EXPECT_EQ(NoteLocation(), dir / "Old/");
        EXPECT_EQ(ReadFile(dir / "Old/" + kStore), mine);
        EXPECT_EQ(Describe(store.allNotes), "1\t4\tmine\n");
    }
    // Wraps the comparison in a note so that a failure prints a single word and not the bytes of
    // two encrypted files.
    EXPECT_EQ(Describe({Note(1, ReadFile(dir / "Taken/" + kStore) == mine ? "same" : "other")}),
              "1\t4\tother\n");

    // A copy keeps the old file; the folder is kept as typed, letter case and all.
    EXPECT_FALSE(MoveNotesStore(store, dir / "New", false));
    EXPECT_EQ(NoteLocation(), dir / "New/");
    EXPECT_EQ(ReadFile(dir / "New/" + kStore), mine);
    EXPECT_EQ(ReadFile(dir / "Old/" + kStore), mine);
    EXPECT_TRUE(store.loaded);
    EXPECT_EQ(Describe(store.allNotes), "1\t4\tmine\n");

    // A move to another file system copies, then removes the old file.
    std::string shm = "/dev/shm/tresora-notes-test-" + std::to_string(getpid());
    std::filesystem::create_directories(shm);
    EXPECT_FALSE(MoveNotesStore(store, shm, true));
    EXPECT_EQ(ReadFile(shm + "/" + kStore), mine);
    EXPECT_FALSE(std::filesystem::exists(dir / "New/" + kStore));
    EXPECT_TRUE(store.loaded);
    // And back within one file system, by rename.
    EXPECT_FALSE(MoveNotesStore(store, dir / "New", true));
    EXPECT_FALSE(std::filesystem::exists(shm + "/" + kStore));
    std::filesystem::remove_all(shm);
    EXPECT_EQ(ReadFile(dir / "New/" + kStore), mine);

    // While no folder is chosen, moving and copying fail with their messages.
    RegistrySettings::Instance().noteloc = "-";
    EXPECT_EQ(MoveNotesStore(store, dir / "Old", true).text, "Could not move Notes file to new folder");
    EXPECT_EQ(MoveNotesStore(store, dir / "Old", false).text, "Could not copy Notes file to new folder");
}

TEST(NotesLocationTest, ProbeRunsTheStore) {
    TempDir dir;
    const std::string folder = dir / "notes";
    std::filesystem::create_directories(folder);
    // The input lines are the password, the hint and then the details; title and category are
    // arguments. The first line of output is the new note's id, which the later listings must
    // repeat.
    RunResult add = RunProgram({NOTES_PROBE, folder, "add", "Bank", "3"}, "pw\nmy hint\nline 1\nline 2\n");
    ASSERT_EQ(add.status, 0) << add.err;
    const std::string id = add.out.substr(0, add.out.find('\n'));
    RunResult list = RunProgram({NOTES_PROBE, folder, "list"}, "pw\n");
    EXPECT_EQ(list.out, id + "\t3\tBank\n");
    EXPECT_EQ(RunProgram({NOTES_PROBE, folder, "list"}, "wrong\n").status, 1);
    EXPECT_EQ(RunProgram({NOTES_PROBE, folder, "add", "X", "1"}, "wrong\nh\nd").status, 1);
    EXPECT_EQ(RunProgram({NOTES_PROBE, folder, "add", "X", "11"}, "pw\nh\nd").status, 1);
    EXPECT_EQ(RunProgram({NOTES_PROBE, dir / "missing", "list"}, "pw\n").status, 1);
    EXPECT_EQ(RunProgram({NOTES_PROBE, folder, "rekey"}, "wrong\nnew\nh\n").status, 1);
    EXPECT_EQ(RunProgram({NOTES_PROBE, folder, "rekey"}, "pw\nnew\nnew hint\n").status, 0);
    // The same single note under the new password shows that rekeying kept it and that the refused
    // "add" calls above stored nothing.
    EXPECT_EQ(RunProgram({NOTES_PROBE, folder, "list"}, "new\n").out, id + "\t3\tBank\n");
    std::filesystem::create_directories(dir / "other");
    EXPECT_EQ(RunProgram({NOTES_PROBE, folder, "move", dir / "other"}, "new\n").status, 0);
    EXPECT_EQ(RunProgram({NOTES_PROBE, dir / "other", "list"}, "new\n").out, id + "\t3\tBank\n");
    // The move took the store out of this folder and "other" already holds one, so the copy must
    // fail, with its message on the error output.
    RunResult copy = RunProgram({NOTES_PROBE, folder, "copy", dir / "other"}, "new\n");
    EXPECT_EQ(copy.status, 1);
    EXPECT_NE(copy.err.find("Could not copy Notes file to new folder"), std::string::npos);
}

}  // namespace
