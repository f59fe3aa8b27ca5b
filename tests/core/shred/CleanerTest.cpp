// T2Cleaner on real files, started as the suite starts it: from beside the running program,
// with one list file of the state folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/shred/ShredSession.h"
#include "core/shred/ShredSessionList.h"
#include "tests/core/shred/ShredTestSupport.h"
#include "core/shred/ShredUtils.h"

// Runs the T2Cleaner program as a separate process and judges it by its exit status, the files
// left on disk and the list of registered sessions. Most tests write and register a list file
// first, then start the cleaner directly and wait for it. The last tests start it through
// ShredFilesInNewProcess or ShredSession::Run, which do not hand back its exit status, so they
// poll for the result.
extern char** environ;

using namespace ShredTest;
using TestSupport::ReadFile;
using TestSupport::TempDir;

namespace {

// Resolving the running program's own link makes the path independent of the working folder.
std::string Cleaner() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/T2Cleaner";
}

// Runs T2Cleaner with the given arguments and returns its exit status.
int RunCleaner(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = Cleaner();
    argv.push_back(program.data());
    // posix_spawn takes pointers to writable characters, so the arguments are copied. The copies
    // and program have to outlive the call, as argv only points into them.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // -1 cannot be an exit status, so a failed start or a death by signal is told apart from every
    // code the cleaner returns.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Registered() {
    // Loaded afresh on each call, because the cleaner changes the registrations from another
    // process.
    ShredSessionList list;
    EXPECT_TRUE(list.Load(true));
    return list.GetEntries();
}

bool IsRegistered(const std::string& list) {
    auto r = Registered();
    return std::find(r.begin(), r.end(), list) != r.end();
}

std::string RegisteredListFile(const std::vector<std::string>& paths) {
    CString path;
    // The file is written first because Add needs the path that WriteListFile fills in.
    EXPECT_TRUE(ShredSessionList::WriteListFile("T2S", paths, path));
    EXPECT_TRUE(ShredSessionList().Add(path));
    return path;
}

// Waits (at most half a minute) until done() holds; the detached cleaner runs on its own.
bool Eventually(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

// A file whose every byte differs from zero and from its neighbours' pattern.
void MakePatterned(const std::string& path, size_t size) {
    std::string data(size, '\0');
    // Values run from 1 to 251 and start again, so byte 250 is 251 and byte 251 is 1. The period
    // of 251 does not line up with power-of-two block sizes.
    for (size_t i = 0; i < size; ++i) data[i] = char(1 + i % 251);
    TestSupport::WriteFile(path, data);
}

}  // namespace

TEST(T2Cleaner, ShredsEveryListedFileAndDropsTheSession) {
    TempDir dir;
    // 123 bytes over 3 MiB, so the file does not end on a block boundary.
    MakePatterned(dir / "big.bin", 3 * 1048576 + 123);
    MakeFile(dir / "empty", 0);
    MakeFile(dir / "readonly", 4000);
    // Set after writing; a file without write permission still has to be shredded.
    chmod((dir / "readonly").c_str(), 0444);
    std::string other = RegisteredListFile({});
    std::string list = RegisteredListFile({dir / "big.bin", dir / "empty", dir / "readonly"});

    EXPECT_EQ(RunCleaner({list}), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_FALSE(Exists(list));
    // Compares the whole list, so no session besides these two may be registered when the test
    // starts.
    EXPECT_EQ(Registered(), std::vector<std::string>{other}) << "other sessions stay";
}

TEST(T2Cleaner, KeepsASessionItCannotFinish) {
    TempDir dir;
    MakeFile(dir / "target", 100, 't');
    std::filesystem::create_symlink(dir / "target", dir / "link");
    MakeFile(dir / "plain", 100);
    // The link comes first, so plain being gone shows that the cleaner goes on after an entry it
    // refuses.
    std::string list = RegisteredListFile({dir / "link", dir / "plain"});

    // 1 means some files were left; 2, in the next test, means the arguments were refused and
    // nothing was touched.
    EXPECT_EQ(RunCleaner({list}), 1);
    EXPECT_FALSE(Exists(dir / "plain"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFile(dir / "target"), std::string(100, 't'));
    EXPECT_TRUE(Exists(list));
    EXPECT_TRUE(IsRegistered(list)) << "left for the next resume";
}

TEST(T2Cleaner, RefusesAnythingButOneListFileOfTheStateFolder) {
    TempDir dir;
    MakeFile(dir / "victim", 100);
    std::string outside = dir / "T2S0123456789ab.tmp";
    // Its name has the form of a list file and it names a real file, so only its folder speaks
    // against it. If it were accepted, victim would be gone.
    TestSupport::WriteFile(outside, dir / "victim\n");
    EXPECT_EQ(RunCleaner({outside}), 2);
    EXPECT_EQ(RunCleaner({}), 2);
    std::string list = RegisteredListFile({dir / "victim"});
    // The list is valid and registered, so the number of arguments alone causes the refusal.
    EXPECT_EQ(RunCleaner({list, list}), 2);
    EXPECT_EQ(ReadFile(dir / "victim"), std::string(100, 'x'));
    EXPECT_EQ(ReadFile(outside), dir / "victim\n");
}

TEST(T2Cleaner, ShredFilesInNewProcessHandsTheListOver) {
    TempDir dir;
    MakePatterned(dir / "a", 600000);
    MakeFile(dir / "b", 10);
    ASSERT_TRUE(Tresora::ShredUtils::ShredFilesInNewProcess({dir / "a", dir / "b"}));
    EXPECT_TRUE(Eventually([&] { return std::filesystem::is_empty(dir.path()); }));
    // Its list file goes once the files are gone.
    EXPECT_TRUE(Eventually([] {
        // rfind with position 0 tests for a prefix. Any file starting with "Tre" in the session
        // folder keeps the wait going.
        for (auto& e : std::filesystem::directory_iterator(ShredSessionList::SessionFolder()))
            if (e.path().filename().string().rfind("Tre", 0) == 0) return false;
        return true;
    }));
}

TEST(T2Cleaner, ShredFilesInNewProcessRefusesAPathThatIsNotOneLine) {
    TempDir dir;
    MakeFile(dir / "keep", 10);
    // A list file holds one path per line, so this single path would be read back as two, the
    // second being keep.
    EXPECT_FALSE(Tresora::ShredUtils::ShredFilesInNewProcess({dir / "x\n" + dir / "keep"}));
    EXPECT_EQ(ReadFile(dir / "keep"), std::string(10, 'x'));
}

TEST(T2Cleaner, SessionRunHandsItsListToT2Cleaner) {
    ShredSession session(false);
    EXPECT_EQ(session.GetCleanerPath(), Cleaner());
    std::string list = session.GetListFilePath();
    // Checked before the run; otherwise the wait below could succeed for a list that was never
    // registered.
    ASSERT_TRUE(IsRegistered(list));
    EXPECT_TRUE(session.Run(false));
    EXPECT_TRUE(Eventually([&] { return !IsRegistered(list) && !Exists(list); }));
}
