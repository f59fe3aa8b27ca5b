// The account file: its format (checked with OpenSSL), the store's lifecycle on the real
// engine, and crash safety: a process killed at any step of any write leaves an account file
// that opens with the old or the new password and no plain file in the account folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/accounts/AccountStore.h"
#include "app/accounts/ResetController.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "platform/RuntimeFolder.h"
#include "platform/XdgFolders.h"
#include "tests/app/accounts/AccountTestSupport.h"
#include "tests/core/crypto/CryptoOracle.h"
#include "tests/core/engine/LegacyFileWriter.h"
#include "tests/support/TempDir.h"

namespace A = Tresora::Accounts;
namespace fs = std::filesystem;
using AccountTest::FakeDialogs;
using AccountTest::FileId;
using Stage = Tresora::Security::FileCipher::Stage;

namespace {

const char kOld[] = "old pass phrase";
const char kNew[] = "new secret 1";

// Device, inode and modification time show a rewrite even when the bytes come out equal, as a
// replaced file gets another inode. A missing file gives a default FileId.
FileId Identify(const std::string& path) {
    FileId id;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return id;
    id.dev = st.st_dev, id.ino = st.st_ino, id.mtime = st.st_mtim;
    id.bytes = TestSupport::ReadFile(path);
    return id;
}

// The error_code makes a folder that does not exist give an empty map instead of an exception.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) files[e.path()] = TestSupport::ReadFile(e.path());
    return files;
}

// Empty parts between separators are kept, so positions stay fixed: ",IV,HINT,NAME" gives "" at 0,
// IV at 1, HINT at 2 and NAME at 3. A separator at the very end adds no part.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) out.push_back(part);
    return out;
}

// Returns standard output alone, appended by length so that zero bytes in deciphered data survive.
// A command that cannot be started gives an empty string.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

// Whether password opens the account file (checked on a copy, so nothing is rewritten).
bool Opens(const std::string& accountFile, const std::string& password) {
    TestSupport::TempDir copy;
    const std::string path = copy / "T2PID0x1001.dat.t2p";
    TestSupport::WriteFile(path, TestSupport::ReadFile(accountFile));
    CString p = path, hint;
    return A::VerifyAccountPassword(p, password, hint) == 0;
}

// Assigning to the CRegDWORD stores the setting, which the next write of an account file picks up.
void SetCipher(unsigned long id) {
    CRegDWORD cipher = Tresora::Security::CipherSettings::CipherRegistryValue();
    cipher = id;
}

class AccountFileTest : public ::testing::Test {
protected:
    // One test switches the cipher to 0, so each test starts by setting AES again.
    void SetUp() override { SetCipher(1); }
    std::string Account() const { return folder + "/T2PID0x1001.dat.t2p"; }
    TestSupport::TempDir base;
    // Declared after base because its initializer uses base, and members are built in declaration
    // order. The folder itself is not created here, so the first write has to make it.
    std::string folder = base / "Documents/Tresora2Professional";
};

