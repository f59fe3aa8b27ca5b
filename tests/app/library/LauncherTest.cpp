// The real launcher seam and the lock probe, with real processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/library/Launcher.h"
#include "app/library/OpenFileList.h"
#include "platform/FileLockProbe.h"
#include "tests/support/TempDir.h"

namespace {

using Tresora::UI::ProcessLauncher;

bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Launcher, TheChildGetsThePathAsItsOnlyArgumentAndThePasswordOnlyOnItsInput) {
    TestSupport::TempDir dir;
    // A path with a blank, quotes and a backslash goes through as it is.
    const std::string file = dir / "my \"doc\" a\\b.t2p";
    const std::string password = "pa ss\n\xc3\xa9w0rd";
    ProcessLauncher launcher;
    ASSERT_TRUE(launcher.Start(RECORDER_PATH, file, password));
    ASSERT_TRUE(WaitForFile(file + ".done"));
    EXPECT_EQ(TestSupport::ReadFile(file + ".stdin"), password);  // no line end added
    const std::string args = TestSupport::ReadFile(file + ".argv");
    EXPECT_EQ(args, std::string(RECORDER_PATH) + '\0' + file + '\0');
    const std::string env = TestSupport::ReadFile(file + ".env");
    EXPECT_EQ(env.find("pa ss"), std::string::npos);
    EXPECT_EQ(args.find("pa ss"), std::string::npos);
}

TEST(Launcher, AChildThatEndsAtOnceCostsNoSignal) {
    // A password larger than a pipe holds, to a program that never reads it.
    ProcessLauncher launcher;
    const std::string big(1 << 20, 'p');
    EXPECT_TRUE(launcher.Start("/bin/true", "/nonexistent.t2p", big));
    EXPECT_FALSE(launcher.Start("/nonexistent/T2Launcher", "/x.t2p", "pw"));
    // Still alive: SIGPIPE did not end this process. The launcher is found beside the
    // program, and this test program has none beside it.
    EXPECT_EQ(launcher.GetLauncherPath(), "");
}

TEST(FileLock, ALockHeldByAnotherProcessCounts) {
    TestSupport::TempDir dir;
    const std::string path = dir / "edited.t2p";
    TestSupport::WriteFile(path, "data");
    EXPECT_FALSE(Tresora::Platform::IsFileLockedForEditing(path));
    EXPECT_TRUE(Tresora::Platform::IsFileLockedForEditing(dir / "missing.t2p"));

    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // An edit session's hold: an open file description with a read lock on it.
        int fd = ::open(path.c_str(), O_RDONLY);
        struct flock l = {};
        l.l_type = F_RDLCK;
        l.l_whence = SEEK_SET;
        int ok = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &l) == 0;
        char c = ok ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    EXPECT_TRUE(Tresora::Platform::IsFileLockedForEditing(path));
    OpenFileList list;
    list.Add({path, "01/02/2026 03:04:05"});
    list.Add({dir / "closed.t2p", "01/02/2026 03:04:06"});
    TestSupport::WriteFile(dir / "closed.t2p", "x");
    list.RemoveClosed(Tresora::Platform::IsFileLockedForEditing);
    ASSERT_EQ(list.Records().size(), 1u);
    EXPECT_EQ(list.Records()[0].path, path);
    (void)!::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(Tresora::Platform::IsFileLockedForEditing(path));
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
