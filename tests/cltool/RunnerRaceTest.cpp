// The command runner in this process, with files changed, swapped or left over at the moments
// that matter: between the scan and the work, after an encrypted file appears, after a kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "cltool/CommandOptions.h"
#include "cltool/CommandRunner.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/StagedOutputFile.h"
#include "core/settings/CRegValueBase.h"
#include "tests/cltool/ToolProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Tresora::Security::FileCipher;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

using ToolTest::kPassword;
using ToolTest::Snapshot;

// The two streams stay apart because some tests check the text of failures on err and others the
// counts and notices on out.
struct Captured {
    std::string out;
    std::string err;
};

// One runner over folders (and files), with its parts called the way Run calls them; between
// collecting and working, between is called.
Captured RunRunner(const char* mode, std::vector<std::string> folders, std::vector<std::string> files = {},
              std::function<void()> between = nullptr, FileCipher::StageHook hook = nullptr,
              bool logging = false) {
    // The password is set in each mode, shredding included, and folders and files stay separate
    // lists, so a test can name a single file without having its folder walked.
    CommandOptions options;
    options.mode = mode;
    options.password.Assign(kPassword);
    options.log = logging ? "true" : "false";
    for (auto& f : folders) options.folders.push_back(f);
    for (auto& f : files) options.files.push_back(f);
    // Capture starts before the runner exists and is read only after its block has closed, so
    // whatever its constructor or destructor prints is in the result too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        CommandRunner runner(options);
        runner.stageHook = std::move(hook);
        runner.CollectFiles();
        // The list of files is settled here and no work on them has begun, so a change made by
        // between meets a runner acting on what it saw earlier.
        if (between) between();
        // Any mode other than the first two falls through to ShredFiles, so a misspelt mode would
        // shred the test's files instead of failing.
        if (options.mode == "encrypt") runner.EncryptFiles();
        else if (options.mode == "decrypt") runner.DecryptFiles();
        else runner.ShredFiles();
    }
    Captured r;
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// The size test comes first because size() - 5 would wrap round for a shorter file. A file of
// exactly five bytes counts as untagged: the tag must have something before it.
bool EndsWithTag(const std::string& path) {
    std::string data = ReadFile(path);
    return data.size() > 5 && data.substr(data.size() - 5) == "<tkk>";
}

