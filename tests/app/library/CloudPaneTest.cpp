// The tree pane's cloud side without a window: the listener's queues, the timer's decision on a
// fake clock, and a Dropbox folder of the test switched on, watched, refreshed and switched off
// through the pane over the library view's controller and a real inotify watch.
#include <sys/stat.h>

#include <array>
#include <optional>

#include "core/progress/PumpWaitingMessages.h"
#include "app/library/AccountLibraryFiles.h"
#include "app/cloud/CloudPane.h"
#include "app/library/TreePaneController.h"
#include "tests/app/library/ViewFakes.h"
#include "tests/app/library/CloudHome.h"
#include "core/library/FolderScanner.h"

namespace ViewTest {
namespace {

using CloudPaneTest::DropboxHome;
using Scheduler = CloudRefreshScheduler;
using Item = FolderTreeModel::Item;

constexpr char kDropboxKey[] = "6FF3993A-A006-4877-AA48-6822A5BB1175";

TEST(CloudChangeHandler, QueuesEachActionAndARescanAsksForEverything) {
    struct Row {
        int action;
        bool added, removed, scan, prune, pending;
    };
    const Row table[] = {
        {FW::Add, true, false, true, false, true},
        {FW::Delete, false, true, false, true, true},
        {FW::Modified, false, false, false, false, true},
        {3, false, false, false, false, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.action);
        FolderTreeModel model;
        FolderTreeCloudTree tree(model);
        struct : CloudLibrary {
            void DeleteFolder(CloudTree::Item) override {}
            void ShowFolder(const CString&) override {}
            void AddEntryToLibrary(const CString&, const CString&) override {}
            void AddFileToFolder(const CString&, const CString&) override {}
            void RemoveLibraryFile(const CString&, const CString&) override {}
            std::vector<CString> FilesOfFolder(const CString&) override { return {}; }
            void UpdateFolderCounts(const CString&) override {}
            void UpdateAllFolderCounts() override {}
            void RefreshList() override {}
            void SaveLibrary() override {}
        } library;
        CloudProviderManager manager(tree, library, {});
        ChangeHandler handler(&manager, [] { return 4242u; });
        handler.OnFileAction(7, "/c/Dropbox", "a/b f", row.action);
        EXPECT_EQ(manager.addedPending, row.added);
        EXPECT_EQ(manager.removedPending, row.removed);
        EXPECT_EQ(manager.folderScanNeeded, row.scan);
        EXPECT_EQ(manager.pruneNeeded, row.prune);
        EXPECT_EQ(manager.changePending, row.pending);
        EXPECT_EQ(manager.lastChangeTime, row.pending ? 4242u : 0u);
        EXPECT_EQ(manager.addedPaths, row.added ? std::vector<CString>{"/c/Dropbox/a/b f"}
                                                : std::vector<CString>{});
        EXPECT_EQ(manager.removedPaths, row.removed ? std::vector<CString>{"/c/Dropbox/a/b f"}
                                                    : std::vector<CString>{});
        EXPECT_FALSE(manager.rescanNeeded);

        handler.OnRescan(7, "/c/Dropbox");
        EXPECT_TRUE(manager.addedPending && manager.removedPending && manager.folderScanNeeded &&
                    manager.pruneNeeded && manager.rescanNeeded && manager.changePending);
    }
}

// One-second ticks from start on a 32-bit millisecond clock; changes every four seconds for
// sixteen seconds, then quiet. The refresh comes at the first tick more than five seconds after
// the last change; a busy pane or view, or a refresh already running, puts it off.
TEST(CloudRefreshScheduler, BurstsPostponeAndTheRefreshComesFiveToSixSecondsAfterTheLast) {
    for (uint32_t start : {0u, 123456u, 0xFFFFC000u /* wraps during the burst */}) {
        SCOPED_TRACE(start);
        uint32_t now = start;
        Scheduler scheduler([&] { return now; });
        Scheduler::State s;
        s.anyProviderOn = true;
        s.viewReady = true;
        std::optional<uint32_t> refreshAt;
        uint32_t lastChange = 0;
        for (uint32_t t = 0; t <= 30000 && !refreshAt; t += 1000) {
            now = start + t + 17;  // ticks are not aligned with the changes
            if (t <= 16000 && t % 4000 == 0) {
                s.changePending = true;
                s.lastChangeTime = lastChange = now - 5;
            }
            if (scheduler.Decide(s) == Scheduler::Tick::Refresh) refreshAt = now;
        }
        ASSERT_TRUE(refreshAt.has_value());
        const uint32_t after = *refreshAt - lastChange;  // unsigned: across the wrap too
        EXPECT_GT(after, 5000u);
        EXPECT_LE(after, 6000u);

        // Due, but held back by anything busy; nothing to do without a change or at exactly
        // five seconds; the timer stops when every provider is off.
        struct Hold {
            const char* what;
            void (*apply)(Scheduler::State&, uint32_t now);
            Scheduler::Tick expected;
        };
        const Hold holds[] = {
            {"pane busy", [](Scheduler::State& x, uint32_t) { x.paneBusy = true; },
             Scheduler::Tick::Wait},
            {"view busy or missing", [](Scheduler::State& x, uint32_t) { x.viewReady = false; },
             Scheduler::Tick::Wait},
            {"refresh running", [](Scheduler::State& x, uint32_t) { x.processing = true; },
             Scheduler::Tick::Wait},
            {"no change", [](Scheduler::State& x, uint32_t) { x.changePending = false; },
             Scheduler::Tick::Wait},
            {"five seconds", [](Scheduler::State& x, uint32_t t) { x.lastChangeTime = t - 5000; },
             Scheduler::Tick::Wait},
            {"every provider off", [](Scheduler::State& x, uint32_t) { x.anyProviderOn = false; },
             Scheduler::Tick::StopTimer},
        };
        for (const Hold& h : holds) {
            SCOPED_TRACE(h.what);
            Scheduler::State held = s;
            h.apply(held, now);
            EXPECT_EQ(scheduler.Decide(held), h.expected);
        }
    }
}

// The pane's host: busy labels, tree mirrors and pumps.
class PaneHost : public TreePaneHost {
public:
    bool AskFolder(bool, CString&, int&) override { return false; }
    LibraryController* LibraryView() override { return view; }
    void StartBusy(const CString& label) override { busy.push_back(label); }
    void StopBusy() override { busy.push_back("stop"); }
    void PumpWaitingMessages() override {
        if (onPump) onPump();
    }
    void TreeChanged() override { ++mirrors; }

