// The operation window: the password asked through the shared dialog, the run, Cancel
// between files with its question, and the summary it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/stattext.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "TresoraExplorer/ui/ShellProcessor.h"
#include "platform/Prompt.h"
#include "portico/ui/CDimEditCtrl.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/support/RestoredHooks.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Explorer;
using TestSupport::ClickAndReturn;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Answers the password dialog with a password and hint.
int EnterPassword(wxDialog* d) {
    for (int id : {6001, 6002})
        TestSupport::Child<CDimEditCtrl>(d, id)->SetValue("Lantern-Field 31");
    TestSupport::Child<CDimEditCtrl>(d, 6003)->SetValue("lantern");
    return ClickAndReturn(d, wxID_OK);
}

std::string Label(wxWindow* w) { return w->GetLabel().utf8_string(); }

class ShellProcessorTest : public TestSupport::HooksRestored {
protected:
    void TearDown() override { TestSupport::RunPendingEvents(); }
    TempDir dir;
    TestSupport::DialogDriver driver;
};

}  // namespace

TEST_F(ShellProcessorTest, EncryptsWithThePasswordOfTheSharedDialogAndShowsTheSummary) {
    WriteFile(dir / "a.txt", "alpha");
    driver.Queue(EnterPassword);
    ShellProcessor dialog({dir / "a.txt"}, ShellEncrypt);
    ASSERT_TRUE(dialog.AskParameters());
    EXPECT_EQ(dialog.Run().hint, "lantern");
    dialog.StartRun();
    EXPECT_TRUE(driver.AllUsed());
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_TRUE(fs::exists(dir / "a.txt.t2p"));
    EXPECT_EQ(Label(dialog.StatusText()), "1 files successfully encrypted");
    EXPECT_EQ(Label(dialog.CancelButton()), "Close");
    EXPECT_TRUE(dialog.ReportButton()->IsShown());
    EXPECT_EQ(Label(dialog.ReportButton()), "View Report");
}

TEST_F(ShellProcessorTest, CancellingThePasswordDialogTouchesNothing) {
    WriteFile(dir / "a.txt", "alpha");
    driver.Queue([](wxDialog* d) { return ClickAndReturn(d, wxID_CANCEL); });
    ShellProcessor dialog({dir / "a.txt"}, ShellEncrypt);
    EXPECT_FALSE(dialog.AskParameters());
    EXPECT_EQ(TestSupport::ReadFile(dir / "a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(dir / "a.txt.t2p"));
}

TEST_F(ShellProcessorTest, CancelConfirmedBetweenFilesPutsEveryFileBack) {
    for (int i = 0; i < 3; ++i) WriteFile(dir / ("f" + std::to_string(i)), std::string(1000 + i, 'x'));
    driver.Queue(EnterPassword);
    ShellProcessor dialog({dir / "f0", dir / "f1", dir / "f2"}, ShellEncrypt);
    ASSERT_TRUE(dialog.AskParameters());
    // The run works on its own thread: each file holds at its first stage until Cancel has
    // been clicked and its question answered Yes, so the click lands while the files are in
    // hand however fast the run goes.
    std::mutex m;
    std::condition_variable cv;
    bool clicked = false;
    dialog.Run().stageHook = [&](Tresora::Security::FileCipher::Stage, CFile*) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return clicked; });
    };
    driver.Queue([](wxDialog*) { return int(wxID_YES); });
    dialog.CallAfter([&] {
        TestSupport::ClickButton(dialog.CancelButton());
        std::lock_guard lock(m);
        clicked = true;
        cv.notify_all();
    });
    dialog.StartRun();
    EXPECT_TRUE(driver.AllUsed());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TestSupport::ReadFile(dir / ("f" + std::to_string(i))), std::string(1000 + i, 'x'));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
    EXPECT_EQ(dialog.Run().Mode(), ShellCancelling);
    EXPECT_EQ(Label(dialog.HeadingText()), "Cancelling process...");
    EXPECT_EQ(Label(dialog.StatusText()), "Process canceled");
    EXPECT_FALSE(dialog.ReportButton()->IsShown());
}
