// The parts both windows run their batch operations with: work beside the window, the report
// row of an item, and the wording of the container steps.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/operations/BesideRun.h"
#include "app/operations/ContainerStep.h"
#include "core/util/TresoraResult.h"

namespace {

using Tresora::Batch::ItemResult;
using Tresora::Batch::Outcome;
using Tresora::UI::QuietWait;
using Tresora::UI::RunBeside;

// One QuietWait serves three runs in turn: one with a tick, one that throws, one without a tick. A
// run that left the wait in a bad state would therefore show up in the next.
TEST(RunBeside, TicksOnTheWaitingThreadWhileTheWorkRunsAndPassesOnWhatItThrows) {
    // The work goes on only once the waiting thread has ticked: a wait that never ticks, or
    // ticks on the work's thread, never lets it end.
    std::mutex m;
    std::condition_variable cv;
    bool ticked = false;
    // Both ids are read only after RunBeside has returned, when the work has ended, so workThread
    // can be written without the lock.
    std::thread::id workThread, tickThread;
    QuietWait wait;
    RunBeside(
        wait,
        [&] {
            workThread = std::this_thread::get_id();
            std::unique_lock lock(m);
            // The predicate is checked under the lock before sleeping, so a tick that came first
            // is not missed, and a spurious wake-up does not end the work early.
            cv.wait(lock, [&] { return ticked; });
        },
        [&] {
            // The flag changes under the mutex the work waits with; otherwise the notification
            // could fall between the work's check and its sleep and be lost. Further ticks only
            // set the same values again.
            std::lock_guard lock(m);
            tickThread = std::this_thread::get_id();
            ticked = true;
            cv.notify_all();
        });
    EXPECT_EQ(tickThread, std::this_thread::get_id());
    EXPECT_NE(workThread, std::this_thread::get_id());

    // An exception that left a thread's function would end the whole program, so it has to be
    // carried across to the caller to be caught here.
    EXPECT_THROW(RunBeside(wait, [] { throw std::runtime_error("disk gone"); }), std::runtime_error);
    // Without a tick the wait ends with the work all the same.
    std::atomic<int> ran{0};
    RunBeside(wait, [&] { ++ran; });
    EXPECT_EQ(ran.load(), 1);
}

ItemResult Result(Outcome outcome, int code, const CString& reason = {}, const CString& output = {}) {
    ItemResult r;
    r.outcome = outcome;
    r.code = code;
    r.reason = reason;
    r.output = output;
    return r;
}

TEST(RowOf, WordsEachOutcomeAsTheWindowsReportIt) {
    using Tresora::Utils::CTresoraResult;
    // Done with code 0 has no text, while Done with -14 stays done and puts the code's text in the
    // warning. A failure shows its own reason if it has one, as with -1, else the code's text, as
    // with -5. SourceKept counts as not done even with code 0.
    struct Case {
        ItemResult result;
        bool done;
        CString reason;
        CString warning;
    } cases[] = {
        {Result(Outcome::Done, 0), true, "", ""},
        {Result(Outcome::Done, -14), true, "", CTresoraResult::getStringResult(-14)},
        {Result(Outcome::Failed, -5), false, CTresoraResult::getStringResult(-5), ""},
        {Result(Outcome::Failed, -1, "No space left on device"), false, "No space left on device", ""},
        {Result(Outcome::SourceKept, 0, "in use", "/d/a.txt.t2p"), false,
         "Encrypted to /d/a.txt.t2p, but the original could not be shredded and stays: in use", ""},
    };
    for (const Case& c : cases) {
        const Tresora::UI::ItemRow row = Tresora::UI::RowOf(c.result);
        EXPECT_EQ(row.done, c.done) << c.reason;
        EXPECT_EQ(row.reason, c.reason);
        EXPECT_EQ(row.warning, c.warning);
    }
}

TEST(ContainerStep, EntryNamesAndTheQuestionOfFilesLeftOut) {
    // The expected name keeps the folders of the first argument and the file name of the second;
    // nothing of the temporary folder gets into the container.
    EXPECT_EQ(Tresora::UI::ZipEntryName("a.txt", "/tmp/x/1/a.txt.t2p"), "a.txt.t2p");
    EXPECT_EQ(Tresora::UI::ZipEntryName("photos/2024/b.jpg", "/tmp/x/2/b.jpg.t2p"), "photos/2024/b.jpg.t2p");

    std::vector<CString> asked;
    const Tresora::UI::StepQuestions questions{[&](const CString& text, Tresora::Platform::PromptIcon) {
                                                   asked.push_back(text);
                                                   return false;
                                               },
                                               {}};
    EXPECT_FALSE(Tresora::UI::AskCreateAnyway(questions, 1, true, false));
    EXPECT_FALSE(Tresora::UI::AskCreateAnyway(questions, 3, false, true));
    // Stops the test here if a question is missing, since the lines below index into the list.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "1 file could not be added to your attachment.\n\nThis is normally due to files already being "
                        "encrypted before they are added to the attachment.\n\nWould you still like to create your "
                        "attachment file?");
    // The count picks "files" over "file", the first flag the attachment wording over the
    // self-extractor one, and the last flag adds the sentence on the error window.
    EXPECT_EQ(asked[1], "3 files could not be added to your self-extractor.\n\nThis is normally due to files already "
                        "being encrypted before they are added to the self-extractor. Please see the error window for "
                        "further information.\n\nWould you still like to create your self-extractor file?");
}

}  // namespace
