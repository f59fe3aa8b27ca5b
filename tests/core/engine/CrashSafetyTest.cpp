// A process killed at any moment of an in-place encryption or decryption, or one whose
// writes fail, keeps the original and leaves no partial file under a final name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/core/engine/EngineTestSupport.h"
#include "core/engine/StagedOutputFile.h"
#include "tests/support/TempDir.h"

using namespace EngineTest;
namespace S = Tresora::Security;
using Stage = S::FileCipher::Stage;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Kills its own process at the n-th step of the body.
struct KillAtStep : Tresora::UI::ProgressItem {
    // The count is raised before it is compared, so it starts at 1 and an at of 0 never kills.
    int at = 0;
    int steps = 0;
    void StepIt() override {
        // SIGKILL cannot be caught, so no destructor or handler gets a chance to tidy up, as in a
        // real crash.
        if (++steps == at) raise(SIGKILL);
    }
    void Show(int) override {}
    void SetPos(int) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void SetLabelText(CString) override {}
};

// Only one of stage and step applies, chosen by atStage. The chunk entries carry SourceOpened
// merely to fill the field.
struct KillPoint {
    const char* what;
    bool atStage;  // else at a step of the body
    Stage stage;
    int step;
};

const KillPoint kPoints[] = {
    {"source opened", true, Stage::SourceOpened, 0},
    {"output created", true, Stage::OutputCreated, 0},
    {"first chunk", false, Stage::SourceOpened, 1},
    {"second chunk", false, Stage::SourceOpened, 2},
    {"contents written", true, Stage::ContentsWritten, 0},
    {"output in place", true, Stage::OutputInPlace, 0},
    {"source removed", true, Stage::SourceRemoved, 0},
};

// Runs fn in a child process; returns its wait status.
template <typename Fn>
int InChild(Fn fn) {
    // The child leaves through _exit, so it does not run the destructors it shares with the
    // parent; its copy of the TempDir would otherwise clean up the folder under test. An exit
    // status holds one byte: -19 travels as 237 and is turned back through int8_t.
    pid_t pid = fork();
    if (pid == 0) _exit(fn() & 0xFF);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Runs one engine call in a child that kills itself at the kill point; returns its status.
int RunKilledAt(const KillPoint& k, const std::function<int(const Configure&)>& run) {
    // If the kill point is never reached, run returns and the child exits normally. The callers
    // assert on death by SIGKILL, so a kill point that has stopped firing fails the test instead
    // of passing unnoticed.
    return InChild([&] {
        KillAtStep progress;
        progress.at = k.atStage ? 0 : k.step;
        return run([&](S::FileCipher& c) {
            c.progress = &progress;
            c.stageHook = [&](Stage s, CFile*) {
                if (k.atStage && s == k.stage) raise(SIGKILL);
            };
        });
    });
}

// Matches hidden names with one of the two staging suffixes and at least one character before the
// suffix, so a plain ".tmp" does not count.
bool IsStagedName(const std::string& name) {
    auto ends = [&](const char* s) {
        return name.size() > strlen(s) && name.compare(name.size() - strlen(s), strlen(s), s) == 0;
    };
    return name[0] == '.' && (ends(".tmp") || ends(".cdf"));
}

// The parameter selects unnamed (true) or named (false) staging files. The switch is global to the
// process: forked children inherit it, and TearDown puts it back to true for the tests that
// follow.
class CrashSafety : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { S::StagedOutputFile::UseUnnamedFiles(GetParam()); }
    void TearDown() override { S::StagedOutputFile::UseUnnamedFiles(true); }
};

}  // namespace

