#pragma once
// The cloud side of the library tree pane without its window: the provider manager over the
// pane's folder tree and the library view, one directory watch per provider that is switched
// on, the listener that queues what the watches report, the one-second timer's decision, the
// refresh, and switching providers on and off. The pane's window (ProjectView) runs the timer
// and the provider dialog and forwards its commands here. Everything runs on the UI thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "app/cloud/CloudProviderManager.h"
#include "app/cloud/CloudSeams.h"
#include "app/cloud/FileWatcher.h"
#include "app/library/FolderTreeModel.h"

namespace Tresora::UI {

class LibraryController;
class TreePaneController;
class TreePaneHost;

// Milliseconds on a clock that wraps around after 2^32; differences are taken as unsigned.
using TickClock = std::function<uint32_t()>;
// The system's monotonic clock in milliseconds, cut to 32 bits.
uint32_t SystemTickCount();

inline constexpr int kCloudTimerId = 1209;
inline constexpr int kCloudTimerMs = 1000;
inline constexpr char kCloudRefreshLabel[] = "Updating cloud files...";

// The on/off setting of a provider by its index (0 Dropbox, 1 Google Drive, 2 OneDrive,
// 3 Dropbox Business).
bool CloudProviderSettingOn(int index);
void SetCloudProviderSetting(int index, bool on);
bool AnyCloudProviderSettingOn();
// The folders of the Dropbox, Google Drive and OneDrive clients found now: a library load
// drops the entries of missing files inside them without a word (the sync client moved them).
std::vector<CString> DetectLibraryCloudFolders();

// The folder tree as the provider manager sees it. New nodes come expanded, as their records
// say; the pane's control is told to mirror the model by the caller.
class FolderTreeCloudTree : public CloudTree {
public:
    explicit FolderTreeCloudTree(FolderTreeModel& model) : m_model(model) {}
    Item FindItemByKey(const CString& key) override;
    Item InsertItem(Item parent, const CloudNodeRecord& record) override;
    CloudNodeRecord GetRecord(Item item) override;
    void CollectDescendants(Item item, std::vector<Item>& out) override;
    void Expand(Item item) override;
    void SelectItem(Item item) override;

private:
    FolderTreeModel& m_model;
};

// The library view as the provider manager sees it. While the library view is not the active
// view, the library calls do nothing.
class ViewCloudLibrary : public CloudLibrary {
public:
    ViewCloudLibrary(TreePaneController& pane, TreePaneHost& host) : m_pane(pane), m_host(host) {}
    void DeleteFolder(CloudTree::Item item) override;
    void ShowFolder(const CString& key) override;
    void AddEntryToLibrary(const CString& path, const CString& key) override;
    void AddFileToFolder(const CString& path, const CString& key) override;
    void RemoveLibraryFile(const CString& path, const CString& key) override;
    std::vector<CString> FilesOfFolder(const CString& key) override;
    void UpdateFolderCounts(const CString& key) override;
    void UpdateAllFolderCounts() override;
    void RefreshList() override;
    void SaveLibrary() override;

private:
    TreePaneController& m_pane;
    TreePaneHost& m_host;
};

// The listener of one provider's watch: queues each reported change in the manager.
class ChangeHandler : public FW::FileWatchListener {
public:
    ChangeHandler(CloudProviderManager* manager, TickClock clock)
        : m_manager(manager), m_clock(std::move(clock)) {}
    void OnFileAction(FW::WatchID watchid, const CString& dir, const CString& filename,
                      int action) override;
    // Changes were missed: the next refresh looks at everything again.
    void OnRescan(FW::WatchID watchid, const CString& dir) override;

private:
    void Touch();
    CloudProviderManager* m_manager;  // not owned
    TickClock m_clock;
};

// What the cloud timer does at a tick: a refresh once the cloud folders have been quiet for
// more than five seconds and nothing is busy.
class CloudRefreshScheduler {
public:
    static constexpr uint32_t kQuietMs = 5000;
    enum class Tick { StopTimer, Wait, Refresh };
    struct State {
        bool anyProviderOn = false;
        bool changePending = false;
        bool processing = false;
        uint32_t lastChangeTime = 0;
        bool paneBusy = false;
        bool viewReady = false;  // a library view is active and not running an operation
    };

    explicit CloudRefreshScheduler(TickClock clock) : m_clock(std::move(clock)) {}
    Tick Decide(const State& state) const;
    uint32_t Now() const { return m_clock(); }

private:
    TickClock m_clock;
};

// What the cloud side asks of the pane's window.
class CloudPaneHost {
public:
    virtual ~CloudPaneHost() = default;
    // The one-second cloud timer.
    virtual void StartCloudTimer() = 0;
    virtual void StopCloudTimer() = 0;
    // The provider dialog. chosen (by provider index) comes with the settings; true on OK,
    // with chosen set to the user's choice.
    virtual bool ChooseProviders(std::array<bool, 4>& chosen) = 0;
};

class CloudPaneController {
public:
    // Detects the providers.
    CloudPaneController(TreePaneController& pane, TreePaneHost& host, CloudPaneHost& cloudHost,
                        TickClock clock = SystemTickCount);
    // With the given providers (tests).
    CloudPaneController(TreePaneController& pane, TreePaneHost& host, CloudPaneHost& cloudHost,
                        CloudProviderManager::ProviderMap providers, TickClock clock);
    // Closes every watch before the manager goes.
    ~CloudPaneController();
    CloudPaneController(const CloudPaneController&) = delete;
    CloudPaneController& operator=(const CloudPaneController&) = delete;

    CloudProviderManager& Manager() { return *m_manager; }
    FW::FileWatcher& Watcher() { return *m_watcher; }
    bool IsBusy() const { return m_busy; }
    void SetClock(TickClock clock);

    // A watch for each provider switched on, and the timer when any is on.
    void StartCloudWatchers();
    // A watch on the provider's folder; a watch that cannot start is told and skipped.
    void StartCloudWatcher(int index);
    // The timer's tick: delivers the watches' changes, then refreshes when it is time.
    void OnCloudTimer();
    // Reads the cloud folders again (only the branches already in the tree when existingOnly).
    // Changes reported while it runs wait for the next refresh.
    void RefreshCloudFolders(bool existingOnly);
    // The provider dialog and what the user changed in it.
    void OnCloudProviders();
    // False when the provider was not detected or the add failed.
    bool AddCloudProvider(CloudBase* provider, int index);
    bool RemoveCloudProvider(CloudBase* provider);

private:
    CloudPaneController(TreePaneController& pane, TreePaneHost& host, CloudPaneHost& cloudHost,
                        TickClock clock, std::unique_ptr<CloudProviderManager::ProviderMap> providers);
    void RefreshView();

    TreePaneController& m_pane;
    TreePaneHost& m_host;
    CloudPaneHost& m_cloudHost;
    TickClock m_clock;
    CloudRefreshScheduler m_scheduler;
    FolderTreeCloudTree m_tree;
    ViewCloudLibrary m_library;
    std::unique_ptr<CloudProviderManager> m_manager;
    // After the manager: it goes first, so no change reaches a manager that is gone.
    std::unique_ptr<FW::FileWatcher> m_watcher;
    bool m_busy = false;
};

}  // namespace Tresora::UI
