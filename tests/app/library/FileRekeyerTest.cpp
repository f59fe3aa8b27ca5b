/*
 * Rekeys real encrypted files in a temporary folder and checks what is left there afterwards. The
 * tests encrypt a plaintext, remove the original so that only the encrypted file remains, and hand
 * its path to Rekey, which returns 0 or a negative code and may change the path to the new name. A
 * stage hook on the rekeyer lets a test look at the folder, or throw a CFileException, while the
 * work is under way. Success is proved by decrypting with the new password, failure by comparing
 * the old file's bytes and the folder listing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/engine/FileRekeyer.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace EngineTest;
using Tresora::Security::FileRekeyer;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// The names are sorted because a directory iterator promises no order. A leftover temporary file
// shows up as an extra name when the result is compared with a literal list.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Each marker carries the offset at which it starts (the first is 19 characters long, so the
// second reads PLAINTEXT-MARKER-19;), which makes lost or swapped chunks visible. The last marker
// is cut to give exactly n bytes, and n = 0 gives an empty string.
std::string Plaintext(size_t n) {
    std::string s;
    while (s.size() < n) s += "PLAINTEXT-MARKER-" + std::to_string(s.size()) + ";";
    s.resize(n);
    return s;
}

// Everything an open file holds, read through its descriptor (also for an unnamed file).
std::string Contents(CFile* f) {
    std::string out(size_t(f->GetLength()), '\0');
    if (!out.empty()) {
        // pread takes its own offset and leaves the descriptor's position alone, so a hook can
        // read the output in the middle of a rekey without moving where the next write goes.
        EXPECT_EQ(pread(f->GetHandle(), out.data(), out.size(), 0), ssize_t(out.size()));
    }
    return out;
}

TEST(FileRekeyer, ReencryptedFilesOpenWithTheNewPasswordOnly) {
    // Sizes 15, 16 and 17 lie around one 16-byte AES block, and 33 is one byte past a multiple of
    // Blowfish's 8-byte block. The Blowfish files are rekeyed to AES, so the old and new ciphers
    // may differ.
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
        // A mode set by hand, so that the permission check below shows it was carried over from
        // the old file.
        chmod(e.path.c_str(), 0640);

        FileRekeyer rekeyer("old", "master", "master hint", Aes());
        rekeyer.chunkSize = 64;  // many chunks, and a last one of every length
        CString path = e.path;
        bool sawPlaintext = false;
        // The original x.txt is already gone, so any marker found in another file of the folder
        // was written by the rekey itself. The folder is searched at every stage the hook is
        // called for.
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
    // The same password with é as the two UTF-8 bytes C3 A9 instead of the single byte E9. Rekey
    // can open the file only by also trying the Windows-1252 form.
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
    // All cases run on the same encrypted file, so each one also relies on the previous failure
    // having left it intact.
    for (const auto& c : cases) {
        FileRekeyer rekeyer(c.password, "master", "", Aes());
        // The exception's cause decides the code: a full disk gives -19, any other I/O fault -15.
        rekeyer.stageHook = [&](FileCipher::Stage stage, CFile*) {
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
    EXPECT_EQ(rekeyer.Rekey(plainPath), -4);
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "abc");
}

// With the encryptor's naming the new file takes the name an encryption of its original name
// would get now: over the old file when that is its name, else beside it with the old one
// removed; another file is never touched, and a failure once linked keeps the old file alone.
TEST(FileRekeyer, NamingFollowsTheNameSettings) {
    // Encrypting x.txt with the extension hidden gives x.t2p. If another file has that name the
    // result is x_1.t2p, but when x_1.t2p is the very file being rekeyed, its name counts as its
    // own and is kept.
    struct Case {
        const char* name;
        bool obfuscate, hide;
        const char* start;     // the encrypted file's name before
        const char* taken;     // another file in the folder, or null
        const char* expected;  // its name after; null: made up, "<hex>.txt.t2p"
        bool failLinked;       // a fault once the new file is linked
    } cases[] = {
        {"same name is replaced", false, false, "x.txt.t2p", nullptr, "x.txt.t2p", false},
        {"extension hidden", false, true, "x.txt.t2p", nullptr, "x.t2p", false},
        {"extension shown again", false, false, "x.t2p", nullptr, "x.txt.t2p", false},
        {"taken name is numbered", false, true, "x.txt.t2p", "x.t2p", "x_1.t2p", false},
        {"own numbered name kept", false, true, "x_1.t2p", "x.t2p", "x_1.t2p", false},
        {"made-up name", true, false, "x.txt.t2p", nullptr, nullptr, false},
        {"fault once linked", false, true, "x.txt.t2p", nullptr, "x.txt.t2p", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string plain = Plaintext(3000);
        WriteFile(dir / "x.txt", plain);
        Outcome e = Encrypt(dir / "x.txt", "old", Aes());
        ASSERT_EQ(e.code, 0);
        fs::remove(dir / "x.txt");
        // Renaming stands for a file encrypted under other name settings. Its original name is
        // still x.txt, as the decryption at the end shows.
        fs::rename(e.path, dir / c.start);
        const std::string before = ReadFile(dir / c.start);
        if (c.taken) WriteFile(dir / c.taken, "someone's file");

        FileRekeyer rekeyer("old", "master", "", Aes());
        rekeyer.chunkSize = 1024;
        rekeyer.SetNaming(c.obfuscate, c.hide);
        rekeyer.stageHook = [&](FileCipher::Stage stage, CFile*) {
            if (c.failLinked && stage == FileCipher::Stage::OutputLinked)
                throw CFileException(CFileException::other, EIO, "injected");
        };
        CString path = dir / c.start;
        const int code = rekeyer.Rekey(path);
        if (c.taken) {
            EXPECT_EQ(ReadFile(dir / c.taken), "someone's file");
        }
        // At this stage the new x.t2p already stands beside the old file, so a listing with the
        // old name alone proves that the new one was taken away again.
        if (c.failLinked) {
            EXPECT_EQ(code, -15);
            EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{c.start});
            EXPECT_TRUE(ReadFile(dir / c.start) == before);
            continue;
        }
        ASSERT_EQ(code, 0);
        const std::string name = fs::path(path).filename();
        if (c.expected) {
            EXPECT_EQ(name, c.expected);
        } else {
            EXPECT_EQ(name.size(), 64 + std::string(".txt.t2p").size()) << name;
            EXPECT_TRUE(name.ends_with(".txt.t2p")) << name;
        }
        std::vector<std::string> expectedListing{name};
        if (c.taken) expectedListing.push_back(c.taken);
        // The expected names need the same order as Listing: x_1.t2p is put in first, yet x.t2p
        // sorts before it.
        std::sort(expectedListing.begin(), expectedListing.end());
        EXPECT_EQ(Listing(dir.path()), expectedListing) << "the old file is gone";
        Outcome d = Decrypt(path, "master");
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.path, dir / "x.txt");
        EXPECT_TRUE(ReadFile(d.path) == plain);
    }
}

}  // namespace
