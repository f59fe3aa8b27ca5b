// The window logic of the logon area without a display: first user, password settings,
// time-out, the open-files list over the lock probe, and the properties of a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/accounts/AccountFile.h"
#include "app/accounts/FileProperties.h"
#include "app/accounts/FirstUserModel.h"
#include "app/library/OpenFileList.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/RegistrySettings.h"
#include "platform/FileLockProbe.h"
#include "tests/support/TempDir.h"

namespace A = Tresora::Accounts;
namespace S = Tresora::Security;
namespace fs = std::filesystem;

namespace {

// Reading stops at the first character that is no digit, so "12ab" gives 12 and "ab12" gives 0. A
// number too large for 32 bits ends at UINT32_MAX instead of wrapping.
TEST(ModelsTest, ParseLeadingIntAndTimeoutSave) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"", 0}, {"0", 0}, {"12ab", 12}, {"9999", 9999}, {"ab12", 0}, {"007", 7},
                 {"99999999999", UINT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(A::ParseLeadingInt(c.text), c.value) << c.text;

    auto& settings = RegistrySettings::Instance();
    settings.timeout = 1;
    settings.timeouttime = 5;
    // The first argument is the switch-off, so true leaves timeout at 0 and false leaves it at 1.
    // The minutes keep their old value when the text gives 0.
    for (const char* refused : {"", "0", "abc"}) {
        EXPECT_FALSE(A::SaveTimeoutSettings(true, refused)) << refused;
        EXPECT_EQ((unsigned long)settings.timeout, 0u);  // written before the refusal
        EXPECT_EQ((unsigned long)settings.timeouttime, 5u);
        // Back to 1, so that the next round can see the 0 being written again.
        settings.timeout = 1;
    }
    EXPECT_TRUE(A::SaveTimeoutSettings(false, "9999"));
    EXPECT_EQ((unsigned long)settings.timeouttime, 9999u);
    EXPECT_EQ((unsigned long)settings.timeout, 1u);
    EXPECT_TRUE(A::SaveTimeoutSettings(true, "12ab"));
    EXPECT_EQ((unsigned long)settings.timeouttime, 12u);
    EXPECT_EQ((unsigned long)settings.timeout, 0u);
}

TEST(ModelsTest, FirstUserChecksLanguageAndLayout) {
    A::FirstUserModel model;
    EXPECT_EQ(model.Check("12345", "12345"), "Password must be at least 6 characters long");
    EXPECT_EQ(model.Check("123456", "123456"), "");
    EXPECT_EQ(model.Check("123456", "123457"), "Passwords do not match");
    EXPECT_EQ(model.Check("ääääää", "ääääää"), "");  // six characters, twelve bytes

    const struct {
        int language;
        const char* tooShort;
        const char* mismatch;
    } languages[] = {
        {1, "La contraseña debe tener como mínimo 6 caracteres", "Las contraseñas no coinciden"},
        {2, "La password deve essere lunga almeno 6 caratteri", "Le password non corrispondono"},
        {3, "A senha deve ter pelo menos 6 caracteres", "As senhas não coincidem"},
    };
    for (const auto& l : languages) {
        model.SetLanguage(l.language);
        EXPECT_EQ(model.Check("abc", "abc"), l.tooShort);
        EXPECT_EQ(model.Check("abcdefg", "abcdefh"), l.mismatch);
    }

    // English -> Spanish widens once; Spanish -> Italian keeps; back to English undoes it.
    A::FirstUserModel layout;
    EXPECT_FALSE(layout.IsWideLayout());
    // The result tells whether the width changed, not whether the texts did: going from 1 to 2
    // answers false although each text is now Italian.
    EXPECT_TRUE(layout.SetLanguage(1));
    EXPECT_FALSE(layout.SetLanguage(2));
    EXPECT_TRUE(layout.IsWideLayout());
    EXPECT_TRUE(layout.SetLanguage(0));
    EXPECT_FALSE(layout.IsWideLayout());

    // "Lingo" is written by an accepted password, whatever follows; not by a refused one.
    auto& settings = RegistrySettings::Instance();
    settings.Lingo = 0;
    CString refusal;
    // With language 2 chosen first, a "Lingo" that is still 0 after the refusal proves that
    // nothing was written.
    layout.SetLanguage(2);
    EXPECT_FALSE(layout.Accept("short", "short", refusal));
    EXPECT_EQ((unsigned long)settings.Lingo, 0u);
    EXPECT_TRUE(layout.Accept("long enough", "long enough", refusal));
    EXPECT_EQ((unsigned long)settings.Lingo, 2u);
    // The settings are one object for the whole process, so the value is put back for the tests
    // that follow.
    settings.Lingo = 0;
}

