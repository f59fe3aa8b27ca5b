// The operation runs of the file-manager helper on real files: round trips, cancels part-way,
// copies, archives read by independent readers, shredding, password changes under a write
// limit, the summary and report texts, and the password cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>

#include "TresoraExplorer/ShellReport.h"
#include "TresoraExplorer/ShellRun.h"
#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/protect/CSharedStruct.h"
#include "core/settings/RegistrySettings.h"
#include "core/sfx/SelfExtractor.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "tests/support/RestoredHooks.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Explorer;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::ScriptedPrompt;
using Tresora::Security::CipherSettings;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Make gives this password to each run it creates, so files that a run should be able to decrypt
// are encrypted with it; other passwords stand for files it cannot open.
constexpr const char* kPassword = "river-Stone 42";

// Every entry below root: relative path -> contents ("<dir>" for a folder, "-> target" for a
// link).
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> out;
    // The iterator does not descend into linked folders by default, so a link back to a parent
    // cannot make this loop endless.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        // The link test comes first because is_directory follows links and would report a link to
        // a folder as a folder.
        if (it->is_symlink()) out[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory()) out[rel] = "<dir>";
        else out[rel] = ReadFile(it->path());
    }
    return out;
}

// The bytes repeat after 251, and the seed shifts them, so files with different seeds differ.
// Data(3, 'a') is "aho": 97, 97 + 7 and 97 + 14. A mix-up of files or a cut-off end shows when the
// contents are compared.
std::string Data(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(seed + i * 7 % 251);
    return s;
}

// Encrypts path in place with its own hint and cipher; returns the .t2p path.
std::string EncryptAlone(const std::string& path, const std::string& password, const std::string& hint,
                         int cipherId) {
    CipherSettings defaults;
    defaults.LoadDefaults();
    // Only the cipher is chosen by the caller; hash, key length and version come from the
    // defaults.
    CipherSettings settings(cipherId, defaults.GetHashId(), defaults.GetKeyLength(), defaults.GetVersion());
    CFile source;
    Tresora::Security::FileEncryptor engine(&source, false, password, settings);
    engine.KeepExtensions();
    // The path is passed as a variable because ProcessFile replaces it with the path of the file
    // it wrote, which is what this function returns.
    CString p = path, h = hint;
    // EXPECT rather than ASSERT, as googletest's ASSERT macros need a function that returns void.
    EXPECT_EQ(engine.ProcessFile(p, h, false, CString()), 0);
    // Removes the source so that the encrypted file alone remains, as after an encryption in
    // place.
    unlink(path.c_str());
    return p;
}

// Decrypts into folder, which must exist, reads the result and deletes it again, so repeated calls
// leave nothing behind. A failure comes back as a marker text that matches no expected contents,
// which makes the caller's comparison fail.
std::string DecryptCopy(const std::string& t2p, const std::string& password, const std::string& folder) {
    CFile source;
    Tresora::Security::FileDecryptor engine(&source, 1, password);
    engine.toDestination = true;
    CString p = t2p, h;
    if (engine.ProcessFile(p, h, false, folder) != 0) return "<cannot decrypt>";
    std::string data = ReadFile(p);
    unlink(p.c_str());
    return data;
}

