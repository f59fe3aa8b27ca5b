// The batch operations run through the scripted host: round trips, cancel with rollback from
// the done records, zip archives read back by Python's zipfile and unzip -t, and the
// operations' messages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/accounts/AccountFile.h"
#include "app/notes/NotesRekey.h"
#include "app/notes/SecureNotesStore.h"
#include "app/operations/ProjectChangePassword.h"
#include "app/operations/ProjectDecryptor.h"
#include "app/operations/ProjectEncryptor.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/ProjectTester.h"
#include "app/operations/ProjectZip.h"
#include "app/operations/ScriptedOperationHost.h"
#include "app/operations/TempCopyFolder.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/StagedOutputFile.h"
#include "core/settings/RegistrySettings.h"
#include "core/sfx/SelfExtractor.h"
#include "platform/Process.h"
#include "platform/RuntimeFolder.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// HostFor hands this to the dialog answer, so an encryption and a later decryption through the
// same host agree on the password without further setup.
const CString kPassword = "correct horse battery";

// Repeatable test data: the same size and seed give the same bytes, so a mismatch can be
// reproduced. For seed 1 the first two bytes are 0 + 13 + 1 = 14 and 197 + 13 + 1 = 211; seed 2
// starts with 27 instead. A size of 0 gives an empty string.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 197 + seed * 13 + 1) & 0xFF);
    return s;
}

// What a test file was when MakeFiles made it. A test that changes the file on purpose must change
// this record too, or ExpectRestored will compare with the older state.
struct Original {
    std::string path, data;
    mode_t mode;
    struct timespec mtime;
};

// Files with distinct contents, modes and modification times.
std::vector<Original> MakeFiles(const std::string& folder, const std::vector<std::pair<std::string, size_t>>& specs) {
    std::vector<Original> out;
    // The seed restarts at 1 in every call. Files at the same position in separate calls therefore
    // share byte pattern, mode and time, and differ in content only through their size.
    unsigned seed = 1;
    for (const auto& [name, size] : specs) {
        // Odd seeds get 0640 and even ones 0600, so a run that gives all its outputs one fixed
        // mode cannot pass ExpectRestored when two or more files are made.
        Original o{folder + "/" + name, Bytes(size, seed), mode_t(seed % 2 ? 0640 : 0600), {}};
        WriteFile(o.path, o.data);
        // The mode is set explicitly because the one a new file gets depends on the umask of the
        // test process.
        chmod(o.path.c_str(), o.mode);
        // Times long past, 1000 seconds apart: seed 1 gives 1500001000. An output that merely
        // keeps its creation time is thus told from one whose time was restored.
        struct timespec t[2] = {{1500000000 + seed * 1000, 0}, {1500000000 + seed * 1000, 0}};
        // The time goes on after the write, which would otherwise set it to the present again. The
        // second element of the array is the modification time, the one that is recorded.
        utimensat(AT_FDCWD, o.path.c_str(), t, 0);
        o.mtime = t[1];
        out.push_back(o);
        ++seed;
    }
    return out;
}

// Compares contents, permission bits and modification time with the records. A failed ASSERT
// leaves this helper only: the remaining files go unchecked, but the calling test carries on.
void ExpectRestored(const std::vector<Original>& files) {
    for (const auto& o : files) {
        ASSERT_TRUE(fs::exists(o.path)) << o.path;
        EXPECT_EQ(ReadFile(o.path), o.data) << o.path;
        struct stat st;
        ASSERT_EQ(stat(o.path.c_str(), &st), 0);
        // The mask keeps the setuid, setgid and sticky bits besides the nine permission bits, and
        // drops the file type that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, o.mode) << o.path;
        EXPECT_EQ(st.st_mtim.tv_sec, o.mtime.tv_sec) << o.path;
    }
}

// Full paths of files and folders at any depth, without the folder itself. They are sorted because
// a directory iterator promises no order, and the tests compare two listings with ==.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Both settings belong to one instance for the whole process and so outlive the test that sets
// them. A test that switches one on has to switch it off again, or later tests get other file
// names.
void SetNames(bool obfuscate, bool hideExtensions) {
    RegistrySettings::Instance().Obfuscate = obfuscate ? 1 : 0;
    RegistrySettings::Instance().HideExtensions = hideExtensions ? 1 : 0;
}

// Builds a host whose items stand in the order of the files, named relative to root as in the
// library. The dialog answer is filled in beforehand, so a run never waits for input.
ScriptedOperationHost HostFor(const std::vector<Original>& files, const std::string& root) {
    ScriptedOperationHost host;
    for (const auto& o : files)
        host.items.push_back(ScriptedOperationHost::MakeItem(o.path, fs::relative(o.path, root).string(), "key"));
    // The selection runs backwards: three files give 2, 1, 0. An operation that mixes up positions
    // in the selection with positions in the item list shows up this way.
    for (size_t i = 0; i < files.size(); ++i) host.selected.push_back(files.size() - 1 - i);
    host.dialogAnswer.password = kPassword;
    host.dialogAnswer.hint = "the hint";
    return host;
}

// Runs one operation over the host's selection. The operation is gone on return, and what remains
// is in the host: item paths that follow the files, summaries, updates and dialogs. Summaries pile
// up over several runs, so a test that counts them clears them in between.
template <class Op>
void RunOp(ScriptedOperationHost& host, bool sendTo = false, const std::string& destination = "") {
    Op op(host, true);
    op.sendTo = sendTo;
    op.destination = destination;
    op.Run();
}

}  // namespace

// Three runs share one host: encrypt in place, decrypt copies into another folder, decrypt in
// place. Each relies on the item paths the previous one left, which is why the copying run must
// not change them.
TEST(Operations, EncryptThenDecryptInPlaceRestoresEveryFile) {
    for (int names = 0; names < 4; ++names) {
        SCOPED_TRACE(names);
        SetNames(names & 1, names & 2);
        TempDir dir;
        fs::create_directories(dir / "sub");
        // Sizes 0, 15, 16 and 17 cover the empty file and both sides of a 16-byte boundary, and
        // 5242881 bytes is one more than 5 MiB. The last name tests characters outside ASCII.
        auto files = MakeFiles(dir.path(), {{"zero", 0}, {"fifteen.txt", 15}, {"sixteen", 16}, {"seventeen.bin", 17},
                                            {"sub/big.dat", (5u << 20) + 1}, {"Ünïcødé фото.txt", 100}});
        chmod(files[2].path.c_str(), 0400);  // read-only
        // The record follows the chmod, so the final check demands that a read-only file comes
        // back read-only.
        files[2].mode = 0400;

        ScriptedOperationHost host = HostFor(files, dir.path());
        RunOp<ProjectEncryptor>(host);
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].message, "6 Files encrypted.");
        EXPECT_EQ(host.summaries[0].level, 0);
        for (const auto& o : files) EXPECT_FALSE(fs::exists(o.path)) << "plaintext shredded: " << o.path;
        for (const auto& item : host.items) {
            EXPECT_TRUE(Tresora::Security::HasTrailerTag(item.path)) << item.path;
            EXPECT_EQ(Tresora::Security::ReadPasswordHint(item.path), "the hint");
        }
        EXPECT_EQ(host.updates.size(), files.size());

        // Decrypted copies in another folder, under the folders of their library names: the
        // encrypted files and their entries stay as they are.
        TempDir elsewhere;
        host.summaries.clear();
        RunOp<ProjectDecryptor>(host, true, elsewhere.path());
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].level, 0) << host.summaries[0].message;
        // The updates were not cleared after the encryption, so an unchanged count means the
        // copying run added none of its own.
        EXPECT_EQ(host.updates.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_TRUE(Tresora::Security::HasTrailerTag(host.items[i].path)) << host.items[i].path;
            const std::string copy = elsewhere / fs::relative(files[i].path, dir.path()).string();
            // Comparing inside EXPECT_TRUE keeps a mismatch in the 5 MiB file from printing both
            // contents.
            EXPECT_TRUE(ReadFile(copy) == files[i].data) << copy;
        }

        host.summaries.clear();
        RunOp<ProjectDecryptor>(host);
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].message, "6 Files decrypted.");
        ExpectRestored(files);
        // After the in-place run each item has to point at its original name again, whatever name
        // the encrypted file had under the current settings.
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(host.items[i].path, files[i].path);
    }
    SetNames(false, false);
}

