// Sessions killed at every stage leave the encrypted file whole and every plaintext named by a
// record; recovery's Fix, Backup and Re-encrypt then deal with what is left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/operations/CrashRecovery.h"
#include "app/operations/EditSession.h"
#include "tests/app/operations/SessionTestSupport.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

using Tresora::Operations::CrashRecovery;
using Tresora::Operations::DocumentedFile;
using Tresora::Operations::DocumentedFiles;
using Tresora::Operations::EditLauncher;
using Tresora::Operations::EditSession;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using SessionTest::Content;
namespace fs = std::filesystem;

namespace {

// Kills edit sessions with SIGKILL in a forked child, then checks from the parent what is left on
// disk: the encrypted file, the work folders and the records naming them. KillingLauncher takes
// the editor's place, while Fixture prepares the encrypted file and runs the session. The parent
// owns the temporary folders, so they outlive the child. The tests then read the records as a
// restarted program would and hand them to CrashRecovery. The last test writes its record by hand,
// to point recovery at a file outside the work folder.
class KillingLauncher : public EditLauncher {
public:
    bool killAfterSave = false;
    void LaunchAndWait(const CString& path, const CString&) override {
        WriteFile(path, "new text");
        // SIGKILL cannot be caught, so no destructor or handler tidies up; the new text is already
        // written by then.
        if (killAfterSave) ::raise(SIGKILL);
    }
};

struct Fixture {
    TempDir docs, runtime;
    std::string t2p;
    Fixture() {
        WriteFile(docs / "doc.txt", "old text");
        auto o = EngineTest::Encrypt(docs / "doc.txt", "pw", EngineTest::Aes(), "hint");
        // With the original gone, any plaintext found later comes from the session.
        fs::remove(docs / "doc.txt");
        t2p = o.path;
    }
    // Runs a session in a child that dies at event kill (-1: in the editor after saving).
    void KilledSession(int kill) {
        pid_t pid = ::fork();
        // The child must never return into the test. It dies by the signal or leaves through
        // _exit, which skips the exit handlers inherited from the test program.
        if (pid == 0) {
            Tresora::Platform::ScopedPrompt quiet(
                std::make_shared<Tresora::Platform::ScriptedPrompt>());
            int event = 0;
            EditSession session(nullptr, false);
            session.runtimeFolder = runtime.path();
            // Each step uses up two numbers, one before it and one after: step n has 2n and 2n +
            // 1. With kill 3 the child dies just after step 1, the decryption. With -1 no number
            // matches, and the launcher does the killing.
            session.runBlocking = [&](const std::function<void()>& step) {
                if (event++ == kill) ::raise(SIGKILL);
                step();
                if (event++ == kill) ::raise(SIGKILL);
            };
            KillingLauncher launcher;
            launcher.killAfterSave = kill < 0;
            session.Run(t2p, true, true, Tresora::Platform::Secret("pw"), launcher);
            ::_exit(0);
        }
        ::waitpid(pid, nullptr, 0);
    }
    std::vector<std::string> FoldersWithPlaintext() const {
        std::vector<std::string> out;
        for (const auto& d : fs::directory_iterator(runtime.path())) {
            // rfind with position 0 can match only at the start, so this keeps the folders whose
            // names begin with T2P.
            if (!d.is_directory() || d.path().filename().string().rfind("T2P", 0) != 0) continue;
            for (const auto& f : fs::recursive_directory_iterator(d.path())) {
                // Files are compared whole, so a half-written plaintext is not counted. A folder
                // with several matches is listed once for each.
                std::string text = f.is_regular_file() ? ReadFile(f.path()) : "";
                if (text == "old text" || text == "new text") out.push_back(d.path());
            }
        }
        return out;
    }
};

}  // namespace

