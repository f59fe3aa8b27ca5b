// Shredding the selected files from the view.
#include <sys/stat.h>

#include "tests/app/library/ViewFakes.h"

namespace ViewTest {
namespace {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;

bool Exists(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

class Shred : public ViewFixture {
protected:
    // Rows of real files (ok) and of missing ones (fail) in one folder, in that order.
    void Files(const std::vector<bool>& real) {
        view.SelectFolder("Work");
        for (size_t i = 0; i < real.size(); ++i) {
            CString path = dir / ("f" + std::to_string(i) + ".txt");
            if (real[i]) MakeFile("f" + std::to_string(i) + ".txt", "secret");
            Put(path, "Work");
            paths.push_back(path);
        }
        view.SelectFolder("Work");
    }
    std::vector<CString> paths;
};

TEST_F(Shred, MessageAndResultMatrix) {
    struct Row {
        std::vector<bool> real;
        CString question;
        CString message;
        int result;
    };
    const CString many = "You are about to destroy %d files from your computer.\n\nThis opperation "
                         "cannot be undone, are you sure you would like to continue?";
    auto manyOf = [&](int n) {
        CString q = many;
        return q.replace(q.find("%d"), 2, std::to_string(n));
    };
    const std::vector<Row> table = {
        {{true},
         "You are about to destroy 1 file from your computer.\n\nThis opperation cannot be "
         "undone, are you sure you would like to continue?",
         "1 File shredded", 0},
        {{true, false, false}, manyOf(3), "1 File shredded. 2 Files failed", 2},
        {{false, false}, manyOf(2), "2 Files failed to shred", 1},
        {{true, true}, manyOf(2), "2 Files shredded", 0},
    };
    for (const auto& row : table) {
        paths.clear();
        view.ClearLibrary();
        Files(row.real);
        std::set<long> all;
        for (size_t i = 0; i < row.real.size(); ++i) all.insert(long(i));
        list.selected = all;
        const size_t asked = prompt->Count();
        prompt->Queue(PromptAnswer::Yes);
        view.ShredSelectedFiles();
        ASSERT_EQ(prompt->Count(), asked + 1);
        const auto q = prompt->Requests().back();
        EXPECT_EQ(q.text, row.question);
        EXPECT_EQ(q.buttons, PromptButtons::YesNoHelp);
        ASSERT_FALSE(shell.summaries.empty());
        const auto& s = shell.summaries.back();
        EXPECT_EQ(s.kind, 7);
        EXPECT_EQ(s.message, row.message);
        EXPECT_EQ(s.result, row.result);
        EXPECT_EQ(s.extra.rfind("Time taken: ", 0), 0u);
        // Only shredded files leave the library; failed rows say why.
        for (size_t i = 0; i < row.real.size(); ++i) {
            EXPECT_FALSE(Exists(paths[i]));
            EXPECT_EQ(view.Model().findFileInList(paths[i]), !row.real[i]) << i;
            EXPECT_EQ(s.rows[i].status, row.real[i] ? "Ok" : "Fail");
            EXPECT_EQ(s.rows[i].reason, row.real[i] ? "-" : "Failed to Shred file");
        }
        EXPECT_EQ(list.count, size_t(std::count(row.real.begin(), row.real.end(), false)));
        EXPECT_FALSE(view.IsBusy());
        EXPECT_TRUE(timer.running);
    }
}

TEST_F(Shred, NothingSelectedAndNoOrHelp) {
    Files({true});
    view.ShredSelectedFiles();
    EXPECT_EQ(prompt->Requests().back().text,
              "No files selected. Please select the files you would like to permanently destroy  "
              "and try again.");
    // Help opens topic 9 and asks again; No then changes nothing.
    list.Select({0});
    prompt->Queue(PromptAnswer::Help);
    prompt->Queue(PromptAnswer::No);
    view.ShredSelectedFiles();
    EXPECT_EQ(shell.helpTopics, std::vector<int>{9});
    EXPECT_EQ(prompt->Count(), 3u);
    EXPECT_TRUE(Exists(paths[0]));
    EXPECT_TRUE(shell.summaries.empty());
}

// The files are shredded by the runner's work; a Cancel confirmed while it runs stops it before
// anything of the batch in hand is overwritten: every file stays as it was.
TEST_F(Shred, CancelLeavesTheBatchInHandAsItWas) {
    Files({true, true, true, true, true});
    list.Select({0, 1, 2, 3, 4});
    prompt->Queue(PromptAnswer::Yes);  // shred?
    runner.onWork = [&] {
        EXPECT_TRUE(frame.cancelShown);
        EXPECT_TRUE(view.IsBusy());
        prompt->Queue(PromptAnswer::Yes);  // cancel?
        view.CancelOperation();
    };
    view.ShredSelectedFiles();
    EXPECT_EQ(runner.works, 1);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Exists(paths[i]));
    EXPECT_EQ(list.count, 5u);
    const auto& s = shell.summaries.back();
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].name, "Shred was cancelled");
    EXPECT_EQ(s.rows[0].reason, "-");
    EXPECT_EQ(s.rows[0].status, "Fail");
    EXPECT_EQ(s.message, "0 File shredded");
    EXPECT_FALSE(view.CancelRequested());
}

TEST_F(Shred, EachRowIsRemovedByItsOwnKeyWhateverHappensDuringTheRun) {
    // Rows of three folders shown in Home; the same path is also filed elsewhere.
    MakeFile("x.txt", "1");
    MakeFile("y.txt", "2");
    MakeFile("z.txt", "3");
    Put(dir / "x.txt", "A");
    Put(dir / "y.txt", "B");
    Put(dir / "keep.txt", "B");
    Put(dir / "z.txt", "C");
    Put(dir / "y.txt", "C");  // a second entry of y, not selected
    view.SelectFolder(kHomeFolderKey);
    ASSERT_EQ(Shown(), (std::vector<CString>{dir / "x.txt", dir / "y.txt", dir / "keep.txt",
                                             dir / "z.txt", dir / "y.txt"}));
    list.Select({1, 3});
    prompt->Queue(PromptAnswer::Yes);
    runner.onWork = [&] {
        // A folder switch and a removal of an earlier row move every row index.
        view.SelectFolder("A");
        view.RemoveLibraryFile(dir / "x.txt", "A");
    };
    view.ShredSelectedFiles();
    EXPECT_EQ(Paths(view.Model().Library()["B"]), std::vector<CString>{dir / "keep.txt"});
    EXPECT_EQ(Paths(view.Model().Library()["C"]), std::vector<CString>{dir / "y.txt"});
    EXPECT_TRUE(view.Model().Library()["A"].empty());
    EXPECT_EQ(Paths(view.Model().Files()), (std::vector<CString>{dir / "keep.txt", dir / "y.txt"}));
    EXPECT_EQ(view.CurrentFolderKey(), "A");
}

}  // namespace
}  // namespace ViewTest
