/*
 * Checks that library backups are written, restored and pruned without losing data, on real
 * folders and partly in child processes that are limited or killed. Each test starts with an
 * account folder holding a tree file and a library file. LibraryBackup packs the two into one
 * archive in a target folder, AutoBackup does so in the account's backups folder and prunes old
 * archives, and RestoreLibraryBackup puts an archive's files back. An outside oracle reads and
 * builds zip files, so a mistake shared by writer and reader would still show.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <regex>

#include "app/library/LibraryBackup.h"
#include "app/library/LibraryStore.h"
#include "core/settings/RegistrySettings.h"
#include "platform/Prompt.h"
#include "tests/app/library/Oracle.h"
#include "tests/support/TempDir.h"

namespace {

using LibraryTest::Hex;
using LibraryTest::Oracle;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::ScriptedPrompt;
namespace fs = std::filesystem;

// The same seed gives the same bytes, so a failure repeats. Random bytes hardly compress, which
// keeps an archive about as large as its input.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Folders and links count as names too, so an exact match with the expected list also proves that
// no temporary file stayed behind.
std::vector<std::string> Names(const CString& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class Backups : public ::testing::Test {
protected:
    void SetUp() override {
        account = dir / "account";
        dest = dir / "dest";
        fs::create_directories(account);
        fs::create_directories(dest);
        tree = "<?xml version=\"1.0\"?>\r\n<XML />\r\n";
        lib = RandomBytes(5000, 1);
        WriteFile(account + "/" + kTreeFileName, tree);
        WriteFile(account + "/" + kLibraryFileName, lib);
    }
    CString TreePath() const { return account + "/" + kTreeFileName; }
    CString LibPath() const { return account + "/" + kLibraryFileName; }

    TempDir dir;
    CString account, dest;
    std::string tree, lib;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>(PromptAnswer::Ok);
    Tresora::Platform::ScopedPrompt scoped{prompt};
};

TEST_F(Backups, ArchiveHoldsTheTwoFilesInOrderAndNothingElseIsLeft) {
    const CString name = LibraryBackup::MakeBackupName();
    EXPECT_TRUE(std::regex_match(name, std::regex("T2Library-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d")))
        << name;
    LibraryBackup job(account, dest, name);  // no trailing '/'
    ASSERT_TRUE(job.Backup()) << job.ErrorText();
    EXPECT_EQ(job.ArchivePath(), dest + "/" + name + ".t2back");
    EXPECT_EQ(Names(dest), std::vector<std::string>{name + ".t2back"});
    // The oracle prints entry names and hex contents in archive order: the tree file comes first.
    EXPECT_EQ(Oracle({"zip-list", job.ArchivePath()}),
              "[[\"Tresora2Professional.t2f\", \"" + Hex(tree) +
                  "\"], [\"Tresora2Professional.t2L\", \"" + Hex(lib) + "\"]]");
    EXPECT_EQ(prompt->Count(), 0u);

    // A missing library file makes no archive and says why.
    fs::remove(LibPath());
    LibraryBackup missing(account, dest + "/", "other");
    EXPECT_FALSE(missing.Backup());
    EXPECT_FALSE(fs::exists(dest + "/other.t2back"));
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_NE(prompt->Requests()[0].text.find("No such file"), std::string::npos);
}

TEST_F(Backups, ArchivesFromPythonRestore) {
    const std::string newTree = "<XML/>", newLib = RandomBytes(3000, 2);
    for (const char* method : {"stored", "deflated"}) {
        const CString zip = dir / (std::string(method) + ".t2back");
        ASSERT_EQ(Oracle({"make-zip", zip, method, "Tresora2Professional.t2f=" + Hex(newTree),
                          "Tresora2Professional.t2L=" + Hex(newLib)}),
                  "");
        // Puts the old contents back, or the deflated round could pass on what the stored round
        // restored.
        WriteFile(TreePath(), tree);
        WriteFile(LibPath(), lib);
        const auto cwd = fs::current_path();
        CString reason;
        EXPECT_TRUE(RestoreLibraryBackup(zip, account, &reason)) << reason;
        EXPECT_EQ(ReadFile(TreePath()), newTree);
        EXPECT_EQ(ReadFile(LibPath()), newLib);
        EXPECT_EQ(fs::current_path(), cwd);
        EXPECT_EQ(Names(account), (std::vector<std::string>{kLibraryFileName, kTreeFileName}));
    }
    // Only the library file in the archive: only the library file replaced.
    const CString only = dir / "only.t2back";
    // The library file holds newLib at this point, so finding lib afterwards proves the
    // replacement.
    Oracle({"make-zip", only, "deflated", "Tresora2Professional.t2L=" + Hex(lib)});
    WriteFile(TreePath(), tree);
    EXPECT_TRUE(RestoreLibraryBackup(only, account));
    EXPECT_EQ(ReadFile(LibPath()), lib);
    EXPECT_EQ(ReadFile(TreePath()), tree);
}

TEST_F(Backups, AnythingBeyondTheTwoFilesReplacesNothing) {
    const std::string t = "Tresora2Professional.t2f=" + Hex("new tree");
    const std::string l = "Tresora2Professional.t2L=" + Hex("new library");
    // Apart from the empty archive, each row holds at least one entry that would be accepted
    // alone, so the rest of the row must condemn it. {t, t} has the right number of entries but
    // repeats a name. The rows that begin with t show that no file is replaced before the whole
    // archive has been judged.
    const std::vector<std::vector<std::string>> archives = {
        {t, "../x=" + Hex("x")},
        {"/abs=" + Hex("x"), l},
        {t, l, "third=" + Hex("x")},
        {t, l, "T2PID0x1001.dat.t2p=" + Hex("x")},
        {t, "sub/Tresora2Professional.t2L=" + Hex("x")},
        {t, t},
        {},
    };
    int i = 0;
    for (const auto& entries : archives) {
        // i moves on here, so the messages below count from 1: bad0.t2back is reported as 1.
        const CString zip = dir / ("bad" + std::to_string(i++) + ".t2back");
        std::vector<std::string> args{"make-zip", zip, "stored"};
        args.insert(args.end(), entries.begin(), entries.end());
        Oracle(args);
        CString reason;
        EXPECT_FALSE(RestoreLibraryBackup(zip, account, &reason)) << i;
        EXPECT_FALSE(reason.empty()) << i;
        EXPECT_EQ(ReadFile(TreePath()), tree) << i;
        EXPECT_EQ(ReadFile(LibPath()), lib) << i;
        // "../x" taken from the account folder would land here.
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_FALSE(fs::exists(account + "/sub"));
    }
    EXPECT_EQ(Names(account), (std::vector<std::string>{kLibraryFileName, kTreeFileName}));

    // A bad CRC, and an entry that says it is larger than the bound.
    const CString good = dir / "good.t2back";
    // Stored, not deflated, so that "new library" can be found and altered as plain bytes; its
    // recorded CRC then no longer fits.
    Oracle({"make-zip", good, "stored", t, l});
    std::string bytes = ReadFile(good);
    std::string badCrc = bytes;
    const size_t data = badCrc.find("new library");
    ASSERT_NE(data, std::string::npos);
    badCrc[data] = 'N';
    std::string big = bytes;
    // The signature searched for begins a central directory header, where the uncompressed size is
    // the four bytes at offset 24. Both entries are made to claim 268435457 bytes, one over 256
    // MiB, while the real data stays small.
    for (size_t p = big.find("PK\x01\x02"); p != std::string::npos; p = big.find("PK\x01\x02", p + 4)) {
        const uint32_t huge = (256u << 20) + 1;
        std::memcpy(&big[p + 24], &huge, 4);
    }
    for (const auto& content : {badCrc, big, std::string("not a zip")}) {
        WriteFile(dir / "b.t2back", content);
        CString reason;
        EXPECT_FALSE(RestoreLibraryBackup(dir / "b.t2back", account, &reason));
        EXPECT_EQ(ReadFile(TreePath()), tree);
        EXPECT_EQ(ReadFile(LibPath()), lib);
    }
    for (const auto& r : prompt->Requests())
        EXPECT_EQ(r.text.rfind("Could not restore backup file", 0), 0u) << r.text;
}

TEST_F(Backups, PruningKeepsTheTenNewestArchivesOnly) {
    // With the new archive these make 10, 11 and 16: none, one and six of the old ones have to go.
    for (int existing : {9, 10, 15}) {
        const CString backups = account + "/backups";
        fs::remove_all(backups);
        fs::create_directories(backups);
        std::vector<std::string> made;
        for (int i = 0; i < existing; ++i) {
            // Seconds run from 10 upwards to stay at two digits, so name order is also age order,
            // and the year keeps them all older than the new archive.
            const std::string n = "T2Library-2020-01-01-00-00-" + std::to_string(10 + i) + ".t2back";
            WriteFile(backups + "/" + n, "old");
            made.push_back(n);
        }
        // Foreign files, a folder and a link with the archive form are never touched.
        WriteFile(backups + "/notes.txt", "x");
        WriteFile(backups + "/T2Library-x.zip", "x");
        fs::create_directories(backups + "/T2Library-dir.t2back");
        fs::create_symlink(backups + "/notes.txt", backups + "/T2Library-link.t2back");
        RegistrySettings::Instance().lastbackupdate = "01/01/2000 00:00:00";
        ASSERT_TRUE(LibraryBackup::AutoBackup(account));
        EXPECT_NE(RegistrySettings::Instance().GetLastBackupDate(), "01/01/2000 00:00:00");
        const auto names = Names(backups);
        size_t archives = 0;
        // Counts archives by the start of their year, which leaves out the x, dir and link names.
        for (const auto& n : names) archives += n.rfind("T2Library-20", 0) == 0;
        EXPECT_EQ(archives, std::min(existing + 1, 10)) << existing;
        // The oldest went first.
        const size_t removed = existing + 1 - archives;
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(std::count(names.begin(), names.end(), made[i]), i < removed ? 0 : 1)
                << existing << " " << made[i];
        for (const char* foreign : {"notes.txt", "T2Library-x.zip", "T2Library-dir.t2back",
                                    "T2Library-link.t2back"})
            EXPECT_EQ(std::count(names.begin(), names.end(), foreign), 1) << foreign;
    }
}

TEST_F(Backups, FullDiskMakesNoArchiveAndKeepsTheDate) {
    // Well above the 50000-byte limit set in the child, and random, so compression cannot bring
    // the archive below it.
    WriteFile(LibPath(), RandomBytes(200000, 3));
    RegistrySettings::Instance().lastbackupdate = "01/01/2000 00:00:00";
    // The file size limit applies to a whole process and an ordinary user cannot raise it again,
    // so a child takes it.
    const pid_t pid = fork();
    if (pid == 0) {
        // Without this the signal would kill the child; ignored, the write fails with EFBIG
        // instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &lim);
        Tresora::Platform::ScopedPrompt quiet(std::make_shared<ScriptedPrompt>());
        // Exit status 0 means that AutoBackup failed, as wanted. _exit skips destructors, so the
        // child does not tear down the fixture it shares with the parent.
        _exit(LibraryBackup::AutoBackup(account) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The folder has been made, yet no partial archive stays in it.
    EXPECT_TRUE(Names(account + "/backups").empty());
    EXPECT_EQ(RegistrySettings::Instance().GetLastBackupDate(), "01/01/2000 00:00:00");
}

TEST_F(Backups, KillDuringBackupLeavesOldOrNewArchiveWhole) {
    // Two accounts with different files back up under one name in turn.
    const CString other = dir / "other";
    fs::create_directories(other);
    WriteFile(other + "/" + kTreeFileName, "<XML/>");
    WriteFile(other + "/" + kLibraryFileName, RandomBytes(400000, 4));
    const CString accounts[2] = {account, other};
    std::string expected[2];
    for (int i = 0; i < 2; ++i) {
        LibraryBackup job(accounts[i], dest, "same");
        ASSERT_TRUE(job.BackupQuietly());
        // Comparing bytes later works because equal input files give an equal archive, whatever
        // the time of the backup.
        expected[i] = ReadFile(job.ArchivePath());
    }
    std::mt19937 rng(7);
    for (int run = 0; run < 50; ++run) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0;; ++i) LibraryBackup(accounts[i % 2], dest, "same").BackupQuietly();
        }
        // Up to 4999 microseconds, so the kill falls at varying points of the backup.
        usleep(rng() % 5000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // The finished archive is checked, not the folder: a killed child has no chance to clean
        // up after itself.
        const std::string now = ReadFile(dest + "/same.t2back");
        ASSERT_TRUE(now == expected[0] || now == expected[1]) << run;
    }
}

TEST_F(Backups, BackupBeforePruningHasItsOwnName) {
    CString path;
    ASSERT_TRUE(LibraryBackup::BackupBeforePrune(account, path));
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                                 std::regex("T2Library-[-0-9]+-missing\\.t2back")));
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(account + "/backups"));
    // The archive made above carries the "-missing" suffix, and a later AutoBackup with its
    // pruning has to leave it in place.
    ASSERT_TRUE(LibraryBackup::AutoBackup(account));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_NE(LibraryBackup::PruneBackupNote(path).find(path), std::string::npos);
}

}  // namespace