// The callbacks that Make installs reach the run through the member run, so a run has to be stored
// there before Start is called; Go does both. The counters start again with each Make, while
// mailed, modes and the prompt's requests pile up over the whole test.
class ShellRunTest : public TestSupport::HooksRestored {
protected:
    void SetUp() override {
        // Questions are answered with Yes unless a test queues another answer first.
        prompt = std::make_shared<ScriptedPrompt>(PromptAnswer::Yes);
        Tresora::Platform::SetPrompt(prompt);
    }
    // The settings are one object for the whole process, so a value left behind would reach the
    // following tests.
    void TearDown() override {
        RegistrySettings::Instance().CachePassword = 0;
        RegistrySettings::Instance().Obfuscate = 0;
    }
    // A run that is cancelled once cancelAfter files were handled (-1: never): as the window
    // lets its events run for the cancelAfter-th time, or as the cancelAfter-th file's contents
    // are written on the batch engine's threads, whichever comes first. The undo after a
    // cancel is not cancelled again.
    std::unique_ptr<ShellRun> Make(int mode, std::vector<CString> paths, int cancelAfter = -1) {
        ShellRunHost host;
        host.pump = [this, cancelAfter] {
            // The mode is looked at first, so events handled during the undo are not counted. The
            // comparison with == holds for one count only, and -1 is never met because the counter
            // goes up from 0.
            if (run->Mode() != ShellCancelling && ++pumped == cancelAfter) run->RequestCancel();
        };
        host.sendMail = [this](const CString& path) {
            mailed.push_back(path);
            return true;
        };
        host.modeChanged = [this](int m) { modes.push_back(m); };
        pumped = 0;
        written = 0;
        auto r = std::make_unique<ShellRun>(mode, std::move(paths), host);
        // This counter is separate from pumped: each has to reach cancelAfter by itself, and the
        // two are not added up.
        r->stageHook = [this, cancelAfter](Tresora::Security::FileCipher::Stage stage, CFile*) {
            if (stage == Tresora::Security::FileCipher::Stage::ContentsWritten && ++written == cancelAfter)
                run->RequestCancel();
        };
        // Set after construction, so a test can still replace the password, hint or destination
        // between Make and Start.
        r->password.Assign(kPassword);
        r->hint = "the river";
        return r;
    }
    ShellRun::End Go(int mode, std::vector<CString> paths, int cancelAfter = -1) {
        // The assignment must come before Start, because the callbacks dereference run. It also
        // destroys the previous run, so a test reads that run's summary before it calls Go again.
        run = Make(mode, std::move(paths), cancelAfter);
        return run->Start();
    }
    // A folder "Photos" with two levels and a file beside it.
    std::string MakePhotos() {
        // Four files in three folders, Photos, 2020 and raw; the counts in the tests rest on this.
        // The sizes run from 0 to 70000 bytes, and one name has a leading dash, a newline and
        // quotes.
        fs::create_directories(dir / "src/Photos/2020/raw");
        WriteFile(dir / "src/Photos/top.jpg", Data(3000, 'a'));
        WriteFile(dir / "src/Photos/2020/a b.jpg", Data(70000, 'b'));
        WriteFile(dir / "src/Photos/2020/raw/-x\n\"q\".cr2", Data(10, 'c'));
        WriteFile(dir / "src/Photos/2020/raw/empty", "");
        return dir / "src/Photos";
    }

    TempDir dir;
    std::shared_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<ShellRun> run;
    int pumped = 0;
    // Atomic because the stage hook counts on the engine's worker threads.
    std::atomic<int> written{0};
    std::vector<CString> mailed;
    std::vector<int> modes;
};

}  // namespace

TEST_F(ShellRunTest, ExpansionListsFilesThenFoldersDeepestFirstAndFollowsNoLink) {
    const std::string photos = MakePhotos();
    WriteFile(dir / "outside.txt", "outside");
    // This link leads back to a folder above itself, so a walk that followed it would not come to
    // an end.
    fs::create_directory_symlink(dir / "src", dir / "src/Photos/2020/loop");
    fs::create_symlink(dir / "outside.txt", dir / "src/Photos/link.txt");
    fs::create_directory_symlink(photos, dir / "src/photos-link");
    // The slash after the first path must not show up in the results, and the selected link has to
    // be listed as itself, without the contents of Photos.
    ShellRun r(ShellEncrypt, {photos + "/", dir / "src/photos-link"});
    r.ExpandSelection();
    std::vector<std::pair<std::string, std::string>> got;
    // Path and name are compared together: for files and links the name is the path relative to
    // the folder that holds the selected item, while for folders it is the full path again.
    for (const WorkItem& w : r.Work()) got.push_back({w.path, w.name});
    // Files folder by folder, then the links found (as themselves), then the folders.
    const std::vector<std::pair<std::string, std::string>> want = {
        {photos + "/2020/raw/-x\n\"q\".cr2", "Photos/2020/raw/-x\n\"q\".cr2"},
        {photos + "/2020/raw/empty", "Photos/2020/raw/empty"},
        {photos + "/2020/a b.jpg", "Photos/2020/a b.jpg"},
        {photos + "/top.jpg", "Photos/top.jpg"},
        {photos + "/2020/loop", "Photos/2020/loop"},
        {photos + "/link.txt", "Photos/link.txt"},
        {photos + "/2020/raw", photos + "/2020/raw"},
        {photos + "/2020", photos + "/2020"},
        {photos, photos},
        {dir / "src/photos-link", "photos-link"},
    };
    // The order matters as much as the entries: with the deepest folder first, each folder is
    // already empty of subfolders when its turn comes to be removed.
    EXPECT_EQ(got, want);
}

