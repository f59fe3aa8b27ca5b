// The main program's own start-up leaves the windowed runtime in place: the core's long loops
// let window events through, a shred that fails on a worker reaches the user through the
// application's log, the core's questions are message boxes, and SIGTERM stops a batch run at
// a safe point.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/log.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "app/shell/ui/PrepareMainProgram.h"
#include "core/batch/SessionEnd.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/shred/CSecureDelete.h"
#include "core/ui/WxPrompt.h"
#include "tests/support/ui/CapturedLog.h"
#include "tests/support/RestoredHooks.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

class MainProgramStart : public TestSupport::HooksRestored {};

TEST_F(MainProgramStart, InstallsThePumpTheShredErrorSinkThePromptAndTheSessionEnd) {
    {
        wxLogNull quiet;  // the harness has its image handlers already
        Tresora::UI::PrepareMainProgram();
    }

    int ran = 0;
    wxTheApp->CallAfter([&] { ++ran; });
    Tresora::PumpWaitingMessages();
    EXPECT_EQ(ran, 1);

    // A plaintext with a second name is refused by the shredder, on a worker as in an
    // operation; the reason reaches the GUI thread's log, not standard error.
    TestSupport::TempDir dir;
    const std::string file = dir / "kept.txt";
    TestSupport::WriteFile(file, "contents");
    ASSERT_EQ(::link(file.c_str(), (dir / "second name").c_str()), 0);
    TestSupport::CapturedLog log;
    bool shredded = true;
    std::thread([&] { shredded = CSecureDelete().DeleteFileSecurely(file); }).join();
    EXPECT_FALSE(shredded);
    wxLog::FlushActive();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("An error occured while processing file: " + file), std::string::npos)
        << log.errors[0];

    std::shared_ptr<Tresora::Platform::Prompt> prompt = Tresora::Platform::SetPrompt(nullptr);
    EXPECT_NE(dynamic_cast<Tresora::UI::WxPrompt*>(prompt.get()), nullptr);
    EXPECT_EQ(wxTheApp->GetAppName(), "Tresora2Pro");

    // SIGTERM (a logout) while an operation is in flight only asks its run to stop; the
    // program ends by it once the operation is over. With none in flight it ends the program
    // at once, as before. Each in a child, so that this process keeps its runs.
    const auto inChild = [](bool running, bool finish) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::optional<Tresora::Batch::RunInFlight> run;
            if (running) run.emplace();
            ::raise(SIGTERM);
            if (!Tresora::Batch::SessionEndRequested()) ::_exit(1);
            if (finish) run.reset();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    const int asked = inChild(true, false);
    EXPECT_TRUE(WIFEXITED(asked) && WEXITSTATUS(asked) == 0) << asked;
    const int over = inChild(true, true);
    EXPECT_TRUE(WIFSIGNALED(over) && WTERMSIG(over) == SIGTERM) << over;
    const int idle = inChild(false, false);
    EXPECT_TRUE(WIFSIGNALED(idle) && WTERMSIG(idle) == SIGTERM) << idle;
}

// A path is bytes: one that is not UTF-8, as a file manager passes it, is the file the program
// works on (its first question, the getting-started box, shows before the file's own), not an
// argument dropped with a warning before the logon of a normal start.
TEST(MainProgramFromOutside, TakesAPathThatIsNotUtf8) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the tests run under xvfb-run)";
    TestSupport::TempDir docs;
    const pid_t program = TestSupport::StartProgram(TestSupport::BuiltProgram("Tresora2Pro"),
                                                    {docs / "bad\xff.txt.t2p"}, "", true);
    ASSERT_GT(program, 0);
    EXPECT_TRUE(TestSupport::WindowShows(program, "Tresora 2 Professional"));
    ::kill(program, SIGTERM);
    const int status = TestSupport::EndOf(program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
