// The operation dispatcher and the commands on the selection.
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <thread>

#include "core/settings/RegistrySettings.h"
#include "core/util/FormatFileSize.h"
#include "tests/app/library/ViewFakes.h"

namespace ViewTest {
namespace {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;

TEST(OperationWords, EveryKindHasItsWord) {
    // Kinds without a word of their own, -1 and 12 among them, fall back to "process". The
    // comparison is exact, so the space after "permanently destroy" counts.
    const std::vector<std::pair<int, CString>> table = {
        {0, "encrypt"}, {1, "decrypt"}, {2, "add to your self-extractor"}, {3, "process"},
        {4, "add to your zip file"}, {5, "process"}, {6, "add to your email"},
        {7, "permanently destroy "}, {8, "encrypt and send"}, {9, "decrypt and send"},
        {10, "process"}, {11, "process"}, {12, "process"}, {-1, "process"}};
    for (const auto& [kind, word] : table) EXPECT_EQ(OperationWord(kind), word) << kind;
}

// Starts each test with three entries in two folders and Documents selected, so that row 0 is
// a.t2p and row 1 is b.txt. The home folder shows all three, with c.t2p in row 2.
class Dispatch : public ViewFixture {
protected:
    void SetUp() override {
        Put("/d/a.t2p", kDocumentsFolderKey);
        Put("/d/b.txt", kDocumentsFolderKey);
        Put("/w/c.t2p", "Work");
        view.SelectFolder(kDocumentsFolderKey);
    }
};

TEST_F(Dispatch, EachKindReachesTheRunnerWithItsFields) {
    struct Row {
        int kind;
        bool selectedOnly;
        CString dest;
        bool sendTo, attachment;
        int mode;
    };
    // Only the two to-folder kinds carry a destination and sendTo, only email sets attachment, and
    // only the two master password kinds have a mode other than 0.
    const std::vector<Row> table = {
        {OpEncrypt, true, "", false, false, 0},        {OpDecrypt, true, "", false, false, 0},
        {OpSelfExtractor, true, "", false, false, 0},  {OpTest, false, "", false, false, 0},
        {OpZip, true, "", false, false, 0},            {OpChangePassword, true, "", false, false, 0},
        {OpEmail, true, "", false, true, 0},           {OpEncryptToFolder, true, "/out", true, false, 0},
        {OpDecryptToFolder, true, "/out", true, false, 0},
        {OpChangeMasterPassword, false, "", false, false, 1},
        {OpChangeMasterAndFiles, false, "", false, false, 2}};
    // Row 1 stays selected for the whole table. The rows with selectedOnly false must still
    // deliver both files, which shows that the selection is ignored for them.
    list.Select({1});
    for (const auto& row : table) {
        runner.requests.clear();
        view.RunOperation(row.kind, row.selectedOnly, row.dest, false);
        ASSERT_EQ(runner.requests.size(), 1u) << row.kind;
        const auto& r = runner.requests[0];
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.selectedOnly, row.selectedOnly);
        EXPECT_EQ(r.destination, row.dest);
        EXPECT_EQ(r.sendTo, row.sendTo);
        EXPECT_EQ(r.attachment, row.attachment);
        EXPECT_EQ(r.mode, row.mode);
        // The items come from the shown entries: one selected row, or the whole folder.
        std::vector<CString> paths;
        for (const auto& item : r.items) paths.push_back(item.path);
        const std::vector<CString> expected =
            row.selectedOnly ? std::vector<CString>{"/d/b.txt"}
                             : std::vector<CString>{"/d/a.t2p", "/d/b.txt"};
        EXPECT_EQ(paths, expected);
    }
    // Shredding never reaches a processor.
    runner.requests.clear();
    view.RunOperation(OpShred, true, "", false);
    EXPECT_TRUE(runner.requests.empty());
}

TEST_F(Dispatch, TheItemSnapshotCarriesNameFolderAndKey) {
    // Shown through the home folder on purpose: the item must carry the entry's own key, "Work",
    // and not the key of the folder on display.
    view.SelectFolder(kHomeFolderKey);
    list.Select({2});
    view.RunOperation(OpEncrypt, true, "", false);
    ASSERT_EQ(runner.requests.size(), 1u);
    ASSERT_EQ(runner.requests[0].items.size(), 1u);
    const LibraryItem& item = runner.requests[0].items[0];
    EXPECT_EQ(item.path, "/w/c.t2p");
    EXPECT_EQ(item.fileName, "c.t2p");
    EXPECT_EQ(item.folder, "/w");
    EXPECT_EQ(item.name, "c.t2p");
    EXPECT_EQ(item.folderKey, "Work");
}

TEST_F(Dispatch, ARunningOperationHoldsTheViewBusyAndRefusesTheListsCommands) {
    list.Select({0});
    const auto favouritesBefore = view.Model().Favourites().size();
    // The fake runner calls this from inside RunOperation, so the checks see the view in the
    // middle of an operation, as a handler run by pumped messages would.
    runner.onRun = [&](const OperationRequest&) {
        EXPECT_TRUE(view.IsBusy());
        EXPECT_FALSE(frame.enabled);
        EXPECT_FALSE(timer.running);
        // What the pumped messages could start from the list is refused.
        view.RemoveSelectedFiles();
        view.ToggleFavourite(0);
        EXPECT_FALSE(view.BeginDrag());
        view.RunOperation(OpDecrypt, true, "", false);
        view.ShredSelectedFiles();
        // Cancel stays usable.
        view.CancelOperation();
        EXPECT_TRUE(view.CancelRequested());
    };
    // Answers the question that CancelOperation asks inside onRun. It has to be queued before the
    // operation starts.
    prompt->Queue(PromptAnswer::Yes);
    const int savesBefore = store.saves;
    view.RunOperation(OpEncrypt, true, "", true);
    // Still one request: the decrypt started from inside never reached the runner.
    EXPECT_EQ(runner.requests.size(), 1u);
    EXPECT_EQ(view.Model().Files().size(), 3u);
    EXPECT_EQ(view.Model().Favourites().size(), favouritesBefore);
    // Afterwards: enabled, timer back, cloud refreshed, saved, counts shown, cancel cleared.
    EXPECT_FALSE(view.IsBusy());
    EXPECT_TRUE(frame.enabled);
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(store.saves, savesBefore + 1);
    // Counts the whole library, not just the two files of the selected folder.
    EXPECT_EQ(frame.panes[0], "Files (3)");
    EXPECT_EQ(frame.panes[1], "Size (0.29 KB)");
    EXPECT_FALSE(view.CancelRequested());
    // The order matters here: the frame is enabled again before the cloud refresh is asked for.
    EXPECT_EQ(frame.log, (std::vector<std::string>{"disable", "enable", "cloud"}));
    // The only prompt is the cancel question, so the refused commands also stayed silent.
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text, "Are you sure you want to cancel?");
}