// A plaintext that must outlive its encryption: it has a second name, or it was saved over the
// moment its encrypted file appeared. The encrypted file is made, but the item is not done:
// the plaintext stays as the user left it, its entry stays, and the row names the encrypted
// file and says the original stays.
TEST(Operations, APlaintextTheShredMustLeaveIsAFailedItem) {
    // Either function may be empty, and both are tested before they are called. The hard link has
    // to exist before the run starts, while the two saves have to land in the middle of it.
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> before;  // before the run
        std::function<void(const std::string& path)> saved;   // once its encrypted file is made
    };
    const std::vector<Case> cases = {
        {"second hard link", [](const std::string& p) { ASSERT_EQ(::link(p.c_str(), (p + ".link").c_str()), 0); }, {}},
        {"appended to", {}, [](const std::string& p) { WriteFile(p, ReadFile(p) + " and a saved line"); }},
        {"replaced by a temporary file", {},
         [](const std::string& p) {
             // The rename puts a different file under the same name, as editors do that save
             // through a temporary file. A check that only looks at the name would take it for the
             // file that was encrypted.
             WriteFile(p + ".tmp", "saved by the editor");
             ASSERT_EQ(::rename((p + ".tmp").c_str(), p.c_str()), 0);
         }},
    };
    SetNames(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto files = MakeFiles(dir.path(), {{"kept.txt", 40}, {"other.txt", 30}});
        const std::string kept = files[0].path;
        if (c.before) c.before(kept);
        ScriptedOperationHost host = HostFor(files, dir.path());
        // The save lands the moment the file's encrypted file takes its name.
        std::string savedData = files[0].data;
        // Built by hand and not through RunOp, because the hook has to be set between construction
        // and Run.
        ProjectEncryptor op(host, true);
        op.stageHook = [&](Tresora::Security::FileCipher::Stage stage, CFile*) {
            if (stage != Tresora::Security::FileCipher::Stage::OutputInPlace || !c.saved) return;
            // The hook is called for both files. The first test waits until the encrypted file of
            // kept.txt exists, so the stage of the other file does not trigger the save too early.
            // The second stops a repeat: once savedData differs from the original, the save has
            // been made.
            if (!fs::exists(kept + ".t2p") || savedData != files[0].data) return;
            c.saved(kept);
            // Read back from disk, so the final comparison covers whatever the case wrote. In the
            // hard link case this line is not reached and savedData stays the original contents.
            savedData = ReadFile(kept);
        };
        op.Run();
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].message, "1 File encrypted. 1 File failed");
        EXPECT_NE(host.summaries[0].level, 0);
        const std::string& page = host.summaries[0].page;
        EXPECT_NE(page.find("Encrypted to " + kept + ".t2p, but the original could not be shredded and stays"),
                  std::string::npos)
            << page;
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_EQ(ReadFile(kept), savedData);
        EXPECT_TRUE(Tresora::Security::HasTrailerTag(kept + ".t2p"));
        // Only the other file's entry follows its encrypted file.
        ASSERT_EQ(host.updates.size(), 1u);
        // The first field of an update is the path the entry had before the run, here the
        // plaintext name of the other file.
        EXPECT_EQ(host.updates[0][0], files[1].path);
        EXPECT_FALSE(fs::exists(files[1].path));
    }
}

TEST(Operations, CancelRollsBackFromTheRecords) {
    struct Case {
        bool decrypt, toFolder;
        int cancelAfter;
    };
    // Two directions, in place or to a folder, and four cancel points make 16 cases. With six
    // files, cancelling after 1, 3 or 5 stops the run, while 6 lets it finish and checks that a
    // late cancel undoes nothing.
    const int n = 6;
    std::vector<Case> cases;
    for (bool decrypt : {false, true})
        for (bool toFolder : {false, true})
            for (int k : {1, 3, n - 1, n}) cases.push_back({decrypt, toFolder, k});
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "decrypt " << c.decrypt << " folder " << c.toFolder << " after " << c.cancelAfter);
        TempDir dir;
        fs::create_directories(dir / "src");
        auto files = MakeFiles(dir / "src", {{"a", 10}, {"b", 0}, {"c", 33}, {"d", 4096}, {"e", 17}, {"f", 1}});
        ScriptedOperationHost host = HostFor(files, dir.path());
        // Filled for decryption only. The cancelled case needs the paths from it: each encrypted
        // file must be there again under the same name.
        std::map<std::string, std::string> before;
        if (c.decrypt) {
            RunOp<ProjectEncryptor>(host);
            host.summaries.clear();
            host.updates.clear();
            for (const auto& item : host.items) before[item.path] = ReadFile(item.path);
        }
        // Taken after the preparing encryption, so for a decryption it lists the encrypted names,
        // which are what a rollback has to bring back.
        const auto sourceListing = Listing(dir / "src");
        host.cancelAfter = c.cancelAfter;
        // The preparing encryption has already read the cancel state for its own files. Without
        // the reset those reads would count towards cancelAfter.
        host.cancelChecks = 0;
        // The list is re-sorted while the run goes on: the run keeps its own snapshot.
        host.onCancelCheck = [&host] { std::reverse(host.items.begin(), host.items.end()); };
        std::string dest = dir / "out";
        // For an in-place case the folder is not made. The path is still passed on, but sendTo is
        // false.
        if (c.toFolder) fs::create_directory(dest);
        if (c.decrypt) RunOp<ProjectDecryptor>(host, c.toFolder, dest);
        else RunOp<ProjectEncryptor>(host, c.toFolder, dest);

        ASSERT_EQ(host.summaries.size(), 1u);
        const bool cancelled = c.cancelAfter < n;
        if (cancelled) {
            EXPECT_EQ(host.summaries[0].message, "Process cancelled.");
            EXPECT_EQ(host.summaries[0].level, 2);
            // Every file is back as it was, under its own name.
            EXPECT_EQ(Listing(dir / "src"), sourceListing);
            if (c.decrypt) {
                for (const auto& [path, data] : before) {
                    ASSERT_TRUE(fs::exists(path)) << path;
                    // Re-encrypted: a fresh IV, but the same password, hint and plaintext.
                    EXPECT_EQ(Tresora::Security::ReadPasswordHint(path), "the hint");
                }
            } else {
                ExpectRestored(files);
            }
            // The copies are gone; the folders made for them stay.
            if (c.toFolder) {
                // Folders may remain in the destination but no file may, which is why each
                // leftover is tested for being a folder instead of asking for an empty listing.
                for (const auto& p : Listing(dest)) EXPECT_TRUE(fs::is_directory(p)) << p;
            }
        } else {
            EXPECT_NE(host.summaries[0].message, "Process cancelled.");
            EXPECT_EQ(host.summaries[0].level, 0);
        }
    }
    // The decrypted files of a cancelled in-place decryption open again with the password.
    TempDir dir;
    auto files = MakeFiles(dir.path(), {{"x", 100}, {"y", 200}, {"z", 300}});
    ScriptedOperationHost host = HostFor(files, dir.path());
    RunOp<ProjectEncryptor>(host);
    host.cancelAfter = 2;
    RunOp<ProjectDecryptor>(host);
    // Zero switches the scripted cancel off, so this run goes to its end. It can only restore the
    // files if the run before left item paths and encrypted files that match.
    host.cancelAfter = 0;
    RunOp<ProjectDecryptor>(host);
    ExpectRestored(files);
}

TEST(Operations, WrongPasswordRowShowsTheHintAndEndsSingleSignOn) {
    TempDir dir;
    auto files = MakeFiles(dir.path(), {{"a", 10}});
    ScriptedOperationHost host = HostFor(files, dir.path());
    RunOp<ProjectEncryptor>(host);
    host.summaries.clear();
    // With single sign-on the run takes the master password without asking. That password differs
    // from the one the file was encrypted with, so the file fails.
    host.singleSignOn = true;
    host.masterPassword = "another password";
    RunOp<ProjectDecryptor>(host);
    // The one dialog counted here belongs to the encryption, which ran before single sign-on was
    // set. The decryption must not add a second.
    EXPECT_TRUE(host.dialogs.size() == 1u) << "no dialog with single sign-on";
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].message, "0 Files decrypted. 1 File failed");
    EXPECT_NE(host.summaries[0].page.find("Password hint: the hint"), std::string::npos);
    // A master password that does not open a file ends single sign-on. Otherwise each later run
    // would use the same password again without giving the user a chance to type another.
    EXPECT_FALSE(host.singleSignOn);
}

