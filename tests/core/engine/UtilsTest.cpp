// The encrypted-file utilities: extension and trailer tests, hint and name readers, password
// checks and the names of new files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/engine/EncryptedFileUtils.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/core/engine/LegacyFileWriter.h"
#include "tests/support/TempDir.h"

namespace S = Tresora::Security;
using EngineTest::LegacyFile;

// Only the last path component counts, and letter case does not matter. A name that consists of
// nothing but ".t2p" has no extension, and a folder called "x.t2p.d" does not affect the files in
// it.
TEST(Utils, EncryptedExtensionIsTheFileNamesOwn) {
    struct Case { const char* path; bool encrypted; };
    const Case cases[] = {
        {"/a/report.docx.t2p", true}, {"/a/REPORT.T2P", true},  {"x.t2p", true},
        {"/x/a.T2P.txt", false},      {"/x.t2p.d/file", false}, {"/a/report.t2px", false},
        {"", false},                  {"/a/.t2p", false},       {"/a/t2p", false},
    };
    for (const Case& c : cases) EXPECT_EQ(S::HasEncryptedExtension(c.path), c.encrypted) << c.path;
    // With true the name alone decides, so the file need not exist. With false the content
    // decides, and a path that cannot be read is not encrypted.
    EXPECT_TRUE(S::IsEncryptedFile("/nowhere/a.t2p", true));
    EXPECT_FALSE(S::IsEncryptedFile("/nowhere/a.t2p", false));
}

TEST(Utils, TrailerTagNeedsMoreThanTheTag) {
    TestSupport::TempDir dir;
    struct Case { std::string data; bool tagged; };
    // The tag must be the very end of the file and have at least one byte before it.
    const Case cases[] = {{"<tkk>", false}, {"x<tkk>", true}, {"", false}, {"<tkk>x", false}};
    for (const Case& c : cases) {
        TestSupport::WriteFile(dir / "f", c.data);
        EXPECT_EQ(S::HasTrailerTag(dir / "f"), c.tagged) << c.data;
        EXPECT_EQ(S::IsEncryptedFile(dir / "f", false), c.tagged) << c.data;
    }
    EXPECT_FALSE(S::HasTrailerTag(dir / "missing"));
    // Never through a link, and never blocking on a FIFO.
    std::filesystem::create_symlink(dir / "f", dir / "link");
    // The link's target now ends in a valid tag, so a false result can only come from refusing the
    // link.
    TestSupport::WriteFile(dir / "f", "x<tkk>");
    EXPECT_FALSE(S::HasTrailerTag(dir / "link"));
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a reader
    // that did so would hang this test instead of failing it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(S::HasTrailerTag(dir / "fifo"));
    EXPECT_EQ(S::ReadPasswordHint(dir / "fifo"), "Cant read hint!");
}

TEST(Utils, PasswordHint) {
    TestSupport::TempDir dir;
    // The two messages separate two situations: the file could not be read, or it was read but
    // offers no hint. A missing trailer and an empty hint both count as the second.
    EXPECT_EQ(S::ReadPasswordHint(dir / "missing"), "Cant read hint!");
    TestSupport::WriteFile(dir / "plain", "no trailer here");
    EXPECT_EQ(S::ReadPasswordHint(dir / "plain"), "No hint available");
    LegacyFile f;
    f.password = "pw";
    f.plaintext = "data";
    TestSupport::WriteFile(dir / "empty.t2p", EngineTest::BuildEncryptedFile(f));
    EXPECT_EQ(S::ReadPasswordHint(dir / "empty.t2p"), "No hint available");
    f.hint = "my cat's name";
    TestSupport::WriteFile(dir / "hint.t2p", EngineTest::BuildEncryptedFile(f));
    EXPECT_EQ(S::ReadPasswordHint(dir / "hint.t2p"), "my cat's name");
    // For this file GetPasswordHint returns the same text as ReadPasswordHint.
    EXPECT_EQ(S::GetPasswordHint(dir / "hint.t2p"), "my cat's name");
}

TEST(Utils, OriginalFileName) {
    TestSupport::TempDir dir;
    LegacyFile f;
    f.password = "right";
    f.plaintext = "data";
    f.name = "Quarterly report.xlsx";
    TestSupport::WriteFile(dir / "x.t2p", EngineTest::BuildEncryptedFile(f));
    std::string name = "unchanged";
    // The third argument is written on success and also on a wrong password, when it receives a
    // message. Callers must therefore go by the return value and not take the text for a file
    // name. If the file is missing, the text stays as it was.
    EXPECT_TRUE(S::GetOriginalFileName("right", dir / "x.t2p", name));
    EXPECT_EQ(name, "Quarterly report.xlsx");
    EXPECT_FALSE(S::GetOriginalFileName("wrong", dir / "x.t2p", name));
    EXPECT_EQ(name, "Incorrect Password!");
    name = "unchanged";
    EXPECT_FALSE(S::GetOriginalFileName("right", dir / "missing", name));
    EXPECT_EQ(name, "unchanged");
}

