// The file engine end to end: the worked example against OpenSSL, round trips with both
// ciphers, legacy versions, names and modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/EngineFileOps.h"
#include "core/engine/FileRekeyer.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "core/crypto/InitVector.h"
#include "tests/core/engine/LegacyFileWriter.h"
#include "core/settings/RegistrySettings.h"
#include "core/engine/StagedOutputFile.h"
#include "tests/support/TempDir.h"
#include "platform/PathParts.h"

using namespace EngineTest;
namespace S = Tresora::Security;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Fixes the vector of every encryption to 00 01 .. 0F while it lives.
struct FixedVector {
    // SetSource hands back the source it replaces, so this one initializer both installs the
    // counting source and keeps the old one for the destructor. The object has to live for the
    // whole of a test that compares exact bytes.
    S::InitVector::Source previous = S::InitVector::SetSource([](unsigned char b[16]) {
        for (int i = 0; i < 16; ++i) b[i] = (unsigned char)i;
    });
    // Putting the earlier source back keeps the fixed vector from leaking into later tests, which
    // run in the same process and share this setting.
    ~FixedVector() { S::InitVector::SetSource(previous); }
};

// Reads the mode with lstat, so a symbolic link reports its own mode and not its target's. The
// mask 07777 drops the file type and keeps the permission, set-id and sticky bits. A path that
// can't be read gives 0, which fails a comparison with a mode such as 0444.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Joins seconds and nanoseconds into one number, so that a single comparison covers both:
// 1200000000 s and 500 ns become 1200000000000000500. The path must exist.
int64_t MtimeOf(const std::string& path) {
    struct stat st;
    ::lstat(path.c_str(), &st);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// GoogleTest builds a new fixture object for each test, so no test sees files that another one
// left in dir.
class Engine : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    PromptRecorder prompts;
};

}  // namespace

TEST_F(Engine, WorkedExampleByteForByte) {
    FixedVector fixed;
    WriteFile(dir / "a.txt", std::string(20, 'A'));
    Outcome o = Encrypt(dir / "a.txt", "secret", Aes(), "");
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.path, dir / "a.txt.t2p");
    const std::string file = ReadFile(o.path);
    // 20 bytes of plaintext are padded by 12 to a body of 32, and the trailer adds 159: 32 + 159 =
    // 191. The contents start at byte 0, with nothing in front of them.
    ASSERT_EQ(file.size(), 191u);
    EXPECT_EQ(ToHex(file.substr(0, 32)), "EE6F1BD62A8492706C96C2371E615CC8E4F5F845795A3667817C5453118B8CF3");
    EXPECT_EQ(file.substr(32),
              "A1D02B95BE5E9916F9DF65FF793E584FB84CBA5DC3B9BE85D5FA45356286583D,"
              "000102030405060708090A0B0C0D0E0F,,B3D33FD713D8DF4226024E8F41482970,20,12,6,1,2,32,"
              "0, 159,<tkk>");
    // The trailer's own length sits in a field four characters wide, filled with a space on the
    // left. With the comma and the five-character end mark after it, it starts 10 bytes before the
    // end: 191 - 10 = 181. A reader can therefore find it from the end of the file alone.
    EXPECT_EQ(file.substr(181, 4), " 159");
    EXPECT_EQ(ReadFile(dir / "a.txt"), std::string(20, 'A')) << "the caller shreds the plaintext";

    // An independent cipher gives the padded body back with the derived key and that vector.
    WriteFile(dir / "body", file.substr(0, 32));
    // The option -nopad makes OpenSSL leave the last 12 bytes in place. They look like its own
    // standard padding, so it would otherwise strip them and the check of the pad bytes below
    // would fail. In these expressions / binds tighter than +, so each path is built before it is
    // joined to the text.
    const std::string cmd =
        "openssl enc -d -aes-256-cbc -nopad -K "
        "B301920B66DA4FA08DF226955552A056B201A20C610C3FE13305B3E2867DA7E1 -iv "
        "000102030405060708090A0B0C0D0E0F -in '" + dir / "body" + "' -out '" + dir / "plain" + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_EQ(ReadFile(dir / "plain"), std::string(20, 'A') + std::string(12, '\x0C'));
}