// The exception has to reach the caller, but only after the view has been enabled, its timer
// restarted and the library saved. Cleanup that ran only on a normal return would leave the view
// busy for good.
TEST_F(Dispatch, AFailingProcessorStillLeavesTheViewSavedAndIdle) {
    list.Select({0});
    runner.onRun = [](const OperationRequest&) { throw std::runtime_error("boom"); };
    EXPECT_THROW(view.RunOperation(OpEncrypt, true, "", false), std::runtime_error);
    EXPECT_FALSE(view.IsBusy());
    EXPECT_TRUE(frame.enabled);
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(store.saves, 1);
}

TEST_F(Dispatch, Preconditions) {
    // Nothing selected: the message with the kind's word, nothing runs.
    view.RunOperation(OpZip, true, "", false);
    // Documents has rows but none is selected, so this gives the message. On a folder without rows
    // the same command says nothing, as checked further down.
    view.RunOperation(OpChangePassword, true, "", false);
    ASSERT_EQ(prompt->Count(), 2u);
    EXPECT_EQ(prompt->Requests()[0].text,
              "No files selected.\n\nPlease select the files you would like to add to your zip "
              "file and try again.");
    EXPECT_EQ(prompt->Requests()[1].text,
              "No files selected.\n\nPlease select the files you would like to process and try "
              "again.");
    EXPECT_EQ(prompt->Requests()[0].title, "Tresora 2 Professional");
    EXPECT_TRUE(runner.requests.empty());
    // Change password on an empty list: silence. Master password: runs without rows.
    view.SelectFolder("Empty");
    view.RunOperation(OpChangePassword, true, "", false);
    EXPECT_EQ(prompt->Count(), 2u);
    // This setting decides the kind: 0 changes the master password only, 1 asks for the master
    // password and the files. Both must run although the selected folder is empty.
    RegistrySettings::Instance().singleSignOn = 0;
    view.ChangeLibraryPassword();
    ASSERT_EQ(runner.requests.size(), 1u);
    EXPECT_EQ(runner.requests[0].kind, OpChangeMasterPassword);
    RegistrySettings::Instance().singleSignOn = 1;
    view.ChangeLibraryPassword();
    EXPECT_EQ(runner.requests.back().kind, OpChangeMasterAndFiles);
}

