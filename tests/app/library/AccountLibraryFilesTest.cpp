#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/library/AccountLibraryFiles.h"
#include "app/library/LibraryBackup.h"
#include "app/library/LibraryStore.h"
#include "tests/app/library/Oracle.h"
#include "tests/support/TempDir.h"

namespace {

using LibraryTest::Hex;
using LibraryTest::Oracle;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Tresora::UI::AccountLibraryFiles;
using Tresora::UI::LibraryPersistence;
namespace fs = std::filesystem;

CSADirRead::CSAFileEntry FileEntry(const CString& path) {
    CSADirRead::CSAFileEntry e;
    e.path = path;
    e.name = path.substr(path.rfind('/') + 1);
    e.folderKey = DocumentsFolderKey;
    e.encrypted = true;
    return e;
}

std::vector<fs::path> Backups(const CString& account) {
    std::vector<fs::path> out;
    if (fs::exists(account + "/backups"))
        for (const auto& e : fs::directory_iterator(account + "/backups")) out.push_back(e.path());
    return out;
}

// A load that drops missing entries leaves, before the reduced library is written, an archive
// of both files as they were; the summary's extra line names it.
TEST(AccountLibraryFiles, MissingEntriesAreKeptInABackupBeforeTheSave) {
    TempDir dir;
    const CString account = dir / "acct";
    fs::create_directories(account);
    WriteFile(dir / "here.t2p", "x");
    AccountLibraryFiles files(account);
    FolderTreeModel tree;
    EXPECT_EQ(files.LoadTree(tree), "");
    {
        CSADirRead model;
        for (const char* name : {"here.t2p", "gone.t2p"}) {
            auto e = FileEntry(dir / name);
            model.addFileToLibrary(e, e.folderKey);
        }
        ASSERT_TRUE(files.Save(files.LibraryPath(), model));
    }
    const std::string before = ReadFile(files.LibraryPath());
    const std::string treeBytes = ReadFile(files.TreePath());

    CSADirRead model;
    const LibraryPersistence::LoadResult r = files.Load(files.LibraryPath(), model);
    EXPECT_EQ(r.status, LibraryPersistence::LoadStatus::Loaded);
    EXPECT_EQ(r.missing, std::vector<CString>{dir / "gone.t2p"});
    EXPECT_EQ(r.message, "");
    const auto archives = Backups(account);
    ASSERT_EQ(archives.size(), 1u);
    const CString archive = archives[0].string();
    EXPECT_TRUE(archive.ends_with("-missing.t2back")) << archive;
    EXPECT_NE(r.extraText.find(archive), CString::npos) << r.extraText;
    EXPECT_EQ(Oracle({"zip-list", archive}),
              "[[\"Tresora2Professional.t2f\", \"" + Hex(treeBytes) +
                  "\"], [\"Tresora2Professional.t2L\", \"" + Hex(before) + "\"]]");

    // Nothing missing: no second archive, no extra line.
    ASSERT_TRUE(files.Save(files.LibraryPath(), model));
    CSADirRead again;
    EXPECT_EQ(files.Load(files.LibraryPath(), again).extraText, "");
    EXPECT_EQ(Backups(account).size(), 1u);
}

// The cloud providers' folders come from the finder the account's files were given, asked at
// each load: a missing entry inside one is dropped without a word (its sync client moved it),
// one elsewhere is reported. Without a finder every missing entry is reported.
TEST(AccountLibraryFiles, TheFinderNamesTheCloudFoldersWhoseMissingEntriesGoSilently) {
    struct Case {
        bool withFinder;
        std::vector<CString> reported;
    };
    TempDir dir;
    const CString cloud = dir / "Dropbox";
    const CString inCloud = cloud + "/sub/gone.t2p";
    const CString outside = dir / "gone.t2p";
    for (const Case& c : {Case{true, {outside}}, Case{false, {inCloud, outside}}}) {
        SCOPED_TRACE(c.withFinder ? "with a finder" : "without a finder");
        const CString account = dir / (c.withFinder ? "with" : "without");
        fs::create_directories(account);
        AccountLibraryFiles files(account, c.withFinder ? AccountLibraryFiles::CloudFolderFinder(
                                                              [&] { return std::vector<CString>{cloud}; })
                                                        : AccountLibraryFiles::CloudFolderFinder());
        {
            CSADirRead model;
            for (const CString& path : {inCloud, outside}) {
                auto e = FileEntry(path);
                model.addFileToLibrary(e, e.folderKey);
            }
            ASSERT_TRUE(files.Save(files.LibraryPath(), model));
        }
        CSADirRead model;
        const LibraryPersistence::LoadResult r = files.Load(files.LibraryPath(), model);
        EXPECT_EQ(r.status, LibraryPersistence::LoadStatus::Loaded);
        std::vector<CString> reported = r.missing;
        std::sort(reported.begin(), reported.end());
        std::vector<CString> expected = c.reported;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reported, expected);
    }
}