// Two questions decide about the dialog: is there a usable password, and is there a folder to
// write to? Five characters, "12345", are too few for single sign-on and bring up the password
// question; six are enough. A missing destination brings up the dialog as well, but without asking
// for a password.
TEST(Operations, PasswordRuleAndDialogs) {
    struct Case {
        bool sso;
        CString master;
        bool sendTo, destExists;
        // The second flag counts only where a dialog is expected; without one there is nothing to
        // compare it with.
        bool expectDialog, expectAskPassword;
    };
    const std::vector<Case> cases = {
        {false, "", false, false, true, true},
        {true, "12345", false, false, true, true},
        {true, "123456", false, false, false, false},
        {true, "123456", true, false, true, false},
        {true, "123456", true, true, false, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ScriptedOperationHost host;
        host.singleSignOn = c.sso;
        host.masterPassword = c.master;
        host.dialogResult = false;  // a cancelled dialog ends the run silently
        ProjectEncryptor op(host, true);
        op.sendTo = c.sendTo;
        op.destination = c.destExists ? dir.path() : dir / "missing";
        op.Run();
        EXPECT_EQ(host.dialogs.size(), c.expectDialog ? 1u : 0u) << c.master;
        if (c.expectDialog) {
            EXPECT_EQ(host.dialogs[0].askPassword, c.expectAskPassword);
        }
        // The host has no items. A run that needs no dialog still goes through and reports once
        // over an empty selection, while one whose dialog is cancelled reports nothing.
        EXPECT_EQ(host.summaries.size(), c.expectDialog ? 0u : 1u);
    }
}

namespace {

// Gives the entry names in archive order, followed by the script's closing "ok" line, so an
// archive without entries yields just "ok". The archive is read by Python and not by the code that
// wrote it, so an error shared by writer and reader cannot hide.
std::vector<std::string> ZipList(const std::string& archive) {
    CString out;
    int code = Tresora::Platform::RunProcess(
        {"python3", std::string(TRESORA_TEST_DATA) + "/../../core/zip/zip_list.py", archive}, out);
    EXPECT_EQ(code, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    // Whatever follows the tab is cut off. The "ok" line has none: find gives npos and substr then
    // keeps the whole line.
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\t')));
    return lines;
}

}  // namespace

TEST(Operations, ZipHoldsEncryptedCopiesUnderLibraryNames) {
    TempDir dir;
    fs::create_directories(dir / "Project/sub");
    auto files = MakeFiles(dir.path(), {{"Project/sub/a.txt", 100}, {"Project/b.txt", 0}, {"c.txt", 5000}});
    ScriptedOperationHost zipHost = HostFor(files, dir.path());
    // HostFor selects backwards, and turning the selection round again gives 0, 1, 2. The archive
    // follows the selection, so the expected names below can stand in the order of the files.
    std::reverse(zipHost.selected.begin(), zipHost.selected.end());
    const std::string archive = dir / "out/archive.zip";
    // The output folder has to exist before the run; a missing one is refused, as the next test
    // shows.
    fs::create_directory(dir / "out");
    zipHost.dialogAnswer.path = archive;
    RunOp<ProjectZip>(zipHost);
    ASSERT_EQ(zipHost.summaries.size(), 1u);
    EXPECT_EQ(zipHost.summaries[0].message, "3 Files were successfully encrypted and added to Zip archive.");
    EXPECT_EQ(zipHost.shownInFolder, std::vector<CString>{archive});
    auto names = ZipList(archive);
    // The plaintext names are kept with their folders and gain ".t2p", and a file of size 0 gets
    // an entry like the others.
    EXPECT_EQ(names, (std::vector<std::string>{"Project/sub/a.txt.t2p", "Project/b.txt.t2p", "c.txt.t2p", "ok"}));
    CString out;
    // unzip -t unpacks each entry in memory and compares its checksum; exit code 0 means it found
    // no error.
    EXPECT_EQ(Tresora::Platform::RunProcess({"unzip", "-tqq", archive}, out), 0);
}

TEST(Operations, ZipRefusalsAndFailures) {
    TempDir dir;
    auto files = MakeFiles(dir.path(), {{"a", 10}});
    // An output folder that cannot be written: the error before any work.
    {
        auto host = HostFor(files, dir.path());
        host.dialogAnswer.path = dir / "missing/archive.zip";
        RunOp<ProjectZip>(host);
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0],
                  "Unable to create Zip archive.  Make sure you have write privileges on the destination folder then "
                  "try again. ");
        // The refusal comes as a message and not as a summary, since no file was worked on.
        EXPECT_TRUE(host.summaries.empty());
        EXPECT_EQ(ReadFile(files[0].path), files[0].data);
    }
    // An output that names a folder is never replaced.
    {
        fs::create_directory(dir / "folder.zip");
        auto host = HostFor(files, dir.path());
        host.dialogAnswer.path = dir / "folder.zip";
        RunOp<ProjectZip>(host);
        EXPECT_TRUE(fs::is_directory(dir / "folder.zip"));
        EXPECT_TRUE(host.summaries.empty());
    }
    // An existing archive is kept when the user says No.
    {
        WriteFile(dir / "old.zip", "old");
        auto host = HostFor(files, dir.path());
        host.dialogAnswer.path = dir / "old.zip";
        // Queued before the run, because the question about the existing file is answered from
        // this list.
        host.answers.push_back(Tresora::Platform::PromptAnswer::No);
        RunOp<ProjectZip>(host);
        EXPECT_EQ(ReadFile(dir / "old.zip"), "old");
        EXPECT_EQ(host.questions.at(0), dir / "old.zip" + " already exists. Would you like to overwrite?");
    }
    // Files already encrypted, or missing: error rows, an archive without entries, no folder shown.
    {
        WriteFile(dir / "enc", "");
        auto encHost = HostFor(MakeFiles(dir / "", {{"enc", 40}}), dir.path());
        RunOp<ProjectEncryptor>(encHost);
        auto host = HostFor({}, dir.path());
        // The host from HostFor({}) brings the password but no files. Its items are one file that
        // is already encrypted and one that does not exist, so both selected rows fail for
        // different reasons.
        host.items = encHost.items;
        host.items.push_back(ScriptedOperationHost::MakeItem(dir / "gone", "gone", "key"));
        host.selected = {0, 1};
        host.dialogAnswer.path = dir / "empty.zip";
        RunOp<ProjectZip>(host);
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].message, "0 Files were successfully encrypted and added to Zip archive. 2 Files failed");
        EXPECT_EQ(host.summaries[0].level, 2);
        EXPECT_NE(host.summaries[0].page.find("File already encrypted"), std::string::npos);
        EXPECT_TRUE(host.shownInFolder.empty());
        // The archive is written even though no file went into it, and it is still a valid zip:
        // the reader finds no entries and ends with "ok".
        EXPECT_EQ(ZipList(dir / "empty.zip"), std::vector<std::string>{"ok"});
    }
}

