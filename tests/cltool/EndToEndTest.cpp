// The built Tresora2CL on temporary trees: what a user at a terminal or a script sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tests/cltool/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
using ToolTest::Outcome;
using ToolTest::RunTool;

using ToolTest::kPassword;
using ToolTest::ModeOf;
using ToolTest::Snapshot;

// Reads the test process's own environment, so the path does not hold for a run that is given
// another XDG_STATE_HOME.
std::string LogPath() {
    return std::string(getenv("XDG_STATE_HOME")) + "/tresora2pro/Tresora.log";
}

std::string Describe(const Outcome& o) {
    return "status " + std::to_string(o.status) + "\n--- out\n" + o.out + "\n--- err\n" + o.err;
}

// A tree of the kinds of files users have: nested folders, a hidden file, a read-only file,
// names with spaces and non-ASCII characters, an empty file.
class Tool : public ::testing::Test {
protected:
    // Makes the six files that the summaries in the tests count. The snapshot comes last, so it
    // describes the finished tree; its keys are paths relative to root, such as "top.txt", and its
    // values are file contents.
    void SetUp() override {
        root = dir / "Data";
        fs::create_directories(root + "/sub/deeper");
        fs::create_directories(root + "/Fotos 2024/Ünïcödé");
        WriteFile(root + "/top.txt", "top level\n");
        WriteFile(root + "/.hidden", "hidden file");
        WriteFile(root + "/read only.txt", "read-only contents");
        chmod((root + "/read only.txt").c_str(), 0444);
        WriteFile(root + "/sub/a.bin", std::string(100000, '\x5a') + "tail");
        WriteFile(root + "/sub/deeper/empty", "");
        WriteFile(root + "/Fotos 2024/Ünïcödé/bild é.jpg", "\xff\xd8\xff not really a jpeg");
        original = Snapshot(root);
    }

    // Switch and value travel as one argument, the form the tool expects, so blanks in a folder
    // name need no quoting.
    Outcome Encrypt(const std::string& folder) {
        return RunTool({"-p" + kPassword, "-e", "-folder" + folder});
    }
    Outcome Decrypt(const std::string& folder, const std::string& password = kPassword) {
        return RunTool({"-p" + password, "-d", "-folder" + folder});
    }

    TestSupport::TempDir dir;
    // Lies one level below dir, so a test can put files beside the tree that a run on root must
    // not touch.
    std::string root;
    std::map<std::string, std::string> original;
};

TEST_F(Tool, HelpScreenByteForByte) {
    const std::string expected = ReadFile(std::string(TRESORA_TEST_DATA) + "/help-screen.txt");
    // Help wins wherever it is asked for, even next to -e and a folder with no password given.
    // Each spelling must print the same bytes and leave with status 0 instead of being refused for
    // the missing password.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"?"},
          std::vector<std::string>{"-e", "?", "-folder" + root}, std::vector<std::string>{"--help"},
          std::vector<std::string>{"-h"}, std::vector<std::string>{"-e", "-h", "-folder" + root}}) {
        Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, expected);
        EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(Snapshot(root), original);
    // A question mark inside a value is no request for help.
    Outcome o = RunTool({"-pwho?what?", "-e", "-file" + root + "/top.txt"});
    EXPECT_EQ(o.status, 0) << Describe(o);
    EXPECT_EQ(o.out.find("Examples:"), std::string::npos);
    EXPECT_FALSE(fs::exists(root + "/top.txt"));
}

TEST_F(Tool, EncryptsAFolderAndDecryptsItBackByteForByte) {
    Outcome e = Encrypt(root);
    ASSERT_EQ(e.status, 0) << Describe(e);
    // The newlines in front pin the whole number: "16 files encrypted" would not match.
    EXPECT_NE(e.out.find("\n\n\n6 files encrypted, 0 Failed\n"), std::string::npos) << e.out;
    auto encrypted = Snapshot(root);
    EXPECT_EQ(encrypted.size(), original.size());
    // The equal count and the ending on each name together show that every file was replaced by
    // one encrypted file, with no plaintext left beside it and none skipped, the hidden and the
    // read-only one included.
    for (const auto& [name, contents] : encrypted) {
        EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".t2p") << name;
        EXPECT_EQ(contents.substr(contents.size() - 5), "<tkk>") << name;
    }
    for (const auto& [name, contents] : original) EXPECT_FALSE(fs::exists(root + "/" + name)) << name;
    for (const char* line : {"Encrypting: ", "/top.txt\n", "/.hidden\n", "/read only.txt\n",
                             "/Fotos 2024/Ünïcödé/bild é.jpg\n", "/sub/deeper/empty\n"})
        EXPECT_NE(e.out.find(line), std::string::npos) << line;

    Outcome d = Decrypt(root);
    ASSERT_EQ(d.status, 0) << Describe(d);
    EXPECT_NE(d.out.find("\n\n\n6 files decrypted, 0 Failed\n"), std::string::npos) << d.out;
    EXPECT_EQ(Snapshot(root), original);
    // A snapshot compares names and contents but not modes, so the owner's write bit (0200) is
    // looked at separately.
    EXPECT_EQ(ModeOf(root + "/read only.txt") & 0200, 0u) << "read-only again";
}