TEST_F(ShellRunTest, EncryptThenDecryptRestoresTheTreeAndLeavesNoPlaintext) {
    const std::string photos = MakePhotos();
    WriteFile(dir / "src/single.txt", "single file");
    // Taken before the first run, so that the last comparison covers names, contents and folders
    // together.
    const auto before = Tree(dir / "src");
    EXPECT_EQ(Go(ShellEncrypt, {photos, dir / "src/single.txt"}), ShellRun::End::Summary);
    // The four files of Photos and single.txt.
    EXPECT_EQ(run->Summary().text, "              5 files successfully encrypted");
    EXPECT_EQ(run->Summary().image, ShellSummary::Image::Success);
    EXPECT_EQ(run->Summary().reportButton, "View Report");
    EXPECT_EQ(run->DoneRows(), 5);
    for (const auto& [rel, data] : Tree(dir / "src")) {
        if (data == "<dir>") continue;
        EXPECT_TRUE(rel.ends_with(".t2p")) << rel << " stayed in plaintext";
        // An encrypted file of length zero is accepted without the trailer tag; for such a file
        // the new name is the only sign.
        EXPECT_TRUE(Tresora::Security::HasTrailerTag(dir / ("src/" + rel)) || data.empty()) << rel;
    }
    std::vector<CString> encrypted;
    for (const WorkItem& w : run->Done()) encrypted.push_back(w.path);
    // The folder can be selected under its old path, but the single file now has the added
    // extension.
    EXPECT_EQ(Go(ShellDecrypt, {photos, dir / "src/single.txt.t2p"}), ShellRun::End::Summary);
    EXPECT_EQ(run->Summary().text, "              5 files successfully decrypted");
    // The original names must be back as well, since Tree uses the relative paths as keys.
    EXPECT_EQ(Tree(dir / "src"), before);
}

TEST_F(ShellRunTest, WrongPasswordIsAFailureRowWithTheFilesHint) {
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.txt", "b");
    // Both files use a password other than the run's; one has a hint and one has none, to show
    // both forms of the reason.
    const std::string a = EncryptAlone(dir / "a.txt", "other", "pet's name", 1);
    const std::string b = EncryptAlone(dir / "b.txt", "other", "", 1);
    Go(ShellDecrypt, {a, b});
    // The two spaces after "files" are expected: the word "successfully" is missing when no file
    // was done.
    EXPECT_EQ(run->Summary().text, "              0 files  decrypted 2 files failed");
    EXPECT_EQ(run->Summary().reportButton, "View Errors");
    const CString page = run->BuildReportPage();
    // The apostrophe is escaped in the page, and an empty hint is shown as "None".
    EXPECT_NE(page.find("Password incorrect  hint: pet&#39;s name</td>"), CString::npos) << page;
    EXPECT_NE(page.find("Password incorrect  hint: None</td>"), CString::npos);
    EXPECT_EQ(ReadFile(a).size(), fs::file_size(a));
}

// Cancelling after k of n files leaves every file as it was and no plaintext behind.
struct CancelCase {
    int mode;
    int cancelAfter;
};
class ShellCancelTest : public ShellRunTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ShellCancelTest, RestoresAllFiles) {
    const auto [mode, k] = GetParam();
    // The decrypting modes need encrypted sources, so the files are encrypted first; the same flag
    // later picks how the result is compared.
    const bool decrypting = mode == ShellDecrypt || mode == ShellDecryptedCopyTo;
    fs::create_directories(dir / "src/sub");
    std::vector<CString> paths;
    std::map<std::string, std::pair<std::string, int>> hints;  // .t2p -> hint, cipher
    for (int i = 0; i < 4; ++i) {
        const std::string p = dir / ("src/sub/f" + std::to_string(i) + ".txt");
        WriteFile(p, Data(5000 + i, char('a' + i)));
        if (!decrypting) continue;
        const std::string hint = "hint " + std::to_string(i);
        // Hints differ from file to file and the ciphers alternate between 0 and 1, so an undo
        // that used one hint or one cipher for all the files would be noticed.
        const std::string t2p = EncryptAlone(p, kPassword, hint, i % 2);
        hints[t2p] = {hint, i % 2};
    }
    const auto before = Tree(dir / "src");
    fs::create_directory(dir / "dest");
    run = Make(mode, {dir / "src/sub"}, k);
    // Set for all four modes, although the in-place ones leave dest empty.
    run->destination = dir / "dest/";
    run->Start();
    EXPECT_EQ(run->Mode(), ShellCancelling);
    // Exactly one change of mode is expected, so the undo must not start another.
    EXPECT_EQ(modes, std::vector<int>{ShellCancelling});
    EXPECT_EQ(ShellRun::Heading(run->Mode()), "Cancelling process...");
    EXPECT_EQ(run->Summary().text, "              Process canceled");
    EXPECT_EQ(run->Summary().image, ShellSummary::Image::Cancelled);
    EXPECT_EQ(run->Summary().reportButton, "");
    // Folders made for the copies may remain, but no file may.
    for (const auto& [rel, data] : Tree(dir / "dest")) EXPECT_EQ(data, "<dir>") << rel << ": a copy stayed";
    const auto after = Tree(dir / "src");
    if (!decrypting) {
        // Here the sources have to match byte for byte.
        EXPECT_EQ(after, before);
        return;
    }
    // Decrypted files went back into encrypted files with their own hint and cipher.
    ASSERT_EQ(after.size(), before.size());
    // Encrypting a file again need not give the same bytes, so the hint, the cipher and the
    // decrypted contents are compared instead.
    for (const auto& [rel, data] : after) {
        if (data == "<dir>") continue;
        ASSERT_TRUE(rel.ends_with(".t2p")) << rel << " stayed in plaintext";
        const std::string path = dir / ("src/" + rel);
        ASSERT_TRUE(hints.count(path)) << rel;
        EXPECT_EQ(Tresora::Security::ReadPasswordHint(path), hints[path].first);
        EXPECT_EQ(Tresora::Security::ReadCipherSettings(path).GetCipherId(), hints[path].second);
        // Called again for each file: create_directory returns false without an error when the
        // folder is there. It lies outside src, so the copies do not disturb the tree under test.
        fs::create_directory(dir / "check");
        const std::string plain = DecryptCopy(path, kPassword, dir / "check");
        // The number is read back from the name: "sub/f2.txt.t2p" ends in the 8 characters
        // ".txt.t2p", so the ninth from the end is '2'. That file was written as Data(5002, 'c').
        const int i = rel[rel.size() - 9] - '0';
        EXPECT_EQ(plain, Data(5000 + i, char('a' + i)));
    }
}

