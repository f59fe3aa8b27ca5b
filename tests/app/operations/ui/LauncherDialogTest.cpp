// The launcher's window driven as the session drives it: it runs the session once soon after
// it shows, tells of the copies and the wait in one place, hides after the launch, comes back
// with "Finish editing" when only the user can end the wait, and ends whatever the outcome.
#include <memory>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "core/progress/ProgressItem.h"
#include "core/ui/CTextProgressCtrl.h"
#include "launcher/OpenfileDlg.h"
#include "tests/app/operations/ui/WrongPasswordFixture.h"
#include "tests/support/ui/GuiTest.h"

using Tresora::Launcher::OpenfileDlg;
using Tresora::Operations::UI::SessionWindow;

namespace {

bool Ended(const OpenfileDlg& dlg) { return dlg.GetReturnCode() == wxID_OK && !dlg.IsShown(); }

}  // namespace

// The session runs once, with the path and the password, and the window ends after it
// whether it succeeded or not; meanwhile Escape and the close box do nothing. The copies
// show on the file bar; the wait takes the same place, the window hides after the launch and
// comes back with "Finish editing", which asks first while the document is still held.
TEST(OpenfileDlgTest, OneSessionShownInOnePlaceThenTheWindowEnds) {
    for (bool outcome : {true, false}) {
        OpenfileDlg dlg("/docs/memo.txt.t2p", Tresora::Platform::Secret("cached pw"));
        dlg.hideAfterMs = 20;
        EXPECT_FALSE(dlg.Label()->IsShown());
        EXPECT_FALSE(dlg.FileBar()->IsShown());
        EXPECT_FALSE(dlg.WaitBar()->IsShown());
        int runs = 0;
        dlg.runSession = [&](SessionWindow& window, const CString& path, Tresora::Platform::Secret password) {
            ++runs;
            EXPECT_EQ(&window, static_cast<SessionWindow*>(&dlg));
            EXPECT_EQ(path, "/docs/memo.txt.t2p");
            EXPECT_EQ(password.View(), "cached pw");
            EXPECT_TRUE(dlg.PasswordWiped());  // the window keeps no copy meanwhile
            EXPECT_TRUE(dlg.IsBusy());
            TestSupport::PressEscape(&dlg);
            dlg.Close();
            TestSupport::RunPendingEvents();
            EXPECT_TRUE(dlg.IsShown());

            window.FileProgress()->Show(1);
            window.FileProgress()->SetLabelText("Preparing files...");
            EXPECT_TRUE(dlg.FileBar()->IsShown());
            EXPECT_EQ(dlg.Label()->GetLabel(), "Preparing files...");
            const wxPoint barAt = dlg.FileBar()->GetScreenPosition();
            const wxSize size = dlg.GetSize();

            window.Waiting("memo.txt.t2p");
            EXPECT_EQ(dlg.Label()->GetLabel(), "Waiting for: memo.txt.t2p");
            EXPECT_FALSE(dlg.FileBar()->IsShown());
            EXPECT_TRUE(dlg.WaitBar()->IsShown());
            EXPECT_TRUE(dlg.WaitBar()->IsAnimating());
            EXPECT_EQ(dlg.WaitBar()->GetScreenPosition(), barAt);
            EXPECT_EQ(dlg.GetSize(), size);
            EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return !dlg.IsShown(); }));

            window.ShowFinish();
            TestSupport::RunPendingEvents();  // shown for real before anything hides it again
            EXPECT_TRUE(dlg.IsShown());
            EXPECT_TRUE(dlg.FinishButton()->IsShown());
            EXPECT_FALSE(window.TakeFinish(false, "memo.txt.t2p"));  // not clicked yet
            TestSupport::ClickButton(dlg.FinishButton());
            EXPECT_TRUE(window.TakeFinish(false, "memo.txt.t2p"));
            EXPECT_FALSE(window.TakeFinish(false, "memo.txt.t2p"));  // one click, one finish
            for (int answer : {wxID_NO, wxID_YES}) {
                TestSupport::ClickButton(dlg.FinishButton());
                bool finish = false;
                wxTEST_DIALOG(finish = window.TakeFinish(true, "memo.txt.t2p"),
                              wxExpectModal<wxMessageDialog>(answer));
                EXPECT_EQ(finish, answer == wxID_YES);
            }
            window.Waited();
            EXPECT_FALSE(dlg.WaitBar()->IsAnimating());
            return outcome;
        };
        dlg.Show();
        EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return Ended(dlg); })) << outcome;
        dlg.OnTimer();  // a late tick runs nothing
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(dlg.PasswordWiped());
    }
    TestSupport::RunPendingEvents();
}

// The real launcher session: a cached password that does not open the file is told with the
// hint and ends the window; the file is untouched and no plaintext is left.
TEST(OpenfileDlgTest, WrongCachedPasswordIsToldAndTheWindowEnds) {
    TestSupport::WrongPasswordFixture file("plan.txt", "my hint");
    OpenfileDlg dlg(file.path, Tresora::Platform::Secret("stale-pw"));
    dlg.Show();
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return Ended(dlg); }));
    file.ExpectToldAndNothingLeft();
    TestSupport::RunPendingEvents();
}