TEST_F(Engine, RoundTripsWithBothCiphers) {
    // The small sizes lie on both sides of a 16-byte boundary, with the empty file among them.
    // 5242880 is exactly 5 MiB, a multiple of 16, and the last size goes one byte past it.
    const size_t sizes[] = {0, 1, 15, 16, 17, 5242880, 5242881};
    const struct { const char* name; S::CipherSettings settings; } ciphers[] = {
        {"AES", Aes()}, {"Blowfish", Blowfish()}};
    for (const auto& c : ciphers) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            const std::string data = Pattern(size, unsigned(size));
            const std::string path = dir / ("f" + std::to_string(size) + ".bin");
            WriteFile(path, data);
            Outcome e = Encrypt(path, "pass word", c.settings, "the hint");
            ASSERT_EQ(e.code, 0);
            const std::string encrypted = ReadFile(e.path);
            // The body is filled up to a multiple of 16 for both ciphers, although Blowfish works
            // on 8-byte blocks. 17 bytes get 15 more, while 16 bytes and the empty file get none.
            const int pad = size % 16 ? int(16 - size % 16) : 0;
            S::CFileHeader header;
            {
                // The inner block ends the life of this file object before the decryption below
                // opens the same path and removes it.
                CFile f(e.path, CFile::modeRead);
                ASSERT_TRUE(header.Read(f));
            }
            EXPECT_EQ(header.GetPadCount(), pad);
            EXPECT_EQ(header.GetOriginalSize(), int64_t(size));
            EXPECT_EQ(encrypted.size(), size + pad + size_t(header.GetTrailerLength()));
            // The plaintext has to go first: with its name still taken, the decryption would write
            // to a numbered name and return -14 instead of 0.
            ASSERT_EQ(unlink(path.c_str()), 0);

            Outcome d = Decrypt(e.path, "pass word");
            ASSERT_EQ(d.code, 0);
            EXPECT_EQ(d.path, path);
            EXPECT_EQ(d.hint, "the hint");
            EXPECT_EQ(ReadFile(path), data);
            EXPECT_FALSE(std::filesystem::exists(e.path)) << "in-place decryption removes the .t2p";
            ASSERT_EQ(unlink(path.c_str()), 0);
            // An empty folder shows that neither direction left a temporary file behind, and it
            // gives the next size a clean start.
            EXPECT_TRUE(ListFolder(dir.path()).empty());
        }
    }
}

// One decryptor takes four files in a row, so a key kept from one file must not be used for
// another with different settings, and a refused file must not stop those after it.
TEST_F(Engine, BatchDerivesKeysPerSettingsAndKeepsGoing) {
    // One decryptor over files of different settings and passwords.
    LegacyFile a;
    a.password = "pw";
    a.plaintext = "first";
    a.name = "one.txt";
    LegacyFile b = a;
    b.cipherId = 0;
    b.version = 4;
    b.plaintext = "second";
    b.name = "two.txt";
    LegacyFile c = a;
    c.password = "nope";
    c.name = "three.txt";
    WriteFile(dir / "1.t2p", BuildEncryptedFile(a));
    WriteFile(dir / "2.t2p", BuildEncryptedFile(b));
    WriteFile(dir / "3.t2p", BuildEncryptedFile(c));
    WriteFile(dir / "4.t2p", BuildEncryptedFile(a));
    CFile file;
    S::FileDecryptor engine(&file, 0, "pw");
    std::string hint;
    // File 3 was made with another password and gives -5. File 4 holds the same name as file 1,
    // whose plaintext is already in place, so it is still decrypted, but to one_1.txt, and -14
    // reports the changed name.
    const int expected[] = {0, 0, -5, -14};
    for (int i = 1; i <= 4; ++i) {
        std::string path = dir / (std::to_string(i) + ".t2p");
        EXPECT_EQ(engine.ProcessFile(path, hint, false, ""), expected[i - 1]) << i;
    }
    EXPECT_EQ(ReadFile(dir / "one.txt"), "first");
    EXPECT_EQ(ReadFile(dir / "two.txt"), "second");
    EXPECT_EQ(ReadFile(dir / "one_1.txt"), "first");
    // The refused file must still be there, since nothing was decrypted from it.
    EXPECT_TRUE(std::filesystem::exists(dir / "3.t2p"));
}