TEST(FileSizes, FormatTable) {
    // The unit is picked from the raw size before rounding. 1048575 is one byte short of a
    // megabyte, so it stays in KB and rounds up to 1024.00 KB. Sizes below 1024 are shown in KB
    // too, and GB is the largest unit, so 5 << 40 gives 5120.00 GB.
    const std::vector<std::pair<uint64_t, CString>> table = {
        {0, "0.00 KB"},           {1023, "1.00 KB"},          {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},     {1073741823, "1024.00 MB"}, {1073741824, "1.00 GB"},
        {4294967297, "4.00 GB"}, {5ull << 40, "5120.00 GB"}};
    for (const auto& [size, text] : table) EXPECT_EQ(FormatFileSize(size), text) << size;
    // A locale with a decimal comma changes nothing.
    if (setlocale(LC_ALL, "de_DE.UTF-8") || setlocale(LC_ALL, "fr_FR.UTF-8")) {
        // Formatting that followed the locale would give "1,00 MB". On a machine with neither
        // locale installed, setlocale returns null and this check is skipped.
        EXPECT_EQ(FormatFileSize(1048576), "1.00 MB");
        // The locale belongs to the whole process, so later tests would run under it too.
        setlocale(LC_ALL, "C");
    }
}

TEST_F(Dispatch, SelfExtractingFilesStopAtFourGibibytes) {
    // Sparse files: sizes without the disk space.
    auto sparse = [&](const CString& name, off_t size) {
        CString path = MakeFile(name, "");
        // Extending an empty file with truncate sets its length without writing data, which keeps
        // a 4 GiB file cheap on file systems with sparse files.
        EXPECT_EQ(::truncate(path.c_str(), size), 0);
        return path;
    };
    // The limit is inclusive: 4294967296 bytes pass and one byte more is refused.
    CString exact = sparse("exact.bin", 4294967296LL);
    CString over = sparse("over.bin", 4294967297LL);
    view.SelectFolder("Big");
    view.AddFile(exact, false);
    view.AddFile(over, false);
    // Selected again before rows are picked by index: row 0 is the file at the limit, row 1 the
    // one over it.
    view.SelectFolder("Big");
    list.Select({0});
    view.CreateSelfExtractor();
    view.EmailSelectedFiles();
    ASSERT_EQ(runner.requests.size(), 2u);
    EXPECT_EQ(runner.requests[0].kind, OpSelfExtractor);
    EXPECT_EQ(runner.requests[1].kind, OpEmail);
    list.Select({1});
    view.CreateSelfExtractor();
    view.EmailSelectedFiles();
    // Still the two requests of the smaller file. Each refused command gave one prompt instead.
    EXPECT_EQ(runner.requests.size(), 2u);
    ASSERT_EQ(prompt->Count(), 2u);
    for (const auto& r : prompt->Requests()) {
        // The file is one byte over, but two decimals hide that, so the message reads 4.00 GB.
        EXPECT_NE(r.text.find("(current size: 4.00 GB)"), CString::npos) << r.text;
        EXPECT_EQ(r.icon, Tresora::Platform::PromptIcon::Exclamation);
    }
}

TEST_F(Dispatch, BackgroundTable) {
    // One row per case: the folder, whether a search text is set, and the picture and grid lines
    // expected. Grid lines go with entries being shown, so "Cloudy" has neither picture nor grid.
    // "Empty" appears twice because an active search replaces the empty folder picture with the
    // search one.
    struct Row {
        CString key;
        bool filter;
        int picture;
        bool grid;
    };
    // Documents has entries; "Empty" none; "Cloudy" is a cloud folder without entries.
    const std::vector<Row> table = {
        {kDocumentsFolderKey, false, PictureNone, true},
        {"Empty", false, PictureEmptyFolder, false},
        {kHomeFolderKey, false, PictureNone, true},
        {kFavouritesFolderKey, false, PictureFavourites, false},
        {kCloudProvidersFolderKey, false, PictureCloudProviders, false},
        {"Cloudy", false, PictureNone, false},
        {"Empty", true, PictureSearch, false},
    };
    for (const auto& row : table) {
        // Set before the folder is selected, so that the list is filled with the filter already in
        // place.
        header.SetSearchText(row.filter ? "zzz" : "");
        view.SelectFolder(row.key);
        view.UpdateListBackground();
        EXPECT_EQ(list.picture, row.picture) << row.key;
        EXPECT_EQ(list.gridLines, row.grid) << row.key;
    }
    // The last row left "zzz" in the search box, which would hide the file added next.
    header.SetSearchText("");
    // Adding one entry to an empty folder takes the picture away and shows grid lines.
    view.SelectFolder("Empty");
    view.AddFile(MakeFile("one.txt"), true);
    view.UpdateListBackground();
    EXPECT_EQ(list.picture, PictureNone);
    EXPECT_TRUE(list.gridLines);
}