    LibraryController* view = nullptr;
    std::vector<CString> busy;
    int mirrors = 0;
    std::function<void()> onPump;
};

class FakeCloudHost : public CloudPaneHost {
public:
    void StartCloudTimer() override {
        running = true;
        ++starts;
    }
    void StopCloudTimer() override { running = false; }
    bool ChooseProviders(std::array<bool, 4>& chosen) override {
        offered.push_back(chosen);
        if (!answer) return false;
        chosen = *answer;
        return true;
    }
    bool running = false;
    int starts = 0;
    std::optional<std::array<bool, 4>> answer;
    std::vector<std::array<bool, 4>> offered;
};

class CloudPane : public ViewFixture {
protected:
    CloudPane()
        : folder(dir / "Dropbox"), home(folder), pane(dir / "Tresora2Professional.t2f", host) {
        host.view = &view;
        MakeFile("Dropbox/top.txt");
        MakeFile("Dropbox/Work/w1.txt");
        MakeFile("Dropbox/.dropbox.cache/cached");
        pane.Load(true);
        cloud = std::make_unique<CloudPaneController>(pane, host, cloudHost, [this] { return now; });
    }
    // Switches providers in the dialog: {Dropbox, Google Drive, OneDrive, Dropbox Business}.
    void Choose(std::array<bool, 4> chosen) {
        cloudHost.answer = chosen;
        cloud->OnCloudProviders();
    }
    CString KeyOf(const CString& path) {
        std::vector<Item> all;
        pane.Model().CollectDescendants(pane.Model().GetRootItem(), all);
        for (auto& r : pane.Model().Roots()) {
            all.push_back(r.get());
            pane.Model().CollectDescendants(r.get(), all);
        }
        for (Item n : all)
            if (n->record.cloudFolder == path) return n->record.key;
        return "";
    }
    // The library's paths in the folder's node, sorted.
    std::vector<CString> LibraryOf(const CString& path) {
        auto& lib = view.Model().Library();
        auto it = lib.find(KeyOf(path));
        std::vector<CString> paths = it == lib.end() ? std::vector<CString>() : Paths(it->second);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // Ticks of the cloud timer, a second apart.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            now += 1000;
            if (cloudHost.running) cloud->OnCloudTimer();
        }
    }
    std::string TreeFile() { return TestSupport::ReadFile(pane.TreeFilePath()); }