TEST_F(Engine, LegacyVersionsOpen) {
    struct Case { int version; int cipher; int hash; int key; int separator; const char* hint; };
    // The rows for versions 1 and 2 name the separator character to write. The first version 3
    // hint contains all three of those characters, so it comes back whole only if the reader
    // doesn't split the hint at them.
    const Case cases[] = {
        {1, 0, 0, 16, '@', "old hint"},
        {1, 0, 0, 16, ',', "comma"},
        {2, 0, 0, 16, 0xA9, "v2 blowfish"},
        {2, 1, 2, 32, ',', "v2 aes"},
        {3, 1, 2, 32, -1, "at@comma,and\xC2\xA9"},
        {3, 0, 0, 16, -1, "md5 key"},
        {4, 1, 2, 32, -1, "h\xC3\xA9x"},
        {4, 0, 2, 64, -1, ""},
        {5, 1, 1, 32, -1, "hash id 1"},
        {5, 0, 2, 32, -1, "five"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        LegacyFile f;
        f.version = c.version;
        f.cipherId = c.cipher;
        f.hashId = c.hash;
        f.keyLength = c.key;
        f.separator = c.separator;
        f.hint = c.hint;
        f.password = "legacy";
        // The length grows with the case number: 1000 leaves a remainder of 8 when divided by 16,
        // so the ten cases run through the remainders 8 to 15, then 0 and 1. The counter goes up
        // only in the next statement, so contents and name use the same number.
        f.plaintext = Pattern(1000 + size_t(n), unsigned(n));
        f.name = "doc" + std::to_string(n++) + ".txt";
        const std::string path = dir / (f.name + ".t2p");
        WriteFile(path, BuildEncryptedFile(f));
        // The wrong password comes first on purpose: the refusal must leave the encrypted file
        // usable, because the next call opens the same path.
        EXPECT_EQ(Decrypt(path, "wrong").code, -5);
        Outcome d = Decrypt(path, "legacy");
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.path, dir / f.name);
        EXPECT_EQ(ReadFile(d.path), f.plaintext);
        EXPECT_EQ(d.hint, c.hint);
    }
}

TEST_F(Engine, RawLegacyKeyChecksWithSeparatorBytesOpen) {
    // Version 2 stores the key check as raw bytes: find passwords whose check holds a zero
    // byte or a separator character.
    for (unsigned char wanted : {0x00, 0x2C, 0xA9, 0x40}) {
        LegacyFile f;
        f.version = 2;
        f.cipherId = 1;
        f.plaintext = "payload";
        f.name = "raw.txt";
        // The loop has no upper limit and relies on the check changing with the password. If its
        // 32 bytes are evenly spread, about one password in eight holds a given byte, so a few
        // tries are enough. The password that matched stays in f for the file written below.
        for (int i = 0;; ++i) {
            f.password = "pw" + std::to_string(i);
            std::string file = BuildEncryptedFile(f);
            // The 7 bytes of plaintext are padded to a body of 16, so the raw key check starts at
            // offset 16 and is 32 bytes long. A longer plaintext would move it.
            std::string check = file.substr(16, 32);
            if (check.find(char(wanted)) != std::string::npos) break;
        }
        SCOPED_TRACE(int(wanted));
        WriteFile(dir / "raw.t2p", BuildEncryptedFile(f));
        Outcome d = Decrypt(dir / "raw.t2p", f.password);
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(ReadFile(dir / "raw.txt"), "payload");
        // Frees the name for the next wanted byte, which would otherwise get a numbered output and
        // the code -14.
        unlink((dir / "raw.txt").c_str());
    }
}