// The hook changes the plaintext at the stage where the encrypted file is already under its name
// but the original has not been shredded. Both files must then survive: the encrypted one holds
// the old text, and the newer text exists nowhere else.
TEST(RunnerRaces, APlaintextChangedOnceItsEncryptedFileAppearsIsNotShredded) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
    } changes[] = {
        {"appended to", [](const std::string& p) { std::ofstream(p, std::ios::app) << " and more"; }},
        {"saved over by an editor", [](const std::string& p) {
             // The rename puts a different file under the same name, where the append alters the
             // same one. The new text is 12 bytes long, just like the old, so a comparison of
             // sizes alone would miss this change.
             WriteFile(p + "~", "the new text");
             rename((p + "~").c_str(), p.c_str());
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir dir;
        const std::string file = dir / "notes.txt";
        WriteFile(file, "the old text");
        // The hook is told of other stages too and ignores them. Capturing by reference is sound
        // because RunRunner returns before c and file go out of scope.
        auto hook = [&](FileCipher::Stage stage, CFile*) {
            if (stage == FileCipher::Stage::OutputInPlace) c.change(file);
        };
        // The first letter of what picks the expected text, so a further row whose description
        // starts with "a" would be taken for the append.
        const std::string changed = c.what[0] == 'a' ? "the old text and more" : "the new text";
        Captured r = RunRunner("encrypt", {dir.path()}, {}, nullptr, hook);
        EXPECT_EQ(ReadFile(file), changed);
        EXPECT_TRUE(EndsWithTag(file + ".t2p"));
        EXPECT_NE(r.err.find("Encrypted to " + file + ".t2p, but the original could not be "
                             "shredded: The file changed after it was encrypted"),
                  std::string::npos)
            << r.err;
        // A file whose original stays counts as failed, not as encrypted, although its encrypted
        // file is complete.
        EXPECT_NE(r.out.find("0 files encrypted, 1 Failed"), std::string::npos) << r.out;
    }
}

// The scan finds sub/x.txt in a real folder; before the work starts, that path leads through a
// link to another x.txt. Following it would encrypt, decrypt or shred a file that was not named.
TEST(RunnerRaces, AFolderSwappedForALinkAfterTheScanLeadsNowhere) {
    for (const char* mode : {"encrypt", "decrypt", "shred"}) {
        SCOPED_TRACE(mode);
        TestSupport::TempDir dir;
        const std::string root = dir / "named";
        const std::string outside = dir / "outside";
        fs::create_directories(root + "/sub");
        fs::create_directories(outside);
        WriteFile(root + "/top.txt", "top");
        WriteFile(root + "/sub/x.txt", "inside");
        WriteFile(outside + "/x.txt", "outside, not to be touched");
        if (std::string(mode) == "decrypt") {
            // Both folders hold an encrypted x.txt: the one inside was named.
            RunRunner("encrypt", {root});
            // Named as a single file, so both places hold an x.txt.t2p and the swapped path would
            // find a plausible target in decrypt mode too.
            RunRunner("encrypt", {}, {outside + "/x.txt"});
            ASSERT_TRUE(fs::exists(root + "/sub/x.txt.t2p") && fs::exists(outside + "/x.txt.t2p"));
        }
        // Taken after the preparing runs, so it holds the encrypted x.txt.t2p in decrypt mode and
        // the plaintext in the others.
        const auto outsideBefore = Snapshot(outside);
        Captured r = RunRunner(mode, {root}, {}, [&] {
            // The real folder moves out of root altogether, so the x.txt that was scanned can no
            // longer be reached by its old path.
            fs::rename(root + "/sub", dir / "sub moved");
            fs::create_directory_symlink(outside, root + "/sub");
        });
        EXPECT_EQ(Snapshot(outside), outsideBefore) << r.out << r.err;
        EXPECT_NE(r.out.find(", 1 Failed"), std::string::npos) << r.out;
        // The file outside the link was handled as it always is.
        EXPECT_EQ(fs::exists(root + "/top.txt"), std::string(mode) == "decrypt");
    }
}

TEST(RunnerRaces, StandInsLeftByAKilledRunAreRemovedAndNeverListed) {
    TestSupport::TempDir dir;
    const std::string root = dir / "docs";
    fs::create_directories(root);
    WriteFile(root + "/report.txt", "quarterly figures");
    ASSERT_TRUE(RunRunner("encrypt", {root}).err.empty());
    ASSERT_TRUE(fs::exists(root + "/report.txt.t2p"));

    // A decryption killed half way where the file system has no unnamed files.
    pid_t child = fork();
    if (child == 0) {
        // Set in the child only, so the parent's later runs keep their own setting. With a named
        // output, the kill leaves something in the folder to find.
        Tresora::Security::StagedOutputFile::UseUnnamedFiles(false);
        CFile source;
        Tresora::Security::FileDecryptor decryptor(&source, 0, kPassword);
        decryptor.stageHook = [](FileCipher::Stage stage, CFile*) {
            // SIGKILL cannot be caught, so no destructor gets to remove the partial output.
            if (stage == FileCipher::Stage::ContentsWritten) raise(SIGKILL);
        };
        CString path = root + "/report.txt.t2p";
        CString hint;
        decryptor.ProcessFile(path, hint, false, CString());
        // Reached only if the stage never came; the parent then sees a normal exit and fails at
        // WIFSIGNALED. _exit also keeps the child from running the test program's own exit
        // handlers.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> leftovers;
    for (const auto& e : fs::directory_iterator(root))
        if (Tresora::Security::StagedOutputFile::IsStagedName(e.path().filename().string()))
            leftovers.push_back(e.path().string());
    ASSERT_EQ(leftovers.size(), 1u) << "the kill left a partial plaintext";
    EXPECT_EQ(leftovers[0].substr(leftovers[0].size() - 4), ".cdf");

    // A stand-in that a running program holds stays.
    const std::string live = root + "/.other.0123456789abcdef.tmp";
    WriteFile(live, "being written");
    // An flock belongs to the open file description, so this lock also counts against a runner in
    // the same process that opens the file anew. It is held until the run is over.
    int liveFd = open(live.c_str(), O_RDONLY);
    ASSERT_EQ(flock(liveFd, LOCK_EX), 0);

    Captured r = RunRunner("decrypt", {root});
    close(liveFd);
    EXPECT_FALSE(fs::exists(leftovers[0]));
    EXPECT_NE(r.out.find("Removed: " + leftovers[0] + " (left by an interrupted run)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Decrypting: " + leftovers[0]), std::string::npos);
    EXPECT_EQ(r.out.find("Decrypting: " + live), std::string::npos);
    EXPECT_EQ(ReadFile(live), "being written");
    EXPECT_EQ(ReadFile(root + "/report.txt"), "quarterly figures");
    EXPECT_NE(r.out.find("1 files decrypted, 0 Failed"), std::string::npos) << r.out;

    // Each shape of stand-in name, and names that only look alike.
    using Tresora::Security::StagedOutputFile;
    // The part before the 16 hex digits may be empty, and with .tmp its dot may be missing as
    // well.
    for (const char* name : {".report.txt.0123456789abcdef.cdf", ".x.0123456789abcdef.tmp",
                             ".0123456789abcdef.tmp", "..0123456789abcdef.cdf"})
        EXPECT_TRUE(StagedOutputFile::IsStagedName(name)) << name;
    // In turn these lack the leading dot, use capital digits, have 15 digits instead of 16, end in
    // another extension, lack the second dot before .cdf, have a hyphen for that dot, and carry
    // too long a name.
    for (const char* name : {"report.txt.0123456789abcdef.cdf", ".x.0123456789ABCDEF.tmp",
                             ".x.0123456789abcde.tmp", ".x.0123456789abcdef.txt",
                             ".0123456789abcdef.cdf", ".x-0123456789abcdef.tmp",
                             ".an-extremely-long-name-of-forty-bytes-x.0123456789abcdef.tmp"})
        EXPECT_FALSE(StagedOutputFile::IsStagedName(name)) << name;
}

TEST(RunnerRaces, AWalkedHomeFolderLeavesTheSuitesOwnFilesAlone) {
    TestSupport::TempDir dir;
    const std::string home = dir / "home";
    const std::string config = home + "/.config";
    const std::string state = home + "/.local/state";
    fs::create_directories(config);
    fs::create_directories(state);
    WriteFile(home + "/letter.txt", "dear");
    // Both variables must be set when the test starts, since a std::string cannot be built from a
    // null pointer.
    const std::string savedConfig = getenv("XDG_CONFIG_HOME");
    const std::string savedState = getenv("XDG_STATE_HOME");
    // Both folders lie inside home, so the walk comes upon the settings and the log among the
    // user's files.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    {
        CRegDWORD setting("Software\\Tresora2Pro\\ShredPasses", 0, 1);
        setting = 1;  // the settings file exists
    }
    const std::string settings = config + "/tresora2pro/settings";
    const std::string log = state + "/tresora2pro/Tresora.log";
    ASSERT_TRUE(fs::exists(settings));
    const std::string settingsBefore = ReadFile(settings);
    // Logging is on so that the log is in use in the very tree being encrypted.
    Captured r = RunRunner("encrypt", {home}, {}, nullptr, nullptr, true);
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    setenv("XDG_STATE_HOME", savedState.c_str(), 1);

    // Still the plain settings file (the run may add its defaults to it).
    EXPECT_EQ(ReadFile(settings).substr(0, settingsBefore.size()), settingsBefore);
    EXPECT_NE(r.out.find("Skipped: " + settings + " (a file of Tresora itself)"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(log));
    for (const auto& e : fs::recursive_directory_iterator(config + "/tresora2pro"))
        EXPECT_NE(e.path().extension(), ".t2p") << e.path();
    for (const auto& e : fs::recursive_directory_iterator(state + "/tresora2pro"))
        EXPECT_NE(e.path().extension(), ".t2p") << e.path();
    // The letter shows that the walk did its work and did not simply pass over the whole home
    // folder.
    EXPECT_TRUE(EndsWithTag(home + "/letter.txt.t2p"));
    EXPECT_FALSE(fs::exists(home + "/letter.txt"));
}

TEST(RunnerRaces, RunByRootOutputsKeepTheirOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act on another user's file";
    TestSupport::TempDir dir;
    const std::string root = dir / "theirs";
    fs::create_directories(root);
    const std::string file = root + "/data.txt";
    WriteFile(file, "their data");
    const uid_t user = 65534;
    const gid_t group = 65534;
    ASSERT_EQ(chown(file.c_str(), user, group), 0);
    // lstat reports on the name itself, not on what a link points to. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    auto owner = [](const std::string& p) {
        struct stat st;
        EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
        return std::make_pair(st.st_uid, st.st_gid);
    };
    RunRunner("encrypt", {root});
    ASSERT_TRUE(fs::exists(file + ".t2p"));
    // A file created by root belongs to root unless its owner is set, so this holds only if the
    // run hands the ownership on.
    EXPECT_EQ(owner(file + ".t2p"), std::make_pair(user, group));
    RunRunner("decrypt", {root});
    ASSERT_EQ(ReadFile(file), "their data");
    // The original is gone by now, so the owner can only have come by way of the encrypted file.
    EXPECT_EQ(owner(file), std::make_pair(user, group));
}

}  // namespace