    CString folder;
    DropboxHome home;
    PaneHost host;
    TreePaneController pane;
    FakeCloudHost cloudHost;
    uint32_t now = 0xFFFFF000u;  // the clock wraps while the tests run
    std::unique_ptr<CloudPaneController> cloud;
};

TEST_F(CloudPane, SwitchingDropboxOnBuildsItsBranchAndAWrittenFileArrivesAfterTheQuietTime) {
    ASSERT_NE(cloud->Manager().FindProvider(CloudProviderManager::kDropBox), nullptr);
    cloud->StartCloudWatchers();
    EXPECT_FALSE(cloudHost.running);  // nothing switched on

    Choose({true, false, false, false});
    EXPECT_EQ(cloudHost.offered.back(), (std::array<bool, 4>{false, false, false, false}));
    EXPECT_TRUE(CloudProviderSettingOn(CloudProviderManager::kDropBox));
    EXPECT_TRUE(cloudHost.running);
    EXPECT_FALSE(cloud->IsBusy());
    Item node = pane.Model().FindItemByKey(kDropboxKey);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent->record.key, CloudProvidersFolderKey);
    EXPECT_EQ(pane.Model().GetSelectedItem(), node);
    EXPECT_EQ(view.CurrentFolderKey(), kDropboxKey);
    EXPECT_EQ(LibraryOf(folder), std::vector<CString>{folder + "/top.txt"});
    EXPECT_EQ(LibraryOf(folder + "/Work"), std::vector<CString>{folder + "/Work/w1.txt"});
    EXPECT_EQ(KeyOf(folder + "/.dropbox.cache"), "");
    EXPECT_EQ(host.busy, (std::vector<CString>{"Adding DropBox files...", "stop"}));
    EXPECT_GT(host.mirrors, 0);
    // The tree file holds the branch.
    EXPECT_NE(TreeFile().find(kDropboxKey), std::string::npos);

    // A file written into a new folder: queued by the watch, refreshed after five quiet
    // seconds, with the busy label, and the library file written.
    host.busy.clear();
    MakeFile("Dropbox/New/n1.txt", "new");
    Ticks(1);
    EXPECT_TRUE(cloud->Manager().changePending);
    Ticks(4);
    EXPECT_EQ(LibraryOf(folder + "/New"), std::vector<CString>{});
    EXPECT_TRUE(host.busy.empty());
    const int saves = store.saves;
    Ticks(2);
    EXPECT_EQ(LibraryOf(folder + "/New"), std::vector<CString>{folder + "/New/n1.txt"});
    EXPECT_EQ(host.busy, (std::vector<CString>{kCloudRefreshLabel, "stop"}));
    EXPECT_FALSE(cloud->Manager().changePending);
    EXPECT_GT(store.saves, saves);
    EXPECT_TRUE(cloudHost.running);
    EXPECT_FALSE(view.IsBusy());

    // A removal is applied the same way; a busy view keeps it queued.
    ASSERT_EQ(unlink((folder + "/top.txt").c_str()), 0);
    {
        BusyScope busy(view);
        Ticks(8);
        EXPECT_EQ(LibraryOf(folder), std::vector<CString>{folder + "/top.txt"});
    }
    Ticks(1);
    EXPECT_EQ(LibraryOf(folder), std::vector<CString>{});