// Each count is below the four files of the test, so the cancel arrives while there is work left.
INSTANTIATE_TEST_SUITE_P(Modes, ShellCancelTest,
                         ::testing::Values(CancelCase{ShellEncrypt, 2}, CancelCase{ShellDecrypt, 3},
                                           CancelCase{ShellEncryptedCopyTo, 1},
                                           CancelCase{ShellDecryptedCopyTo, 2}));

TEST_F(ShellRunTest, CopiesKeepTheSelectedFoldersSubFolders) {
    const std::string photos = MakePhotos();
    const auto before = Tree(dir / "src");
    fs::create_directories(dir / "Backup");
    run = Make(ShellEncryptedCopyTo, {photos});
    // The summary repeats the destination as given, including the slash at its end.
    run->destination = dir / "Backup/";
    run->Start();
    EXPECT_EQ(run->Summary().text,
              "              4 files successfully encrypted and sent to " + std::string(dir / "Backup/"));
    EXPECT_EQ(Tree(dir / "src"), before) << "the sources stay";
    const auto copies = Tree(dir / "Backup");
    // The selected folder's own name is recreated below the destination, not just what it
    // contains.
    EXPECT_TRUE(copies.count("Photos/2020/a b.jpg.t2p"));
    EXPECT_TRUE(copies.count("Photos/top.jpg.t2p"));
    fs::create_directory(dir / "check");
    EXPECT_EQ(DecryptCopy(dir / "Backup/Photos/2020/a b.jpg.t2p", kPassword, dir / "check"), Data(70000, 'b'));
}