TEST_F(Tool, MadeUpNamesHideTheOriginalNames) {
    Outcome e = RunTool({"-p" + kPassword, "-e", "-otrue", "-folder" + root});
    ASSERT_EQ(e.status, 0) << Describe(e);
    auto encrypted = Snapshot(root);
    EXPECT_EQ(encrypted.size(), original.size());
    for (const auto& [name, contents] : encrypted) {
        std::string base = fs::path(name).filename().string();
        // The first character that is no hex digit must be at index 64, so the name opens with
        // exactly 64 hex digits. The original name has to come back from the encrypted file
        // itself, which the decryption below proves.
        EXPECT_EQ(base.find_first_not_of("0123456789ABCDEFabcdef"), 64u) << name;
        EXPECT_EQ(base.substr(base.size() - 4), ".t2p") << name;
        EXPECT_EQ(base.find("top"), std::string::npos);
    }
    Outcome d = Decrypt(root);
    ASSERT_EQ(d.status, 0) << Describe(d);
    EXPECT_EQ(Snapshot(root), original);
}

TEST_F(Tool, AWrongPasswordLeavesEveryFileEncrypted) {
    ASSERT_EQ(Encrypt(root).status, 0);
    auto encrypted = Snapshot(root);
    Outcome d = Decrypt(root, "not the password");
    // Status 1 means that the command line was accepted but files failed; 2 is kept for a refused
    // command line or password.
    EXPECT_EQ(d.status, 1) << Describe(d);
    EXPECT_NE(d.out.find("0 files decrypted, 6 Failed"), std::string::npos) << d.out;
    EXPECT_NE(d.err.find("Decryption failed : Password incorrect \n"), std::string::npos) << d.err;
    EXPECT_EQ(Snapshot(root), encrypted);
    std::string log = ReadFile(LogPath());
    // The failure text itself ends in a blank, and a line holding one blank follows it in the log.
    // That gives blank, newline, blank, newline here.
    EXPECT_NE(log.find("Decryption failed : Password incorrect \n \n"), std::string::npos);
}

TEST_F(Tool, SwitchLookalikesShredNothing) {
    // Each run holds an argument that starts with -s but goes on, as -silent or -s with a path
    // glued to it. Taking one of them for the plain -s switch would destroy the files under root,
    // so the whole command line has to be refused before any file is touched.
    const std::vector<std::vector<std::string>> runs = {
        {"-silent", "-folder" + root},
        {"-p" + kPassword, "-e", "-folder", "-s" + root},
        {"-folder" + root, "-shred"},
        {"-p" + kPassword, "-d", "-folder" + root, "-s/dev/null"},
    };
    for (const auto& args : runs) {
        Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 2) << Describe(o);
        EXPECT_NE(o.err.find("Unknown argument \"-s"), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("Shredding"), std::string::npos);
    }
    EXPECT_EQ(Snapshot(root), original);
    // Also relies on no log being at this path when the test starts.
    EXPECT_FALSE(fs::exists(LogPath())) << "a refused command line writes no log";
}