TEST(ModelsTest, SingleSignOnTextsPerMode) {
    // The first argument is the mode, the second the language. In mode 1 the heading and the OK
    // text are English even for language 1, while the cancel text and the choices follow the
    // language.
    auto first = A::SingleSignOnTexts::For(0, 1);
    EXPECT_EQ(first.heading, "¿Cómo le gustaría a cifrar sus archivos?");
    EXPECT_EQ(first.ok, "Crear");
    EXPECT_TRUE(first.showFootnoteAndBanner);
    auto settings = A::SingleSignOnTexts::For(1, 1);
    EXPECT_EQ(settings.heading, "Password settings");
    EXPECT_EQ(settings.ok, "OK");
    EXPECT_EQ(settings.cancel, "Cancelar");
    EXPECT_EQ(settings.single, first.single);
    EXPECT_FALSE(settings.showFootnoteAndBanner);
    EXPECT_EQ(A::SingleSignOnTexts::For(0, 7).heading, "error");
}

// --- open files over the lock probe ---

int ProbeAsUnprivileged(void* path) {
    return Tresora::Platform::IsFileLockedForEditing(static_cast<const char*>(path)) ? 0 : 1;
}

TEST(ModelsTest, RemoveClosedKeepsHeldMissingAndDenied) {
    TestSupport::TempDir dir;
    // The last path leads through a regular file, so opening it fails with ENOTDIR rather than
    // ENOENT. The list drops such a record but keeps one whose file is merely missing.
    const std::string free = dir / "free.t2p", locked = dir / "locked.t2p",
                      missing = dir / "missing.t2p", other = dir / "free.t2p/below";
    TestSupport::WriteFile(free, "x");
    TestSupport::WriteFile(locked, "x");

    // A child holds a write lock as an editing session does, until told to go.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(locked.c_str(), O_RDWR);
        // Zeroing matters twice: a length of 0 locks the file to its end, and F_OFD_SETLK fails
        // unless l_pid is 0.
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        char c = fcntl(fd, F_OFD_SETLK, &l) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(go[0], &c, 1);
        // _exit skips the exit handlers and stream buffers the child inherited from the test
        // process.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the list cannot be probed before the lock is held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    OpenFileList list;
    for (const std::string& p : {free, locked, missing, other}) list.Add({p, "12/17/2026 06:00:00"});
    // RemoveClosed answers true when nothing had to go. Here two of the four records go, hence
    // false; the repeated call finds nothing more and answers true.
    EXPECT_FALSE(list.RemoveClosed());
    ASSERT_EQ(list.Records().size(), 2u);
    EXPECT_EQ(list.Records()[0].path, locked);
    EXPECT_EQ(list.Records()[1].path, missing);
    EXPECT_TRUE(list.RemoveClosed());

    (void)!write(go[1], "g", 1);
    // The lock ends when the child's descriptor closes, so its exit must be awaited before the
    // next probe.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(list.RemoveClosed());
    ASSERT_EQ(list.Records().size(), 1u);
    EXPECT_EQ(OpenFilesCountText(list.Records().size()), "Number of files open: 1");

    // A file the user may not open (as a session rewriting it may leave it) stays.
    if (geteuid() == 0) {
        const std::string denied = dir / "denied.t2p";
        TestSupport::WriteFile(denied, "x");
        // Mode 0600 shuts other users out of the file, while 0755 on the folder lets them reach
        // it, so the refusal comes from the file itself.
        chmod(denied.c_str(), 0600);
        chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(TestSupport::RunAsUnprivileged(ProbeAsUnprivileged, (void*)denied.c_str()), 0);
    }
}

// --- properties ---

std::string Encrypt(const std::string& plain, const S::CipherSettings& settings,
                    const CString& hint) {
    CFile source;
    S::FileEncryptor e(&source, false, "pw", settings);
    e.KeepExtensions();
    CString path = plain, h = hint;
    EXPECT_EQ(e.ProcessFile(path, h, false, CString()), 0);
    // ProcessFile changes path to the encrypted file's name: a.txt comes back as a.txt.t2p.
    return path;
}