TEST_F(ShellRunTest, SelfExtractorAndZipHoldEncryptedCopiesAndTouchNothingBeside) {
    // The stub is 7 + 20 = 27 bytes long, and the parser is given this length further down. The
    // provider hands out a view into this string, so the string must outlive the run that reads
    // it.
    const std::string stub = "#!stub\n" + std::string(20, 'S');
    CSelfExtractor::SetStubProvider([&](int id) -> std::span<const unsigned char> {
        if (id != SfxStubResourceId) return {};
        return {reinterpret_cast<const unsigned char*>(stub.data()), stub.size()};
    });
    fs::create_directories(dir / "src/Docs/sub");
    WriteFile(dir / "src/Docs/sub/a.txt", Data(1200, 'x'));
    WriteFile(dir / "src/Docs/a.txt", Data(33, 'y'));
    // The user's own file with the name an encrypted copy beside the source would take.
    WriteFile(dir / "src/Docs/a.txt.t2p", "the user's own file");
    fs::create_directory(dir / "out");
    const auto before = Tree(dir / "src");

    run = Make(ShellSelfExtractor, {dir / "src/Docs"});
    run->destination = dir / "out/packed.run";
    EXPECT_EQ(run->Start(), ShellRun::End::Summary);
    // a.txt.t2p is no encrypted file and is packed too.
    EXPECT_EQ(run->Summary().text, "              3 files successfully added to Self-extractor");
    CString parsed;
    // The archive is read by a separate script, so a mistake made alike in the writer and the
    // program's own reader would not stay hidden.
    ASSERT_EQ(Tresora::Platform::RunProcess({"python3", std::string(TRESORA_TEST_DATA) + "/../core/sfx/sfx_parse.py",
                                             dir / "out/packed.run", std::to_string(stub.size())},
                                            parsed),
              0)
        << parsed;
    EXPECT_NE(parsed.find("count 3"), CString::npos);
    // Names: the folders separated as the extractor expects.
    std::ostringstream name;
    // The parser's output is searched for the name as hex, two digits a byte: 'D' becomes 44 and
    // the backslash 5c. The spaces put round it in the search make sure the whole name matches,
    // not a part of a longer one.
    for (unsigned char c : std::string("Docs\\sub\\a.txt.t2p")) name << std::hex << (c >> 4) << (c & 15);
    EXPECT_NE(parsed.find(" " + name.str() + " "), CString::npos) << parsed;

    run = Make(ShellZip, {dir / "src/Docs"});
    run->destination = dir / "out/packed.zip";
    EXPECT_EQ(run->Start(), ShellRun::End::Summary);
    CString listing;
    ASSERT_EQ(Tresora::Platform::RunProcess(
                  {"python3", std::string(TRESORA_TEST_DATA) + "/../core/zip/zip_list.py", dir / "out/packed.zip"}, listing),
              0);
    // Inside the Zip archive the folders are separated by slashes, unlike in the self-extractor.
    EXPECT_NE(listing.find("Docs/sub/a.txt.t2p\t"), CString::npos) << listing;
    EXPECT_NE(listing.find("Docs/a.txt.t2p\t"), CString::npos) << listing;
    // Three entries and the closing "ok" line make four newlines.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 4) << listing;
    EXPECT_TRUE(listing.ends_with("\nok\n")) << listing;

    EXPECT_EQ(Tree(dir / "src"), before) << "sources and the user's file unchanged";
}

TEST_F(ShellRunTest, EmailZipsTheSelfExtractorAsAProgram) {
    const std::string stub = "#!stub\n";
    CSelfExtractor::SetStubProvider([&](int) -> std::span<const unsigned char> {
        return {reinterpret_cast<const unsigned char*>(stub.data()), stub.size()};
    });
    WriteFile(dir / "a.txt", "attach me");
    fs::create_directory(dir / "out");
    run = Make(ShellEmail, {dir / "a.txt"});
    run->destination = dir / "out/mail.run";
    // An email run ends with Close instead of a summary.
    EXPECT_EQ(run->Start(), ShellRun::End::Close);
    ASSERT_EQ(mailed, std::vector<CString>{dir / "out/mail.run.zip"});
    // The self-extractor is only a step on the way to the Zip archive and has to be gone
    // afterwards.
    EXPECT_FALSE(fs::exists(dir / "out/mail.run"));
    CString out;
    ASSERT_EQ(Tresora::Platform::RunProcess(
                  {"python3", "-c",
                   "import sys,zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
                   "print(i.filename, oct(i.external_attr >> 16 & 0o777))",
                   dir / "out/mail.run.zip"},
                  out),
              0);
    // The upper 16 bits of external_attr hold the Unix mode. With 755 the extractor can be started
    // after unpacking, without the receiver having to change its mode.
    EXPECT_EQ(out, "mail.run 0o755\n");
    EXPECT_EQ(ReadFile(dir / "a.txt"), "attach me");
}

TEST_F(ShellRunTest, SelfExtractorPastFourGibibytesIsRefusedFirst) {
    const std::string big = dir / "big";
    {
        // The inner block closes the file before it is resized.
        CFile f;
        ASSERT_TRUE(f.Open(big, CFile::modeCreate | CFile::modeWrite));
    }
    // One byte over the limit: 4294967297. The 64-bit type is needed because 4 << 30 does not fit
    // an int. Where the file system supports sparse files, the size takes up hardly any disk
    // space.
    fs::resize_file(big, (uint64_t{4} << 30) + 1);
    run = Make(ShellSelfExtractor, {big});
    run->destination = dir / "big.run";
    EXPECT_EQ(run->Start(), ShellRun::End::Close);
    ASSERT_EQ(prompt->Count(), 1u);
    // The extra byte vanishes in the rounding, so the message shows 4.00 GB.
    EXPECT_NE(prompt->Requests()[0].text.find("(current size: 4.00 GB)"), CString::npos);
    // The one entry left is the big file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "nothing written beside it";
}