namespace {

// Gives the self-extractor a small program from memory and puts back the two things its tests
// change for the whole process: the stub provider and PATH.
class SelfExtractorOp : public ::testing::Test {
protected:
    void SetUp() override {
        // The returned span points into the stub member and copies nothing. TearDown therefore has
        // to remove the provider while the fixture still exists.
        CSelfExtractor::SetStubProvider([this](int id) -> std::span<const unsigned char> {
            // An empty span for another id says that there is no such program.
            if (id != SfxStubResourceId) return {};
            return {reinterpret_cast<const unsigned char*>(stub.data()), stub.size()};
        });
        // PATH may be unset, and a null pointer must not go into a string. The value is copied
        // because a later setenv can invalidate what getenv returned.
        oldPath = getenv("PATH") ? getenv("PATH") : "";
    }
    void TearDown() override {
        CSelfExtractor::SetStubProvider(nullptr);
        setenv("PATH", oldPath.c_str(), 1);
    }
    // A stand-in for xdg-email first on PATH that records its arguments, one a line.
    std::string FakeMail(int code) {
        // Puts the script into place, points PATH at it and returns the path of its log. A second
        // call replaces the script and its exit code but adds to the same log.
        std::string bin = dir / "bin";
        fs::create_directories(bin);
        std::string log = dir / "mail.log";
        WriteFile(bin + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log +
                                          "'\nexit " + std::to_string(code) + "\n");
        // Without the execute bits the search through PATH would pass this file over and might
        // find a real xdg-email.
        chmod((bin + "/xdg-email").c_str(), 0755);
        // Built from the saved PATH and not from the current one, so calling this twice does not
        // add the folder twice.
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        return log;
    }
    // 7 + 20 = 27 bytes. The parser is given this length to find where the program ends and the
    // packed data begins.
    std::string stub = "#!stub\n" + std::string(20, 'S');
    std::string oldPath;
    TempDir dir;
};

// Turns "4142" into "AB". The bound i + 1 < size leaves out a single digit at the end and copes
// with an empty string; a character that is no hex digit makes std::stoi throw.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

TEST_F(SelfExtractorOp, ArchiveHoldsEncryptedCopiesReadByAStructParser) {
    fs::create_directories(dir / "lib/Project/sub");
    auto files = MakeFiles(dir / "lib", {{"Project/sub/a.txt", 100}, {"Project/we\\ird.txt", 17}});
    auto host = HostFor(files, dir / "lib");
    const std::string out = dir / "packed.run";
    host.dialogAnswer.path = out;
    RunOp<ProjectSelfExtractor>(host);
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].message, "2 Files were successfully encrypted and added to self extracting file.");
    EXPECT_EQ(host.shownInFolder, std::vector<CString>{out});
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The output is a program the recipient starts, so it needs the execute bits.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The listing of the whole folder has two more names than that of lib: lib itself, which its
    // own listing leaves out, and packed.run. Anything temporary left beside the output would make
    // it three.
    EXPECT_EQ(Listing(dir.path()).size(), Listing(dir / "lib").size() + 2) << "only the output was added";

    CString parsed;
    ASSERT_EQ(Tresora::Platform::RunProcess({"python3", std::string(TRESORA_TEST_DATA) + "/../../core/sfx/sfx_parse.py", out,
                                             std::to_string(stub.size())},
                                            parsed, size_t(16) << 20),
              0)
        << parsed;
    std::istringstream in(parsed);
    std::vector<std::pair<std::string, std::string>> entries;
    // The parser's output is read word by word. An "entry" is followed by four words, the last two
    // being name and data in hex; another tag is followed by one, which is skipped.
    for (std::string tag, a, b, name, data; in >> tag;) {
        if (tag != "entry") {
            in >> a;
            continue;
        }
        in >> a >> b >> name >> data;
        entries.push_back({Unhex(name), Unhex(data)});
    }
    ASSERT_EQ(entries.size(), 2u);
    // Names inside the package use the backslash between folders.
    EXPECT_EQ(entries[0].first, "Project\\sub\\a.txt.t2p");
    // As the backslash separates folders here, one that belongs to the file name turns into an
    // underscore. Left alone, "we\ird.txt" would unpack as a folder "we" with a file "ird.txt".
    EXPECT_EQ(entries[1].first, "Project\\we_ird.txt.t2p");
}

TEST_F(SelfExtractorOp, FailuresKeepTheOldOutput) {
    auto files = MakeFiles(dir.path(), {{"a", 10}});
    const std::string out = dir / "packed.run";
    WriteFile(out, "old");
    // No stub: a level 2 summary with the reason, the old file kept.
    CSelfExtractor::SetStubProvider(nullptr);
    auto host = HostFor(files, dir.path());
    host.dialogAnswer.path = out;
    RunOp<ProjectSelfExtractor>(host);
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].level, 2);
    EXPECT_EQ(host.summaries[0].message, "The self-extracting program is not available.");
    // The missing program has to be noticed before the existing output is touched.
    EXPECT_EQ(ReadFile(out), "old");
    EXPECT_TRUE(host.shownInFolder.empty());
}

TEST_F(SelfExtractorOp, EmailZipsTheProgramAndHandsItToTheMailer) {
    auto files = MakeFiles(dir.path(), {{"a", 10}, {"b", 20}});
    const std::string log = FakeMail(0);
    auto host = HostFor(files, dir.path());
    const std::string out = dir / "mail.run";
    host.dialogAnswer.path = out;
    ProjectSelfExtractor op(host, true);
    // Switches the run from leaving a program on disk to mailing it. It has to be set before Run,
    // hence no RunOp here.
    op.attachment = true;
    op.Run();
    EXPECT_TRUE(host.summaries.empty()) << "an e-mail run shows no summary";
    EXPECT_FALSE(fs::exists(out)) << "only the zip stays";
    ASSERT_EQ(ZipList(out + ".zip"), (std::vector<std::string>{"mail.run", "ok"}));
    // The script logs one argument a line, so these are exactly three arguments, and the path
    // arrives in one piece.
    EXPECT_EQ(ReadFile(log), "--utf8\n--attach\n" + out + ".zip\n");
    EXPECT_TRUE(host.shownInFolder.empty()) << "a sent message opens no folder";
    ASSERT_FALSE(host.questions.empty());
    // 37 is the length of the expected text. Just the start of the message is compared, so the
    // rest of it may change without breaking the test.
    EXPECT_EQ(host.questions.back().substr(0, 37), "Your email attachment is now ready to");

    // A mailer that fails: the message, and the folder instead.
    FakeMail(3);
    auto host2 = HostFor(files, dir.path());
    host2.dialogAnswer.path = out;
    ProjectSelfExtractor op2(host2, true);
    op2.attachment = true;
    op2.Run();
    EXPECT_EQ(host2.questions.back(), "Failed to create email");
    EXPECT_EQ(host2.shownInFolder, std::vector<CString>{out + ".zip"});
}

TEST(Operations, SelfTestWorksOnCopiesOnly) {
    TempDir dir;
    SetNames(false, false);
    auto files = MakeFiles(dir.path(), {{"a.txt", 100}, {"b", 0}, {"c.dat", 70000}});
    auto encHost = HostFor(MakeFiles(dir.path(), {{"enc", 40}}), dir.path());
    RunOp<ProjectEncryptor>(encHost);
    const std::string encrypted = encHost.items[0].path;
    const std::string encryptedBytes = ReadFile(encrypted);
    auto host = HostFor(files, dir.path());
    // The encrypted file is added to the items but not to the selection, which still names three
    // files. It is tested all the same, because false as the second argument makes the run take
    // the whole list: 3 + 1 = 4.
    host.items.push_back(encHost.items[0]);
    ProjectTester op(host, false);
    op.Run();
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].message, "Test Results: Number of tests (4) : Failures (4) : Succeeded (3)");
    EXPECT_EQ(host.summaries[0].level, 0);
    EXPECT_NE(host.summaries[0].page.find("File already encrypted"), std::string::npos);
    EXPECT_TRUE(host.dialogs.empty()) << "no password is asked";
    ExpectRestored(files);
    EXPECT_EQ(ReadFile(encrypted), encryptedBytes);
    // The test may try out names of its own, but must not leave its choice in the settings, which
    // are shared by the whole process.
    EXPECT_EQ((unsigned long)RegistrySettings::Instance().Obfuscate, 0ul) << "the name settings are not written";
    EXPECT_EQ((unsigned long)RegistrySettings::Instance().HideExtensions, 0ul);
    for (const auto& e : fs::directory_iterator(Tresora::Platform::PrivateRuntimeFolder()))
        EXPECT_EQ(e.path().filename().string().find(".tresora-copies"), std::string::npos) << "copies removed";
}