TEST_F(Tool, LinksLeadNowhere) {
    TestSupport::TempDir outside;
    WriteFile(outside / "secret.txt", "outside file");
    fs::create_directories(outside / "folder");
    WriteFile(outside / "folder/inner.txt", "outside folder");
    const auto outsideBefore = Snapshot(outside.path());
    fs::create_symlink(outside / "secret.txt", root + "/link to file");
    fs::create_directory_symlink(outside / "folder", root + "/sub/linked folder");

    // Links met while walking a folder are reported and passed over without counting as failures,
    // so the status stays 0. A link named with -file is a failure, as the next run shows.
    Outcome e = Encrypt(root);
    EXPECT_EQ(e.status, 0) << Describe(e);
    EXPECT_NE(e.out.find("Skipped: " + root + "/link to file (symbolic link)\n"), std::string::npos)
        << e.out;
    EXPECT_NE(e.out.find("Skipped: " + root + "/sub/linked folder (symbolic link)\n"),
              std::string::npos);
    EXPECT_EQ(Snapshot(outside.path()), outsideBefore);

    // Named directly, a link is refused as a system file.
    Outcome named = RunTool({"-p" + kPassword, "-e", "-file" + root + "/link to file"});
    EXPECT_EQ(named.status, 1) << Describe(named);
    EXPECT_NE(named.err.find("Encryption failed : System file"), std::string::npos);

    // The six files shredded here are the encrypted ones from the first run. The folder walk skips
    // both links, and the one failure is the link named directly, which makes the status 1.
    Outcome s = RunTool({"-s", "-folder" + root, "-file" + root + "/link to file"});
    EXPECT_EQ(s.status, 1) << Describe(s);
    EXPECT_NE(s.out.find("6 files shredded, 1 Failed"), std::string::npos) << s.out;
    // Empty although both links are still there: a snapshot does not list symbolic links. That is
    // why they are checked one by one below, with is_symlink, which looks at the link and not at
    // its target.
    EXPECT_TRUE(Snapshot(root).empty());
    EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
    EXPECT_TRUE(fs::is_symlink(root + "/link to file"));
    EXPECT_TRUE(fs::is_symlink(root + "/sub/linked folder"));
}

TEST_F(Tool, SpecialFilesAreSkipped) {
    // Opening a pipe for reading blocks until a writer comes, so the tool has to look at the file
    // type before it opens anything, or this run would hang.
    ASSERT_EQ(mkfifo((root + "/sub/pipe").c_str(), 0600), 0);
    Outcome e = Encrypt(root);
    EXPECT_EQ(e.status, 0) << Describe(e);
    EXPECT_NE(e.out.find("Skipped: " + root + "/sub/pipe (not a regular file)\n"),
              std::string::npos);
    EXPECT_NE(e.out.find("6 files encrypted, 0 Failed"), std::string::npos);
}

TEST_F(Tool, FoldersThatDifferInCaseAreDifferentFolders) {
    fs::create_directories(root + "/Docs");
    fs::create_directories(root + "/docs");
    WriteFile(root + "/Docs/x.txt", "upper");
    WriteFile(root + "/docs/x.txt", "lower");
    // The trailing slash is part of the test: the folder must be found with it, and the comparison
    // of names must still keep Docs and docs apart. The test needs a file system that does so too.
    Outcome s = RunTool({"-s", "-folder" + root + "/Docs/"});
    EXPECT_EQ(s.status, 0) << Describe(s);
    EXPECT_FALSE(fs::exists(root + "/Docs/x.txt"));
    EXPECT_EQ(ReadFile(root + "/docs/x.txt"), "lower");
}

TEST_F(Tool, ExitStatusesAndRefusals) {
    // Refusals of the arguments and failed files are told on standard error; a script gives
    // the password as one line on standard input.
    struct Case {
        // The texts for out and err are searched for within the output, not compared with all of
        // it. The statuses are 0 for a finished run, 1 when a file failed and 2 when the arguments
        // or the password were refused.
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
        std::string input = "";  // standard input; empty: /dev/null
    } cases[] = {
        {{"-p" + kPassword, "-folder" + root},
         2, "",
         "No  mode specified i.e -e encrypt -d decrypt or -s shred\n"},
        {{"-e", "-folder" + root}, 2, "", "No password specified i.e -p\"your password\"\n"},
        {{"-pshort", "-e", "-folder" + root},
         2,
         "Password must be at least 6 characters.\nProcess failed!\n", ""},
        {{"-p", "-d", "-folder" + root}, 2, "You must specify a password.\nProcess failed!\n", ""},
        {{"-p" + kPassword, "-e", "-hint" + std::string(512, 'h'), "-folder" + root},
         2,
         "The hint is too long: it may have at most 511 bytes.\nProcess failed!\n", ""},
        {{"-p" + kPassword, "-e", "-file" + root + "/missing"}, 1, "0 files encrypted, 1 Failed\n",
         root + "/missing: Encryption failed : File does not exists\n"},
        {{"-s", "-folder" + root + "/sub/deeper/"}, 0, "1 files shredded, 0 Failed\n", ""},
        {{"-p" + kPassword, "-e", "-folder" + root + "/sub/deeper"},
         0,
         "No files to process\n\n\n0 files encrypted, 0 Failed\n", ""},
        {{"--version"}, 0, "Tresora 2 Command Line ver 2.0\n", ""},
        {{"-e", "-file" + root + "/top.txt"}, 0, "1 files encrypted, 0 Failed\n", "", kPassword + "\n"},
        {{"-d", "-file" + root + "/top.txt.t2p"}, 2, "Process failed!\n", "", "short\n"},
        {{"-d", "-file" + root + "/top.txt.t2p"}, 0, "1 files decrypted, 0 Failed\n", "", kPassword},
    };
    // The order matters, because all cases share one tree. Shredding sub/deeper leaves that folder
    // empty, which the "No files to process" case needs. Later top.txt is encrypted with a
    // password from input, a too short password must leave top.txt.t2p alone, and the last case
    // decrypts it. That one sends no newline, so a last line without its end must count as well.
    for (const auto& c : cases) {
        Outcome o = RunTool(ToolTest::Launch{c.args, {}, {}, 0, c.input});
        EXPECT_EQ(o.status, c.status) << Describe(o);
        EXPECT_NE(o.out.find(c.out), std::string::npos) << Describe(o);
        EXPECT_NE(o.err.find(c.err), std::string::npos) << Describe(o);
    }
    EXPECT_EQ(ReadFile(root + "/top.txt"), original.at("top.txt")) << "back from a password read from input";
    auto now = Snapshot(root);
    // Of the six files five remain: the shredded sub/deeper/empty is the one gone, and the refused
    // runs took nothing.
    EXPECT_EQ(now.size(), original.size() - 1);
    EXPECT_EQ(now.count("sub/deeper/empty"), 0u);
}

