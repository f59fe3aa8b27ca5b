/*
 * Runs the log writer inside the test process against a real file under XDG_STATE_HOME and checks
 * the appended text, the modes left on the file and its folder, and the report for a path that
 * cannot be used. The fixture works out the expected path before each test and destroys the shared
 * instance afterwards, so none is carried into the next test. Tests that prepare the path or
 * redirect the variable do so before they first fetch the instance.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>

#include "cltool/CommandLog.h"
#include "tests/support/TempDir.h"
#include "tests/cltool/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

using ToolTest::ModeOf;

class Log : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable must be set beforehand: building a std::string from a null pointer is
        // undefined.
        expected = std::string(getenv("XDG_STATE_HOME")) + "/tresora2pro/Tresora.log";
    }
    void TearDown() override { CommandLog::DestroyInstance(); }
    std::string expected;
};

TEST_F(Log, EntriesEndWithOneNewlineInAPrivateFile) {
    auto& log = CommandLog::GetInstance();
    log.WriteLine("first");
    log.WriteLine(" ");
    log.WriteLine("Encrypting file: /tmp/ä b.txt");
    EXPECT_EQ(log.GetPath(), expected);
    EXPECT_TRUE(log.IsWritable());
    EXPECT_EQ(TestSupport::ReadFile(expected), "first\n \nEncrypting file: /tmp/ä b.txt\n");
    EXPECT_EQ(ModeOf(expected), 0600u);
    EXPECT_EQ(ModeOf(fs::path(expected).parent_path()), 0700u);
}

TEST_F(Log, RunsAppendNeverOverwrite) {
    CommandLog::GetInstance().WriteLine("run one");
    // Destroying the instance stands for the end of a run, so the second line has to be added to a
    // file that already exists.
    CommandLog::DestroyInstance();
    CommandLog::GetInstance().WriteLine("run two");
    EXPECT_EQ(TestSupport::ReadFile(expected), "run one\nrun two\n");
}

TEST_F(Log, ALooseModeIsTightened) {
    fs::create_directories(fs::path(expected).parent_path());
    TestSupport::WriteFile(expected, "old\n");
    chmod(expected.c_str(), 0644);
    CommandLog::GetInstance().WriteLine("new");
    EXPECT_EQ(TestSupport::ReadFile(expected), "old\nnew\n");
    EXPECT_EQ(ModeOf(expected), 0600u);
}

TEST_F(Log, ALinkInItsPlaceIsNotFollowedAndTheFailureIsToldOnce) {
    TestSupport::TempDir outside;
    const std::string target = outside / "victim";
    TestSupport::WriteFile(target, "keep me");
    fs::create_directories(fs::path(expected).parent_path());
    fs::create_symlink(target, expected);
    auto& log = CommandLog::GetInstance();
    // Capturing starts after the instance is fetched, so the message is expected from the two
    // writes.
    testing::internal::CaptureStderr();
    log.WriteLine("one");
    log.WriteLine("two");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TestSupport::ReadFile(target), "keep me");
    EXPECT_FALSE(log.IsWritable());
    EXPECT_EQ(err.rfind("Cannot write the log file " + expected + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(Log, AnUnusableStateFolderIsToldOnce) {
    TestSupport::TempDir dir;
    const std::string notAFolder = dir / "file";
    TestSupport::WriteFile(notAFolder, "x");
    // A copy, because setenv may invalidate the pointer that getenv returned.
    std::string saved = getenv("XDG_STATE_HOME");
    setenv("XDG_STATE_HOME", notAFolder.c_str(), 1);
    auto& log = CommandLog::GetInstance();
    testing::internal::CaptureStderr();
    log.WriteLine("one");
    log.WriteLine("two");
    std::string err = testing::internal::GetCapturedStderr();
    // Put back before the checks, since later fixtures build their path from this process-wide
    // variable.
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
    EXPECT_FALSE(log.IsWritable());
    EXPECT_EQ(err.rfind("Cannot write the log file " + notAFolder + "/tresora2pro/Tresora.log: ", 0),
              0u)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(TestSupport::ReadFile(notAFolder), "x");
}

TEST_F(Log, TimestampIsDayMonthYearAndTime) {
    auto today = [] {
        time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        char day[32];
        // The trailing blank makes this 11 characters, the length cut from the stamp below.
        strftime(day, sizeof day, "%d/%m/%Y ", &t);
        return std::string(day);
    };
    std::string before = today();
    std::string stamp = CommandLog::FormatTimestamp();
    std::string after = today();
    EXPECT_TRUE(ToolTest::MatchesShape(stamp, "99/99/9999 99:99:99  :  ")) << stamp;
    // Around midnight the day may turn between the readings.
    EXPECT_TRUE(stamp.substr(0, 11) == before || stamp.substr(0, 11) == after) << stamp;
}

}  // namespace