TEST(Operations, FileChecksumIsZlibCrc) {
    TempDir dir;
    WriteFile(dir / "f", "123456789");
    EXPECT_EQ(FileChecksum(dir / "f"), 0xCBF43926u);  // the published CRC-32 check value
    // A file that cannot be read gives 0. An empty file has the same CRC-32, so the value alone
    // does not tell the two apart.
    EXPECT_EQ(FileChecksum(dir / "missing"), 0u);
}

// A full disk (a file-size limit in a forked child, SIGXFSZ ignored): the item that cannot be
// written fails and leaves nothing; an archive that cannot be finished is a level 2 summary
// and keeps the old one.
TEST(Operations, FileSizeLimitFailsCleanly) {
    TempDir dir;
    auto files = MakeFiles(dir.path(), {{"small", 100}, {"big", 300 * 1024}, {"c1", 40 * 1024}, {"c2", 40 * 1024}});
    WriteFile(dir / "out.zip", "old");
    // A lowered hard limit cannot be raised again without privileges. In a child it ends with the
    // child, and the other tests in this process keep theirs.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal ends the process. When it is ignored, the write that crosses the
        // limit fails with an error instead, which is what the operations have to handle.
        signal(SIGXFSZ, SIG_IGN);
        // 64 KiB: the 100-byte file fits and the 300 KiB one does not. For the archive, each 40
        // KiB file fits on its own but the two together do not, so it fails only when partly
        // written.
        struct rlimit limit = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Failed expectations in the child would not reach the parent's test result, so each check
        // has its own bit in the exit code. The seven bits add up to 127 at most, which fits the
        // eight bits of an exit status.
        int bad = 0;
        {
            auto host = HostFor({files[0], files[1]}, dir.path());
            RunOp<ProjectEncryptor>(host);
            if (host.summaries.size() != 1 || host.summaries[0].message != "1 File encrypted. 1 File failed") bad |= 1;
            if (ReadFile(files[1].path) != files[1].data) bad |= 2;
            for (const auto& e : fs::directory_iterator(dir.path()))
                if (e.path().filename().string().rfind(".", 0) == 0) bad |= 4;  // no staged leftovers
        }
        {
            auto host = HostFor({files[2], files[3]}, dir.path());
            host.dialogAnswer.path = dir / "out.zip";
            RunOp<ProjectZip>(host);
            if (host.summaries.size() != 1 || host.summaries[0].level != 2) bad |= 8;
            if (ReadFile(dir / "out.zip") != "old") bad |= 16;
            if (!host.shownInFolder.empty()) bad |= 32;
            for (const auto& e : fs::directory_iterator(dir.path()))
                if (e.path().filename().string().rfind(".", 0) == 0) bad |= 64;
        }
        // _exit runs no destructors. A normal return would destroy the child's copy of dir and
        // remove the folder the parent still uses.
        _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // A value other than 0 names the failed checks: 24 is 8 + 16, an archive run with the wrong
    // summary and a lost old archive.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

// RunChange sets this as the new password each time, so after a run that went through the files
// open with it.
const CString kNewPassword = "new Password 4 files";

// Encrypts files in place with password and hint through the encrypt operation; the host's
// items then point at the encrypted files.
ScriptedOperationHost Encrypted(const std::vector<Original>& files, const std::string& root, const CString& password,
                                const CString& hint) {
    // HostFor fills in the usual password and hint; the next two lines replace them before the run
    // reads them.
    ScriptedOperationHost host = HostFor(files, root);
    host.dialogAnswer.password = password;
    host.dialogAnswer.hint = hint;
    RunOp<ProjectEncryptor>(host);
    // What the preparation left behind is removed, so the caller counts only its own run.
    // cancelChecks matters most: hooks that act on the first or third check rely on counting from
    // 0.
    host.summaries.clear();
    host.updates.clear();
    host.cancelChecks = 0;
    return host;
}

// Whether the encrypted file at path opens with password and holds data.
bool OpensTo(const CString& path, const CString& password, const std::string& data) {
    // Decryption in place replaces the encrypted file, so the attempt is made on a copy. The file
    // in question stays as it is and can be tested with several passwords.
    TempDir copy;
    const CString probe = copy / "probe.t2p";
    fs::copy_file(path, probe);
    ScriptedOperationHost host;
    host.items.push_back(ScriptedOperationHost::MakeItem(probe, "probe.t2p", "key"));
    host.selected.push_back(0);
    host.dialogAnswer.password = password;
    RunOp<ProjectDecryptor>(host);
    // A failed decryption leaves the item at its encrypted name, so the ending shows whether the
    // password was right. Only then are the contents compared.
    return !host.items[0].path.ends_with(".t2p") && ReadFile(host.items[0].path) == data;
}

// Mode 0 changes the selected files, 1 the master password alone, and 2 the master password and
// the library's encrypted files. For the last two, selectedOnly is false.
void RunChange(ScriptedOperationHost& host, int mode, const CString& oldPassword, bool selectedOnly = true) {
    host.newPassword = kNewPassword;
    host.newHint = "new hint";
    host.oldPassword = oldPassword;
    ProjectChangePassword op(host, selectedOnly);
    op.mode = mode;
    // Small chunks make even the 70000-byte file go through more than 17 of them, so the borders
    // between chunks are tested without large files.
    op.chunkSize = 4096;
    op.Run();
}

}  // namespace

// Selected files get the new password and hint, whole and under their names; a file the old
// password does not open, a plain file and a missing one are failed rows and stay as they were.
// Cancel is offered: the run reads it before each file.
TEST(ChangePassword, SelectedFilesAreReKeyedAndFailuresKeepTheirFiles) {
    TempDir dir;
    auto files = MakeFiles(dir.path(), {{"a.txt", 0}, {"b.bin", 17}, {"c.dat", 70000}});
    auto other = MakeFiles(dir.path(), {{"other.txt", 33}});
    auto plain = MakeFiles(dir.path(), {{"plain.txt", 20}});
    ScriptedOperationHost host = Encrypted(files, dir.path(), kPassword, "old hint");
    // A second host with another password. Its encrypted file joins the list below and is the one
    // that the old password does not open.
    ScriptedOperationHost otherHost = Encrypted(other, dir.path(), "someone else's", "their hint");
    std::map<CString, std::string> before;
    for (const auto& item : otherHost.items) before[item.path] = ReadFile(item.path);
    host.items.push_back(otherHost.items[0]);
    host.items.push_back(ScriptedOperationHost::MakeItem(plain[0].path, "plain.txt", "key"));
    host.items.push_back(ScriptedOperationHost::MakeItem(dir / "gone.t2p", "gone.t2p", "key"));
    // Positions 0 to 2 open with the old password. Position 3 has another password, 4 is not
    // encrypted and 5 does not exist, which makes three changed and three failed.
    host.selected = {0, 1, 2, 3, 4, 5};

    RunChange(host, 0, kPassword);
    EXPECT_TRUE(host.cancelShown);
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].message, "3 files were changed, 3 files failed");
    EXPECT_EQ(host.summaries[0].level, 2);
    // The row shows the hint stored in the file that failed, not the one the user has just entered
    // for the new password.
    EXPECT_NE(host.summaries[0].page.find(" Password hint: their hint"), std::string::npos);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(Tresora::Security::ReadPasswordHint(host.items[i].path), "new hint");
        EXPECT_TRUE(OpensTo(host.items[i].path, kNewPassword, files[i].data)) << files[i].path;
    }
    EXPECT_EQ(ReadFile(otherHost.items[0].path), before[otherHost.items[0].path]);
    EXPECT_EQ(ReadFile(plain[0].path), plain[0].data);
    EXPECT_FALSE(fs::exists(dir / "gone.t2p"));
    std::vector<std::string> names = Listing(dir.path());
    // Three re-keyed files, the one with the other password and the plain one make five.
    EXPECT_EQ(names.size(), 5u) << "nothing left beside the files";

    // All done: a plain message, no summary.
    ScriptedOperationHost again = host;
    again.summaries.clear();
    again.selected = {0, 1, 2};
    // The old and the new password are the same here, which is allowed: the files are simply
    // written again.
    RunChange(again, 0, kNewPassword);
    EXPECT_TRUE(again.summaries.empty());
    ASSERT_FALSE(again.questions.empty());
    EXPECT_EQ(again.questions.back(), "The selected files have been updated with your new password");

    // Extensions hidden now: the file takes the name an encryption gives it, and its library
    // entry follows it.
    ScriptedOperationHost hidden = again;
    hidden.updates.clear();
    hidden.selected = {0};
    SetNames(false, true);
    RunChange(hidden, 0, kNewPassword);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would skip
    // a reset further down.
    SetNames(false, false);
    ASSERT_EQ(hidden.updates.size(), 1u);
    // An update holds the old path, the new path and the folder key. The file "a.txt.t2p" becomes
    // "a.t2p", as an encryption with hidden extensions would name it.
    EXPECT_EQ(hidden.updates[0], (std::vector<CString>{host.items[0].path, dir / "a.t2p", host.items[0].folderKey}));
    EXPECT_FALSE(fs::exists(host.items[0].path));
    EXPECT_TRUE(OpensTo(dir / "a.t2p", kNewPassword, files[0].data));
}