TEST_F(Tool, AHintOfFiveHundredElevenBytesIsTaken) {
    // The largest accepted length; the case with 512 bytes in the test above is refused.
    Outcome o = RunTool({"-p" + kPassword, "-e", "-hint" + std::string(511, 'h'),
                     "-file" + root + "/top.txt"});
    EXPECT_EQ(o.status, 0) << Describe(o);
    EXPECT_TRUE(fs::exists(root + "/top.txt.t2p"));
}

TEST_F(Tool, ShortFileNamesAreRealPaths) {
    WriteFile(root + "/a.c", "int main;");
    // The name is relative, so it can be found only if the tool runs with root as its working
    // folder, which is the third value of Launch.
    Outcome o = ToolTest::RunTool(ToolTest::Launch{{"-p" + kPassword, "-e", "-filea.c"}, {}, root});
    EXPECT_EQ(o.status, 0) << Describe(o);
    EXPECT_FALSE(fs::exists(root + "/a.c"));
    EXPECT_TRUE(fs::exists(root + "/a.c.t2p"));
}

TEST_F(Tool, DecryptionUnderANumberedNameIsDone) {
    ASSERT_EQ(RunTool({"-p" + kPassword, "-e", "-file" + root + "/top.txt"}).status, 0);
    // Encrypting removed top.txt, so this puts a different file where the decrypted one would go.
    // Decryption must neither overwrite it nor fail, but choose another name.
    WriteFile(root + "/top.txt", "a newer file of the same name");
    Outcome d = RunTool({"-p" + kPassword, "-d", "-file:" + root + "/top.txt.t2p"});
    EXPECT_EQ(d.status, 0) << Describe(d);
    EXPECT_NE(d.out.find("1 files decrypted, 0 Failed"), std::string::npos);
    EXPECT_FALSE(fs::exists(root + "/top.txt.t2p"));
    EXPECT_EQ(ReadFile(root + "/top.txt"), "a newer file of the same name");
    auto now = Snapshot(root);
    bool restored = false;
    // Looks for the old contents under any other name, so the test does not depend on how the new
    // name is numbered.
    for (const auto& [name, contents] : now)
        restored = restored || (name != "top.txt" && contents == "top level\n");
    EXPECT_TRUE(restored);
}

