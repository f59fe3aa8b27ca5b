// The provider manager over an in-memory tree and library, on temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/cloud/CloudProviderManager.h"
#include "tests/app/cloud/CloudTestSupport.h"
#include "tests/app/cloud/FakeCloud.h"

namespace {

using CloudTest::FakeLibrary;
using CloudTest::FakeTree;
using CloudTest::FixedProvider;
using CloudTest::MakeFolders;
using TestSupport::WriteFile;

// Members are destroyed in reverse order, so the manager goes before the library and tree it was
// built on, and the temporary folder goes last. Keep tree above library, which takes it at
// construction, and manager at the end.
class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        top = tmp / "Dropbox";
        MakeFolders(top);
    }
    std::string T(const std::string& rel) const { return top + "/" + rel; }
    // An empty argument stands for top. The provider is handed over inside the map, and the raw
    // pointer kept here lets a test read its GUID or switch it off later. Another Start replaces
    // the manager and gives provider a new target.
    void Start(const std::string& folder = "") {
        CloudProviderManager::ProviderMap map;
        auto p = std::make_unique<FixedProvider>(folder.empty() ? top : folder);
        provider = p.get();
        map[CloudProviderManager::kDropBox] = std::move(p);
        manager = std::make_unique<CloudProviderManager>(tree, library, std::move(map));
    }
    // Finds a node by its disk folder, searching the descendants of each root and then the root
    // itself. A folder without a node gives an empty key, so a key needed after a node is removed
    // must be fetched beforehand.
    CString KeyOf(const std::string& folder) {
        std::vector<CloudTree::Item> all;
        for (auto& r : tree.roots) {
            tree.CollectDescendants(r.get(), all);
            all.push_back(r.get());
        }
        for (auto* n : all)
            if (tree.GetRecord(n).cloudFolder == folder) return tree.GetRecord(n).key;
        return "";
    }
    // A folder without a node and a node without files both give an empty set. Where the
    // difference matters, the tests also check the outline or the deleted keys.
    std::set<CString> FilesIn(const std::string& folder) {
        auto it = library.files.find(KeyOf(folder));
        return it == library.files.end() ? std::set<CString>() : it->second;
    }
    // A client folder with the cases that matter.
    void Populate() {
        WriteFile(T("a.txt"), "a");
        // The two spellings differ only in case: desktop.ini must be left out and Desktop.ini
        // listed, so the name comparison has to respect case.
        WriteFile(T("desktop.ini"), "x");
        WriteFile(T("Desktop.ini"), "x");
        MakeFolders(T("sub/.hidden"));
        WriteFile(T("sub/b.txt"), "b");
        WriteFile(T("sub/.hidden/c"), "c");
        MakeFolders(T(".dropbox.cache/deep"));
        WriteFile(T(".dropbox.cache/deep/x"), "x");
        // This link leads back to the top folder, so a walk that followed links would find the
        // same tree again inside itself. The link and the FIFO below test that only regular files
        // are listed.
        ASSERT_EQ(symlink(top.c_str(), T("loop").c_str()), 0);
        ASSERT_EQ(symlink("/etc/hostname", T("sub/link.txt").c_str()), 0);
        ASSERT_EQ(mkfifo(T("sub/fifo").c_str(), 0600), 0);
    }

    TestSupport::TempDir tmp;
    std::string top;
    FakeTree tree;
    FakeLibrary library{tree};
    FixedProvider* provider = nullptr;
    std::unique_ptr<CloudProviderManager> manager;
};