TEST_F(Engine, WindowsPasswordsNamesAndHints) {
    LegacyFile f;
    f.version = 3;
    f.password = "gr\xFC\xDF";  // "grüß" in Windows-1252
    // The literal is split because a hexadecimal escape takes in all the hex digits that follow,
    // and the e of "e.txt" is one of them.
    f.name = "Gr\xFC\xDF" "e.txt";
    f.hint = "\xBD and \xBE";
    f.plaintext = "windows data";
    WriteFile(dir / "w.t2p", BuildEncryptedFile(f));
    // The password is given as UTF-8, but the file's key came from the Windows-1252 bytes. Opening
    // it therefore needs the converted form: the bytes as given do not match the key check.
    Outcome d = Decrypt(dir / "w.t2p", "gr\xC3\xBC\xC3\x9F");
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.path, dir / "Gr\xC3\xBC\xC3\x9F" "e.txt");
    EXPECT_EQ(ReadFile(d.path), "windows data");
    EXPECT_EQ(d.hint, "\xC2\xBD and \xC2\xBE");
}

// A name that is not UTF-8 comes back byte for byte when this program stored it, through a
// re-keying too; one the Windows version stored (Windows-1252, its own padding) is still read as
// Windows-1252. Every reader skips the padding that tells them apart: OpenSSL finds the stored
// name whole, with its length, in front of it.
TEST_F(Engine, NamesThatAreNotUtf8ComeBackAsTheyWereStored) {
    // With its two length bytes this name fills one whole block.
    const std::string fills = "\xE9" + std::string(13, 'a');
    const struct {
        const char* what;
        std::string name;
        bool windows;
        S::CipherSettings settings;
        std::string decrypted;
    } cases[] = {
        {"Latin-1 name", "caf\xE9.txt", false, Aes(), "caf\xE9.txt"},
        {"fills its block", fills, false, Aes(), fills},
        {"Blowfish", "\xFF\xFE.bin", false, Blowfish(), "\xFF\xFE.bin"},
        {"UTF-8 name", "caf\xC3\xA9.txt", false, Aes(), "caf\xC3\xA9.txt"},
        {"Windows", "caf\xE9.txt", true, Aes(), "caf\xC3\xA9.txt"},
        {"Windows, fills its block", fills, true, Aes(), "\xC3\xA9" + std::string(13, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two folders keep the direct decryption and the re-keyed copy apart, as both end up with
        // the same plaintext name.
        TestSupport::TempDir in, again;
        std::string path;
        if (c.windows) {
            LegacyFile f;
            f.password = "pw";
            f.plaintext = "data";
            f.name = c.name;
            path = in / "e.t2p";
            WriteFile(path, BuildEncryptedFile(f));
        } else {
            WriteFile(in / c.name, "data");
            Outcome e = Encrypt(in / c.name, "pw", c.settings);
            ASSERT_EQ(e.code, 0);
            unlink((in / c.name).c_str());
            path = e.path;
        }
        // The copy must be made before the decryption below, which removes the file at path.
        const std::string copy = again / "e.t2p";
        WriteFile(copy, ReadFile(path));

        // The command below is written for AES-256, so the Blowfish row skips this part. The
        // Windows rows skip it too, because the padding checked here is the one this program
        // writes.
        if (!c.windows && c.settings.GetCipherId() == Aes().GetCipherId()) {
            S::CFileHeader header;
            CFile file(path, CFile::modeRead);
            ASSERT_TRUE(header.Read(file));
            // The header holds the encrypted name as hex digits, while OpenSSL reads raw bytes,
            // hence the conversion.
            WriteFile(in / "name.bin", FromHex(header.GetEncryptedName()));
            const std::string cmd = "openssl enc -d -aes-256-cbc -nopad -K " +
                                    ToHex(DeriveKey(1, 2, 32, 6, "pw")) + " -iv " + header.GetIV() +
                                    " -in '" + in / "name.bin" + "' -out '" + in / "name.txt" + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            const std::string plain = ReadFile(in / "name.txt");
            ASSERT_GE(plain.size(), c.name.size() + 2);
            // The first two bytes are the name's length, low byte first: the 8 bytes of the
            // Latin-1 name are stored as 08 00. The casts to unsigned char keep a byte of 0x80 or
            // more from turning into a negative number.
            EXPECT_EQ(size_t((unsigned char)plain[0]) | size_t((unsigned char)plain[1]) << 8, c.name.size());
            EXPECT_EQ(plain.substr(2, c.name.size()), c.name);
            EXPECT_EQ(plain.size() % 16, 0u);
            // A name kept byte for byte is padded as the Windows writer never pads (p bytes of
            // value p, none when the name fills its block).
            const std::string pad = plain.substr(2 + c.name.size());
            // This is a shortcut for the names in this table, not a general UTF-8 test: the ones
            // that aren't UTF-8 contain E9 or begin with FF. A new row with other bytes needs a
            // change here.
            const bool utf8 = c.name.find('\xE9') == std::string::npos && c.name[0] != '\xFF';
            if (!utf8) {
                ASSERT_FALSE(pad.empty());
                // Each pad byte is 0x80 plus the pad length. Two length bytes and an 8-byte name
                // leave 6 to fill, giving six bytes of 0x86. The name that fills its block gets a
                // whole further block, sixteen bytes of 0x90, so the mark is present there too.
                EXPECT_EQ(pad, std::string(pad.size(), char(0x80 + pad.size())));
            }
            unlink((in / "name.bin").c_str());
            unlink((in / "name.txt").c_str());
        }

        Outcome d = Decrypt(path, "pw");
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.path, in / c.decrypted);
        EXPECT_EQ(ReadFile(d.path), "data");

        S::FileRekeyer rekeyer("pw", "pw2", "", Aes());
        CString rekeyed = copy;
        // Rekey may change the path passed to it, so the decryption uses the variable and not
        // copy. The name must come out as in the direct decryption, which means that re-keying has
        // to keep the difference between the two kinds of stored name.
        ASSERT_EQ(rekeyer.Rekey(rekeyed), 0);
        Outcome r = Decrypt(rekeyed, "pw2");
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.path, again / c.decrypted);
    }
}

