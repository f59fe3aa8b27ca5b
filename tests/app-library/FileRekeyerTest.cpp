/*
 * Encrypts small files in a temporary folder, re-encrypts them in place under a new password, and
 * checks the contents, hint, permissions and folder listing that result. Each test makes its
 * encrypted file with Encrypt and deletes the plain one, so that Decrypt has to bring the text
 * back by itself. The stage hook lets a test look into a running rewrite: one searches for
 * plaintext there, another throws to make the run fail. Rekey answers 0 for success and a negative
 * code for failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/engine/FileRekeyer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace EngineTest;
using Tresora::Security::FileRekeyer;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// Sorted because a directory iterator gives its entries in no fixed order, and the tests compare
// the result with a fixed list.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Each marker carries the offset it starts at: "PLAINTEXT-MARKER-0;" is 19 long, so
// "PLAINTEXT-MARKER-19;" follows. Lost, repeated or swapped chunks therefore change the text.
std::string Plaintext(size_t n) {
    std::string s;
    while (s.size() < n) s += "PLAINTEXT-MARKER-" + std::to_string(s.size()) + ";";
    s.resize(n);
    return s;
}

// Everything an open file holds, read through its descriptor (also for an unnamed file).
std::string Contents(CFile* f) {
    std::string out(size_t(f->GetLength()), '\0');
    // pread takes its own offset and leaves the file position alone, so looking from the hook does
    // not move the place where the rekeyer writes next.
    if (!out.empty()) EXPECT_EQ(pread(f->GetHandle(), out.data(), out.size(), 0), ssize_t(out.size()));
    return out;
}

TEST(FileRekeyer, ReencryptedFilesOpenWithTheNewPasswordOnly) {
    // The AES sizes lie around its 16-byte block: empty, one byte, one short, exact and one over.
    // The Blowfish cases also change the cipher, since the rekeyer writes with Aes().
    struct Case {
        CipherSettings settings;
        size_t size;
    } cases[] = {{Aes(), 0}, {Aes(), 1}, {Aes(), 15}, {Aes(), 16}, {Aes(), 17},
                 {Aes(), 1000}, {Blowfish(), 33}, {Blowfish(), 1000}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string plain = Plaintext(c.size);
        WriteFile(dir / "x.txt", plain);
        Outcome e = Encrypt(dir / "x.txt", "old", c.settings, "old hint");
        ASSERT_EQ(e.code, 0);
        fs::remove(dir / "x.txt");
        // An unusual mode, so the permission check below shows that the new file takes over the
        // old one's mode and not a default.
        chmod(e.path.c_str(), 0640);

        FileRekeyer rekeyer("old", "master", "master hint", Aes());
        rekeyer.chunkSize = 64;  // many chunks, and a last one of every length
        CString path = e.path;
        bool sawPlaintext = false;
        // The output may have no name yet, so it is searched through its handle; the loop then
        // searches whatever else the folder lists.
        rekeyer.stageHook = [&](FileCipher::Stage stage, CFile* out) {
            if (stage == FileCipher::Stage::ContentsWritten && c.size >= 17)
                sawPlaintext = sawPlaintext || Contents(out).find("PLAINTEXT") != std::string::npos;
            for (const auto& name : Listing(dir.path()))
                if (name != "x.txt.t2p")
                    sawPlaintext = sawPlaintext || ReadFile(dir / name).find("PLAINTEXT") != std::string::npos;
        };
        ASSERT_EQ(rekeyer.Rekey(path), 0) << c.size;
        EXPECT_EQ(path, e.path);
        EXPECT_FALSE(sawPlaintext);
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"x.txt.t2p"});
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        EXPECT_EQ(Decrypt(path, "old").code, -5);
        Outcome d = Decrypt(path, "master");
        ASSERT_EQ(d.code, 0) << c.size;
        EXPECT_EQ(d.hint, "master hint");
        EXPECT_EQ(d.path, dir / "x.txt");
        EXPECT_TRUE(ReadFile(d.path) == plain) << c.size;
    }
}

TEST(FileRekeyer, WindowsPasswordFormOpensOldFiles) {
    TempDir dir;
    WriteFile(dir / "w.txt", "from windows");
    // The Windows version hashed the Windows-1252 bytes of the password.
    Outcome e = Encrypt(dir / "w.txt", "caf\xe9", Aes());
    ASSERT_EQ(e.code, 0);
    fs::remove(dir / "w.txt");
    // The same word in UTF-8, where the last letter is two bytes instead of the single byte the
    // file was encrypted with. Rekey has to find the old form by itself.
    FileRekeyer rekeyer("caf\xc3\xa9", "master", "", Aes());
    CString path = e.path;
    ASSERT_EQ(rekeyer.Rekey(path), 0);
    Outcome d = Decrypt(path, "master");
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(ReadFile(d.path), "from windows");
}

TEST(FileRekeyer, AnyFailureKeepsTheOldFileAndLeavesNothing) {
    TempDir dir;
    WriteFile(dir / "y.txt", Plaintext(5000));
    Outcome e = Encrypt(dir / "y.txt", "old", Aes());
    ASSERT_EQ(e.code, 0);
    fs::remove(dir / "y.txt");
    const std::string before = ReadFile(e.path);

    // A wrong password, and a failure injected at each stage that writes.
    struct Case {
        const char* password;
        FileCipher::Stage failAt;
        int expected;
    } cases[] = {
        {"wrong", FileCipher::Stage::SourceRemoved, -5},
        {"old", FileCipher::Stage::OutputCreated, -15},
        {"old", FileCipher::Stage::ContentsWritten, -15},
        {"old", FileCipher::Stage::OutputInPlace, -19},
    };
    // All cases run on the same encrypted file, which works because each must leave it byte for
    // byte as it was.
    for (const auto& c : cases) {
        FileRekeyer rekeyer(c.password, "master", "", Aes());
        rekeyer.stageHook = [&](FileCipher::Stage stage, CFile*) {
            // The cause decides the code: a full disk (ENOSPC) comes back as -19, another I/O
            // error (EIO) as -15. The wrong password gives -5, so that run ends before its
            // SourceRemoved failure can be thrown.
            if (stage == c.failAt)
                throw CFileException(c.expected == -19 ? CFileException::diskFull
                                                       : CFileException::other,
                                     c.expected == -19 ? ENOSPC : EIO, "injected");
        };
        CString path = e.path;
        EXPECT_EQ(rekeyer.Rekey(path), c.expected) << int(c.failAt);
        EXPECT_TRUE(ReadFile(e.path) == before);
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"y.txt.t2p"});
    }
    // Not an encrypted file.
    WriteFile(dir / "plain.txt", "abc");
    FileRekeyer rekeyer("old", "master", "", Aes());
    CString plainPath = dir / "plain.txt";
    // The code differs from the -5 of a wrong password, so a caller can tell a file that is not
    // encrypted from one it cannot open.
    EXPECT_EQ(rekeyer.Rekey(plainPath), -4);
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "abc");
}

}  // namespace