TEST_F(Manager, BuildsTheBranchWithoutLinksOrClientFiles) {
    Populate();
    Start();
    EXPECT_EQ(manager->FindProvider(CloudProviderManager::kGoogleDrive), nullptr);
    manager->AddProviderNode(CloudProviderManager::kGoogleDrive);  // not detected: nothing
    EXPECT_TRUE(tree.roots.empty());

    manager->AddProviderNode(CloudProviderManager::kDropBox);
    EXPECT_EQ(tree.Outline(), "Cloud Providers\n  DropBox\n    sub\n      .hidden\n");
    ASSERT_EQ(tree.roots.size(), 1u);
    const CloudNodeRecord cp = tree.GetRecord(tree.roots[0].get());
    EXPECT_EQ(cp.key, CloudProvidersFolderKey);
    EXPECT_EQ(cp.image, 144);
    EXPECT_EQ(cp.cloud, 1);
    // The cast reaches the fake's own fields, such as expanded and children, for checks on the
    // node itself.
    auto* node = static_cast<FakeTree::Node*>(tree.FindItemByKey(provider->GetGuid()));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->record.cloudFolder, top);
    EXPECT_EQ(node->record.image, 123);
    EXPECT_TRUE(node->expanded);
    EXPECT_EQ(tree.selected, node);
    EXPECT_EQ(library.shown, provider->GetGuid());
    // children[0] of the provider node is sub, and its own children[0] is .hidden, so the two
    // folders must carry different images.
    EXPECT_EQ(tree.GetRecord(node->children[0]->children[0].get()).image, 143);
    EXPECT_EQ(tree.GetRecord(node->children[0].get()).image, 142);

    EXPECT_EQ(FilesIn(top), (std::set<CString>{T("Desktop.ini"), T("a.txt")}));
    EXPECT_EQ(FilesIn(T("sub")), (std::set<CString>{T("sub/b.txt")}));
    EXPECT_EQ(FilesIn(T("sub/.hidden")), (std::set<CString>{T("sub/.hidden/c")}));
    // The total catches files stored under a key not checked above, such as the one in
    // .dropbox.cache/deep. The four are a.txt, Desktop.ini, sub/b.txt and sub/.hidden/c.
    EXPECT_EQ(library.FileCount(), 4u);

    // Switching on again adds nothing and keeps the selection.
    tree.SelectItem(tree.roots[0].get());
    manager->AddProviderNode(CloudProviderManager::kDropBox);
    EXPECT_EQ(tree.Outline(), "Cloud Providers\n  DropBox\n    sub\n      .hidden\n");
    EXPECT_EQ(tree.selected, tree.roots[0].get());
}

TEST_F(Manager, EmptyClientFolder) {
    Start();
    manager->AddProviderNode(CloudProviderManager::kDropBox);
    EXPECT_EQ(tree.Outline(), "Cloud Providers\n  DropBox\n");
    EXPECT_EQ(library.FileCount(), 0u);
}

TEST_F(Manager, PendingChangesReachTreeAndLibrary) {
    Populate();
    Start();
    manager->AddProviderNode(CloudProviderManager::kDropBox);
    // Taken now because the refresh removes this node, after which KeyOf would return an empty
    // key.
    const CString hiddenKey = KeyOf(T("sub/.hidden"));

    unlink(T("a.txt").c_str());
    std::filesystem::remove_all(T("sub/.hidden"));
    WriteFile(T("sub/new.txt"), "n");
    MakeFolders(T("newdir"));
    WriteFile(T("newdir/f"), "f");
    WriteFile(T("thumbs.db"), "t");
    ASSERT_EQ(symlink("/etc/hostname", T("newlink").c_str()), 0);
    WriteFile(tmp / "elsewhere.txt", "e");

    // The test fills in the flags and path lists by hand, as a watcher's report would, after the
    // disk has already changed. The refresh therefore sees the final state of the disk and not the
    // moment of each change.
    manager->pruneNeeded = manager->folderScanNeeded = true;
    manager->removedPending = manager->addedPending = true;
    // a.txt is listed twice, and the .dropbox.cache path has no node in the tree. Neither may
    // upset the removal of the other entries.
    manager->removedPaths = {T("sub/.hidden/c"), T("a.txt"), T(".dropbox.cache/deep/x"), T("a.txt")};
    // Only sub/new.txt, newdir and newdir/f may take effect. The rest are a repeat, an excluded
    // name, a link, a FIFO, a file outside the client folder and a path that does not exist on
    // disk.
    manager->addedPaths = {T("sub/new.txt"), T("newdir"), T("newdir/f"), T("thumbs.db"),
                           T("newlink"), T("sub/new.txt"), T("sub/fifo"), tmp / "elsewhere.txt",
                           T("sub/vanished.txt")};
    manager->RefreshAll();

    EXPECT_EQ(tree.Outline(), "Cloud Providers\n  DropBox\n    sub\n    newdir\n");
    EXPECT_EQ(library.deletedKeys, (std::vector<CString>{hiddenKey}));
    EXPECT_EQ(FilesIn(top), (std::set<CString>{T("Desktop.ini")}));
    EXPECT_EQ(FilesIn(T("sub")), (std::set<CString>{T("sub/b.txt"), T("sub/new.txt")}));
    EXPECT_EQ(FilesIn(T("newdir")), (std::set<CString>{T("newdir/f")}));
    // Desktop.ini, sub/b.txt, sub/new.txt and newdir/f make four, so no rejected path ended up
    // under another key.
    EXPECT_EQ(library.FileCount(), 4u);
    EXPECT_TRUE(manager->removedPaths.empty() && manager->addedPaths.empty());
    EXPECT_FALSE(manager->removedPending || manager->addedPending || manager->pruneNeeded ||
                 manager->folderScanNeeded);
    EXPECT_GE(library.saves, 1);

    // Nothing to do still writes the library when changes were pending.
    const int saves = library.saves;
    manager->removedPending = true;
    manager->RefreshAll();
    EXPECT_EQ(library.saves, saves + 1);

    // A switched-off provider, or a refresh already running, does nothing.
    WriteFile(T("later.txt"), "l");
    manager->addedPending = true;
    manager->addedPaths = {T("later.txt")};
    provider->enabled = false;
    manager->RefreshAll();
    EXPECT_EQ(FilesIn(top).count(T("later.txt")), 0u);
    provider->enabled = true;
    // Set again so that this step does not depend on what the refresh with the provider switched
    // off did with the report.
    manager->addedPending = true;
    manager->addedPaths = {T("later.txt")};
    manager->processing = true;
    manager->RefreshAll();
    EXPECT_EQ(FilesIn(top).count(T("later.txt")), 0u);
    manager->processing = false;
    // Nothing is reported again before this call, so the blocked refresh must have left both the
    // flag and the path list in place.
    manager->RefreshAll();
    EXPECT_EQ(FilesIn(top).count(T("later.txt")), 1u);
}