TEST_F(Engine, NamesFromTheTrailerStayInTheOutputFolder) {
    std::filesystem::create_directory(dir / "in");
    struct Case { std::string stored; int code; std::string written; };
    // What counts is the part after the last slash. If that is empty, "." or "..", or holds a zero
    // byte, the file is refused with -16. The 300-byte name is longer than the usual Linux limit
    // of 255 and gives -28. A backslash is an ordinary character here and stays.
    const Case cases[] = {
        {"../x", 0, "x"},
        {"a/b", 0, "b"},
        {"/etc/passwd", 0, "passwd"},
        {"..", -16, ""},
        {".", -16, ""},
        {"", -16, ""},
        {"dir/", -16, ""},
        {std::string("nul\0byte", 8), -16, ""},
        {std::string(300, 'n'), -28, ""},
        {"back\\slash", 0, "back\\slash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        LegacyFile f;
        f.password = "pw";
        f.plaintext = "content";
        f.name = c.stored;
        WriteFile(dir / "in/e.t2p", BuildEncryptedFile(f));
        Outcome d = Decrypt(dir / "in/e.t2p", "pw");
        EXPECT_EQ(d.code, c.code);
        // Success leaves just the plaintext, a refusal just the encrypted file. Comparing the
        // whole listing also catches a leftover temporary file.
        std::vector<std::string> expected = {c.code == 0 ? c.written : "e.t2p"};
        EXPECT_EQ(ListFolder(dir / "in"), expected);
        // A stored "../x" that was followed would appear here, beside the folder in.
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"in"});
        for (const std::string& name : ListFolder(dir / "in")) unlink((dir / "in/" + name).c_str());
    }
}