TEST(CrashRecoveryTest, KilledAtEveryStageLosesNothingAndHidesNothing) {
    // Events 0-7: before and after each blocking step (copy, decrypt, re-encrypt, copy back);
    // -1: in the editor, after it saved.
    for (int kill = -1; kill < 8; ++kill) {
        // A new fixture for each kill, so that nothing left by one stage can be taken for the work
        // of another.
        Fixture f;
        f.KilledSession(kill);
        std::string now = Content(f.t2p);
        // Which of the two texts is right depends on the stage reached; a damaged or mixed content
        // is neither and fails.
        EXPECT_TRUE(now == "old text" || now == "new text") << kill << ": " << now;
        DocumentedFiles records(f.runtime.path());
        std::vector<std::string> offered;
        for (const DocumentedFile& r : records.ReadRecords()) offered.push_back(r.directory);
        // Checked in this direction only: a record may name a folder that holds no plaintext yet.
        for (const std::string& folder : f.FoldersWithPlaintext())
            EXPECT_NE(std::find(offered.begin(), offered.end(), folder), offered.end())
                << kill << ": " << folder;
        // Fixing every record leaves no plaintext behind.
        CrashRecovery recovery(records.Records());
        for (size_t i = 0; i < records.Records().size(); ++i) EXPECT_TRUE(recovery.Fix(i));
        // Follows the fixes, because a record goes only if it was fixed; the records are then read
        // again to see that none remain.
        CrashRecovery::Apply(records, records.Records());
        EXPECT_TRUE(f.FoldersWithPlaintext().empty()) << kill;
        EXPECT_TRUE(records.ReadRecords().empty()) << kill;
    }
}

TEST(CrashRecoveryTest, FixBackupAndReencrypt) {
    enum Action { Fix, Backup, BackupOverExisting, Reencrypt, ReencryptWrongPassword };
    struct Case {
        Action action;
        bool fixed;
        const char* t2pAfter;
        // Compared as a prefix, so an empty string accepts any message.
        const char* messageStart;
    };
    for (Case c : {Case{Fix, true, "old text", ""}, Case{Backup, true, "old text", ""},
                   Case{BackupOverExisting, false, "old text", "Unable to save to "},
                   Case{Reencrypt, true, "new text", ""},
                   Case{ReencryptWrongPassword, false, "old text", "Password incorrect Password hint: hint"}}) {
        Fixture f;
        // Leaves "new text" in the work folder and "old text" in the encrypted file, so the two
        // show which copy an action used.
        f.KilledSession(-1);
        DocumentedFiles records(f.runtime.path());
        ASSERT_EQ(records.ReadRecords().size(), 1u);
        const DocumentedFile& r = records.Records()[0];
        EXPECT_EQ(r.original, f.t2p);
        CrashRecovery recovery(records.Records());
        CString message;
        std::string backup = f.docs / "backup.txt";
        bool fixed = false;
        switch (c.action) {
        case Fix: fixed = recovery.Fix(0); break;
        // Falls through so that both backups make the same call and differ only in the file
        // already standing at the target.
        case BackupOverExisting: WriteFile(backup, "mine"); [[fallthrough]];
        case Backup:
            fixed = recovery.Backup(0, backup, message) == CrashRecovery::BackupResult::Fixed;
            break;
        case Reencrypt: fixed = recovery.Reencrypt(0, "pw", message); break;
        case ReencryptWrongPassword: fixed = recovery.Reencrypt(0, "nope", message); break;
        }
        EXPECT_EQ(fixed, c.fixed) << c.action << " " << message;
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << c.action << " " << message;
        if (c.action == Backup) {
            EXPECT_EQ(ReadFile(backup), "new text");
        }
        if (c.action == BackupOverExisting) {
            // A refused backup must not touch the file that was there.
            EXPECT_EQ(ReadFile(backup), "mine");
        }
        // Applied after failures too: a record that was not fixed has to survive, so that the user
        // can try again.
        CrashRecovery::Apply(records, records.Records());
        // Re-encrypting with the right password is the one action that brings the edited text into
        // the encrypted file.
        EXPECT_EQ(Content(f.t2p), c.t2pAfter) << c.action;
        EXPECT_EQ(f.FoldersWithPlaintext().empty(), c.fixed) << c.action;
        EXPECT_EQ(records.ReadRecords().size(), c.fixed ? 0u : 1u) << c.action;
    }
}