TEST_F(Dispatch, TheNoticeTimerShowsTheButtonOnlyWhenFlagged) {
    view.OnNoticeTimer();
    EXPECT_EQ(frame.newVersionShown, 0);
    // The flag is set on another thread, and the button appears only when the timer handler next
    // runs on the test's own thread. The join makes sure the flag is set before that.
    std::thread worker([&] { view.SetNewVersionAvailable(true); });
    worker.join();
    view.OnNoticeTimer();
    EXPECT_EQ(frame.newVersionShown, 1);
}

TEST_F(Dispatch, CancelAnsweredNoLeavesTheFlagAndASecondCancelAsksNothing) {
    prompt->Queue(PromptAnswer::No);
    view.CancelOperation();
    EXPECT_FALSE(view.CancelRequested());
    prompt->Queue(PromptAnswer::Yes);
    view.CancelOperation();
    EXPECT_TRUE(view.CancelRequested());
    view.CancelOperation();
    // Two questions for three calls: the No left the flag clear, so the second call asked again,
    // while the third found the flag already set.
    EXPECT_EQ(prompt->Count(), 2u);
}

// Opening for editing: launcher with single sign-on, the desktop otherwise; a record only
// when something started.
TEST_F(Dispatch, OpeningForEditing) {
    CString enc = MakeFile("doc.t2p", std::string(40, 'x') + "<tkk>");
    CString plain = MakeFile("plain.txt", "hello");
    view.SelectFolder("Open");
    view.AddFile(enc, false);
    view.AddFile(plain, false);
    view.SelectFolder("Open");
    // Launcher and password are ready from the start, so the empty launcher log in the first part
    // is due to the setting alone.
    shell.password = "pw";
    launcher.path = "/bin/T2Launcher";

    // Single sign-on off: the desktop opens it; an encrypted file gets a record.
    RegistrySettings::Instance().singleSignOn = 0;
    list.Select({0});
    view.OpenSelectedFile();
    EXPECT_EQ(desktop.opened, std::vector<CString>{enc});
    EXPECT_TRUE(launcher.starts.empty());
    ASSERT_EQ(view.OpenFiles().Records().size(), 1u);
    EXPECT_EQ(view.OpenFiles().Records()[0].path, enc);
    EXPECT_EQ(view.OpenFiles().Records()[0].opened.size(), 19u);  // mm/dd/yyyy hh:mm:ss
    list.Select({1});
    view.OpenSelectedFile();
    // The plain file is opened without a record, so the count stays at the one for doc.t2p.
    EXPECT_EQ(view.OpenFiles().Records().size(), 1u);

    // Single sign-on on: the launcher gets the path and the password.
    RegistrySettings::Instance().singleSignOn = 1;
    list.Select({0});
    view.OpenSelectedFile();
    // The fake launcher logs program, path and password, joined by bars.
    EXPECT_EQ(launcher.starts, std::vector<CString>{"/bin/T2Launcher|" + enc + "|pw"});
    // Opening the same path again adds a second record; records are not merged by path.
    EXPECT_EQ(view.OpenFiles().Records().size(), 2u);
    // A launcher that does not start: reported, no record.
    launcher.succeed = false;
    view.OpenSelectedFile();
    EXPECT_EQ(view.OpenFiles().Records().size(), 2u);
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_NE(prompt->Requests()[0].text.find("could not be opened"), CString::npos);
    // Back to the desktop route, so that the next failure is the desktop's and not the launcher's.
    RegistrySettings::Instance().singleSignOn = 0;
    // Nor does a failed desktop start.
    desktop.succeed = false;
    view.OpenSelectedFile();
    EXPECT_EQ(view.OpenFiles().Records().size(), 2u);
    EXPECT_EQ(prompt->Count(), 2u);
    // A missing file counts as locked.
    ::unlink(enc.c_str());
    view.OpenSelectedFile();
    ASSERT_EQ(prompt->Count(), 3u);
    // The desktop is still set to fail, yet the message is the one about locking. The file is
    // therefore checked before any start is tried.
    EXPECT_EQ(prompt->Requests()[2].text, "doc.t2p is locked for editing and cannot be opened.");
}

}  // namespace
}  // namespace ViewTest
