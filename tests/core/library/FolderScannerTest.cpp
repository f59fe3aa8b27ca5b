/*
 * Scans small trees on disk and checks what the scanner lists, names, measures and skips. A scan
 * runs in stages that share one FolderScanner: GetDirs collects the folders, GetFiles goes through
 * them with a mask, and buildWorkDirectorys then derives the relative names from the paths found.
 * The order matters, because GetFiles without a folder argument works on the list GetDirs left
 * behind. Whatever is not entered or listed goes to Skipped with a reason. The last tests cover
 * mask matching and the file type names, which need no scan.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/library/FolderScanner.h"
#include "core/library/ShellTypeName.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::WriteFile;

// Keeps the scanner's own order, which the tests compare.
std::vector<CString> DirPaths(FolderScanner& r) {
    std::vector<CString> out;
    for (const auto& d : r.Dirs()) out.push_back(d.path);
    return out;
}

// Sorted, so tests that use it say nothing about the order of the files.
std::vector<CString> Names(FolderScanner& r) {
    std::vector<CString> out;
    for (const auto& e : r.Files()) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

// The usual calling order of every user of the scanner.
void ScanTree(FolderScanner& r, const CString& root) {
    // The calls build on one another: the folders must be known before GetFiles can visit them,
    // and the names can be set only once the files are listed. A failed ASSERT leaves just this
    // helper, so the calling test carries on with whatever was found.
    r.GetDirs(root.c_str(), true);
    r.ClearFiles();
    ASSERT_TRUE(r.GetFiles("*.*", true, false));
    r.buildWorkDirectorys(root);
}

// R holds A (with A1) and B; files at every depth.
class Scanner : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir / "R";
        fs::create_directories(root + "/A/A1");
        fs::create_directories(root + "/B");
        // The contents are 1, 2, 3 and 4 bytes long, which gives each file its own size and the
        // tree a total of 10.
        WriteFile(root + "/top.txt", "t");
        WriteFile(root + "/A/a.doc", "aa");
        WriteFile(root + "/A/A1/deep", "ddd");
        WriteFile(root + "/B/b.t2p", "bbbb");
    }
    TestSupport::TempDir dir;
    CString root;
};

TEST_F(Scanner, DirsComeDepthFirstWithTheRootLast) {
    FolderScanner r;
    // The extra slashes must be removed from the root, or the paths built from it would not match.
    r.GetDirs((root + "//").c_str(), true);
    EXPECT_EQ(r.RootPath(), root);
    // A folder comes after everything below it: A1 before A, and the root at the very end.
    EXPECT_EQ(DirPaths(r),
              (std::vector<CString>{root + "/A/A1", root + "/A", root + "/B", root}));
    // A second call without clearing lists the root again and the folders below it once.
    r.GetDirs(root.c_str(), true);
    EXPECT_EQ(DirPaths(r), (std::vector<CString>{root + "/A/A1", root + "/A", root + "/B", root,
                                                 root}));
    FolderScanner flat;
    flat.GetDirs(root.c_str(), false);
    // Without recursion the direct subfolders are listed and A1 is not, but the root still closes
    // the list.
    EXPECT_EQ(DirPaths(flat), (std::vector<CString>{root + "/A", root + "/B", root}));
}

TEST_F(Scanner, EveryFileAtEveryDepthIsNamedRelativeToTheRootsParent) {
    FolderScanner r;
    ScanTree(r, root);
    EXPECT_EQ(Names(r), (std::vector<CString>{"R/A/A1/deep", "R/A/a.doc", "R/B/b.t2p",
                                              "R/top.txt"}));
    // The sum of 1, 2, 3 and 4 bytes; runningSize and getProjectSize agree after a full scan.
    EXPECT_EQ(r.runningSize(), 10u);
    EXPECT_EQ(r.getProjectSize(), 10u);
    EXPECT_TRUE(r.Skipped().empty());
    // With a trailing separator the names are relative to the root itself.
    r.buildWorkDirectorys(root + "/");
    EXPECT_EQ(Names(r), (std::vector<CString>{"A/A1/deep", "A/a.doc", "B/b.t2p", "top.txt"}));
}

TEST_F(Scanner, EntriesCarryTheirAttributesAndTheEncryptedNameTest) {
    WriteFile(root + "/.hidden", "h");
    WriteFile(root + "/ro.txt", "r");
    chmod((root + "/ro.txt").c_str(), 0444);
    WriteFile(root + "/c.T2P", "c");
    FolderScanner r;
    ScanTree(r, root);
    // Looks an entry up by its full path, not by its relative name.
    auto find = [&](const CString& p) {
        auto it = std::find(r.Files().begin(), r.Files().end(), root + p);
        EXPECT_NE(it, r.Files().end()) << p;
        return *it;
    };
    EXPECT_EQ(find("/top.txt").attributes, 0u);
    // The attributes are compared as whole values, so a hidden file must have the hidden bit and
    // no other. The leading dot alone makes it hidden.
    EXPECT_EQ(find("/.hidden").attributes, uint32_t(CSADirRead::AttrHidden));
    EXPECT_EQ(find("/ro.txt").attributes, uint32_t(CSADirRead::AttrReadOnly));
    EXPECT_FALSE(find("/top.txt").isDirectory);
    EXPECT_EQ(find("/A/a.doc").size, 2u);
    // The scanner judges by name only: b.t2p holds no trailer.
    EXPECT_TRUE(find("/B/b.t2p").encrypted);
    EXPECT_TRUE(find("/c.T2P").encrypted);
    EXPECT_FALSE(find("/top.txt").encrypted);
}

TEST_F(Scanner, SizesKeepAllSixtyFourBits) {
    const CString big = root + "/big.bin";
    // Created directly and stretched with ftruncate, because writing five gigabytes would be slow
    // and fill the disk.
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5ll << 30), 0);  // sparse: takes no room
    close(fd);
    FolderScanner r;
    ScanTree(r, root);
    auto it = std::find(r.Files().begin(), r.Files().end(), big);
    ASSERT_NE(it, r.Files().end());
    // 5 shifted by 30 is 5368709120, more than 32 bits can hold. A size cut to 32 bits would come
    // out as 1073741824.
    EXPECT_EQ(it->size, 5ull << 30);
}

TEST_F(Scanner, FilesOrFoldersAsAsked) {
    fs::create_directories(root + "/.cfg");
    FolderScanner r;
    r.GetDirs(root.c_str(), false);
    // This overload searches the one folder given instead of the list from GetDirs. The two flags
    // ask for files and for folders, here folders alone.
    ASSERT_TRUE(r.GetFiles("*.*", root, false, true));
    std::vector<CString> found;
    for (const auto& e : r.Files()) {
        EXPECT_TRUE(e.isDirectory);
        // A bit test, as a folder such as ".cfg" may carry further attributes.
        EXPECT_TRUE(e.attributes & CSADirRead::AttrDirectory);
        found.push_back(e.path.substr(root.size()));
    }
    // Only direct children appear, so A1 is absent. The list is not sorted by the test, so the
    // scanner itself must deliver this order.
    EXPECT_EQ(found, (std::vector<CString>{"/.cfg", "/A", "/B"}));
}

TEST_F(Scanner, FoldersThatDifferOnlyInCaseAreBothScanned) {
    // Needs a file system that tells upper from lower case, as is usual on Linux.
    fs::create_directories(root + "/Docs");
    fs::create_directories(root + "/docs");
    WriteFile(root + "/Docs/x", "1");
    WriteFile(root + "/docs/x", "2");
    FolderScanner r;
    ScanTree(r, root);
    EXPECT_NE(std::find(r.Files().begin(), r.Files().end(), root + "/Docs/x"), r.Files().end());
    EXPECT_NE(std::find(r.Files().begin(), r.Files().end(), root + "/docs/x"), r.Files().end());
    // AddDir keeps one of each exact path.
    r.AddDir(root + "/Docs");
    // No folder of this name exists on disk. AddDir lists it all the same and does not treat it as
    // a duplicate of "Docs".
    r.AddDir(root + "/DOCS");
    EXPECT_EQ(std::count(r.Dirs().begin(), r.Dirs().end(), root + "/Docs"), 1);
    EXPECT_EQ(std::count(r.Dirs().begin(), r.Dirs().end(), root + "/DOCS"), 1);
}

TEST_F(Scanner, LinksAndSpecialFilesAreSkippedNeverFollowed) {
    TestSupport::TempDir outside;
    // The targets lie outside the scanned tree, so if either were listed, a link must have been
    // followed.
    WriteFile(outside / "secret.txt", "outside");
    fs::create_directories(outside / "folder");
    WriteFile(outside / "folder/inner.txt", "outside too");
    fs::create_symlink(outside / "secret.txt", root + "/link-to-file");
    fs::create_directory_symlink(outside / "folder", root + "/A/link-to-folder");
    ASSERT_EQ(mkfifo((root + "/B/fifo").c_str(), 0600), 0);

    FolderScanner r;
    ScanTree(r, root);
    for (const auto& e : r.Files()) EXPECT_EQ(e.path.find("link"), CString::npos) << e.path;
    for (const auto& d : r.Dirs()) EXPECT_EQ(d.path.find("link"), CString::npos) << d.path;
    // The four files of the fixture and nothing else: neither the links nor the FIFO count as
    // files.
    EXPECT_EQ(r.Files().size(), 4u);
    std::vector<std::pair<CString, FolderScanner::CSkippedEntry::Reason>> skipped;
    for (const auto& s : r.Skipped()) skipped.emplace_back(s.path, s.reason);
    using R = FolderScanner::CSkippedEntry;
    // Each entry is reported once, although both the folder pass and the file pass go over the
    // tree. The order follows that of the folders, so the entry in the root comes last.
    EXPECT_EQ(skipped, (std::vector<std::pair<CString, R::Reason>>{
                           {root + "/A/link-to-folder", R::SymbolicLink},
                           {root + "/B/fifo", R::SpecialFile},
                           {root + "/link-to-file", R::SymbolicLink}}));

    // A root that is itself a link is not entered.
    FolderScanner viaLink;
    // GetFiles still returns true here, as ScanTree asserts: a refused root shows up in Skipped
    // and not as a failed call.
    ScanTree(viaLink, root + "/A/link-to-folder");
    EXPECT_TRUE(viaLink.Files().empty());
    ASSERT_EQ(viaLink.Skipped().size(), 1u);
    EXPECT_EQ(viaLink.Skipped()[0].reason, R::SymbolicLink);
}

TEST_F(Scanner, AMissingRootYieldsNothingAndIsReported) {
    FolderScanner r;
    // The same holds for a root that does not exist. An empty file list is therefore no proof of
    // an empty folder, and callers have to look at Skipped as well.
    ScanTree(r, root + "/absent");
    EXPECT_TRUE(r.Files().empty());
    ASSERT_EQ(r.Skipped().size(), 1u);
    EXPECT_EQ(r.Skipped()[0].reason, FolderScanner::CSkippedEntry::Unreadable);
    // The system's error number is kept, which tells a missing folder from a forbidden one.
    EXPECT_EQ(r.Skipped()[0].error, ENOENT);
}

struct UnreadableCase {
    CString root;
};

// Runs under another user, so it reports through its return value: 0 for success, and a separate
// number from 10 to 14 for each check, which shows in the failure message which one did not hold.
int ScanWithLockedFolder(void* arg) {
    auto* c = static_cast<UnreadableCase*>(arg);
    FolderScanner r;
    r.GetDirs(c->root.c_str(), true);
    r.ClearFiles();
    if (!r.GetFiles("*.*", true, false)) return 10;
    // The readable parts are listed; the locked folder is reported, not silently dropped.
    if (r.Files().size() != 4) return 11;
    if (r.Skipped().size() != 1) return 12;
    const auto& s = r.Skipped()[0];
    if (s.path != c->root + "/locked" || s.reason != FolderScanner::CSkippedEntry::Unreadable)
        return 13;
    // The error must be the one for missing permission, not just any failure to read.
    return s.error == EACCES ? 0 : 14;
}

TEST_F(Scanner, AFolderThatCannotBeReadIsReported) {
    fs::create_directories(root + "/locked");
    WriteFile(root + "/locked/x", "x");
    // The unprivileged child must reach the tree but not the locked folder.
    for (CString p = root; p.size() > 1; p = fs::path(p).parent_path().string()) {
        chmod(p.c_str(), 0755);
        if (p == TestSupport::TestRoot()) break;
    }
    // The rest of the tree is opened explicitly, so the result does not depend on the umask in
    // force when the files were created.
    for (const char* d : {"/A", "/A/A1", "/B"}) chmod((root + d).c_str(), 0755);
    for (const char* f : {"/top.txt", "/A/a.doc", "/A/A1/deep", "/B/b.t2p"})
        chmod((root + f).c_str(), 0644);
    // Closed entirely, or listable but not searchable.
    for (mode_t mode : {mode_t(0), mode_t(0444)}) {
        chmod((root + "/locked").c_str(), mode);
        UnreadableCase c{root};
        EXPECT_EQ(TestSupport::RunAsUnprivileged(ScanWithLockedFolder, &c), 0) << std::oct << mode;
    }
}

TEST_F(Scanner, NamesWithSpacesAndNonAsciiCharacters) {
    fs::create_directories(root + "/Ordner mit Ümlaut");
    WriteFile(root + "/Ordner mit Ümlaut/naïve file.txt", "n");
    FolderScanner r;
    ScanTree(r, root);
    // The name has to come back exactly as it was written, spaces and multi-byte characters
    // included.
    auto names = Names(r);
    EXPECT_NE(std::find(names.begin(), names.end(), "R/Ordner mit Ümlaut/naïve file.txt"),
              names.end());
}

TEST_F(Scanner, BasicModeListsBarePaths) {
    FolderScanner r;
    // Has to be called before GetFiles, as it sends the results to BasicFiles and leaves Files
    // empty.
    r.BasicSearch();
    r.GetDirs(root.c_str(), true);
    ASSERT_TRUE(r.GetFiles("*.*", true, false));
    EXPECT_EQ(r.BasicFiles().size(), 4u);
    EXPECT_TRUE(r.Files().empty());
    // Over Dirs the list grows; for one folder it starts afresh.
    ASSERT_TRUE(r.GetFiles("*.*", true, false));
    // The same four files are added a second time: repeated passes over the folder list do not
    // remove duplicates.
    EXPECT_EQ(r.BasicFiles().size(), 8u);
    ASSERT_TRUE(r.GetFiles("*.*", root + "/A", true, false));
    // The eight older entries are gone, and "deep" in A1 is not found because the search stays in
    // the one folder.
    ASSERT_EQ(r.BasicFiles().size(), 1u);
    r.buildWorkDirectorys(root);
    EXPECT_EQ(r.BasicFiles()[0].path, root + "/A/a.doc");
    EXPECT_EQ(r.BasicFiles()[0].name, "R/A/a.doc");
    // An empty folder text finds nothing and is no error.
    EXPECT_TRUE(r.GetFiles("*.*", CString(), true, false));
    // The earlier entry is gone, so even a search without a folder clears the list.
    EXPECT_TRUE(r.BasicFiles().empty());
}

TEST_F(Scanner, MaskSelectsFiles) {
    FolderScanner r;
    r.GetDirs(root.c_str(), true);
    // The mask applies to files and not to the folder list, so the scan still reaches B. It
    // ignores case: "*.T2P" finds "b.t2p".
    ASSERT_TRUE(r.GetFiles("*.T2P", true, false));
    r.buildWorkDirectorys(root);
    EXPECT_EQ(Names(r), std::vector<CString>{"R/B/b.t2p"});
}

// The whole name must match, so "*.txt" refuses "report.txt.bak". As on Windows, "*.*" also takes
// names without a dot and "report.*" takes plain "report". A '?' stands for exactly one character,
// and an empty mask matches nothing.
TEST(WildcardMask, Rules) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"README", "*.*", true},     {".bashrc", "*.*", true},     {"a.b.c", "*.*", true},
        {"report.TXT", "*.txt", true}, {"report.txt.bak", "*.txt", false},
        {"report", "report.*", true}, {"report.doc", "report.*", true},
        {"reporter", "report.*", false}, {"a.c", "?.c", true},     {"ab.c", "?.c", false},
        {"abc", "a*c", true},        {"abcd", "a*c", false},       {"x", "*", true},
        {"", "*", true},             {"anything", "", false},      {"a*b", "a*b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderScanner::MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(ShellTypeName, ComesFromTheMimeDatabase) {
    // The expected texts come from the system's MIME database, so without it the test is skipped
    // and not failed.
    if (!fs::exists("/usr/share/mime/globs2") || !fs::exists("/usr/share/mime/application/pdf.xml"))
        GTEST_SKIP() << "no shared MIME database (shared-mime-info, scripts/install-deps)";
    EXPECT_EQ(GetShellTypeName("/x/report.pdf"), "PDF document");
    EXPECT_EQ(GetShellTypeName("/x/REPORT.PDF"), "PDF document");
    EXPECT_EQ(GetShellTypeName("/x/no-such-kind.zzqqxx"), "");
    // A path that ends in a slash has no file name to judge and gives an empty text.
    EXPECT_EQ(GetShellTypeName("/x/"), "");
    // The icon names: the type's own first, its generic family's after.
    const std::vector<CString> pdf = GetShellTypeIconNames("/x/report.pdf");
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(pdf.front(), "application-pdf");
    EXPECT_EQ(pdf.back(), "x-office-document");
    // An unknown kind has no type name but still gets icon names, so a caller can show something
    // for it. Only an empty path gives none.
    EXPECT_FALSE(GetShellTypeIconNames("/x/no-such-kind.zzqqxx").empty());
    EXPECT_TRUE(GetShellTypeIconNames("").empty());
}

}  // namespace