TEST_F(Manager, ChangesReportedDuringARefreshWaitForTheNext) {
    Start();
    manager->AddProviderNode(CloudProviderManager::kDropBox);
    // Both files are made after the branch was built, so they can reach the library only through
    // the reports below.
    WriteFile(T("first.txt"), "1");
    WriteFile(T("second.txt"), "2");
    // The watcher's report arrives while the library takes the first file.
    struct Reporting : FakeLibrary {
        using FakeLibrary::FakeLibrary;
        void AddFileToFolder(const CString& path, const CString& key) override {
            FakeLibrary::AddFileToFolder(path, key);
            // The callback is moved out before it runs, so a file added from within it cannot
            // start it again. A moved-from std::function has an unspecified state, hence the
            // explicit null on the next line.
            std::function<void()> once = std::move(onAdd);  // runs for the first file only
            onAdd = nullptr;
            if (once) once();
        }
        std::function<void()> onAdd;
    };
    // This library starts empty but shares the tree, so the second manager works on the nodes the
    // first one built. Files are therefore looked up under the first provider's GUID, which is the
    // key of that node.
    Reporting reporting(tree);
    CloudProviderManager::ProviderMap map;
    map[CloudProviderManager::kDropBox] = std::make_unique<FixedProvider>(top);
    CloudProviderManager m(tree, reporting, std::move(map));
    m.addedPending = m.changePending = true;
    m.addedPaths = {T("first.txt")};
    reporting.onAdd = [&] {
        m.addedPending = m.changePending = true;
        m.addedPaths.push_back(T("second.txt"));
        m.RefreshAll();  // re-entered through the message pump: returns at once
    };
    m.RefreshAll();
    EXPECT_EQ(reporting.files[provider->GetGuid()], (std::set<CString>{T("first.txt")}));
    // The nested report must survive the end of the outer refresh. If the outer call cleared the
    // flags and list only when it finished, second.txt would be lost; if it kept its own entries,
    // first.txt would still be in the list.
    EXPECT_TRUE(m.addedPending && m.changePending);
    EXPECT_EQ(m.addedPaths, (std::vector<CString>{T("second.txt")}));
    m.RefreshAll();
    EXPECT_EQ(reporting.files[provider->GetGuid()],
              (std::set<CString>{T("first.txt"), T("second.txt")}));
}