// The master password: a wrong old password, a notes store or an account file that cannot be
// changed leave everything as it was (the notes under the new password dropped); mode 2 then
// re-keys every encrypted library file once, even one filed under two folders.
TEST(ChangePassword, MasterPasswordChangesNotesAccountAndFilesOrNothing) {
    const CString kInvalid =
        "Invalid master password. Please enter the correct Tresora 2 Professional password and try again.";
    const CString kFailed = "An error occurred whilst changing your password. Your password has not been changed.";
    // One scripted change and how far it gets. The order is old password, notes, account file,
    // then the outcome passed back to the notes, and the files last; a failure stops it before the
    // next step. An empty notes list lets the notes step succeed.
    struct Case {
        const char* name;
        int mode;
        CString old;
        std::vector<bool> notes;
        bool account;
        CString message;
        size_t notesCalls, accountCalls;
        // What the notes are told once the account step is over: true to keep the notes under the
        // new password, false to drop them. When the notes step itself failed they are told
        // nothing, so the list is empty.
        std::vector<bool> notesFinishes;
        bool filesChanged;
    } cases[] = {
        {"wrong old password", 2, "not it", {}, true, kInvalid, 0, 0, {}, false},
        {"notes fail", 2, kPassword, {false}, true, kFailed, 1, 0, {}, false},
        {"account fails", 2, kPassword, {true}, false, kFailed, 1, 1, {false}, false},
        {"master only", 1, kPassword, {}, true, "Your Tresora 2 Professional master password has been changed.", 1, 1,
         {true}, false},
        {"master and files", 2, kPassword, {}, true,
         "Your master password and all encrypted files have been updated with your new password.", 1, 1, {true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto files = MakeFiles(dir.path(), {{"one.txt", 40}, {"two.txt", 5000}});
        ScriptedOperationHost host = Encrypted(files, dir.path(), kPassword, "h");
        // The password typed as the old one is compared with this. The first case types another
        // and must end before notes or account are called.
        host.masterPassword = kPassword;
        host.notesResults = c.notes;
        host.accountResult = c.account;
        // Two files in three entries. If the first file were re-keyed once for each entry, the
        // second attempt would fail, as the old password no longer opens it, and a summary would
        // appear.
        host.libraryEntries = {{host.items[0].path, "one.txt", "k1"},
                               {host.items[1].path, "two.txt", "k1"},
                               {host.items[0].path, "one.txt", "k2"}};
        std::vector<std::string> before = {ReadFile(host.items[0].path), ReadFile(host.items[1].path)};

        RunChange(host, c.mode, c.old, false);
        ASSERT_FALSE(host.questions.empty());
        EXPECT_EQ(host.questions.back(), c.message);
        EXPECT_EQ(host.notesChanges.size(), c.notesCalls);
        EXPECT_EQ(host.accountChanges.size(), c.accountCalls);
        EXPECT_EQ(host.notesFinishes, c.notesFinishes);
        EXPECT_TRUE(host.summaries.empty());
        for (size_t i = 0; i < files.size(); ++i) {
            if (c.filesChanged) EXPECT_TRUE(OpensTo(host.items[i].path, kNewPassword, files[i].data));
            else EXPECT_EQ(ReadFile(host.items[i].path), before[i]);
        }
    }
}

namespace {

// Answers the notes store from its fields. The password stays empty where the store gets its
// passwords as arguments, as in ChangeNotesPassword.
struct NotesLogon : Tresora::NotesAccount {
    CString password, hint;
    Tresora::Platform::Secret GetPassword() const override { return Tresora::Platform::Secret(password); }
    CString GetHint() const override { return hint; }
    CString GetFolder() const override { return CString(); }
};

// A host whose notes store and account file are real files in one folder. Every step of a
// change of the master password counts as a point; the child that runs it dies at point
// killAt.
class RealAccountHost : public ScriptedOperationHost {
public:
    CString folder;
    // With 0 the process is never killed: the first call of Point already counts to 1.
    int killAt = 0;
    int points = 0;

    void Point() {
        // SIGKILL cannot be caught and runs no destructors, so the files stay exactly as the last
        // step left them.
        if (++points == killAt) raise(SIGKILL);
    }
    // The hook counts the stages inside the store's write, and the call after it adds the moment
    // between this step and the next. The other two overrides do the same, so the gaps between
    // steps are tested like the steps themselves.
    bool ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) override {
        NotesLogon logon;
        logon.hint = newHint;
        Tresora::SecureNotesStore store(logon);
        store.writeHook = [this](Tresora::SecureNotesStore::WriteStage) { Point(); };
        const bool ok = store.ChangePassword(oldPassword, newPassword);
        Point();
        return ok;
    }
    bool ChangeMasterPassword(const CString& password, const CString& hint) override {
        Tresora::Accounts::AccountHooks hooks;
        hooks.step = [this](const char*) { Point(); };
        hooks.engine = [this](Tresora::Security::FileCipher::Stage, CFile*) { Point(); };
        const bool ok = Tresora::Accounts::WriteAccountFile(folder, password, hint, hooks) == 0;
        Point();
        // Taken over only once the account file has been written. The child reads this field at
        // the end to decide on its exit code.
        if (ok) masterPassword = password;
        return ok;
    }
    void FinishNotesPasswordChange(bool adopted) override {
        NotesLogon logon;
        Tresora::SecureNotesStore store(logon);
        store.writeHook = [this](Tresora::SecureNotesStore::WriteStage) { Point(); };
        store.FinishPasswordChange(adopted);
        Point();
    }
};

// The password the account file takes ("" when neither), as the logon checks it.
CString LogonPassword(const CString& folder, const std::vector<CString>& candidates) {
    for (const CString& password : candidates) {
        CString path = folder + "/" + Tresora::Accounts::kEncryptedAccountFileName, hint;
        if (Tresora::Accounts::VerifyAccountPassword(path, password, hint) == 0) return password;
    }
    return CString();
}

// "id title" of the notes a logon with password opens, or "not loaded".
std::string OpenNotes(const CString& password) {
    NotesLogon logon;
    logon.password = password;
    Tresora::SecureNotesStore store(logon);
    store.Open();
    // Open returns nothing that is used here; whether the password fitted is read from loaded.
    if (!store.loaded) return "not loaded";
    std::string out;
    for (const auto& note : store.allNotes) out += std::to_string(note->id) + " " + note->title + "\n";
    return out;
}

}  // namespace

// A change of the master password killed at every step leaves an account file that takes the
// old or the new password, and notes that open with the one it takes; a later change of the
// master password then goes through.
TEST(ChangePassword, KilledMasterPasswordChangeLeavesNotesThatOpenAtTheLogon) {
    TempDir dir;
    // The setting tells the store where its file lies. The child processes inherit it through
    // fork, and the last line of the test sets it to another value, as it outlives the test.
    RegistrySettings::Instance().noteloc = dir / "";
    ASSERT_EQ(Tresora::Accounts::WriteAccountFile(dir.path(), kPassword, "h"), 0);
    {
        NotesLogon logon;
        logon.password = kPassword;
        Tresora::SecureNotesStore store(logon);
        store.Open();
        store.allNotes = {std::make_shared<Tresora::SecureNote>(7, "bank", 4, "pin 1234", "")};
        ASSERT_TRUE(store.Save());
    }
    const std::string notes = "7 bank\n";
    // The form OpenNotes gives for the single note saved above, id and title on one line.
    const std::string accountFile = ReadFile(dir / Tresora::Accounts::kEncryptedAccountFileName);
    const std::string storeFile = ReadFile(dir / Tresora::EncryptedNotesFileName);
    bool finished = false;
    // Each round kills the child one step later, until one runs to its end. That round is tested
    // too. The bound of 100 keeps the loop from running on if no child ever finishes.
    for (int killAt = 1; !finished && killAt < 100; ++killAt) {
        SCOPED_TRACE(killAt);
        // Each round starts from the same two files, since the round before left them under the
        // password "third".
        WriteFile(dir / Tresora::Accounts::kEncryptedAccountFileName, accountFile);
        WriteFile(dir / Tresora::EncryptedNotesFileName, storeFile);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RealAccountHost host;
            host.folder = dir.path();
            host.masterPassword = kPassword;
            host.killAt = killAt;
            RunChange(host, 1, kPassword, false);
            // Only a child that was not killed gets here, and its exit code says whether the new
            // master password was taken over.
            _exit(host.masterPassword == kNewPassword ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        finished = WIFEXITED(status);
        if (finished) EXPECT_EQ(WEXITSTATUS(status), 0);
        else ASSERT_EQ(WTERMSIG(status), SIGKILL);

        // Which of the two it is depends on the step at which the child died, and both are right.
        // A file that takes neither would lock the user out.
        const CString logon = LogonPassword(dir.path(), {kPassword, kNewPassword});
        ASSERT_FALSE(logon.empty());
        if (finished) {
            EXPECT_EQ(logon, kNewPassword);
        }
        EXPECT_EQ(OpenNotes(logon), notes);
        // This is tested after the notes have been opened. Nothing is demanded of the moment right
        // after the kill, when the notes for the new password may still be waiting.
        EXPECT_FALSE(fs::exists(Tresora::NotesRekey::PendingPath(dir / Tresora::EncryptedNotesFileName)));

        // The next change of the master password is not stopped by the notes.
        RealAccountHost again;
        again.folder = dir.path();
        again.masterPassword = logon;
        // A third password, different from both candidates, so the check after this change cannot
        // pass with what an earlier one left.
        again.newPassword = "third";
        again.oldPassword = logon;
        ProjectChangePassword op(again, false);
        op.mode = 1;
        op.Run();
        ASSERT_FALSE(again.questions.empty());
        EXPECT_EQ(again.questions.back(), "Your Tresora 2 Professional master password has been changed.");
        EXPECT_EQ(OpenNotes("third"), notes);
    }
    // Shows that the loop ended because a child got through, not because of the bound; the steps
    // before its end have then each been killed once.
    EXPECT_TRUE(finished);
    RegistrySettings::Instance().noteloc = CString("-");
}

// A folder of copies that a killed run left beside its output goes when the next run makes its
// own there; one a live run holds, a link, a file and names of another shape stay.
TEST(TempCopyFolder, TheNextRunSweepsTheCopiesOfAKilledRun) {
    TempDir dir, elsewhere;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TempCopyFolder copies(dir.path());
        const CString item = copies.ItemFolder(0);
        WriteFile(item + "/big.bin.t2p", std::string(4096, 'c'));
        // The kill keeps the destructor of copies from running, so the folder and its file stay
        // behind.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> killed;
    for (const auto& e : fs::directory_iterator(dir.path())) killed.push_back(e.path().filename());
    // Makes sure that there is something to sweep. Without a leftover the rest of the test would
    // pass without testing anything.
    ASSERT_EQ(killed.size(), 1u);

    WriteFile(elsewhere / "keep", "not ours to remove");
    // The link and the file have the six-character ending that their kind of name needs, so what
    // protects them must be that they are no folders. Following the link would delete the file in
    // elsewhere.
    fs::create_directory_symlink(elsewhere.path(), dir / ".tresora-copies-Link01");
    WriteFile(dir / ".tresora-copies-File01", "a file");
    // Here the type is right and the name is wrong: "toolong" has seven characters, and "a-b-c"
    // contains hyphens.
    fs::create_directory(dir / ".tresora-copies-toolong");
    fs::create_directory(dir / ".tresora-copies-a-b-c");
    // Stays alive while next is made, and so plays the run that is still going on beside a new
    // one.
    TempCopyFolder live(dir.path());
    ASSERT_TRUE(live.Valid());
    WriteFile(live.ItemFolder(0) + "/in-use.t2p", "x");

    TempCopyFolder next(dir.path());
    ASSERT_TRUE(next.Valid());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // The folder of the killed child is the one name missing from this list.
    std::vector<std::string> expected = {".tresora-copies-Link01", ".tresora-copies-File01",
                                         ".tresora-copies-toolong", ".tresora-copies-a-b-c",
                                         fs::path(live.Path()).filename(), fs::path(next.Path()).filename()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadFile(live.Path() + "/0/in-use.t2p"), "x");
    EXPECT_EQ(ReadFile(elsewhere / "keep"), "not ours to remove");
}

// A re-keying killed at any point leaves the file opening with the old or the new password,
// whole, and nothing else in its folder. With extensions hidden the new file takes another
// name: then the old name (old or new password), the new one (new password) or both are left.
TEST(ChangePassword, KilledReKeyingLeavesTheOldOrTheNewFile) {
    using Stage = Tresora::Security::FileCipher::Stage;
    struct Kill {
        const char* name;
        // The names of the cases tell what is about to happen or has just happened at the stage.
        int stage;  // a Stage, or -1: halfway through the chunks
        bool hide;  // HideExtensions: the new file is "big.t2p"
    } kills[] = {
        {"source opened", int(Stage::SourceOpened), false},
        {"output created", int(Stage::OutputCreated), false},
        {"halfway", -1, false},
        {"contents written", int(Stage::ContentsWritten), false},
        {"about to take the name", int(Stage::OutputInPlace), false},
        {"renaming: about to link", int(Stage::OutputInPlace), true},
        {"renaming: linked, old file still there", int(Stage::OutputLinked), true},
    };
    // The file is encrypted once and copied for each case, so each starts from the same bytes.
    TempDir base;
    auto files = MakeFiles(base.path(), {{"big.bin", 2u << 20}});
    ScriptedOperationHost encrypted = Encrypted(files, base.path(), kPassword, "h");
    const CString master = encrypted.items[0].path;
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const CString path = dir / "big.bin.t2p";
        const CString renamed = dir / "big.t2p";
        fs::copy_file(master, path);
        // Every name that appears in the folder meanwhile is the file's own or a staged one.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // Set after the copy was made, so the copy itself is not reported. The two flags cover
        // names that are created and names that arrive through a rename.
        ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            struct KillAtHalf : ProgressItem {
                void StepIt() override {}
                void Show(int) override {}
                void SetPos(int pos) override {
                    // Position 0 and the first half pass; from 50 on the process dies with part of
                    // the output written.
                    if (pos >= 50) ::raise(SIGKILL);
                }
                void SetRange(int, int) override {}
                void SetStep(int) override {}
                void SetLabelText(CString) override {}
            } half;
            ScriptedOperationHost host;
            host.items.push_back(ScriptedOperationHost::MakeItem(path, "big.bin.t2p", "key"));
            host.selected.push_back(0);
            if (k.stage < 0) host.progress = &half;
            // Changed in the child alone. The parent keeps its settings, so its own decryptions
            // below are not affected and nothing has to be put back.
            SetNames(false, k.hide);
            host.newPassword = kNewPassword;
            host.oldPassword = kPassword;
            ProjectChangePassword op(host, true);
            // 128 KiB, so the 2 MiB file takes at least 16 chunks and the bar moves in steps small
            // enough to die near the middle.
            op.chunkSize = 128 << 10;
            if (k.stage >= 0)
                op.stageHook = [&k](Stage s, CFile*) {
                    if (int(s) == k.stage) ::raise(SIGKILL);
                };
            op.Run();
            _exit(3);  // never reached: the run is killed
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child that was not killed would have ended with exit code 3, so this also shows that
        // the stage of the case was really reached.
        ASSERT_TRUE(WIFSIGNALED(status));
        // The buffer is read through inotify_event pointers, which need its alignment.
        alignas(inotify_event) char events[8192];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
            for (char* p = events; p < events + got;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                // The name is padded with zero bytes up to len, so it is read as a C string and
                // not by its length.
                const std::string name = e->len ? e->name : "";
                EXPECT_TRUE(name == "big.bin.t2p" || (k.hide && name == "big.t2p") ||
                            Tresora::Security::StagedOutputFile::IsStagedName(name))
                    << name;
                // Events vary in size: a fixed header and then len bytes for the name, padding
                // included.
                p += sizeof(inotify_event) + e->len;
            }
        close(watch);
        const std::vector<std::string> left = Listing(dir.path());
        ASSERT_FALSE(left.empty()) << "the file is never lost";
        for (const std::string& name : left) {
            EXPECT_TRUE(name == path || (k.hide && name == renamed)) << name;
            // Under the old name both passwords are right, as the new file may already have
            // replaced the old one. The new name can only belong to the finished new file, so
            // there the new password alone will do.
            if (name == path)
                EXPECT_TRUE(OpensTo(path, kPassword, files[0].data) || OpensTo(path, kNewPassword, files[0].data));
            else
                EXPECT_TRUE(OpensTo(renamed, kNewPassword, files[0].data));
        }
    }
}

namespace {

// A file bar that throws once the engine reports progress: the fault any engine, writer or
// zip kit step can raise in the middle of a file.
struct ThrowingBar : ProgressItem {
    void StepIt() override { throw std::runtime_error("injected"); }
    void Show(int) override {}
    void SetPos(int pos) override {
        if (pos > 0) throw std::runtime_error("injected");
    }
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void SetLabelText(CString) override {}
};

// Regular files below folder with their bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[e.path().string()] = ReadFile(e.path().string());
    return out;
}

}  // namespace