TEST(ModelsTest, PropertiesOfFiles) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "a.txt", "hello");
    TestSupport::WriteFile(dir / "b.txt", "hello");
    TestSupport::WriteFile(dir / "c.txt", "hello");

    // The settings 1, 2, 32, 6 read back as AES, SHA256 and version 6; 0, 0, 16, 6 below read back
    // as Blowfish and MD5.
    auto aes = A::ComputeProperties(Encrypt(dir / "a.txt", S::CipherSettings(1, 2, 32, 6), "hi"));
    EXPECT_EQ(aes.state, "Encrypted");
    EXPECT_EQ(aes.algorithm, "AES");
    EXPECT_EQ(aes.hashAlgorithm, "SHA256");
    EXPECT_EQ(aes.version, "6");
    EXPECT_EQ(aes.hint, "hi");
    EXPECT_EQ(aes.cipherMode, "-");
    EXPECT_EQ(aes.name, "a.txt.t2p");
    EXPECT_EQ(aes.folder, dir.path());

    const std::string bfPath = Encrypt(dir / "b.txt", S::CipherSettings(0, 0, 16, 6), "");
    // Mode 0444 has no write bit, which is reported as readOnly.
    chmod(bfPath.c_str(), 0444);
    auto bf = A::ComputeProperties(bfPath);
    EXPECT_EQ(bf.algorithm, "Blowfish");
    EXPECT_EQ(bf.hashAlgorithm, "MD5");
    EXPECT_TRUE(bf.readOnly);

    auto plain = A::ComputeProperties(dir / "c.txt");
    EXPECT_EQ(plain.state, "Plain");
    EXPECT_FALSE(plain.encrypted);
    EXPECT_EQ(plain.hint, "-");
    // Five bytes are about 0.005 KB, which two decimals show as 0.00.
    EXPECT_EQ(plain.size, "0.00 KB");  // as the library list shows sizes
    EXPECT_FALSE(plain.readOnly || plain.hidden || plain.system);

    // Unreadable contents do not turn the state to "Plain"; only the details fall back to "-". The
    // leading dot makes the file hidden.
    TestSupport::WriteFile(dir / ".broken.t2p", "junk<tkk>");
    auto broken = A::ComputeProperties(dir / ".broken.t2p");
    EXPECT_EQ(broken.state, "Encrypted");
    EXPECT_EQ(broken.algorithm, "-");
    EXPECT_EQ(broken.version, "-");
    EXPECT_TRUE(broken.hidden);

    // A symbolic link is what counts as a system file here. Its relative target is resolved from
    // the link's own folder.
    symlink("c.txt", (dir / "link").c_str());
    EXPECT_TRUE(A::ComputeProperties(dir / "link").system);

    const std::string sparse = dir / "sparse.bin";
    // truncate needs an existing file, so the comma expression creates it first and then yields
    // its path. The length, 5 times 2^30 or 5368709120 bytes, is past 32 bits, and growing the
    // file this way writes no data.
    ASSERT_EQ(truncate((TestSupport::WriteFile(sparse, ""), sparse).c_str(), 5LL << 30), 0);
    auto big = A::ComputeProperties(sparse);
    EXPECT_EQ(big.bytes, 5LL << 30);
    EXPECT_EQ(big.size, "5.00 GB");

    auto missing = A::ComputeProperties(dir / "nothing");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.name, "-");
    EXPECT_EQ(missing.state, "-");
}

}  // namespace

namespace {

// HOME and XDG_CONFIG_HOME must both be set, since a std::string cannot be built from a null
// pointer.
TEST(ModelsTest, AccountFolderFollowsTheDocumentsFolder) {
    const std::string home = getenv("HOME");
    const std::string dirs = std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
    EXPECT_EQ(A::DefaultAccountFolder(), home + "/Documents/Tresora2Professional");
    TestSupport::WriteFile(dirs, "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    EXPECT_EQ(A::DefaultAccountFolder(), home + "/Papiere/Tresora2Professional");
    // An absolute path is taken as it is, and its trailing slash is not doubled in the result.
    TestSupport::WriteFile(dirs, "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
    EXPECT_EQ(A::DefaultAccountFolder(), "/srv/docs/Tresora2Professional");
    // Without the file the folder is derived from HOME again, which the next step sets to "/".
    fs::remove(dirs);
    setenv("HOME", "/", 1);
    EXPECT_EQ(A::DefaultAccountFolder(), "");  // never a folder below "/"
    setenv("HOME", home.c_str(), 1);
}

}  // namespace