TEST_F(Engine, AttributesAndTimesFollowTheFile) {
    WriteFile(dir / "report.docx", "contents");
    // The mode is set after writing, since a file with mode 0444 can't be opened for writing by an
    // ordinary user.
    chmod((dir / "report.docx").c_str(), 0444);
    struct timespec old[2] = {{1000000000, 0}, {1200000000, 500}};
    utimensat(AT_FDCWD, (dir / "report.docx").c_str(), old, 0);
    // The folder's times are set last, because creating the file changes the folder's modification
    // time.
    utimensat(AT_FDCWD, dir.path().c_str(), old, 0);
    Outcome e = Encrypt(dir / "report.docx");
    ASSERT_EQ(e.code, 0);
    EXPECT_EQ(MtimeOf(dir.path()), 1200000000000000500) << "the folder keeps its times";
    EXPECT_EQ(ModeOf(dir / "report.docx"), 0444u) << "the plaintext gets its mode back";
    EXPECT_EQ(ModeOf(e.path), 0444u);
    EXPECT_EQ(MtimeOf(e.path), 1200000000000000500);

    std::filesystem::create_directory(dir / "other");
    WriteFile(dir / "other/report.docx", "second");
    // The destination already holds report.docx.t2p from the first encryption, so the number goes
    // in front of the .t2p ending.
    Outcome second = Encrypt(dir / "other/report.docx", "secret", Aes(), "", {}, dir.path());
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(second.path, dir / "report.docx_1.t2p") << "into the destination, numbered";

    unlink((dir / "report.docx").c_str());
    Outcome d = Decrypt(e.path);
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(ModeOf(d.path), 0444u);
    EXPECT_EQ(MtimeOf(d.path), 1200000000000000500);

    // Into a destination folder: the encrypted file stays with its own mode.
    Outcome e2 = Encrypt(d.path);
    ASSERT_EQ(e2.code, 0);
    // The folders dest and sub don't exist yet, so the decryption has to create both.
    Outcome copy = Decrypt(e2.path, "secret", false, {}, dir / "dest/sub");
    ASSERT_EQ(copy.code, 0);
    EXPECT_EQ(copy.path, dir / "dest/sub/report.docx");
    // In another folder the plaintext gets the encrypted file's mode cut down by the default file
    // mode, so it can lose permission bits but not gain any.
    EXPECT_EQ(ModeOf(copy.path), 0444u & S::EngineFileOps::DefaultFileMode());
    EXPECT_EQ(ModeOf(e2.path), 0444u);
    EXPECT_EQ(ReadFile(copy.path), "contents");
}

TEST_F(Engine, HiddenNamesAndExtensions) {
    WriteFile(dir / "report.docx", "x");
    Outcome made = Encrypt(dir / "report.docx", "secret", Aes(), "", {}, "", true);
    ASSERT_EQ(made.code, 0);
    std::string name = Tresora::Platform::FileNameOf(made.path);
    // A made-up name has 64 characters, followed by the 9 of ".docx.t2p". With extensions hidden,
    // the original one is left out and just the 4 of ".t2p" follow.
    EXPECT_EQ(name.size(), 64u + 9);
    EXPECT_EQ(name.substr(64), ".docx.t2p");

    RegistrySettings::Instance().HideExtensions = 1;
    Outcome hidden = Encrypt(dir / "report.docx");
    Outcome hiddenMade = Encrypt(dir / "report.docx", "secret", Aes(), "", {}, "", true);
    Outcome hiddenAgain = Encrypt(dir / "report.docx");
    // The setting belongs to the whole process, so it is switched back before the results are
    // checked.
    RegistrySettings::Instance().HideExtensions = 0;
    EXPECT_EQ(hidden.path, dir / "report.t2p");
    EXPECT_EQ(hiddenAgain.path, dir / "report_1.t2p");
    EXPECT_EQ(Tresora::Platform::FileNameOf(hiddenMade.path).size(), 64u + 4);

    // All of them decrypt to the original name.
    unlink((dir / "report.docx").c_str());
    // The original name comes out of the trailer, so neither the made-up name nor the hidden
    // extension on disk matters. The plaintext was removed first to keep its name free.
    EXPECT_EQ(Decrypt(hiddenMade.path).path, dir / "report.docx");
}