    // Missed changes: a rescan report makes the next refresh compare every folder.
    MakeFile("Dropbox/Work/missed.txt");
    cloud->Watcher().Update();
    cloud->Manager().addedPaths.clear();  // as if the queue had overflowed
    cloud->Manager().changePending = false;
    ChangeHandler(&cloud->Manager(), [this] { return now; }).OnRescan(1, folder);
    Ticks(7);
    EXPECT_EQ(LibraryOf(folder + "/Work"),
              (std::vector<CString>{folder + "/Work/missed.txt", folder + "/Work/w1.txt"}));

    // Switched off: branch and entries go, the node "Cloud Providers" stays, the watch is
    // closed and the timer stops at its next tick.
    Choose({false, false, false, false});
    EXPECT_FALSE(CloudProviderSettingOn(CloudProviderManager::kDropBox));
    EXPECT_EQ(pane.Model().FindItemByKey(kDropboxKey), nullptr);
    EXPECT_NE(pane.Model().FindItemByKey(CloudProvidersFolderKey), nullptr);
    EXPECT_EQ(view.Model().Files().size(), 0u);
    EXPECT_EQ(TreeFile().find(kDropboxKey), std::string::npos);
    // The view leaves the folder that went, and every count follows.
    EXPECT_EQ(view.CurrentFolderKey(), kFavouritesFolderKey);
    EXPECT_EQ(header.Title(), "Favourites");
    EXPECT_EQ(frame.counts[kHomeFolderKey], 0);
    MakeFile("Dropbox/after.txt");
    Ticks(1);
    EXPECT_FALSE(cloud->Manager().changePending);
    EXPECT_FALSE(cloudHost.running);
}

TEST_F(CloudPane, ChangesReportedDuringARefreshWaitForTheNextOne) {
    SetCloudProviderSetting(CloudProviderManager::kDropBox, true);
    ASSERT_TRUE(cloud->AddCloudProvider(cloud->Manager().FindProvider(0), 0));
    std::filesystem::remove_all((folder + "/Work").c_str());
    ChangeHandler handler(&cloud->Manager(), [this] { return now; });
    handler.OnFileAction(1, folder, "Work", FW::Delete);
    // The prune lets messages in: a change arrives in the middle of the refresh.
    const CString late = MakeFile("Dropbox/late.txt");
    host.onPump = [&] {
        host.onPump = nullptr;
        handler.OnFileAction(1, folder, "late.txt", FW::Add);
    };
    now += 6000;
    cloud->RefreshCloudFolders(false);
    EXPECT_EQ(KeyOf(folder + "/Work"), "");
    EXPECT_EQ(LibraryOf(folder), std::vector<CString>{folder + "/top.txt"});
    // Still queued for the next refresh, which brings it in.
    EXPECT_TRUE(cloud->Manager().changePending);
    EXPECT_EQ(cloud->Manager().addedPaths, std::vector<CString>{late});
    now += 6000;
    cloud->RefreshCloudFolders(false);
    EXPECT_EQ(LibraryOf(folder), (std::vector<CString>{late, folder + "/top.txt"}));
    EXPECT_FALSE(cloud->Manager().changePending);
}

TEST_F(CloudPane, AFailedAddKeepsItsSettingAndTheTreeFileAndTheOthersAreStillHandled) {
    const std::string before = TreeFile();
    // OneDrive is not installed: its add fails; Dropbox is still switched on.
    Choose({true, false, true, false});
    EXPECT_TRUE(CloudProviderSettingOn(CloudProviderManager::kDropBox));
    EXPECT_FALSE(CloudProviderSettingOn(CloudProviderManager::kOneDrive));
    EXPECT_NE(pane.Model().FindItemByKey(kDropboxKey), nullptr);
    EXPECT_EQ(TreeFile(), before);
    EXPECT_TRUE(cloudHost.running);

    // Cancel changes nothing.
    cloudHost.answer.reset();
    cloud->OnCloudProviders();
    EXPECT_TRUE(CloudProviderSettingOn(CloudProviderManager::kDropBox));
    EXPECT_FALSE(cloud->IsBusy());
}