TEST(Utils, FilesMadeOnWindowsOpenWithTheUtf8Password) {
    TestSupport::TempDir dir;
    LegacyFile f;
    // These are five bytes, while the same password typed in UTF-8 has eight, so a key made from
    // the UTF-8 bytes alone would not fit this file.
    f.password = "p\xE4ss\x80";  // "päss€" in Windows-1252
    f.plaintext = "data";
    f.name = "R\xE9sum\xE9.txt";
    f.hint = "Caf\xE9";
    // Version 3 stores the hint as plain text, so its Windows-1252 byte reaches the file
    // unchanged.
    f.version = 3;
    TestSupport::WriteFile(dir / "w.t2p", EngineTest::BuildEncryptedFile(f));
    std::string name;
    // The UTF-8 password opens the file because its Windows-1252 form is tried as well. The name
    // and the hint come back converted to UTF-8.
    EXPECT_TRUE(S::GetOriginalFileName("p\xC3\xA4ss\xE2\x82\xAC", dir / "w.t2p", name));
    EXPECT_EQ(name, "R\xC3\xA9sum\xC3\xA9.txt");
    EXPECT_EQ(S::ReadPasswordHint(dir / "w.t2p"), "Caf\xC3\xA9");
    std::vector<std::string> found;
    // ASCII text is the same in both encodings and needs one attempt. "päss" differs and gives two
    // forms, and a character that Windows-1252 lacks leaves just the UTF-8 form.
    EXPECT_EQ(S::PasswordForms("plain").size(), 1u);
    EXPECT_EQ(S::PasswordForms("p\xC3\xA4ss").size(), 2u);
    EXPECT_EQ(S::PasswordForms("\xE2\x98\x83").size(), 1u) << "no Windows-1252 form";
}

TEST(Utils, FilterFilesByPassword) {
    TestSupport::TempDir dir;
    // The settings are taken by value, so the plaintext set here does not reach the caller's copy.
    auto make = [&](const std::string& name, LegacyFile f) {
        f.plaintext = "x";
        TestSupport::WriteFile(dir / name, EngineTest::BuildEncryptedFile(f));
        return dir / name;
    };
    LegacyFile aes;
    aes.password = "pw";
    LegacyFile bf = aes;
    bf.cipherId = 0;  // Blowfish keys are derived the same way
    LegacyFile wrong = aes;
    wrong.password = "other";
    // The password of this file is right. It is the combination of hash id 0 and key length 16
    // that keeps it out of the result, just as version 2 keeps out the next one.
    LegacyFile md5 = aes;
    md5.hashId = 0;
    md5.keyLength = 16;
    LegacyFile v2 = aes;
    v2.version = 2;
    LegacyFile v3 = aes;
    v3.version = 3;
    std::vector<std::string> paths = {make("a", aes),  make("b", wrong), make("c", md5),
                                      dir / "missing", make("d", v2),    make("e", v3),
                                      make("f", bf)};
    struct Steps : Tresora::UI::ProgressItem {
        int steps = 0;
        // The steps are counted here; the other overrides are empty because the interface requires
        // them.
        void StepIt() override { ++steps; }
        void Show(int) override {}
        void SetPos(int) override {}
        void SetRange(int, int) override {}
        void SetStep(int) override {}
        void SetLabelText(CString) override {}
    } progress;
    std::vector<std::string> result = {"kept"};
    S::FilterFilesByPassword("pw", paths, result, &progress);
    // Matches are appended in the order of the input, and what the list held before stays. The
    // wrong password, the missing file, hash id 0 and version 2 are passed over without an error.
    EXPECT_EQ(result, (std::vector<std::string>{"kept", dir / "a", dir / "e", dir / "f"}));
    // Seven paths go in and six steps come out, so the count is not simply the number of paths.
    EXPECT_EQ(progress.steps, 6);
}