TEST(CrashRecoveryTest, BackupOfVanishedFileIsFixedWithMessage) {
    Fixture f;
    f.KilledSession(-1);
    DocumentedFiles records(f.runtime.path());
    ASSERT_EQ(records.ReadRecords().size(), 1u);
    fs::remove(records.Records()[0].child);
    CrashRecovery recovery(records.Records());
    CString message;
    // Counts as fixed although nothing was copied, since no plaintext is left to deal with; the
    // message tells the user why there is no backup.
    EXPECT_EQ(recovery.Backup(0, f.docs / "b.txt", message), CrashRecovery::BackupResult::Fixed);
    EXPECT_EQ(message, "Cannot backup doc.txt. The file has been deleted!");
    EXPECT_FALSE(fs::exists(f.docs / "b.txt"));
}

// A record is only a file's word: a child outside its work folder, reached through "..", or
// through a link is never shredded, copied or encrypted, whatever the user chooses.
TEST(CrashRecoveryTest, ChildOutsideItsWorkFolderIsLeftAlone) {
    enum Action { Fix, Backup, Reencrypt };
    enum Shape { Outside, DotDot, LinkToFile, ThroughLinkedFolder };
    for (Shape shape : {Outside, DotDot, LinkToFile, ThroughLinkedFolder})
        for (Action action : {Fix, Backup, Reencrypt}) {
            // Names the failing pair by number: "1/2" is DotDot with Reencrypt.
            SCOPED_TRACE(std::to_string(shape) + "/" + std::to_string(action));
            TempDir runtime, home;
            std::string folder = runtime / "T2P0000ABCD";
            fs::create_directory(folder);
            std::string precious = home / "precious.txt";
            WriteFile(precious, "only copy");
            std::string child;
            switch (shape) {
            case Outside: child = precious; break;
            // The first ".." leads from the work folder to the runtime folder and the second to
            // its parent, from where the path goes down into home. The text still begins with the
            // work folder, so comparing prefixes alone would accept it.
            case DotDot: child = folder + "/../../" + fs::path(home.path()).filename().string() +
                                 "/precious.txt";
                break;
            case LinkToFile:
                child = folder + "/doc.txt";
                fs::create_symlink(precious, child);
                break;
            case ThroughLinkedFolder:
                // Here the link is in the middle of the path and the file at its end is an
                // ordinary one, so looking only at the last part would miss it.
                fs::create_directory_symlink(home.path(), folder + "/sub");
                child = folder + "/sub/precious.txt";
                break;
            }
            // Proves that each path really reaches the file; otherwise a refusal could merely mean
            // that nothing was found.
            ASSERT_EQ(ReadFile(child), "only copy");
            std::string t2p = home / "x.txt.t2p";
            WriteFile(t2p, "not touched");
            std::vector<DocumentedFile> records{{child, child, folder, "date", t2p, false}};
            CrashRecovery recovery(records);
            CString message;
            bool fixed = false;
            switch (action) {
            case Fix: fixed = recovery.Fix(0, &message); break;
            case Backup:
                fixed = recovery.Backup(0, home / "backup.txt", message) ==
                        CrashRecovery::BackupResult::Fixed;
                EXPECT_FALSE(fs::exists(home / "backup.txt"));
                break;
            case Reencrypt: fixed = recovery.Reencrypt(0, "pw", message); break;
            }
            EXPECT_FALSE(fixed);
            EXPECT_EQ(ReadFile(precious), "only copy");
            EXPECT_EQ(ReadFile(t2p), "not touched");
            // Every action has to say that it left the file alone, not just fail.
            EXPECT_NE(message.find("It was left alone."), CString::npos) << message;
        }
}