// A library file that cannot be read is told once, never replaced, and not backed up at exit.
TEST(AccountLibraryFiles, UnreadableLibraryIsToldOnceAndKept) {
    TempDir dir;
    const CString account = dir / "acct";
    AccountLibraryFiles files(account);
    fs::create_directories(files.LibraryPath());  // reading a folder fails with EISDIR
    FolderTreeModel tree;
    files.LoadTree(tree);

    CSADirRead model;
    auto r = files.Load(files.LibraryPath(), model);
    EXPECT_EQ(r.status, LibraryPersistence::LoadStatus::Unreadable);
    EXPECT_NE(r.message.find(files.LibraryPath()), CString::npos) << r.message;
    EXPECT_EQ(files.Load(files.LibraryPath(), model).message, "");
    EXPECT_FALSE(files.Save(files.LibraryPath(), model));
    EXPECT_TRUE(fs::is_directory(files.LibraryPath()));
    files.AutoBackup();
    EXPECT_TRUE(Backups(account).empty());
}

// A FIFO in place of the library file, the tree file or either file a backup reads is refused
// at once (opening it for reading would wait for a writer forever) and left where it is.
TEST(AccountLibraryFiles, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
    enum Target { Library, Tree };
    for (Target target : {Library, Tree}) {
        SCOPED_TRACE(int(target));
        TempDir dir;
        const CString account = dir / "acct";
        fs::create_directories(account);
        AccountLibraryFiles files(account);
        const CString fifo = target == Library ? files.LibraryPath() : files.TreePath();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        FolderTreeModel tree;
        const CString treeText = files.LoadTree(tree);
        EXPECT_EQ(treeText.empty(), target != Tree);
        EXPECT_NE(tree.FindItemByKey(DocumentsFolderKey), nullptr);
        CSADirRead model;
        const auto r = files.Load(files.LibraryPath(), model);
        EXPECT_EQ(r.status, target == Library ? LibraryPersistence::LoadStatus::Unreadable
                                              : LibraryPersistence::LoadStatus::Absent);
        if (target == Library) {
            EXPECT_FALSE(files.Save(files.LibraryPath(), model));
        } else {
            // Only the library file exists; the backup reads the tree too.
            ASSERT_TRUE(files.Save(files.LibraryPath(), model));
        }
        LibraryBackup backup(account, dir.path(), "manual");
        EXPECT_FALSE(backup.BackupQuietly());
        EXPECT_NE(backup.ErrorText().find(target == Library ? "Tresora2Professional.t2L"
                                                            : "Tresora2Professional.t2f"),
                  CString::npos)
            << backup.ErrorText();
        EXPECT_FALSE(fs::exists(dir / "manual.t2back"));
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

// The folder tree: a file that loads is kept as it is; a missing, damaged or unreadable one
// gives the default folders (written out only where the file may be replaced).
TEST(AccountLibraryFiles, TreeFallsBackToTheDefaultFolders) {
    TempDir dir;
    FolderTreeModel defaults;
    defaults.BuildDefaultTree();
    const CString defaultXml = defaults.ToXml();

    const CString missingAccount = dir / "missing";
    fs::create_directories(missingAccount);
    AccountLibraryFiles missing(missingAccount);
    FolderTreeModel tree;
    EXPECT_EQ(missing.LoadTree(tree), "");
    EXPECT_EQ(ReadFile(missing.TreePath()), defaultXml);

    // A saved tree with one more folder comes back with it.
    LibraryTreeItem work;
    work.title = "Work";
    work.key = NewFolderKey();
    tree.InsertItem(work, tree.FindItemByKey(HomeFolderKey));
    ASSERT_EQ(missing.SaveTree(tree), 0);
    FolderTreeModel reloaded;
    EXPECT_EQ(missing.LoadTree(reloaded), "");
    EXPECT_NE(reloaded.FindItemByKey(work.key), nullptr);

    const CString damagedAccount = dir / "damaged";
    fs::create_directories(damagedAccount);
    AccountLibraryFiles damaged(damagedAccount);
    WriteFile(damaged.TreePath(), "<XML><Items><Item");
    FolderTreeModel fromDamaged;
    const CString text = damaged.LoadTree(fromDamaged);
    EXPECT_NE(text.find(".damaged-"), CString::npos) << text;
    EXPECT_EQ(ReadFile(damaged.TreePath()), defaultXml);

    const CString lockedAccount = dir / "unreadable";
    AccountLibraryFiles unreadable(lockedAccount);
    fs::create_directories(unreadable.TreePath());
    FolderTreeModel fromUnreadable;
    EXPECT_NE(unreadable.LoadTree(fromUnreadable), "");
    EXPECT_NE(fromUnreadable.FindItemByKey(DocumentsFolderKey), nullptr);
    EXPECT_EQ(unreadable.SaveTree(fromUnreadable), ECANCELED);
    EXPECT_TRUE(fs::is_directory(unreadable.TreePath()));
}

}  // namespace