// A throw in the middle of a file, in every kind: the file is that run's failed row, its
// sources are as they were, no partial output, copy or plaintext is left, and the summary
// does not report success.
TEST_F(SelfExtractorOp, InjectedThrowInEveryKindFailsItsItemsAndLeavesNothing) {
    // The values index the names below and bound the loop, so a new kind needs its name at the
    // same position, a case in the switch, and the last one has to stay the loop's end.
    enum Kind { Encrypt, Decrypt, EncryptTo, DecryptTo, Zip, Sfx, Test, Change };
    const char* names[] = {"encrypt", "decrypt", "encrypt to", "decrypt to", "zip", "sfx", "test", "change"};
    for (int kind = Encrypt; kind <= Change; ++kind) {
        SCOPED_TRACE(names[kind]);
        TempDir work;
        fs::create_directories(work / "src");
        fs::create_directories(work / "out");
        // Files large enough to be worked on one at a time, with the file bar.
        auto files = MakeFiles(work / "src", {{"a.txt", 300000}, {"b.txt", 270000}});
        ScriptedOperationHost host = HostFor(files, work.path());
        const bool encrypted = kind == Decrypt || kind == DecryptTo || kind == Change;
        // The preparing encryption has to run before the throwing bar is attached, or it would
        // fail as well and leave nothing to decrypt.
        if (encrypted) {
            RunOp<ProjectEncryptor>(host);
            host.summaries.clear();
        }
        // Taken after the preparation, so for the kinds that start from encrypted files these are
        // the encrypted bytes.
        const auto before = Contents(work / "src");
        ThrowingBar bar;
        host.progress = &bar;
        const std::string out = work / "out";
        switch (kind) {
            case Encrypt: RunOp<ProjectEncryptor>(host); break;
            case Decrypt: RunOp<ProjectDecryptor>(host); break;
            case EncryptTo: RunOp<ProjectEncryptor>(host, true, out); break;
            case DecryptTo: RunOp<ProjectDecryptor>(host, true, out); break;
            case Zip:
                host.dialogAnswer.path = out + "/archive.zip";
                RunOp<ProjectZip>(host);
                break;
            case Sfx:
                // This kind is why the test uses the fixture: without its stub the run would fail
                // for want of a program and never reach the fault.
                host.dialogAnswer.path = out + "/archive.run";
                RunOp<ProjectSelfExtractor>(host);
                break;
            case Test: RunOp<ProjectTester>(host); break;
            case Change: RunChange(host, 0, kPassword); break;
        }
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_GE(host.summaries[0].level, 2) << host.summaries[0].message;
        // The self-test writes its rows with a capital letter.
        EXPECT_NE(host.summaries[0].page.find(kind == Test ? "Error" : "error"), std::string::npos);
        EXPECT_EQ(Contents(work / "src"), before);
        // No file in the output folder (the folders a copy run made for its copies stay; a zip
        // whose files all failed is an archive without entries), and no temporary copies.
        for (const auto& [path, bytes] : Contents(out)) {
            // The zip run is the one kind allowed to leave an output; a file from another kind
            // fails here with its path.
            EXPECT_EQ(kind, Zip) << path;
            EXPECT_EQ(ZipList(path), std::vector<std::string>{"ok"}) << path;
        }
        for (const auto& e : fs::directory_iterator(out))
            EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
    }
}