TEST_F(Engine, MadeUpNamesKeepTheOriginalNameOutOfTheFolder) {
    // Where the file system has no unnamed files, the output is written under a stand-in
    // name first: it must not give away the name that the made-up name hides.
    S::StagedOutputFile::UseUnnamedFiles(false);
    WriteFile(dir / "salary-2024.xlsx", "x");
    std::vector<std::string> seen;
    Outcome made = Encrypt(dir / "salary-2024.xlsx", "secret", Aes(), "", [&](S::FileCipher& c) {
        c.stageHook = [&](S::FileCipher::Stage s, CFile*) {
            if (s == S::FileCipher::Stage::ContentsWritten) seen = ListFolder(dir.path());
        };
    }, "", true);
    // Unnamed files are switched on again before the first ASSERT, which would leave the test at a
    // failure and keep the setting off for those that follow.
    S::StagedOutputFile::UseUnnamedFiles(true);
    ASSERT_EQ(made.code, 0);
    ASSERT_EQ(seen.size(), 2u);
    for (const std::string& name : seen) {
        if (name == "salary-2024.xlsx") continue;
        EXPECT_EQ(name.find("salary"), std::string::npos) << name;
    }
}

TEST_F(Engine, OutputsNeverGoThroughAnExistingNameOrLink) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed);
        S::StagedOutputFile::UseUnnamedFiles(unnamed);
        TestSupport::TempDir d;
        const std::string victim = d / "victim";
        WriteFile(d / "a.txt", "plain");
        // The target victim is never created, so the links dangle. A write through one of them
        // would create it, which the check near the end of the loop would see. A dangling link
        // also counts as a taken name, so the output becomes a.txt_1.t2p.
        std::filesystem::create_symlink(victim, d / "a.txt.t2p");
        // The decryptor's output once had a predictable name.
        std::filesystem::create_symlink(victim, d / "a.txt_1.t2p.cdf");
        Outcome e = Encrypt(d / "a.txt");
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(e.path, d / "a.txt_1.t2p");
        ASSERT_EQ(unlink((d / "a.txt").c_str()), 0);
        std::filesystem::create_symlink(victim, d / "a.txt");
        Outcome numbered = Decrypt(e.path);
        // The link holds the name a.txt, so the plaintext goes to a_1.txt. The code -14 reports
        // the other name, not a failure: the contents are complete.
        EXPECT_EQ(numbered.code, -14);
        EXPECT_EQ(numbered.path, d / "a_1.txt");
        EXPECT_EQ(ReadFile(numbered.path), "plain");
        Outcome again = Encrypt(numbered.path);
        ASSERT_EQ(again.code, 0);
        ASSERT_EQ(unlink(numbered.path.c_str()), 0);
        std::filesystem::create_symlink(victim, numbered.path);
        // Told to overwrite, the link itself is replaced; its target is never written.
        Outcome over = Decrypt(again.path, "secret", true);
        EXPECT_EQ(over.code, 0);
        EXPECT_EQ(over.path, numbered.path);
        EXPECT_FALSE(std::filesystem::is_symlink(over.path));
        EXPECT_EQ(ReadFile(over.path), "plain");
        EXPECT_FALSE(std::filesystem::exists(victim));
        EXPECT_TRUE(std::filesystem::is_symlink(d / "a.txt"));
        EXPECT_TRUE(std::filesystem::is_symlink(d / "a.txt.t2p"));
        EXPECT_TRUE(std::filesystem::is_symlink(d / "a.txt_1.t2p.cdf"));
    }
    S::StagedOutputFile::UseUnnamedFiles(true);
}