TEST_F(ShellRunTest, ShredRemovesFilesFoldersAndLinksButNoLinkTarget) {
    const std::string photos = MakePhotos();
    WriteFile(dir / "target.txt", "keep me");
    fs::create_symlink(dir / "target.txt", dir / "src/Photos/2020/link");
    fs::create_symlink(dir / "target.txt", dir / "src/selected-link");

    // Answers the first question only; the two later runs get the fixture's Yes.
    prompt->Queue(PromptAnswer::No);
    EXPECT_EQ(Go(ShellShred, {photos}), ShellRun::End::Close);
    // Eight items are the four files, the link inside 2020 and the three folders. The summary
    // below counts 5, as it leaves the folders out.
    EXPECT_NE(prompt->Requests()[0].text.find("destroy 8 items."), CString::npos);
    EXPECT_TRUE(fs::exists(photos + "/top.jpg"));

    EXPECT_EQ(Go(ShellShred, {dir / "src/selected-link"}), ShellRun::End::Summary);
    // The requests pile up over the runs, so index 1 belongs to the second run.
    EXPECT_NE(prompt->Requests()[1].text.find("destroy 1 item."), CString::npos);
    EXPECT_EQ(Go(ShellShred, {photos}), ShellRun::End::Summary);
    EXPECT_EQ(run->Summary().text, "              5 files successfully shredded");
    EXPECT_FALSE(fs::exists(photos));
    EXPECT_FALSE(fs::is_symlink(dir / "src/selected-link"));
    EXPECT_EQ(ReadFile(dir / "target.txt"), "keep me");
}