TEST_F(AccountFileTest, FormatSizeNameFieldAndCipher) {
    for (const std::string hint : {"", "abc", "a longer hint"}) {
        ASSERT_EQ(A::WriteAccountFile(folder, kOld, hint), 0);
        // Each hint byte takes two characters in the file: "" gives 189, "abc" 195 and "a longer
        // hint" 189 + 26 = 215. The loop overwrites one file, so the checks below see the last
        // hint.
        EXPECT_EQ(fs::file_size(Account()), 189 + 2 * hint.size()) << hint;
    }
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(Account().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Key check (64 hex) then ",IV,HINT,NAME,size,pad,version,cipher,hash,keylength,...".
    const std::string text = TestSupport::ReadFile(Account()).substr(64);
    // The text begins with a comma, so fields[0] is empty and the IV is fields[1], the name
    // fields[3].
    const auto fields = Split(text, ',');
    ASSERT_GE(fields.size(), 11u);
    EXPECT_EQ(fields[6], "6");   // format version
    EXPECT_EQ(fields[7], "1");   // AES
    EXPECT_EQ(fields[8], "2");   // SHA-256
    EXPECT_EQ(fields[9], "32");  // key length
    TestSupport::TempDir work;
    std::string binary;
    // Turns hex pairs into bytes, "0f00" into 15 and 0. Testing i + 1 keeps substr from taking
    // half a pair and copes with an empty field.
    for (size_t i = 0; i + 1 < fields[3].size(); i += 2)
        binary += char(std::stoi(fields[3].substr(i, 2), nullptr, 16));
    TestSupport::WriteFile(work / "name.bin", binary);
    const std::string key = CryptoTest::ToHex(CryptoTest::ReferenceStrengthenedSha256(kOld));
    // The key and IV go to openssl as hex. -nopad makes it return the deciphered blocks as they
    // are; otherwise it would check and strip padding.
    const std::string plain = Shell("openssl enc -d -aes-256-cbc -nopad -K " + key + " -iv " +
                                  fields[1] + " -in " + work / "name.bin");
    // The first two bytes are the name's length, low byte first: 0x0f is 15, the length of
    // "T2PID0x1001.dat", and 2 + 15 makes 17. The explicit length 2 is needed because a plain C
    // string would end at the zero byte.
    EXPECT_EQ(plain.substr(0, 17), std::string("\x0f\x00", 2) + "T2PID0x1001.dat");

    SetCipher(0);
    ASSERT_EQ(A::WriteAccountFile(folder, kOld, ""), 0);
    EXPECT_EQ(Split(TestSupport::ReadFile(Account()).substr(64), ',')[7], "0");
    EXPECT_TRUE(Opens(Account(), kOld));
}

// The name field of the account file's trailer deciphered with OpenSSL under the key the
// password derives; starts with the 2-byte length and the name when the key is right.
std::string NameFieldWith(const std::string& accountFile, const std::string& password) {
    // Needs a file of at least 64 bytes, as substr throws when it starts past the end. The openssl
    // call below assumes the file was written with AES.
    const auto fields = Split(TestSupport::ReadFile(accountFile).substr(64), ',');
    if (fields.size() < 4) return std::string();
    TestSupport::TempDir work;
    std::string binary;
    for (size_t i = 0; i + 1 < fields[3].size(); i += 2)
        binary += char(std::stoi(fields[3].substr(i, 2), nullptr, 16));
    TestSupport::WriteFile(work / "name.bin", binary);
    // The key comes from the password's bytes as given, so the Windows-1252 and UTF-8 forms of one
    // word give different keys.
    const std::string key = CryptoTest::ToHex(CryptoTest::ReferenceStrengthenedSha256(password));
    return Shell("openssl enc -d -aes-256-cbc -nopad -K " + key + " -iv " + fields[1] +
                 " -in " + work / "name.bin");
}

TEST_F(AccountFileTest, WindowsMadeFileOpensAndIsRewrittenInUtf8) {
    EngineTest::LegacyFile legacy;
    legacy.password = "\xE4pfel-Kuchen";  // Windows-1252
    legacy.name = "T2PID0x1001.dat";
    legacy.hint = "Obst";
    fs::create_directories(folder);
    TestSupport::WriteFile(Account(), EngineTest::BuildEncryptedFile(legacy));
    CString path = Account(), hint;
    // Given the UTF-8 form, this has to fall back to the Windows-1252 bytes to open the file, then
    // writes it again under the UTF-8 form.
    ASSERT_EQ(A::VerifyAccountPassword(path, "\xC3\xA4pfel-Kuchen", hint), 0);
    EXPECT_EQ(hint, "Obst");
    // Proves the rewrite without the engine: the name deciphers under the UTF-8 key, which the
    // file as built did not use. substr(2, 15) skips the length bytes.
    EXPECT_EQ(NameFieldWith(Account(), "\xC3\xA4pfel-Kuchen").substr(2, 15), "T2PID0x1001.dat");
}

// One story told in order, where each step works on the file and the cached password the step
// before left behind.
TEST_F(AccountFileTest, LifecycleOnTheRealEngine) {
    auto& settings = RegistrySettings::Instance();
    // Set to 1 so that the check near the end can show the store's work left it alone. The
    // settings object outlives the test, which is why it goes back to 0 afterwards.
    settings.HideExtensions = 1;
    A::AccountStore store(folder);
    FakeDialogs dialogs;
    EXPECT_FALSE(store.AccountFileExists());

    // First user, empty hint.
    dialogs.newPassword = kOld;
    ASSERT_TRUE(store.CreateFirstUser(dialogs));
    EXPECT_TRUE(store.AccountFileExists());
    EXPECT_TRUE(store.IsLoggedOn());
    EXPECT_EQ(store.GetPassword().View(), kOld);
    store.LogOff();

    // Logon: a fresh IV, "No hint available" cached, no plain file left.
    const std::string before = TestSupport::ReadFile(Account());
    dialogs.logonPasswords = {kOld};
    // Logon answers 3 when a password was accepted and 4, further down, when the dialog is
    // cancelled, which FakeDialogs does once it has no logon passwords.
    EXPECT_EQ(store.Logon(dialogs), 3);
    EXPECT_TRUE(store.IsLoggedOn());
    EXPECT_EQ(store.GetPassword().View(), kOld);
    EXPECT_EQ(store.GetHint(), "No hint available");
    EXPECT_NE(TestSupport::ReadFile(Account()), before);
    // Still the size for an empty hint, so "No hint available" lives in the cache and is not
    // written to the file.
    EXPECT_EQ(fs::file_size(Account()), 189u);

    // Wrong password: account and settings files byte-identical, same inode and time.
    const FileId account = Identify(Account());
    const auto config = Snapshot(Tresora::Platform::XdgConfigHome());
    CString path = Account(), hint;
    EXPECT_EQ(A::VerifyAccountPassword(path, "wrong", hint), -5);
    EXPECT_TRUE(Identify(Account()) == account);
    EXPECT_EQ(Snapshot(Tresora::Platform::XdgConfigHome()), config);

    // Cancelled logon caches nothing.
    store.LogOff();
    dialogs.logonPasswords.clear();
    EXPECT_EQ(store.Logon(dialogs), 4);
    EXPECT_FALSE(store.GetCredentialCache()->HasPassword());

    // Change.
    EXPECT_TRUE(store.ChangeMasterPassword(kNew, "my hint", dialogs));
    EXPECT_EQ(store.GetPassword().View(), kNew);
    EXPECT_TRUE(Opens(Account(), kNew));
    EXPECT_FALSE(Opens(Account(), kOld));
    EXPECT_EQ(Tresora::Security::ReadPasswordHint(Account()), "my hint");

    EXPECT_EQ((unsigned long)settings.HideExtensions, 1u);
    settings.HideExtensions = 0;
    for (auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename(), "T2PID0x1001.dat.t2p");
}

// Takes one account file through a refused, a cancelled, a blocked and a completed reset. The
// first three must leave it with the same inode, time and bytes, which is what lets them share it.
TEST_F(AccountFileTest, ResetPaths) {
    auto& settings = RegistrySettings::Instance();
    A::AccountStore store(folder);
    ASSERT_EQ(store.WriteAccountFile(kOld, ""), 0);
    const FileId original = Identify(Account());
    // Switched on so that the test can tell a cancelled reset, which keeps it, from a completed
    // one, which clears it.
    settings.singleSignOn = 1;

    FakeDialogs no;
    no.yes = false;
    EXPECT_EQ(A::ResetController(store).Run(no), A::ResetController::Result::NotConfirmed);
    EXPECT_TRUE(Identify(Account()) == original);

    // Cancelled in Spanish: the messages keep the language the reset began in, though the
    // first-user window switched to Italian.
    settings.Lingo = 1;
    FakeDialogs cancel;
    cancel.firstUserOk = false;
    cancel.lingoOnFirstUser = 2;
    EXPECT_EQ(A::ResetController(store).Run(cancel), A::ResetController::Result::NoNewUser);
    // Back to English before the next part, which compares an English message.
    settings.Lingo = 0;
    EXPECT_TRUE(Identify(Account()) == original);
    EXPECT_EQ((unsigned long)settings.singleSignOn, 1u);
    ASSERT_EQ(cancel.messages.size(), 2u);
    EXPECT_EQ(cancel.messages[0], "¿Seguro que desea restablecer su contraseña maestra? Esta "
                                  "operación no se puede deshacer.");
    EXPECT_EQ(cancel.messages[1],
              "No se puede crear su nueva contraseña maestra. Por favor, asegúrese de que tiene "
              "los privilegios correctos en el equipo o póngase en contacto con el "
              "administrador del equipo.");
    EXPECT_FALSE(fs::exists(store.GetResetLinkPath()));

    // The old file cannot be shredded (a folder stands at the second name's place).
    fs::create_directory(store.GetResetLinkPath().c_str());
    FakeDialogs blocked;
    EXPECT_EQ(A::ResetController(store).Run(blocked), A::ResetController::Result::NotStarted);
    EXPECT_EQ(blocked.messages.back(),
              "Unable to remove your previous master password.  Please make sure you have the "
              "correct privileges on your computer or contact your computer administrator.");
    EXPECT_TRUE(Identify(Account()) == original);
    fs::remove(store.GetResetLinkPath().c_str());

    FakeDialogs ok;
    EXPECT_EQ(A::ResetController(store).Run(ok), A::ResetController::Result::Done);
    EXPECT_TRUE(Opens(Account(), ok.newPassword));
    EXPECT_FALSE(Opens(Account(), kOld));
    EXPECT_FALSE(fs::exists(store.GetResetLinkPath()));
    EXPECT_EQ((unsigned long)settings.singleSignOn, 0u);
}

// --- crash safety ---

struct Write {
    const char* what;
    bool firstUser;  // no account file before
    // Called in a forked child with hooks that may kill it. What it returns is not looked at; the
    // files it leaves are what counts.
    std::function<void(A::AccountStore&)> run;
};

// SIGKILL cannot be caught, so no destructor or handler gets to tidy up, as in a real crash. A
// stage of -1 matches no engine stage and a null step matches no named step, which switches that
// trigger off.
void KillAt(A::AccountStore& store, int stage, const char* step) {
    store.hooks.engine = [stage](Stage s, CFile*) {
        if (int(s) == stage) raise(SIGKILL);
    };
    store.hooks.step = [step](const char* name) {
        if (step && strcmp(step, name) == 0) raise(SIGKILL);
    };
}

TEST_F(AccountFileTest, KilledAtEveryStepLeavesOldOrNewFile) {
    const std::vector<Write> writes = {
        {"first user", true, [](A::AccountStore& s) { FakeDialogs d; d.newPassword = kNew; s.CreateFirstUser(d); }},
        {"logon", false, [](A::AccountStore& s) { FakeDialogs d; d.logonPasswords = {kOld}; s.Logon(d); }},
        {"change", false, [](A::AccountStore& s) { FakeDialogs d; s.ChangeMasterPassword(kNew, "h", d); }},
        {"reset", false, [](A::AccountStore& s) { FakeDialogs d; d.newPassword = kNew; A::ResetController(s).Run(d); }},
    };
    // The null entry stands for no named step. With stage -1 it gives a run that is not killed at
    // all, and with stage 0 and up it leaves the kill to the engine stage.
    const char* steps[] = {nullptr, "plain created", "password verified", "account written",
                           "reset link made", "new user written"};
    for (const Write& w : writes) {
        for (int stage = -1; stage <= int(Stage::SourceRemoved); ++stage) {
            for (const char* step : steps) {
                // One trigger per run: all six entries are tried at stage -1, then each engine
                // stage once with the null step.
                if (stage >= 0 && step) continue;
                // Starts from an empty place, so nothing a killed run left can help or spoil the
                // next one.
                fs::remove_all(folder);
                if (!w.firstUser) {
                    ASSERT_EQ(A::WriteAccountFile(folder, kOld, ""), 0);
                }
                pid_t pid = fork();
                if (pid == 0) {
                    A::AccountStore store(folder);
                    KillAt(store, stage, step);
                    w.run(store);
                    // _exit keeps the child from going on with the test loop beside its parent and
                    // from running exit handlers. It is reached when the chosen stage or step does
                    // not occur in this write.
                    _exit(0);
                }
                int status = 0;
                // The status is not checked, since being killed and running to the end are both
                // allowed. The wait makes sure the child is gone before its files are looked at.
                waitpid(pid, &status, 0);
                const std::string where = std::string(w.what) + " stage " +
                                          std::to_string(stage) + " step " + (step ? step : "-");
                if (fs::exists(Account())) {
                    EXPECT_TRUE(Opens(Account(), kOld) || Opens(Account(), kNew)) << where;
                } else {
                    // Having no account file is right just for the first user; the other writes
                    // began with one, and it has to be there at every moment.
                    EXPECT_TRUE(w.firstUser) << where;
                }
                for (auto& e : fs::directory_iterator(folder)) {
                    const std::string name = e.path().filename();
                    EXPECT_NE(name, "T2PID0x1001.dat") << where;
                    // A killed reset may leave its second name; any other file would be a
                    // forgotten temporary one.
                    if (name != "T2PID0x1001.dat.t2p" && name != ".T2PID0x1001.reset")
                        ADD_FAILURE() << where << ": left " << name;
                }
                // The next start removes a reset's second name without harming the file.
                A::AccountStore next(folder);
                // Has to succeed as well when there is nothing to remove, because most of these
                // runs leave no second name.
                EXPECT_TRUE(next.RemoveResetLeftover()) << where;
                if (fs::exists(Account())) {
                    EXPECT_TRUE(Opens(Account(), kOld) || Opens(Account(), kNew)) << where;
                }
            }
        }
    }
}

TEST_F(AccountFileTest, ChangeOnAFullDiskKeepsOldFileAndPassword) {
    A::AccountStore store(folder);
    ASSERT_EQ(store.WriteAccountFile(kOld, ""), 0);
    // The limit is set in a child, so the test process can go on writing files of normal size.
    pid_t pid = fork();
    if (pid == 0) {
        // Going over the file size limit raises SIGXFSZ, which by default ends the process.
        // Ignored, it lets the write fail with an error the store can handle, much as on a full
        // disk.
        signal(SIGXFSZ, SIG_IGN);
        // 100 bytes is less than the 189 of the smallest account file here, so the new file cannot
        // be completed.
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        A::AccountStore child(folder);
        // Puts the old password in the cache as a logon would, so that kept can show a failed
        // change does not replace it.
        child.GetCredentialCache()->Set(kOld, "");
        FakeDialogs d;
        const bool changed = child.ChangeMasterPassword(kNew, "", d);
        const bool kept = child.GetPassword().Equals(kOld);
        const bool said = !d.messages.empty() && d.messages[0] == A::AccountStore::kUnableToCreate;
        // The exit status carries the result, because an EXPECT failing in the child would not be
        // counted by the parent's test run.
        _exit(!changed && kept && said ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Opens(Account(), kOld));
}

TEST_F(AccountFileTest, NoFileHoldsThePassword) {
    const std::string secret = "Unmistakable-Secret-4711";
    A::AccountStore store(folder);
    FakeDialogs d;
    d.newPassword = secret;
    d.newHint = "hint";
    ASSERT_TRUE(store.CreateFirstUser(d));
    store.LogOff();
    d.logonPasswords = {secret};
    ASSERT_EQ(store.Logon(d), 3);
    // The new password contains the old one, so a single search for secret finds either of them.
    ASSERT_TRUE(store.ChangeMasterPassword(secret + "2", "", d));
    std::error_code ec;
    // Searches the whole test root and not just the account folder, so settings and other files
    // written there are covered too.
    for (auto& e : fs::recursive_directory_iterator(TestSupport::TestRoot(), ec)) {
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(TestSupport::ReadFile(e.path()).find(secret), std::string::npos) << e.path();
    }
}

}  // namespace

// A run killed while its plain form lies in the runtime folder leaves its "account.*" work
// folder; the next run sweeps it, but never the folder of a run still going.
TEST_F(AccountFileTest, StaleWorkFoldersAreSweptLiveOnesKept) {
    // Three processes share the runtime folder: one held at "plain created", one killed at that
    // step, and this one, whose own write does the sweeping.
    const std::string runtime = Tresora::Platform::PrivateRuntimeFolder();
    auto workFolders = [&] {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start of the name, so it is a prefix test.
        for (auto& e : fs::directory_iterator(runtime))
            if (e.path().filename().string().rfind("account.", 0) == 0) out.push_back(e.path());
        return out;
    };
    // Still running at its step, until told to go on.
    int go[2], ready[2];
    // go carries the parent's permission to continue, ready the child's word that it has reached
    // the step.
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    pid_t live = fork();
    if (live == 0) {
        A::AccountHooks hooks;
        // Writes its byte first and then blocks in read, so the work folder exists from the moment
        // the parent hears of it until the parent answers.
        hooks.step = [&](const char* step) {
            if (std::string(step) != "plain created") return;
            char c = 0;
            (void)!write(ready[1], "r", 1);
            (void)!read(go[0], &c, 1);
        };
        // Writes to another account folder, so that it and the runs below share nothing but the
        // runtime folder.
        _exit(A::WriteAccountFile(base / "other", kOld, "", hooks) == 0 ? 0 : 1);
    }
    // A failed ASSERT returns from the test at once. The destructor then still sends the byte, so
    // the child is not left blocked in its read.
    struct Release {
        int fd;
        ~Release() {
            if (fd >= 0) (void)!write(fd, "g", 1);
        }
    } release{go[1]};
    char c = 0;
    // Blocks until the child has its work folder; counting earlier could find none.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const auto running = workFolders();
    ASSERT_EQ(running.size(), 1u);
    const std::string liveFolder = running[0];

    // Killed at the same step: its folder is left beside the live one.
    pid_t killed = fork();
    if (killed == 0) {
        A::AccountHooks hooks;
        hooks.step = [](const char* step) {
            if (std::string(step) == "plain created") ::raise(SIGKILL);
        };
        A::WriteAccountFile(folder, kOld, "", hooks);
        _exit(0);
    }
    waitpid(killed, nullptr, 0);
    // Two folders mean that the killed run left its own and did not sweep the live one when it
    // started.
    ASSERT_EQ(workFolders().size(), 2u);

    ASSERT_EQ(A::WriteAccountFile(folder, kOld, ""), 0);
    // This write removed the dead run's folder and its own, and kept the one whose process is
    // still alive.
    EXPECT_EQ(workFolders(), std::vector<std::string>{liveFolder});
    (void)!write(go[1], "g", 1);
    // Disarms the destructor, which runs after the descriptors are closed below and would
    // otherwise write a second byte to a closed one.
    release.fd = -1;
    int status = 0;
    waitpid(live, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The live run removes its own folder on finishing, so nothing remains for a later sweep.
    EXPECT_TRUE(workFolders().empty());
    for (int fd : {go[0], go[1], ready[0], ready[1]}) close(fd);
}
