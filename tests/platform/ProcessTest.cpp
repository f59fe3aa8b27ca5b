// Starting programs without a shell: exit codes, pipes, what the child inherits.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "tests/support/TempDir.h"

using Tresora::Platform::CProcess;
using Tresora::Platform::RunProcess;
using Tresora::Platform::StartDetached;

namespace {

TEST(Process, ExitCodes) {
    EXPECT_EQ(RunProcess({"true"}), 0);
    EXPECT_EQ(RunProcess({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(RunProcess({"sh", "-c", "kill -9 $$"}), -1);  // died by a signal
    EXPECT_EQ(RunProcess({"no-such-program-anywhere"}), -1);
    EXPECT_EQ(RunProcess({"/no/such/program"}), -1);

    // RunProcess folds a failed start into -1; the class keeps the reason, here ENOENT for a name
    // not found on the PATH.
    CProcess p;
    EXPECT_FALSE(p.Start({"no-such-program-anywhere"}));
    EXPECT_EQ(p.LastError(), ENOENT);
    EXPECT_FALSE(p.Start({}));
}

TEST(Process, ArgumentsReachTheChildUnchanged) {
    std::string out = "old";
    // printf repeats its format for each argument, so a '|' closes every one. The empty last
    // argument shows up as the second '|' of the closing pair, and the old content of out must be
    // replaced.
    EXPECT_EQ(RunProcess({"printf", "%s|", "a b", "$HOME", "`id`", "'\"", ""}, out), 0);
    EXPECT_EQ(out, "a b|$HOME|`id`|'\"||");
    // The limit of 4 cuts the ten digits to "0123", yet the child's own exit code still comes
    // back.
    EXPECT_EQ(RunProcess({"sh", "-c", "printf 0123456789; exit 3"}, out, 4), 3);
    EXPECT_EQ(out, "0123");
}

TEST(Process, StdinAndStdoutPipes) {
    std::string data(300000, 'q');  // more than a pipe holds
    data += "end";
    CProcess p;
    CProcess::Options o;
    o.pipeStdin = o.pipeStdout = true;
    ASSERT_TRUE(p.Start({"wc", "-c"}, o));
    // Writing happens in a thread so that this one can read meanwhile. wc prints its count after
    // the end of its input, so without CloseStdin the read below would wait forever.
    std::thread writer([&] {
        EXPECT_TRUE(p.WriteStdin(data.data(), data.size()));
        p.CloseStdin();
    });
    std::string out = p.ReadStdout();
    writer.join();
    EXPECT_EQ(std::stoul(out), data.size());
    EXPECT_EQ(p.Wait(), 0);

    // Without a pipe the child reads an empty standard input.
    CProcess q;
    CProcess::Options qo;
    qo.pipeStdout = true;
    ASSERT_TRUE(q.Start({"wc", "-c"}, qo));
    EXPECT_EQ(std::stoul(q.ReadStdout()), 0u);
    EXPECT_EQ(q.Wait(), 0);
}

TEST(Process, WritingToAChildThatEndedFailsQuietly) {
    CProcess p;
    CProcess::Options o;
    o.pipeStdin = true;
    ASSERT_TRUE(p.Start({"true"}, o));
    // Wait for the end without closing its standard input, then write into the closed pipe.
    int code = -2;
    // Polls for about five seconds at most. If the child has not ended by then, the check of code
    // below fails instead of the test hanging.
    for (int i = 0; i < 1000 && !p.TryWait(code); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(code, 0);
    std::string data(100000, 'x');
    EXPECT_FALSE(p.WriteStdin(data.data(), data.size()));  // EPIPE, not SIGPIPE
}

TEST(Process, ChildGetsOnlyTheStandardDescriptors) {
    int fd = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 3);
    // $$ is the shell's own process id, so the child looks for the descriptor in its own table;
    // test exits with 1 when it is absent.
    std::string probe = "test -e /proc/$$/fd/" + std::to_string(fd);
    EXPECT_EQ(RunProcess({"sh", "-c", probe}), 1);
    close(fd);
}

TEST(Process, WorkingFolderAndTryWait) {
    TestSupport::TempDir dir;
    CProcess p;
    CProcess::Options o;
    o.pipeStdin = o.pipeStdout = true;
    o.workingFolder = dir.path();
    // cat holds the child until its input is closed, which makes the first TryWait predictable and
    // puts pwd after CloseStdin.
    ASSERT_TRUE(p.Start({"sh", "-c", "cat >/dev/null; pwd"}, o));
    int code = -2;
    EXPECT_FALSE(p.TryWait(code));  // still reading its input
    p.CloseStdin();
    EXPECT_EQ(p.ReadStdout(), std::filesystem::canonical(dir.path()).string() + "\n");
    for (int i = 0; i < 1000 && !p.TryWait(code); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(code, 0);
}

TEST(Process, DetachedChildRunsOn) {
    TestSupport::TempDir dir;
    std::string mark = dir / "mark";
    // The argument after the script becomes $0. The text is written under another name and
    // renamed, so the loop below cannot see a half-written mark.
    ASSERT_TRUE(StartDetached({"sh", "-c", "echo done > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", mark}));
    for (int i = 0; i < 1000 && access(mark.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TestSupport::ReadFile(mark), "done\n");
    EXPECT_FALSE(StartDetached({"no-such-program-anywhere"}));
}

}  // namespace