// A stop asked for between two files leaves the batch in hand as it was: nothing of it is
// overwritten yet.
TEST_F(ShellRunTest, ShredStopsBetweenFiles) {
    for (int i = 0; i < 4; ++i) WriteFile(dir / ("f" + std::to_string(i)), "x");
    // A reader holds the first file open: the shred waits for it to let the file go, and the
    // window's first look at its events meanwhile brings the Stop.
    const int reader = ::open((dir / "f0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The 1 makes the first call of pump request the stop.
    run = Make(ShellShred, {dir / "f0", dir / "f1", dir / "f2", dir / "f3"}, 1);
    run->Start();
    ::close(reader);
    // Shredding ends in ShellStopping and not in ShellCancelling, the mode in which the other runs
    // undo their work.
    EXPECT_EQ(run->Mode(), ShellStopping);
    EXPECT_EQ(run->Summary().text, "              Process canceled. 0 files Shredded");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadFile(dir / ("f" + std::to_string(i))), "x");
}

// Runs fn in a child whose files may not grow past limit bytes; the child's exit status.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) {
        // Going past the limit raises SIGXFSZ, which would end the process. With the signal
        // ignored the write fails with an error instead, and that is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // _exit skips exit handlers and static destructors, and the child does not return into the
        // test, so it cannot delete the temporary folder that the parent goes on using.
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which no caller takes for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ShellRunTest, ChangePasswordKeepsEachOldFileOnFailure) {
    WriteFile(dir / "small", "small");
    WriteFile(dir / "large", Data(200000, 'l'));
    WriteFile(dir / "other", "other");
    const std::string small = EncryptAlone(dir / "small", kPassword, "old", 1);
    const std::string large = EncryptAlone(dir / "large", kPassword, "old", 1);
    const std::string other = EncryptAlone(dir / "other", "not it", "its hint", 1);
    // Holds the three encrypted files, since EncryptAlone removed the plain ones.
    const auto before = Tree(dir.path());
    // Writes stop at 64 KiB: the small file is re-keyed, the large one cannot be.
    const int status = WithFileSizeLimit(65536, [&] {
        ShellRun r(ShellChangePassword, {small, large, other});
        r.oldPassword.Assign(kPassword);
        r.password.Assign("new password");
        r.hint = "new";
        r.Start();
        // A failed expectation in the child would not reach the parent's results, so the outcome
        // is passed on as the exit status. The two failures are large, which exceeds the limit,
        // and other, whose old password is a different one.
        return r.Summary().text == "              1 Password changed 2 failed" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    auto after = Tree(dir.path());
    // Would show a temporary file left over from the failed rewrite.
    EXPECT_EQ(after.size(), before.size()) << "nothing added, nothing lost";
    EXPECT_EQ(after["large.t2p"], before.at("large.t2p"));
    EXPECT_EQ(after["other.t2p"], before.at("other.t2p"));
    EXPECT_EQ(Tresora::Security::ReadPasswordHint(small), "new");
    fs::create_directory(dir / "check");
    EXPECT_EQ(DecryptCopy(small, "new password", dir / "check"), "small");
    // The large file must still open with the old password.
    EXPECT_EQ(DecryptCopy(large, kPassword, dir / "check"), Data(200000, 'l'));
}

TEST_F(ShellRunTest, EncryptionThatCannotWriteKeepsThePlaintextAndSaysSo) {
    WriteFile(dir / "small", "small");
    WriteFile(dir / "large", Data(200000, 'l'));
    const int status = WithFileSizeLimit(65536, [&] {
        ShellRun r(ShellEncrypt, {dir / "small", dir / "large"});
        r.password.Assign(kPassword);
        r.Start();
        // The small file fits the 65536 bytes, the large one with its 200000 does not.
        return r.Summary().text == "              1 files successfully encrypted 1 files failed" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    const auto after = Tree(dir.path());
    // The two entries are small.t2p and large: the first source is gone, the second stays without
    // an encrypted file next to it.
    EXPECT_EQ(after.size(), 2u) << "no partial output";
    EXPECT_EQ(after.at("large"), Data(200000, 'l'));
    EXPECT_TRUE(after.count("small.t2p"));
}

TEST(ShellTexts, SummaryAndHeadingTables) {
    const CString s(14, ' ');
    // The texts are compared exactly, spaces and commas included. One changed password is
    // "Password", two are "Passwords"; "/d/" shows up in the two copy modes only; a cancelled run
    // other than shredding or a password change reads just "Process canceled".
    struct Row {
        int mode;
        bool cancelled;
        int done, failed, warnings;
        CString text;
    } rows[] = {
        {ShellEncrypt, false, 1, 0, 0, s + "1 files successfully encrypted"},
        {ShellDecrypt, false, 0, 2, 1, s + "0 files  decrypted 2 files failed 1 warnings"},
        {ShellEncryptedCopyTo, false, 2, 1, 0, s + "2 files successfully encrypted  and sent to /d/, 1 files failed"},
        {ShellDecryptedCopyTo, false, 3, 0, 0, s + "3 files successfully decrypted and sent to /d/"},
        {ShellSelfExtractor, false, 3, 1, 0, s + "3 files successfully added to Self-extractor 1 files failed"},
        {ShellZip, false, 3, 0, 2, s + "3 files successfully added to Zip archive"},
        {ShellChangePassword, false, 1, 0, 0, s + "1 Password changed"},
        {ShellChangePassword, true, 2, 3, 0, s + "2 Passwords changed 3 failed"},
        {ShellShred, false, 4, 0, 0, s + "4 files successfully shredded"},
        {ShellStopping, true, 4, 1, 0, s + "4 files successfully shredded 1 files failed"},
        {ShellCancelling, true, 4, 0, 0, s + "Process canceled"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SummaryText(r.mode, r.cancelled, r.done, r.failed, r.warnings, "/d/"), r.text) << r.mode;
    EXPECT_EQ(ShellRun::Heading(ShellEmail), "Creating encrypted email attachment...");
    EXPECT_EQ(ShellRun::Heading(ShellStopping), "Stopping process...");
    // A mode without a heading gives an empty text.
    EXPECT_EQ(ShellRun::Heading(3), "");
}

TEST(ShellTexts, ReportPageReadByAnHtmlParser) {
    ShellRun r(ShellDecrypt, {});
    // The run is not started; the rows are added by hand so that the page can be built without
    // files.
    r.ResetReport();
    r.AddReportRow("/a/one", "", "Ok", false);
    // The path contains the literal text "&amp;", so its ampersand must be escaped once more for
    // the parser to give back the same characters.
    r.AddReportRow("/a/<b>&amp;", "", "Ok", false);
    r.AddReportRow("/a/three", "", "Ok", false);
    // The last argument marks a row as a problem. Such rows are expected at the top of the page in
    // the order they were added, and the warning counts as failed: 5 processed, 3 decrypted, 2
    // failed.
    r.AddReportRow("/a/renamed", "File already exists & <renamed>", "warning", true);
    r.AddReportRow("/a/bad", "Password incorrect ", "error", true);
    CString out;
    TempDir tmp;
    WriteFile(tmp / "page.htm", r.BuildReportPage());
    // The script exits with 0 even for a malformed page and prints the complaint, so the
    // comparison below shows the reason. It needs html5lib and tidy to be installed.
    ASSERT_EQ(Tresora::Platform::RunProcess(
                  {"/usr/bin/python3", "-c",
                   "import subprocess, sys\nfrom html.parser import HTMLParser\nimport html5lib\n"
                   // HTML5 as it declares: html5lib, strict, and tidy accept it without a remark.
                   "try:\n"
                   "  html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb'))\n"
                   "except html5lib.html5parser.ParseError as e:\n"
                   "  print('malformed', e); sys.exit(0)\n"
                   "t = subprocess.run(['tidy', '-q', '-e', sys.argv[1]], capture_output=True, text=True)\n"
                   "if t.returncode != 0:\n"
                   "  print('malformed', t.stderr); sys.exit(0)\n"
                   "class P(HTMLParser):\n"
                   "  def __init__(s): super().__init__(); s.cells=[]; s.text=[]; s.cell=None\n"
                   "  def handle_starttag(s,t,a):\n"
                   "    if t=='td': s.cell=''\n"
                   "  def handle_endtag(s,t):\n"
                   "    if t=='td': s.cells.append(s.cell); s.cell=None\n"
                   "  def handle_data(s,d):\n"
                   "    if s.cell is not None: s.cell+=d\n"
                   "    elif d.strip() and s.lasttag != 'style': s.text.append(' '.join(d.split()))\n"
                   "p=P(); p.feed(open(sys.argv[1]).read())\n"
                   "print('|'.join(p.text)); print('|'.join(p.cells))",
                   tmp / "page.htm"},
                  out),
              0);
    // The parser has undone the escaping, so the cells equal the texts passed in; an empty reason
    // appears as "-".
    EXPECT_EQ(out,
              "Name of Application|Tresora 2 Professional|Decryption|Files processed: 5|Files Decrypted 3|"
              "Files Failed 2|Filename|Status|Reason\n"
              "/a/renamed|warning|File already exists & <renamed>|/a/bad|error|Password incorrect |"
              "/a/one|Ok|-|/a/<b>&amp;|Ok|-|/a/three|Ok|-\n");
}

TEST_F(ShellRunTest, PasswordCacheWrittenOnlyByItsRunsAfterADoneFile) {
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.txt", "b");
    Tresora::Platform::Secret p;
    CString h;
    // Off: nothing written, nothing read.
    Go(ShellEncrypt, {dir / "a.txt"});
    EXPECT_FALSE(CSharedStruct().Read(p, h));
    // Written directly, past the setting, to show that ReadPasswordCache leaves its arguments
    // alone while the cache is off.
    CSharedStruct().Write("stale", "stale hint");
    p.Assign("mine");
    ShellRun::ReadPasswordCache(p, h);
    EXPECT_EQ(p.View(), "mine");
    // The next part expects an empty cache.
    CSharedStruct().Clear();

    RegistrySettings::Instance().CachePassword = 1;
    // Shred, change password and a run without a done file never store.
    Go(ShellShred, {dir / "missing"});
    // a.txt.t2p comes from the first run of this test, and the wrong old password keeps it from
    // being changed.
    run = Make(ShellChangePassword, {dir / "a.txt.t2p"});
    run->oldPassword.Assign("wrong");
    run->Start();
    // b.txt is not encrypted, so no file gets done; it stays in place for the encryption that
    // follows.
    Go(ShellDecrypt, {dir / "b.txt"});
    EXPECT_FALSE(CSharedStruct().Read(p, h));
    // Encrypting stores the password and hint; a second process reads them.
    Go(ShellEncrypt, {dir / "b.txt"});
    // No size limit is wanted here; the function serves to run the check in a child process. The
    // expected hint is the one that Make sets.
    const int status = WithFileSizeLimit(RLIM_INFINITY, [] {
        Tresora::Platform::Secret password;
        CString hint;
        ShellRun::ReadPasswordCache(password, hint);
        return password.View() == kPassword && hint == "the river" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // A failed decryption of every file keeps it; a good one stores the file's own hint.
    run = Make(ShellDecrypt, {dir / "a.txt.t2p"});
    run->password.Assign("wrong");
    run->Start();
    ASSERT_TRUE(CSharedStruct().Read(p, h));
    // The password of the earlier encryption is still there, not "wrong".
    EXPECT_EQ(p.View(), kPassword);
    WriteFile(dir / "c.txt", "c");
    const std::string c = EncryptAlone(dir / "c.txt", kPassword, "c's own hint", 1);
    Go(ShellDecrypt, {c});
    ASSERT_TRUE(CSharedStruct().Read(p, h));
    // The hint comes from the decrypted file and replaces "the river", although the run carried
    // that one.
    EXPECT_EQ(h, "c's own hint");
    // The cache outlives the objects that access it, so it is emptied for the tests that follow.
    CSharedStruct().Clear();
}