// The files of a run are committed together: a name taken before the batch is placed leaves
// the file that took it untouched and gives the decrypted file a numbered name of its own, and
// a run killed before the placement leaves every file as it was, with nothing beside it.
TEST(Operations, BatchCommitKeepsATakenNameAndSurvivesAKill) {
    TempDir dir;
    auto files = MakeFiles(dir.path(), {{"a.txt", 100}, {"b.txt", 2000}, {"c.txt", 30}});
    ScriptedOperationHost host = Encrypted(files, dir.path(), kPassword, "h");
    // Kept now, because the item gets another path once its file is decrypted.
    const std::string firstEncrypted = host.items[0].path;
    host.onCancelCheck = [&] {
        // Encrypted has set the count to 0, so this happens once, at the first check of the run.
        // The name a.txt is then taken before a decrypted file has been placed.
        if (host.cancelChecks == 1) WriteFile(files[0].path, "arrived meanwhile");
    };
    RunOp<ProjectDecryptor>(host);
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].message, "3 Files decrypted.");
    EXPECT_EQ(ReadFile(files[0].path), "arrived meanwhile");
    EXPECT_FALSE(fs::exists(firstEncrypted));
    EXPECT_EQ(ReadFile(files[1].path), files[1].data);
    EXPECT_EQ(ReadFile(files[2].path), files[2].data);
    const auto names = Listing(dir.path());
    // The file that arrived, the decrypted b.txt and c.txt, and a.txt under a numbered name make
    // four; the three encrypted files are gone.
    ASSERT_EQ(names.size(), 4u);
    int numbered = 0;
    for (const auto& name : names) {
        // What remains after the three known names has to be the decrypted a.txt. It is recognised
        // by its contents, so the test does not depend on how the number is written.
        if (name == files[0].path || name == files[1].path || name == files[2].path) continue;
        EXPECT_EQ(ReadFile(name), files[0].data) << name;
        ++numbered;
    }
    EXPECT_EQ(numbered, 1);

    for (bool decrypt : {false, true}) {
        SCOPED_TRACE(decrypt ? "decrypt" : "encrypt");
        TempDir killed;
        auto plain = MakeFiles(killed.path(), {{"1", 10}, {"2", 20000}, {"3", 0}, {"4", 7}});
        ScriptedOperationHost h = decrypt ? Encrypted(plain, killed.path(), kPassword, "h")
                                          : HostFor(plain, killed.path());
        const auto before = Contents(killed.path());
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            h.onCancelCheck = [&h] {
                // At the third check of four, earlier files have already been worked on but none
                // has been given its name.
                if (h.cancelChecks == 3) ::raise(SIGKILL);
            };
            if (decrypt) RunOp<ProjectDecryptor>(h);
            else RunOp<ProjectEncryptor>(h);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(Contents(killed.path()), before);
        // Contents looks at files alone. The count of the listing includes folders, so an empty
        // one left behind would show here.
        EXPECT_EQ(Listing(killed.path()).size(), before.size());
    }
}