TEST_F(Engine, AccountFileIsReplacedOnlyWhenComplete) {
    // This folder's name merely contains the account file's name. It is there to show that the
    // special treatment depends on the exact file name and not on a match somewhere in the path.
    std::filesystem::create_directory(dir / "acct.T2PID0x1001.dat.d");
    const std::string account = dir / "T2PID0x1001.dat";
    WriteFile(account, "first account");
    ASSERT_EQ(Encrypt(account).path, account + ".t2p");
    const std::string previous = ReadFile(account + ".t2p");
    WriteFile(account, "second account");
    ASSERT_EQ(Encrypt(account).code, 0);
    // The second encryption takes the place of the first at the same path, where another file
    // would have been given a number. The listing that follows shows that no _1 file or temporary
    // file appeared.
    EXPECT_NE(ReadFile(account + ".t2p"), previous);
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"T2PID0x1001.dat", "T2PID0x1001.dat.t2p", "acct.T2PID0x1001.dat.d"}));
    // A failing re-encryption keeps the previous account file.
    const std::string current = ReadFile(account + ".t2p");
    WriteFile(account, "third account");
    Outcome failed = Encrypt(account, "secret", Aes(), "", [](S::FileCipher& e) {
        e.stageHook = [](S::FileCipher::Stage s, CFile* out) {
            // Cutting the output to 3 bytes after its contents are written makes the encryption
            // end with -15. The new file is not put in place, so the previous account file keeps
            // its bytes.
            if (s == S::FileCipher::Stage::ContentsWritten) out->SetLength(3);
        };
    });
    EXPECT_EQ(failed.code, -15);
    EXPECT_EQ(ReadFile(account + ".t2p"), current);
    // Only the exact name: a file whose path merely contains it is numbered as usual.
    WriteFile(dir / "acct.T2PID0x1001.dat.d/x", "x");
    WriteFile(dir / "acct.T2PID0x1001.dat.d/x.t2p", "taken");
    EXPECT_EQ(Encrypt(dir / "acct.T2PID0x1001.dat.d/x").path, dir / "acct.T2PID0x1001.dat.d/x_1.t2p");
    WriteFile(dir / "my-T2PID0x1001.dat", "x");
    WriteFile(dir / "my-T2PID0x1001.dat.t2p", "taken");
    EXPECT_EQ(Encrypt(dir / "my-T2PID0x1001.dat").path, dir / "my-T2PID0x1001.dat_1.t2p");
}

TEST_F(Engine, DecryptOverwriteReplacesInOneStep) {
    WriteFile(dir / "report.docx", "new contents");
    Outcome e = Encrypt(dir / "report.docx");
    ASSERT_EQ(e.code, 0);
    // The stale file takes the name on purpose. With overwriting asked for, the result is 0 under
    // the original name, not -14 under a numbered one, and the listing shows that nothing else
    // remains.
    WriteFile(dir / "report.docx", "stale");
    Outcome d = Decrypt(e.path, "secret", true);
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(ReadFile(dir / "report.docx"), "new contents");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"report.docx"});
}

TEST_F(Engine, ProgressReachesTheItem) {
    // Records just the calls the test looks at, in order. SetPos and SetStep do nothing, and the
    // lower end of the range is dropped.
    struct Log : Tresora::UI::ProgressItem {
        std::vector<std::string> calls;
        void StepIt() override { calls.push_back("step"); }
        void Show(int s) override { calls.push_back("show" + std::to_string(s)); }
        void SetPos(int) override {}
        void SetRange(int, int u) override { calls.push_back("range" + std::to_string(u)); }
        void SetStep(int) override {}
        void SetLabelText(CString t) override { calls.push_back(t); }
    } log;
    // 12 << 20 is 12582912 bytes, or 12 MiB. The three steps expected below belong to this size,
    // so a change to one needs a look at the other.
    WriteFile(dir / "big", Pattern(12 << 20));
    Outcome e = Encrypt(dir / "big", "secret", Aes(), "", [&](S::FileCipher& c) { c.progress = &log; });
    ASSERT_EQ(e.code, 0);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "step"), 3);
    EXPECT_NE(std::find(log.calls.begin(), log.calls.end(), "Encrypting..."), log.calls.end());
    // The last call must hide the item again; a step or label after it would make this fail.
    EXPECT_EQ(log.calls.back(), "show0");
}