TEST_P(CrashSafety, KilledEncryption) {
    // 12 MiB make three chunks of 5, 5 and 2 MiB, so the kill at the second step still falls
    // inside the body.
    const std::string data = Pattern(12 << 20);
    for (const KillPoint& k : kPoints) {
        if (k.atStage && k.stage == Stage::SourceRemoved) continue;  // decryption only
        SCOPED_TRACE(k.what);
        TestSupport::TempDir dir;
        WriteFile(dir / "doc.bin", data);
        int status = RunKilledAt(k, [&](const Configure& kill) {
            return Encrypt(dir / "doc.bin", "secret", Aes(), "", kill).code;
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Holds at each kill point, even with the output in place, because encrypting keeps its
        // source.
        EXPECT_EQ(ReadFile(dir / "doc.bin"), data);
        const bool placed = k.atStage && k.stage == Stage::OutputInPlace;
        for (const std::string& name : ListFolder(dir.path())) {
            if (name == "doc.bin") continue;
            if (name == "doc.bin.t2p" && placed) {
                // Complete: it decrypts to the original.
                std::filesystem::create_directory(dir / "check");
                // Decrypts into a folder of its own, as doc.bin still exists beside the encrypted
                // file. The new folder does not disturb the loop, which walks a listing taken
                // earlier.
                ASSERT_EQ(Decrypt(dir / "doc.bin.t2p", "secret", false, {}, dir / "check").code, 0);
                EXPECT_EQ(ReadFile(dir / "check/doc.bin"), data);
                continue;
            }
            // Unnamed staging may leave nothing at all. Named staging may leave its hidden file,
            // since the killed process could not delete it, but no other name.
            EXPECT_TRUE(!GetParam() && IsStagedName(name)) << "left behind: " << name;
        }
        EXPECT_EQ(std::filesystem::exists(dir / "doc.bin.t2p"), placed);
    }
}

TEST_P(CrashSafety, KilledDecryption) {
    const std::string data = Pattern(12 << 20, 3);
    for (const KillPoint& k : kPoints) {
        SCOPED_TRACE(k.what);
        TestSupport::TempDir dir;
        WriteFile(dir / "doc.bin", data);
        ASSERT_EQ(Encrypt(dir / "doc.bin").code, 0);
        // The plaintext is removed first, so a doc.bin found later can only come from the
        // decryption.
        unlink((dir / "doc.bin").c_str());
        const std::string encrypted = ReadFile(dir / "doc.bin.t2p");
        int status = RunKilledAt(k, [&](const Configure& kill) {
            return Decrypt(dir / "doc.bin.t2p", "secret", false, kill).code;
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The source is removed after the output is in place, so both stages count as placed. At
        // each moment at least one complete file exists: the encrypted one until its removal, the
        // decrypted one from its placing on.
        const bool placed = k.atStage && (k.stage == Stage::OutputInPlace || k.stage == Stage::SourceRemoved);
        const bool removed = k.atStage && k.stage == Stage::SourceRemoved;
        if (!removed) {
            EXPECT_EQ(ReadFile(dir / "doc.bin.t2p"), encrypted);
        }
        for (const std::string& name : ListFolder(dir.path())) {
            if (name == "doc.bin.t2p" && !removed) continue;
            if (name == "doc.bin" && placed) {
                EXPECT_EQ(ReadFile(dir / "doc.bin"), data);
                continue;
            }
            EXPECT_TRUE(!GetParam() && IsStagedName(name)) << "left behind: " << name;
        }
        EXPECT_EQ(std::filesystem::exists(dir / "doc.bin"), placed);
    }
}

TEST_P(CrashSafety, FailingWritesKeepTheOriginal) {
    // Writes beyond 6 MiB fail (EFBIG), as on a full disk: in the second 5 MiB chunk of the
    // body, written on its own thread while the next is ciphered.
    const std::string data = Pattern(8 << 20, 5);
    TestSupport::TempDir dir;
    WriteFile(dir / "doc.bin", data);
    ASSERT_EQ(Encrypt(dir / "doc.bin").code, 0);
    const std::string encrypted = ReadFile(dir / "doc.bin.t2p");
    // Frees the name doc.bin.t2p, so the encryption below starts without an existing output and
    // the old file serves as source for the decryption.
    ASSERT_EQ(rename((dir / "doc.bin.t2p").c_str(), (dir / "old.t2p").c_str()), 0);
    auto limited = [&](auto run) {
        return InChild([&] {
            // By default SIGXFSZ would end the process; ignored, it lets the write return an error
            // that the engine can report. The limit is set in the child because lowering the hard
            // limit could not be undone without privileges.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {6 << 20, 6 << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
            return run();
        });
    };
    int status = limited([&] { return Encrypt(dir / "doc.bin").code; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(int8_t(WEXITSTATUS(status)), -19);
    status = limited([&] { return Decrypt(dir / "old.t2p", "secret", false, {}, dir / "out").code; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(int8_t(WEXITSTATUS(status)), -19);
    EXPECT_EQ(ReadFile(dir / "doc.bin"), data);
    EXPECT_EQ(ReadFile(dir / "old.t2p"), encrypted);
    // Unlike a killed process, a failing one can clean up, so no staging file may remain in either
    // mode. The output folder stays, but empty.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"doc.bin", "old.t2p", "out"}));
    EXPECT_TRUE(ListFolder(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(StagedFiles, CrashSafety, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });
