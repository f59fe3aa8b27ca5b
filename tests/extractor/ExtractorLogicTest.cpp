// The Extractor wizard's rules without a display: the page table, Next's checks, and whole
// extraction runs over real encrypted files packed by the archive writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/sfx/SelfExtractor.h"
#include "extractor/ExtractionRun.h"
#include "extractor/ExtractorPages.h"
#include "tests/extractor/ArchiveMaker.h"
#include "tests/support/TempDir.h"

using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Each row is the complete layout expected of one page, so a change to a page in ExtractorPages
// needs the same change here. A focus of 0 stands for a page that names no control to focus.
TEST(ExtractorPagesTest, PageTable) {
    struct Want {
        int page;
        const char* title;
        const char* line;
        std::vector<int> controls;
        bool previous, hint, hidesResults;
        int focus;
        const char* next;
        const char* picture;
    } table[] = {
        {PageWelcome, "Welcome to the Tresora 2 self-extractor wizard.", "Click Next to continue",
         {IdWelcomeText, IdFileCount}, false, false, false, 0, "Next", "next.png"},
        {PageDestination, "Destination folder", "Click Next to continue",
         {IdDestinationText, IdDestination, IdBrowse}, true, false, false, IdDestination, "Next",
         "next.png"},
        {PageOptions, "Options", "Click Next to continue", {IdOptionsText, IdOverwrite}, true,
         false, false, 0, "Next", "next.png"},
        {PagePassword, "Password", "Click Extract to copy and decrypt your files",
         {IdPasswordText, IdPassword, IdHint}, true, true, true, IdPassword, "Extract",
         "next.png"},
        {PageResults, "Results", "", {}, true, false, false, 0, "Finish", "finish.png"},
    };
    for (const Want& w : table) {
        ExtractorPageLayout l = ExtractorPages::Layout(w.page);
        EXPECT_EQ(l.title, w.title) << w.page;
        // The ids of the step labels follow the page numbers, so a page numbered 2 has label 1031.
        // Inserting a page or renumbering the labels breaks this sum.
        EXPECT_EQ(l.boldStep, 1029 + w.page);
        EXPECT_EQ(l.line, w.line) << w.page;
        EXPECT_EQ(l.controls, w.controls) << w.page;
        EXPECT_EQ(l.previousEnabled, w.previous) << w.page;
        EXPECT_EQ(l.hintShown, w.hint) << w.page;
        EXPECT_EQ(l.hidesResults, w.hidesResults) << w.page;
        EXPECT_EQ(l.focus, w.focus) << w.page;
        EXPECT_EQ(l.nextLabel, w.next) << w.page;
        EXPECT_EQ(l.nextPicture, w.picture) << w.page;
        // A page may show only controls that PageControls() lists as well, so a control added to a
        // layout has to be added there too.
        for (int id : l.controls)
            EXPECT_NE(std::find(ExtractorPages::PageControls().begin(),
                                ExtractorPages::PageControls().end(), id),
                      ExtractorPages::PageControls().end());
    }
}

// CheckNext decides from its four arguments alone what the Next button does, which lets the rules
// be tested without a window.
TEST(ExtractorPagesTest, NextChecks) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    // The link leads to a real folder, so it must be accepted as a destination, unlike the plain
    // file and the missing path.
    fs::create_symlink(dir.path(), dir / "link");
    using A = ExtractorPages::NextAction;
    // The destination counts only on its own page: the others pass an empty one and still go on.
    // On the welcome page a count of 0 or -1 means no files, but the damaged flag turns the same 0
    // into DamagedList, so that the user gets a different message.
    struct Case {
        int page, count;
        std::string destination;
        A want;
        bool damaged = false;
    } cases[] = {
        {PageWelcome, 0, "", A::NoFiles},          {PageWelcome, -1, "", A::NoFiles},
        {PageWelcome, 0, "", A::DamagedList, true},
        {PageWelcome, 3, "", A::Advance},          {PageDestination, 3, dir.path(), A::Advance},
        {PageDestination, 3, dir / "link", A::Advance},
        {PageDestination, 3, dir / "file", A::BadDestination},
        {PageDestination, 3, dir / "missing", A::BadDestination},
        {PageDestination, 3, "", A::BadDestination},
        {PageOptions, 3, "", A::Advance},          {PagePassword, 3, "", A::Run},
        {PageResults, 3, "", A::Finish},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractorPages::CheckNext(c.page, c.count, c.damaged, c.destination), c.want)
            << c.page << " " << c.destination;

    // A relative path is taken from the current folder, a trailing slash is dropped, and dot parts
    // are folded, so /a/./b/../c/ becomes /a/c. An empty path stays empty and does not turn into
    // the current folder.
    EXPECT_EQ(ExtractorPages::AbsoluteFolder("rel/x/"), fs::current_path().string() + "/rel/x");
    EXPECT_EQ(ExtractorPages::AbsoluteFolder("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(ExtractorPages::AbsoluteFolder(""), "");
    EXPECT_EQ(ExtractorPages::FileCountText(7), "Number of encrypted files to extract: 7");
    // The caption is the file name without its last extension only: a.b.run gives a.b. A leading
    // dot does not start an extension, so .hidden stays whole.
    EXPECT_EQ(ExtractorPages::CaptionFor("/home/u/my files.run"), "my files");
    EXPECT_EQ(ExtractorPages::CaptionFor("/home/u/a.b.run"), "a.b");
    EXPECT_EQ(ExtractorPages::CaptionFor("/home/u/plain"), "plain");
    EXPECT_EQ(ExtractorPages::CaptionFor("/home/u/.hidden"), ".hidden");
}

// The limit counts characters, not bytes. Forty two-byte letters take 80 bytes and are still left
// whole, while a forty-first character in front is cut off and replaced by ../ before the last
// forty. Cutting by bytes could split a letter.
TEST(ProgressLabelTest, KeepsTheLastFortyCharacters) {
    const std::string forty(40, 'p'), e = "\xC3\xA9";
    std::string fortyWide;
    for (int i = 0; i < 40; ++i) fortyWide += e;
    EXPECT_EQ(ExtractionRun::ProgressLabel(forty), forty);
    EXPECT_EQ(ExtractionRun::ProgressLabel("/" + forty), "../" + forty);
    EXPECT_EQ(ExtractionRun::ProgressLabel(fortyWide), fortyWide);
    EXPECT_EQ(ExtractionRun::ProgressLabel("x" + fortyWide), "../" + fortyWide);
}

// Encrypted files packed into an archive with the writer, extracted by runs.
class ExtractionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The archives of these tests begin with four bytes in place of a real program. The array
        // is static because a span does not own its bytes, and the length 4 leaves out the
        // terminating NUL.
        CSelfExtractor::SetStubProvider([](int) -> std::span<const unsigned char> {
            static const unsigned char stub[] = "STUB";
            return {stub, 4};
        });
    }
    // The provider is shared by the whole class and would otherwise stay in force for later tests.
    void TearDown() override { CSelfExtractor::SetStubProvider(nullptr); }

    using Item = ExtractorTest::ArchiveItem;
    // Writes to the same path each time, so a second call in one test replaces the archive,
    // including changes made to its bytes.
    void Pack(const std::vector<Item>& items) {
        ASSERT_TRUE(ExtractorTest::MakeArchive(dir.path(), archive, items, "hint"));
    }
    // Maps each path below root to its content, or to "dir" for a folder. Comparing the whole map
    // also catches files that should not be there, such as an encrypted copy left behind.
    std::map<std::string, std::string> Tree(const std::string& root) {
        std::map<std::string, std::string> tree;
        for (auto& e : fs::recursive_directory_iterator(root))
            tree[fs::relative(e.path(), root)] = e.is_directory() ? "dir" : ReadFile(e.path());
        return tree;
    }

    // dir has to stay first: the paths below it are built from it, and being destroyed last it
    // outlives the reader.
    TempDir dir;
    std::string archive = dir / "archive.run", dest = dir / "dest";
    CSelfExtractor reader;
};

TEST_F(ExtractionRunTest, EveryFileDecrypted) {
    Pack({{"a.txt", "alpha", "pw"}, {"b.txt", "bravo", "pw"}, {"c.txt", "charlie", "pw"}});
    fs::create_directory(dest);
    ExtractionRun run(reader, archive);
    std::vector<std::string> labels;
    int calls = 0;
    EXPECT_EQ(run.Run(dest, "pw", false,
                      [&](const ExtractionRun& r) {
                          ++calls;
                          // The callback can come several times for one file, so a label is kept
                          // only when it changes. The empty label is passed over, since it names
                          // no file.
                          if (!r.Label().empty() &&
                              (labels.empty() || labels.back() != r.Label()))
                              labels.push_back(r.Label());
                      }),
              ExtractionRun::Outcome::Done);
    // With no failure in either step the summary is the short form, and neither rows nor the View
    // Errors button appear.
    EXPECT_EQ(run.Summary(), "3 files extracted successfully");
    EXPECT_EQ(run.Picture(), ExtractorPicture::Tick);
    EXPECT_FALSE(run.ShowsViewErrors());
    EXPECT_TRUE(run.Rows().empty());
    EXPECT_EQ(run.Position(), 3);
    EXPECT_EQ(run.Label(), "");
    EXPECT_EQ(Tree(dest), (std::map<std::string, std::string>{
                              {"a.txt", "alpha"}, {"b.txt", "bravo"}, {"c.txt", "charlie"}}));
    // The reader's order: the archive's last file first.
    std::vector<std::string> want;
    // The label shows the encrypted name while a file is in hand. The expected text goes through
    // ProgressLabel as well, because the temporary folder's path may be long enough to be
    // shortened.
    for (const char* n : {"c", "b", "a"})
        want.push_back(ExtractionRun::ProgressLabel(dest + "/" + n + ".txt.t2p"));
    EXPECT_EQ(labels, want);
}

TEST_F(ExtractionRunTest, OneOfThreeFailsToDecrypt) {
    Pack({{"a.txt", "alpha", "pw"}, {"b.txt", "bravo", "other"}, {"c.txt", "charlie", "pw"}});
    fs::create_directory(dest);
    ExtractionRun run(reader, archive);
    EXPECT_EQ(run.Run(dest, "pw", true), ExtractionRun::Outcome::Done);
    EXPECT_EQ(run.Summary(),
              "3 files extracted successfully, 0 failed. \n2files decrypted successfully, 1 failed.");
    EXPECT_EQ(run.Picture(), ExtractorPicture::Warning);
    ASSERT_EQ(run.Rows().size(), 1u);
    // After a wrong password the row names the encrypted file, and the tree below shows that this
    // file is not left in the destination.
    EXPECT_EQ(run.Rows()[0].path, dest + "/b.txt.t2p");
    EXPECT_EQ(run.Rows()[0].result, "Password incorrect ");
    EXPECT_EQ(Tree(dest),
              (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"c.txt", "charlie"}}));
}

// One entry fails at each step: ..\evil is refused when extracted, a.txt when decrypted. As the
// last entry goes first, the refused one is row 0.
TEST_F(ExtractionRunTest, NothingDecryptedAndNoPassword) {
    Pack({{"a.txt", "alpha", "pw"}, {"..\\evil", "x", "pw"}});
    fs::create_directory(dest);
    ExtractionRun run(reader, archive);
    // Without a password the run returns before it writes anything, and the same object can then
    // be run again with one.
    EXPECT_EQ(run.Run(dest, "", true), ExtractionRun::Outcome::NoPassword);
    EXPECT_TRUE(fs::is_empty(dest));
    EXPECT_EQ(run.Run(dest, "wrong", true), ExtractionRun::Outcome::Done);
    // With nothing decrypted the summary takes a third form that gives just the total of failures,
    // here one from each step.
    EXPECT_EQ(run.Summary(), "2 files failed to Decrypt. Click View Errors for more information.");
    EXPECT_EQ(run.Picture(), ExtractorPicture::Warning);
    ASSERT_EQ(run.Rows().size(), 2u);
    EXPECT_EQ(run.Rows()[0].result, "Failed to extract file");
    EXPECT_EQ(run.Rows()[1].result, "Password incorrect ");
    EXPECT_EQ(run.ExtractFailed(), 1);
    EXPECT_TRUE(fs::is_empty(dest));
    // The backslash separates folders, so ..\evil would land here, one level above the
    // destination, if the name were followed.
    EXPECT_FALSE(fs::exists(dir / "evil"));
}

// Runs the same archive twice into one folder, first without and then with overwriting, so the
// second run also meets the b.txt that the first one wrote.
TEST_F(ExtractionRunTest, ExistingFilesAndTheOverwriteOption) {
    Pack({{"a.txt", "alpha", "pw"}, {"empty.txt", "", ""}, {"sub\\b.txt", "bravo", "pw"}});
    fs::create_directories(dest + "/sub");
    WriteFile(dest + "/a.txt", "mine");
    // This name is the one an encrypted a.txt would naturally get in the destination. The file
    // belongs to the user and must come through both runs unchanged, even when overwriting is on,
    // so a run cannot use the name for its own encrypted copy.
    WriteFile(dest + "/a.txt.t2p", "the user's own");
    WriteFile(dest + "/empty.txt", "keep");
    {
        ExtractionRun run(reader, archive);
        EXPECT_EQ(run.Run(dest, "pw", false), ExtractionRun::Outcome::Done);
        // Entries go from last to first: sub\b.txt succeeds, then empty.txt and a.txt are refused,
        // which gives the order of the rows. The empty entry is stored unencrypted, yet the same
        // rule about existing files holds for it.
        ASSERT_EQ(run.Rows().size(), 2u);
        EXPECT_EQ(run.Rows()[0].path, dest + "/empty.txt");
        EXPECT_EQ(run.Rows()[0].result, "File already exists");
        EXPECT_EQ(run.Rows()[1].path, dest + "/a.txt");
        EXPECT_EQ(run.Rows()[1].result, "File already exists");
        EXPECT_EQ(run.Decrypted(), 1);
        EXPECT_EQ(Tree(dest), (std::map<std::string, std::string>{{"a.txt", "mine"},
                                                                   {"a.txt.t2p", "the user's own"},
                                                                   {"empty.txt", "keep"},
                                                                   {"sub", "dir"},
                                                                   {"sub/b.txt", "bravo"}}));
    }
    {
        ExtractionRun run(reader, archive);
        EXPECT_EQ(run.Run(dest, "pw", true), ExtractionRun::Outcome::Done);
        EXPECT_TRUE(run.Rows().empty());
        // The empty file counts among the three although it needs no decryption, and it replaces
        // the user's text with nothing.
        EXPECT_EQ(run.Summary(), "3 files extracted successfully");
        EXPECT_EQ(Tree(dest), (std::map<std::string, std::string>{{"a.txt", "alpha"},
                                                                   {"a.txt.t2p", "the user's own"},
                                                                   {"empty.txt", ""},
                                                                   {"sub", "dir"},
                                                                   {"sub/b.txt", "bravo"}}));
    }
}

// Two rules in one run: a destination that has vanished is created with its parent folders, and a
// cancel takes effect between entries.
TEST_F(ExtractionRunTest, RemovedDestinationIsMadeAgainAndCancelStops) {
    Pack({{"a.txt", "alpha", "pw"}, {"b.txt", "bravo", "pw"}, {"c.txt", "charlie", "pw"}});
    const std::string gone = dest + "/made/again";  // chosen, then removed
    ExtractionRun run(reader, archive);
    int entries = 0;
    EXPECT_EQ(run.Run(gone, "pw", false,
                      [&](const ExtractionRun& r) {
                          if (r.Position() > entries) entries = r.Position();
                          // The callback gets a const reference, but the run itself is not const,
                          // so casting that away to call Cancel is well defined. Position 1 means
                          // one entry is complete, so c.txt stays and the other two are never
                          // begun.
                          if (r.Position() == 1) const_cast<ExtractionRun&>(r).Cancel();
                      }),
              ExtractionRun::Outcome::Cancelled);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(run.Extracted(), 1);
    EXPECT_EQ(Tree(gone), (std::map<std::string, std::string>{{"c.txt", "charlie"}}));
}

// b.txt goes first and fails on its password, and the cancel comes right after it. The encrypted
// copy must already be gone by then, so the folder ends up empty and the failure is still counted.
TEST_F(ExtractionRunTest, CancelAfterAFailureLeavesNothingHalfDone) {
    Pack({{"a.txt", "alpha", "pw"}, {"b.txt", "bravo", "other"}});
    fs::create_directory(dest);
    ExtractionRun run(reader, archive);
    EXPECT_EQ(run.Run(dest, "pw", false,
                      [&](const ExtractionRun& r) {
                          if (r.Position() == 1) const_cast<ExtractionRun&>(r).Cancel();
                      }),
              ExtractionRun::Outcome::Cancelled);
    EXPECT_EQ(run.Failed(), 1);
    EXPECT_TRUE(fs::is_empty(dest));
}

// An entry whose trailer names another file than the archive lists: the rows name the file
// the decryption would have written.
TEST_F(ExtractionRunTest, RowsNameTheFileTheTrailerNames) {
    // The fourth field makes the file be encrypted as real.txt while the archive lists it as
    // listed.txt.
    Pack({{"listed.txt", "alpha", "pw", "real.txt"}});
    fs::create_directory(dest);
    WriteFile(dest + "/real.txt", "mine");
    ExtractionRun run(reader, archive);
    EXPECT_EQ(run.Run(dest, "pw", false), ExtractionRun::Outcome::Done);
    ASSERT_EQ(run.Rows().size(), 1u);
    // The clash is with real.txt, the name kept inside the encrypted file. A row naming listed.txt
    // would point the user to a file that does not exist.
    EXPECT_EQ(run.Rows()[0].path, dest + "/real.txt");
    EXPECT_EQ(run.Rows()[0].result, "File already exists");
    EXPECT_EQ(Tree(dest), (std::map<std::string, std::string>{{"real.txt", "mine"}}));
}

// A directory whose entries reach into the directory itself or past the end of the file is
// refused: the run says the file is damaged and extracts nothing.
TEST_F(ExtractionRunTest, ADamagedDirectoryIsAFailure) {
    // Both cases change the offset and size of an otherwise good archive. The first entry starts
    // one byte before the directory and is two bytes long, so it runs one byte into it. The second
    // starts 20 bytes before it and claims 2^40 bytes, far past the end.
    struct Case {
        const char* what;
        uint64_t offsetFromDataEnd;  // the entry's offset, counted back from the directory
        uint64_t size;
    } cases[] = {{"overlapping", 1, 2}, {"oversized", 20, uint64_t(1) << 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pack({{"a.txt", "alpha", "pw"}});
        // Both cases share the destination, so it is emptied to let the check at the end speak for
        // this case alone.
        fs::remove_all(dest);
        fs::create_directory(dest);
        // One record: offset, size, the 9 bytes of "a.txt.t2p", their length; then the count,
        // the hint field and the marker.
        std::string bytes = ReadFile(archive);
        // Counted back from the end: marker 10, hint 256, count 4, name length 4, name 9, and 16
        // for offset and size. That is 299 bytes, and it holds only for a single entry whose
        // stored name has nine characters.
        const size_t record = bytes.size() - (10 + 256 + 4 + 4 + 9 + 16);
        const uint64_t offset = record - c.offsetFromDataEnd;
        // Both numbers are stored lowest byte first, offset in bytes 0 to 7 of the record and size
        // in 8 to 15. An offset of 0x0102 is written as 02 01 and six zeros.
        for (int i = 0; i < 8; ++i) {
            bytes[record + i] = char(offset >> (8 * i));
            bytes[record + 8 + i] = char(c.size >> (8 * i));
        }
        WriteFile(archive, bytes);
        ExtractionRun run(reader, archive);
        // The outcome is Done even for a damaged archive, so a caller has to look at the summary,
        // picture and rows to learn of the failure.
        EXPECT_EQ(run.Run(dest, "pw", true), ExtractionRun::Outcome::Done);
        EXPECT_EQ(run.Summary(), kDamagedArchiveSummary);
        EXPECT_EQ(run.Picture(), ExtractorPicture::Warning);
        ASSERT_EQ(run.Rows().size(), 1u);
        // The row names the archive itself, since no entry can be trusted to have a name, and its
        // path has symbolic links resolved.
        EXPECT_EQ(run.Rows()[0].path, fs::canonical(archive).string());
        EXPECT_EQ(run.Rows()[0].result, kDamagedArchiveText);
        EXPECT_TRUE(fs::is_empty(dest));
    }
}

}  // namespace