TEST_F(Tool, LogLinesAndMode) {
    const std::string file = root + "/top.txt";
    // One file that succeeds and one that is missing, so the log shows both kinds of entry and a
    // summary with 1 on each side.
    Outcome o = RunTool({"-p" + kPassword, "-e", "-file" + file, "-file" + root + "/missing"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("\nLog file: " + LogPath() + "\n"), std::string::npos) << o.out;
    EXPECT_EQ(ModeOf(LogPath()), 0600u);
    EXPECT_EQ(ModeOf(fs::path(LogPath()).parent_path()), 0700u);
    const std::string stars(42, '*');
    const std::vector<std::string> expected = {
        stars,
        "*             Tresora 2 - CLP            *",
        stars,
        " ",
        "Start Time : 99/99/9999 99:99:99  :  ",
        " ",
        " ",
        "Encrypting file: " + file,
        "Encrypting file: " + root + "/missing",
        "Encryption failed : File does not exists",
        " ",
        "1 files encrypted, 1 Failed",
        "Time: 9.99 secs",
    };
    const std::string log = ReadFile(LogPath());
    // Must stop the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The whole log is compared, so it must hold this run alone. As the last line ends in a
    // newline, getline yields no extra empty line at the end. The loop below indexes both lists
    // and needs the equal sizes.
    ASSERT_EQ(lines.size(), expected.size()) << log;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(ToolTest::MatchesShape(lines[i], expected[i])) << lines[i];

    // With logging off nothing is written and no time is shown.
    const std::string before = ReadFile(LogPath());
    Outcome quiet = RunTool({"-s", "-file" + root + "/.hidden", "-log:FALSE"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find("Time: "), std::string::npos);
    EXPECT_EQ(quiet.out.find("Log file: "), std::string::npos);
    EXPECT_EQ(ReadFile(LogPath()), before);
    // A second logged run appends its own banner.
    ASSERT_EQ(RunTool({"-s", "-file" + root + "/sub/a.bin"}).status, 0);
    std::string both = ReadFile(LogPath());
    // The earlier log must remain byte for byte at the front. The searches that follow start at
    // before.size(), so the first run's banner and time cannot satisfy them.
    EXPECT_EQ(both.substr(0, before.size()), before);
    EXPECT_NE(both.find("Time: ", before.size()), std::string::npos);
    EXPECT_NE(both.find("*             Tresora 2 - CLP            *", before.size()),
              std::string::npos);
}

TEST_F(Tool, AnEncryptedFileWhoseOriginalStaysIsToldAsSuch) {
    // A second name shares the plaintext's contents: shredding it would destroy that file too.
    const std::string file = root + "/top.txt";
    const std::string other = dir / "other name.txt";
    // The hard link raises the file's link count to 2. Encrypting still works and leaves a
    // complete .t2p file, but the original stays, so the file counts as failed and the status is
    // 1.
    ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
    Outcome o = RunTool({"-p" + kPassword, "-e", "-file" + file});
    EXPECT_EQ(o.status, 1) << Describe(o);
    EXPECT_NE(o.err.find("Encrypted to " + file + ".t2p, but the original could not be shredded: "
                         "The file has other names (hard links)"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("Encryption failed"), std::string::npos) << o.err;
    // The shredder's own report keeps its line.
    EXPECT_NE(o.err.find("An error occured while processing file: " + file + "\n"), std::string::npos)
        << o.err;
    EXPECT_NE(o.out.find("\n\n\n0 files encrypted, 1 Failed\n"), std::string::npos) << o.out;
    EXPECT_EQ(ReadFile(file), "top level\n");
    EXPECT_EQ(ReadFile(other), "top level\n");
    const std::string encrypted = ReadFile(file + ".t2p");
    // Guards the next line: with fewer than five bytes the unsigned subtraction would wrap around.
    ASSERT_GT(encrypted.size(), 5u);
    EXPECT_EQ(encrypted.substr(encrypted.size() - 5), "<tkk>");
    // The log keeps the result text of a file that could not be destroyed.
    EXPECT_NE(ReadFile(LogPath()).find("\nEncryption failed : Could not destory file\n"),
              std::string::npos);
}

// Files of a batch are encrypted side by side; what is told of each keeps the order of the
// list. Here the batch fills by its size after 13 files of 5 MiB (larger files go one at a
// time), the small files after them are encrypted side by side, partly in the next batch, a
// file larger than one piece of the cipher goes through, and failures sit between files that
// succeed.
TEST_F(Tool, FilesEncryptedSideBySideAreToldInTheirOrder) {
    const std::string many = dir / "Many";
    fs::create_directories(many);
    std::vector<std::string> files;
    // Indexes 0 to 12 are the big files, 13 is the huge one and 14 to 43 are the small ones, 44
    // files in all. The sizes below are chosen by these indexes.
    for (int i = 0; i < 13; ++i) files.push_back(many + "/big " + std::to_string(i));
    files.push_back(many + "/huge");
    for (int i = 0; i < 30; ++i) files.push_back(many + "/small " + std::to_string(i));
    std::map<std::string, std::string> contents;
    for (size_t i = 0; i < files.size(); ++i) {
        // The index is appended to the fill, so 8 bytes are held back to keep the big files under
        // 5 MiB: 5242872 plus one or two digits. The fill letter repeats after 26 files, as with 0
        // and 26, and the appended index still tells such files apart.
        const size_t size = i < 13 ? (5u << 20) - 8 : i == 13 ? 6u << 20 : 100 + i;
        contents[files[i]] = std::string(size, char('a' + i % 26)) + std::to_string(i);
        WriteFile(files[i], contents[files[i]]);
    }
    // A missing file and one whose contents another name shares fail, each at its place.
    const std::string missing = many + "/small 7 missing";
    // Small 7 is at index 21, so the missing file goes between small 7 and small 8. It is added
    // after the writing loop and therefore has no entry in contents; the list now holds 45 names.
    files.insert(files.begin() + 22, missing);
    const std::string linked = many + "/small 20";
    ASSERT_EQ(link(linked.c_str(), (dir / "second name").c_str()), 0);

    std::vector<std::string> args = {"-p" + kPassword, "-e"};
    for (const std::string& f : files) args.push_back("-file" + f);
    // Remembers where this run's part of the log will begin, so entries from before are left out
    // of the comparison.
    const size_t logged = fs::exists(LogPath()) ? ReadFile(LogPath()).size() : 0;
    Outcome o = RunTool(args);
    EXPECT_EQ(o.status, 1) << Describe(o);
    std::vector<std::string> expected;
    for (const std::string& f : files) {
        // The expected lines follow the order of the arguments, with each failure right after its
        // own file. A tool that logged files as they finished would mix these up, because small
        // files are done long before big ones.
        expected.push_back("Encrypting file: " + f);
        if (f == missing) expected.push_back("Encryption failed : File does not exists");
        if (f == linked) expected.push_back("Encryption failed : Could not destory file");
    }
    std::vector<std::string> told;
    std::istringstream log(ReadFile(LogPath()).substr(logged));
    // Both kinds of line wanted here, "Encrypting file: " and "Encryption failed", start with
    // "Encrypt"; the banner, times and summary do not.
    for (std::string line; std::getline(log, line);)
        if (line.rfind("Encrypt", 0) == 0) told.push_back(line);
    EXPECT_EQ(told, expected);
    // 45 names less the missing and the linked one gives 43 files encrypted.
    EXPECT_NE(o.out.find("\n\n\n" + std::to_string(files.size() - 2) + " files encrypted, 2 Failed\n"),
              std::string::npos)
        << o.out;

    // Every encrypted file holds its own original.
    EXPECT_TRUE(ReadFile(linked) == contents[linked]);
    // The original of this file was kept. It has to go before decrypting, or the decrypted file
    // would get another name and the final count would be 45 instead of 44.
    ASSERT_EQ(unlink(linked.c_str()), 0);
    Outcome d = Decrypt(many);
    EXPECT_EQ(d.status, 0) << Describe(d);
    for (const auto& [path, text] : contents) EXPECT_TRUE(ReadFile(path) == text) << path;
    EXPECT_EQ(Snapshot(many).size(), contents.size());
}

TEST_F(Tool, AnUnwritableLogIsToldOnceAndTheRunGoesOn) {
    const std::string notAFolder = dir / "state-is-a-file";
    WriteFile(notAFolder, "");
    // The variable is changed for the tool alone, so LogPath and the other tests keep their
    // folder. Since the state folder is a regular file, no folder can be made below it.
    Outcome o = ToolTest::RunTool(ToolTest::Launch{
        {"-s", "-file" + root + "/top.txt"}, {{"XDG_STATE_HOME", notAFolder}}, {}});
    // A log that cannot be written does not count as a failed file, so the status stays 0. The
    // time is still shown, but no log path is, as there is no log to point to.
    EXPECT_EQ(o.status, 0) << Describe(o);
    EXPECT_FALSE(fs::exists(root + "/top.txt"));
    EXPECT_EQ(o.out.find("Log file: "), std::string::npos);
    EXPECT_NE(o.out.find("Time: "), std::string::npos);
    std::string prefix = "Cannot write the log file " + notAFolder + "/tresora2pro/Tresora.log: ";
    EXPECT_EQ(o.err.rfind(prefix, 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

// The password given with -p disappears from the process list while the run goes on: the
// run is held up by a full output pipe that the test does not read until it has looked.
TEST_F(Tool, ThePasswordLeavesTheProcessList) {
    // The output has to outgrow the pipe. Each name has at least 37 characters, so 300 lines that
    // name their file come to more than 11100 bytes against the 4096 asked for.
    for (int i = 0; i < 300; ++i)
        WriteFile(root + "/sub/file with a fairly long name number " + std::to_string(i), "x");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The kernel may round the size up, so the size it returns is the one compared with the output
    // later.
    const int pipeSize = fcntl(out[0], F_SETPIPE_SZ, 4096);
    ASSERT_GT(pipeSize, 0);
    const std::string secret = "-pSecretValue123";
    pid_t pid = fork();
    // Started by hand, because the test must leave the output unread while the tool runs. Standard
    // error goes to /dev/null, so the tool can block on the pipe alone.
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        close(out[0]);
        std::string tool = ToolTest::ToolPath();
        execl(tool.c_str(), tool.c_str(), "-s", secret.c_str(), ("-folder" + root).c_str(),
              "-log:false", (char*)nullptr);
        // Reached when execl fails. _exit ends the child without running the exit handlers or
        // flushing the buffers copied from the test process.
        _exit(127);
    }
    // While the test holds a write end, read would never report the end of the output and the loop
    // below would not finish.
    close(out[1]);
    // The program wipes the password before it writes anything, and it writes more than the
    // pipe holds: once its first output has arrived it is past the wipe, and it cannot end
    // before the test reads. The wait is bounded only so that a program that never writes
    // fails the test instead of hanging it.
    pollfd ready{out[0], POLLIN, 0};
    const bool wrote = poll(&ready, 1, 60000) == 1 && (ready.revents & POLLIN);
    // Has to be read before the pipe is emptied, while the tool is still blocked and its process
    // entry exists.
    std::string cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::string rest;
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) rest.append(buf, size_t(n));
    close(out[0]);
    int raw = 0;
    // Waiting before the output is read would block both sides: the tool on the full pipe, the
    // test on the tool. The checks come after this, so a failing one leaves no child behind.
    waitpid(pid, &raw, 0);
    ASSERT_TRUE(wrote) << "the program wrote nothing";
    ASSERT_GT(rest.size(), size_t(pipeSize)) << "the program could end before the look";
    EXPECT_EQ(cmdline.find("SecretValue123"), std::string::npos);
    // The argument right after the password's is no part of it.
    EXPECT_NE(cmdline.find("-folder" + root), std::string::npos) << "other arguments stay";
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
}

TEST_F(Tool, NoCoreFileCanHoldThePassword) {
    // Before it reads a password the tool forbids core dumps: its core file limit is 0, even
    // where the limit it was started with allows them.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &saved), 0);
    rlimit allowed = saved;
    // Raises the soft limit to the hard one, which needs no privilege. The tool inherits it, so a
    // 0 seen later was set by the tool unless the hard limit was already 0.
    allowed.rlim_cur = saved.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &allowed), 0);
    ToolTest::TerminalRun t(ToolTest::Launch{{"-e", "-folder" + root}, {}, {}});
    setrlimit(RLIMIT_CORE, &saved);
    // At the prompt the tool has not yet received a password, so limits read now show what was in
    // force before there was one.
    ASSERT_TRUE(t.WaitFor("Password: ")) << t.Output();
    std::ifstream limits("/proc/" + std::to_string(t.Pid()) + "/limits");
    std::string line, core;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) core = line;
    // After the row's name come the soft and then the hard limit. Both must be 0, since a soft
    // limit alone could be raised again.
    std::istringstream fields(core.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0") << core;
    EXPECT_EQ(hard, "0") << core;
    // The character that Ctrl-C sends: it ends the run at the prompt, and no password is ever
    // typed.
    t.Type("\x03");
    t.Finish();
}

TEST_F(Tool, AsksForThePasswordOnATerminal) {
    {
        // Encrypting asks twice, as a mistyped password would make the files unreadable. The three
        // blocks build on each other: this one encrypts the tree, the next must leave it so, and
        // the last decrypts it with the same password.
        ToolTest::TerminalRun t(ToolTest::Launch{{"-e", "-folder" + root}, {}, {}});
        ASSERT_TRUE(t.WaitFor("Password: ")) << t.Output();
        t.Type("typed secret\n");
        ASSERT_TRUE(t.WaitFor("Confirm password: ")) << t.Output();
        t.Type("typed secret\n");
        EXPECT_EQ(t.Finish(), 0) << t.Output();
        // A terminal with echo on would send the typed text back into the output.
        EXPECT_EQ(t.Output().find("typed secret"), std::string::npos) << "echo was on";
        EXPECT_NE(t.Output().find("6 files encrypted, 0 Failed"), std::string::npos);
    }
    {
        // A mismatch touches nothing.
        auto encrypted = Snapshot(root);
        ToolTest::TerminalRun t(ToolTest::Launch{{"-e", "-folder" + root}, {}, {}});
        ASSERT_TRUE(t.WaitFor("Password: "));
        t.Type("one secret\n");
        ASSERT_TRUE(t.WaitFor("Confirm password: "));
        t.Type("another one\n");
        // Differing passwords end with status 2, the one for refusals, not with 1 as for failed
        // files.
        EXPECT_EQ(t.Finish(), 2) << t.Output();
        EXPECT_NE(t.Output().find("The passwords do not match."), std::string::npos);
        EXPECT_EQ(Snapshot(root), encrypted);
    }
    {
        // Decrypting asks once.
        ToolTest::TerminalRun t(ToolTest::Launch{{"-d", "-folder" + root}, {}, {}});
        ASSERT_TRUE(t.WaitFor("Password: "));
        t.Type("typed secret\n");
        EXPECT_EQ(t.Finish(), 0) << t.Output();
        EXPECT_EQ(t.Output().find("Confirm password: "), std::string::npos);
    }
    EXPECT_EQ(Snapshot(root), original);
}

// On a terminal a live line on standard error shows the files and bytes done and the file in
// hand; it is cleared before each line of the run, so every line still starts with its own
// text. Elsewhere nothing of it is written.
TEST_F(Tool, ALiveLineOnATerminalNeverMixesWithTheLines) {
    ToolTest::TerminalRun t(ToolTest::Launch{{"-p" + kPassword, "-e", "-folder" + root, "-log:false"}, {}, {}});
    EXPECT_EQ(t.Finish(), 0) << t.Output();
    const std::string& out = t.Output();
    // The return goes to the start of the row and the escape sequence erases to its end. The first
    // live line already knows the total of 6 files while nothing is done yet.
    EXPECT_NE(out.find("\r\x1b[K[0/6] 0 B  Encrypting: "), std::string::npos) << out;
    size_t told = 0;
    for (size_t start = 0, end; start < out.size(); start = end + 1) {
        end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        // Keeps what is visible after the last erase; the sequence is 3 characters long. A piece
        // such as "[0/6] 0 B  Encrypting: a", an erase, then "Encrypting: a" is cut to
        // "Encrypting: a", so a live line that was not erased would show up in front.
        const size_t cleared = line.rfind("\x1b[K");
        if (cleared != std::string::npos) line = line.substr(cleared + 3);
        if (line.find("Encrypting: ") == std::string::npos) continue;
        EXPECT_EQ(line.rfind("Encrypting: ", 0), 0u) << line;
        ++told;
    }
    EXPECT_EQ(told, 6u);
    // Neither stream of this run is a terminal, so no escape character may appear in them.
    Outcome piped = Decrypt(root);
    EXPECT_EQ(piped.err.find('\x1b'), std::string::npos) << piped.err;
    EXPECT_EQ(piped.out.find('\x1b'), std::string::npos) << piped.out;
}

// Carries both paths through the single void pointer that the callback receives.
struct UnprivilegedRun {
    std::string root;
    std::string config;
};

// Runs the tool without privileges, because root could read a folder whatever its mode. The result
// is the tool's status, or 100 if the folder was not reported, a value apart from the tool's own
// 0, 1 and 2.
int RunToolUnprivileged(void* arg) {
    auto* u = static_cast<UnprivilegedRun*>(arg);
    setenv("XDG_CONFIG_HOME", u->config.c_str(), 1);
    Outcome o = RunTool({"-s", "-folder" + u->root, "-log:false"});
    if (o.out.find("Cannot read folder: " + u->root + "/locked (Permission denied)") ==
        std::string::npos)
        return 100;
    return o.status;
}

TEST_F(Tool, AFolderThatCannotBeReadFailsTheRun) {
    const std::string tree = dir / "shared";
    fs::create_directories(tree + "/locked");
    WriteFile(tree + "/ok.txt", "ok");
    WriteFile(tree + "/locked/x", "x");
    const std::string config = dir / "config";
    fs::create_directories(config);
    // The unprivileged user must be able to pass through these folders and delete from them, and
    // removing a file takes write permission on its folder. The explicit chmod also makes the
    // modes independent of the umask.
    for (const std::string& p : {dir.path(), tree, config}) chmod(p.c_str(), 0777);
    chmod((tree + "/ok.txt").c_str(), 0666);
    // Locked last, after the file inside was written. Mode 0 denies listing and entering, so the
    // tool must report the folder, still shred ok.txt and end with status 1.
    chmod((tree + "/locked").c_str(), 0);
    UnprivilegedRun u{tree, config};
    EXPECT_EQ(TestSupport::RunAsUnprivileged(RunToolUnprivileged, &u), 1);
    EXPECT_FALSE(fs::exists(tree + "/ok.txt"));
    EXPECT_TRUE(fs::exists(tree + "/locked/x"));
}

}  // namespace