TEST_F(Manager, PruningRemovesOnlyWhatIsGone) {
    MakeFolders(T("keep/inner"));
    MakeFolders(T("drop/inner/deeper"));
    WriteFile(T("drop/inner/f"), "f");
    Start();
    manager->AddProviderNode(CloudProviderManager::kDropBox);
    EXPECT_EQ(tree.Outline(),
              "Cloud Providers\n  DropBox\n    drop\n      inner\n        deeper\n    keep\n      inner\n");

    // The whole client folder gone (an unmounted disk): the branch stays.
    ASSERT_EQ(rename(top.c_str(), (tmp / "away").c_str()), 0);
    // With the top folder missing, every node's folder looks deleted. Pruning on that evidence
    // would empty the whole branch, so neither kind of refresh may delete a key here.
    manager->pruneNeeded = manager->folderScanNeeded = true;
    manager->RefreshAll();
    manager->RefreshExisting();
    EXPECT_TRUE(library.deletedKeys.empty());
    EXPECT_EQ(FilesIn(T("drop/inner")), (std::set<CString>{T("drop/inner/f")}));
    ASSERT_EQ(rename((tmp / "away").c_str(), top.c_str()), 0);

    // A sub-folder deleted on disk: its node and those below go, siblings stay.
    std::filesystem::remove_all(T("drop"));
    manager->pruneNeeded = true;
    manager->RefreshAll();
    EXPECT_EQ(tree.Outline(), "Cloud Providers\n  DropBox\n    keep\n      inner\n");
    // Each removed node has its own key deleted: drop, drop/inner and drop/inner/deeper make
    // three. Deleting only the key of drop would leave the files of the lower folders in the
    // library.
    EXPECT_EQ(library.deletedKeys.size(), 3u);
    EXPECT_EQ(FilesIn(T("drop/inner")), std::set<CString>());
}

TEST_F(Manager, RefreshExistingAndRescanCatchUpWithTheDisk) {
    MakeFolders(T("sub"));
    WriteFile(T("sub/old.txt"), "o");
    Start();
    manager->AddProviderNode(CloudProviderManager::kDropBox);

    // Files and folders made while nobody watched.
    WriteFile(T("sub/unreported.txt"), "u");
    WriteFile(T("sub/desktop.ini"), "d");
    MakeFolders(T("fresh"));
    WriteFile(T("fresh/g"), "g");
    // The reported path does not exist. It is there to show that RefreshExisting reads the disk
    // itself and discards reports still waiting.
    manager->addedPending = true;
    manager->addedPaths = {T("x")};
    manager->RefreshExisting();
    EXPECT_EQ(FilesIn(T("sub")), (std::set<CString>{T("sub/old.txt"), T("sub/unreported.txt")}));
    EXPECT_EQ(FilesIn(T("fresh")), (std::set<CString>{T("fresh/g")}));
    EXPECT_FALSE(manager->addedPending);
    EXPECT_TRUE(manager->addedPaths.empty());

    // After missed changes, a refresh compares every folder's files with the disk.
    unlink(T("sub/old.txt").c_str());
    WriteFile(T("sub/unseen.txt"), "s");
    // No path is reported for either change, so only the comparison with the disk can drop old.txt
    // and add unseen.txt.
    manager->rescanNeeded = true;
    manager->RefreshAll();
    EXPECT_EQ(FilesIn(T("sub")), (std::set<CString>{T("sub/unreported.txt"), T("sub/unseen.txt")}));
}

// Links below the top are skipped, but the top folder itself is followed when it is one. Paths
// keep the link's name, linked/sub/f and not real/sub/f, so they still begin with the folder the
// provider gives.
TEST_F(Manager, TopFolderMayBeALink) {
    MakeFolders(tmp / "real/sub");
    WriteFile(tmp / "real/sub/f", "f");
    ASSERT_EQ(symlink((tmp / "real").c_str(), (tmp / "linked").c_str()), 0);
    Start(tmp / "linked");
    manager->AddProviderNode(CloudProviderManager::kDropBox);
    EXPECT_EQ(tree.Outline(), "Cloud Providers\n  DropBox\n    sub\n");
    EXPECT_EQ(FilesIn(tmp / "linked/sub"), (std::set<CString>{tmp / "linked/sub/f"}));
}

}  // namespace