TEST_F(CloudPane, AFolderThatCannotBeWatchedIsToldOnceAndItsBranchStillBuilt) {
    // The watch is refused, the provider stays on with its branch.
    chmod(folder.c_str(), 0);
    const bool root = geteuid() == 0;  // root reads anything: make the folder vanish instead
    if (root) {
        chmod(folder.c_str(), 0755);
        std::filesystem::rename(folder.c_str(), (folder + ".gone").c_str());
    }
    Choose({true, false, false, false});
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(CloudProviderSettingOn(CloudProviderManager::kDropBox));
    EXPECT_NE(pane.Model().FindItemByKey(kDropboxKey), nullptr);
    ASSERT_EQ(prompt->Requests().size(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text.find(FW::kWatcherStartFailedText), 0u);

    // Refreshes at start-up still bring the branch up to date once the folder is back.
    if (root) std::filesystem::rename((folder + ".gone").c_str(), folder.c_str());
    cloud->RefreshCloudFolders(true);
    EXPECT_EQ(LibraryOf(folder), std::vector<CString>{folder + "/top.txt"});
    EXPECT_EQ(LibraryOf(folder + "/Work"), std::vector<CString>{folder + "/Work/w1.txt"});
    EXPECT_EQ(prompt->Requests().size(), 1u);
}

TEST_F(CloudPane, AModificationOnlyRefreshesTheViewAndStartUpWatchesWhatIsOn) {
    Choose({true, false, false, false});
    // A new pane over the saved tree: start-up watches Dropbox and starts the timer.
    cloud.reset();
    cloudHost = FakeCloudHost();
    pane.ReloadTree();
    cloud = std::make_unique<CloudPaneController>(pane, host, cloudHost, [this] { return now; });
    cloud->StartCloudWatchers();
    EXPECT_TRUE(cloudHost.running);
    cloud->RefreshCloudFolders(true);
    const auto library = view.Model().Library();
    const std::string tree = TreeFile();

    TestSupport::WriteFile(folder + "/top.txt", "changed");
    host.busy.clear();
    Ticks(7);
    EXPECT_EQ(host.busy, (std::vector<CString>{kCloudRefreshLabel, "stop"}));
    EXPECT_EQ(view.Model().Library().size(), library.size());
    EXPECT_EQ(LibraryOf(folder), std::vector<CString>{folder + "/top.txt"});
    EXPECT_EQ(TreeFile(), tree);
}

TEST(CloudLibraryLoad, MissingFilesInsideACloudFolderLeaveWithoutAWord) {
    TestSupport::TempDir dir;
    DropboxHome home(dir / "Dropbox");
    std::filesystem::create_directories(dir / "Dropbox-old");
    std::filesystem::create_directories(dir / "account");
    const CString inside = dir / "Dropbox/a.txt", outside = dir / "Dropbox-old/b.txt";
    CSADirRead model;
    for (const CString& path : {inside, outside}) {
        TestSupport::WriteFile(path, "x");
        Entry e;
        ASSERT_TRUE(FolderScanner::FileEntryOf(path, e));
        e.folderKey = kDocumentsFolderKey;
        model.addFileToLibrary(e, kDocumentsFolderKey);
    }
    // As the main program gives the library its cloud folders.
    AccountLibraryFiles files(dir / "account", DetectLibraryCloudFolders);
    ASSERT_TRUE(files.Save(files.LibraryPath(), model));
    ASSERT_EQ(unlink(inside.c_str()), 0);
    ASSERT_EQ(unlink(outside.c_str()), 0);
    CSADirRead loaded;
    auto result = files.Load(files.LibraryPath(), loaded);
    EXPECT_EQ(result.missing, std::vector<CString>{outside});
}

}  // namespace
}  // namespace ViewTest