TEST(Utils, UniqueFileNames) {
    TestSupport::TempDir dir;
    const std::string d = dir.path();
    // The last argument chooses between adding the extension to the whole name (false) and putting
    // it in place of the present one (true). For a name without an extension, such as README, both
    // would give the same result.
    EXPECT_EQ(S::MakeUniqueFileName(d + "/report.docx", ".t2p", false), d + "/report.docx.t2p");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/report.docx", ".t2p", true), d + "/report.t2p");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/README", ".t2p", false), d + "/README.t2p");
    // Empty files are enough, since it is the existence of a name that makes it taken.
    TestSupport::WriteFile(d + "/report.docx.t2p", "");
    TestSupport::WriteFile(d + "/report.t2p", "");
    TestSupport::WriteFile(d + "/README.t2p", "");
    // The number goes directly before the new extension, so "report.docx" becomes
    // "report.docx_1.t2p" when adding and "report_1.t2p" when replacing.
    EXPECT_EQ(S::MakeUniqueFileName(d + "/report.docx", ".t2p", false), d + "/report.docx_1.t2p");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/report.docx", ".t2p", true), d + "/report_1.t2p");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/README", ".t2p", false), d + "/README_1.t2p");
    // The decryptor's numbered names.
    TestSupport::WriteFile(d + "/report.docx", "");
    TestSupport::WriteFile(d + "/report_1.docx", "");
    // The plain name and number 1 are both taken, so the search goes on to 2.
    EXPECT_EQ(S::MakeUniqueFileName(d + "/report.docx", ".docx", true), d + "/report_2.docx");
    // ".t2p" elsewhere in the path does not stop the extension from being added.
    std::filesystem::create_directory(d + "/x.t2p.d");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/x.t2p.d/notes", ".t2p", false), d + "/x.t2p.d/notes.t2p");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/a.t2p.txt", ".t2p", false), d + "/a.t2p.txt.t2p");
    // A dangling link holds its name.
    std::filesystem::create_symlink(d + "/nowhere", d + "/link.t2p");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/link", ".t2p", false), d + "/link_1.t2p");
    // A hidden file's leading dot is no extension.
    EXPECT_EQ(S::MakeUniqueFileName(d + "/.bashrc", ".t2p", true), d + "/.bashrc.t2p");
}

TEST(Utils, UniqueFileNameGivesUpWhenAllNumbersAreTaken) {
    TestSupport::TempDir dir;
    const std::string d = dir.path();
    TestSupport::WriteFile(d + "/a.t2p", "");
    // Numbers run from 1 to 4999. With the plain name that makes 5000 taken files, after which the
    // result is an empty string that the caller must check for before creating anything.
    for (int n = 1; n <= 4999; ++n) TestSupport::WriteFile(d + "/a_" + std::to_string(n) + ".t2p", "");
    EXPECT_EQ(S::MakeUniqueFileName(d + "/a", ".t2p", false), "");
}

TEST(Utils, ObfuscatedNamesAreRandom) {
    S::CipherSettings s = EngineTest::Aes();
    std::string part1, part2;
    std::string n1 = S::MakeObfuscatedName("/a/b/report.docx", part1, s, false);
    std::string n2 = S::MakeObfuscatedName("/a/b/report.docx", part2, s, true);
    // The second argument receives the last path component with its leading slash: 1 for the
    // slash, 64 random hexadecimal digits, 5 for ".docx" and 4 for ".t2p", 74 in all. With true as
    // the last argument the original extension is left out, which gives 69.
    ASSERT_EQ(part1.size(), 1 + 64 + 5 + 4);
    EXPECT_EQ(n1, "/a/b" + part1);
    EXPECT_EQ(part1.substr(65), ".docx.t2p");
    // Starting behind the slash, the first character that is not an upper-case hexadecimal digit
    // must be the dot at index 65.
    EXPECT_EQ(part1.find_first_not_of("0123456789ABCDEF", 1), 65u);
    ASSERT_EQ(part2.size(), 1 + 64 + 4);
    EXPECT_EQ(part2.substr(65), ".t2p");
    // Only the slash and the digits are compared, because the extensions differ anyway.
    EXPECT_NE(part1.substr(0, 65), part2.substr(0, 65));
    std::string part3;
    std::string bare = S::MakeObfuscatedName("bare", part3, s, false);
    // The part still begins with a slash, but the returned path must not, or a relative name would
    // turn into one at the root of the file system.
    EXPECT_EQ(bare, part3.substr(1)) << "a bare name stays relative";
}

TEST(Utils, ExtensionHelpers) {
    EXPECT_EQ(S::StripExtension("/a.b/report.docx"), "/a.b/report");
    // The dot in the folder name "a.b" is not taken for the start of an extension.
    EXPECT_EQ(S::StripExtension("/a.b/report"), "/a.b/report");
    EXPECT_EQ(S::ReplaceExtension("/a/report.docx", ".t2p"), "/a/report.t2p");
}

TEST(Utils, FileLockedOnlyByAnExclusiveHolder) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "f", "data");
    EXPECT_FALSE(S::IsFileLocked(dir / "f"));
    {
        // A holder that merely denies writing does not count as a lock. The inner blocks matter:
        // each CFile closes at the end of its block and gives up its hold before the next check.
        CFile shared(dir / "f", CFile::modeRead | CFile::shareDenyWrite);
        EXPECT_FALSE(S::IsFileLocked(dir / "f"));
    }
    {
        CFile exclusive(dir / "f", CFile::modeReadWrite | CFile::shareExclusive);
        EXPECT_TRUE(S::IsFileLocked(dir / "f"));
    }
    EXPECT_FALSE(S::IsFileLocked(dir / "f"));
    // A missing file is reported as locked, so true does not prove that another holder exists.
    EXPECT_TRUE(S::IsFileLocked(dir / "missing"));
}
