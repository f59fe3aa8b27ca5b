/*
 * Joins the cloud provider manager to the folder tree and the library view through two adapters,
 * FolderTreeCloudTree and ViewCloudLibrary. Folder watches report to ChangeHandler, which only
 * queues paths and sets flags in the manager. OnCloudTimer later asks CloudRefreshScheduler
 * whether to act; RefreshCloudFolders then lets the manager do the work and RefreshView updates
 * the window. Switching providers on or off goes through OnCloudProviders instead. m_busy and the
 * manager's processing flag keep a refresh from starting inside other work.
 */
#include "app/cloud/CloudPane.h"

#include <time.h>

#include <exception>

#include "platform/Prompt.h"
#include "core/settings/RegistrySettings.h"
#include "app/library/LibraryController.h"
#include "app/library/TreePaneController.h"
#include "core/library/FolderScanner.h"

namespace Tresora::UI {

using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;
using Node = FolderTreeModel::Item;

namespace {

// The cast is unchecked: the handle must have come from the folder tree's model.
Node AsNode(CloudTree::Item item) { return static_cast<Node>(item); }

// Gives the registry value behind a provider index, or null for an unknown index, which both
// callers check for.
CRegDWORD* SettingOf(int index) {
    RegistrySettings& s = RegistrySettings::Instance();
    switch (index) {
        case CloudProviderManager::kDropBox: return &s.dropbox;
        case CloudProviderManager::kGoogleDrive: return &s.googledrive;
        case CloudProviderManager::kOneDrive: return &s.onedrive;
        case CloudProviderManager::kDropBoxBusiness: return &s.dropboxbusiness;
        default: return nullptr;
    }
}

// Ends the busy display however the work in between ends.
class BusyDisplay {
public:
    BusyDisplay(TreePaneHost& host, const CString& label) : m_host(host) { m_host.StartBusy(label); }
    ~BusyDisplay() { Stop(); }
    // Does its work once: after an early Stop the destructor does not end the host's busy display
    // a second time.
    void Stop() {
        if (m_on) m_host.StopBusy();
        m_on = false;
    }

private:
    TreePaneHost& m_host;
    bool m_on = true;
};

// Holds a flag true for a scope. It sets false at the end, not the earlier value, so it must not
// be nested on the same flag; the callers test m_busy first.
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }

private:
    bool& m_flag;
};

}  // namespace

// Milliseconds of the monotonic clock, which setting the wall clock does not disturb. Cut to 32
// bits, the count starts again at 0 after about 49.7 days, so two values may only be compared by
// their unsigned difference.
uint32_t SystemTickCount() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

bool CloudProviderSettingOn(int index) {
    CRegDWORD* s = SettingOf(index);
    return s && s->read() != 0;
}

void SetCloudProviderSetting(int index, bool on) {
    if (CRegDWORD* s = SettingOf(index)) *s = on ? 1ul : 0ul;
}

bool AnyCloudProviderSettingOn() {
    for (int i = 0; i < 4; ++i)
        if (CloudProviderSettingOn(i)) return true;
    return false;
}

// Works with fresh provider objects, apart from the pane's manager and without looking at the
// on/off settings. The business Dropbox is not among those tried, and a provider that finds
// nothing adds no entry.
std::vector<CString> DetectLibraryCloudFolders() {
    std::vector<CString> folders;
    for (int index : {CloudProviderManager::kDropBox, CloudProviderManager::kGoogleDrive,
                      CloudProviderManager::kOneDrive})
        if (auto p = CloudProviderManager::CreateProvider(index); p->Detect())
            folders.push_back(p->GetFolder());
    return folders;
}

// ---- the tree ----

CloudTree::Item FolderTreeCloudTree::FindItemByKey(const CString& key) {
    return m_model.FindItemByKey(key);
}

CloudTree::Item FolderTreeCloudTree::InsertItem(Item parent, const CloudNodeRecord& r) {
    // A record without a key uses the shorter LibraryTreeItem constructor, which takes no key.
    LibraryTreeItem record = r.key.empty()
                                 ? LibraryTreeItem(r.image, r.title, r.cloud, r.cloudFolder)
                                 : LibraryTreeItem(r.image, 0, r.key, 1, r.title, r.cloud, r.cloudFolder);
    Node node = m_model.InsertItem(record, AsNode(parent));
    FolderTreeModel::Expand(node, true);
    return node;
}

CloudNodeRecord FolderTreeCloudTree::GetRecord(Item item) {
    const LibraryTreeItem& r = FolderTreeModel::Record(AsNode(item));
    CloudNodeRecord out;
    out.image = r.image;
    out.key = r.key;
    out.title = r.title;
    out.cloud = r.cloud;
    out.cloudFolder = r.cloudFolder;
    return out;
}

// Collects into a vector of the model's own node type first, then appends, so what out already
// holds is kept.
void FolderTreeCloudTree::CollectDescendants(Item item, std::vector<Item>& out) {
    std::vector<Node> nodes;
    m_model.CollectDescendants(AsNode(item), nodes);
    out.insert(out.end(), nodes.begin(), nodes.end());
}

void FolderTreeCloudTree::Expand(Item item) {
    FolderTreeModel::Expand(AsNode(item), true);
    // The record carries its own expanded mark beside the node's state, so both are set.
    FolderTreeModel::Record(AsNode(item)).expanded = 1;
}

void FolderTreeCloudTree::SelectItem(Item item) { m_model.SelectItem(AsNode(item)); }

// ---- the library ----

void ViewCloudLibrary::DeleteFolder(CloudTree::Item item) { m_pane.DeleteFolder(AsNode(item), true); }

void ViewCloudLibrary::ShowFolder(const CString& key) { m_pane.NotifyLibraryView(0, key); }

void ViewCloudLibrary::AddEntryToLibrary(const CString& path, const CString& key) {
    LibraryController* view = m_host.LibraryView();
    CSADirRead::CSAFileEntry entry;
    // Only a regular file that is still there becomes an entry.
    if (!view || !FolderScanner::FileEntryOf(path, entry)) return;
    view->AddEntryToLibrary(std::move(entry), key);
}

void ViewCloudLibrary::AddFileToFolder(const CString& path, const CString& key) {
    if (LibraryController* view = m_host.LibraryView()) view->AddFileToFolder(path, key, false);
}

void ViewCloudLibrary::RemoveLibraryFile(const CString& path, const CString& key) {
    if (LibraryController* view = m_host.LibraryView()) view->RemoveLibraryFile(path, key);
}

// Copies the paths out, so the caller can add or remove library entries while walking the result.
// No view or an unknown key gives an empty list.
std::vector<CString> ViewCloudLibrary::FilesOfFolder(const CString& key) {
    std::vector<CString> paths;
    LibraryController* view = m_host.LibraryView();
    if (!view) return paths;
    const auto& library = view->Model().Library();
    auto it = library.find(key);
    if (it == library.end()) return paths;
    paths.reserve(it->second.size());
    for (const auto& e : it->second) paths.push_back(e.path);
    return paths;
}

void ViewCloudLibrary::UpdateFolderCounts(const CString& key) {
    if (LibraryController* view = m_host.LibraryView())
        view->UpdateFolderCounts(key, key == view->CurrentFolderKey());
}

void ViewCloudLibrary::UpdateAllFolderCounts() {
    if (LibraryController* view = m_host.LibraryView()) view->UpdateAllFolderCounts();
}

void ViewCloudLibrary::RefreshList() {
    if (LibraryController* view = m_host.LibraryView()) {
        view->UpdateItemCount(view->CurrentFolderKey());
        view->RefreshList();
    }
}

void ViewCloudLibrary::SaveLibrary() {
    if (LibraryController* view = m_host.LibraryView()) view->SaveLibraryFile();
}

// ---- the listener ----

void ChangeHandler::Touch() {
    m_manager->changePending = true;
    m_manager->lastChangeTime = m_clock();
}

// Only records what happened; the library and tree are left alone until a refresh. An added or
// deleted name is queued with its full path, a modification just restarts the quiet period, and
// other actions are ignored.
void ChangeHandler::OnFileAction(FW::WatchID, const CString& dir, const CString& filename,
                                 int action) {
    // The folder may come with or without its final slash: "/s/" and "/s" with "a.txt" both give
    // "/s/a.txt".
    const CString path =
        !dir.empty() && dir.back() == '/' ? dir + filename : dir + "/" + filename;
    switch (action) {
        case FW::Add:
            m_manager->folderScanNeeded = true;
            Touch();
            m_manager->addedPending = true;
            m_manager->addedPaths.push_back(path);
            break;
        case FW::Delete:
            m_manager->pruneNeeded = true;
            Touch();
            m_manager->removedPending = true;
            m_manager->removedPaths.push_back(path);
            break;
        case FW::Modified: Touch(); break;
        default: break;
    }
}

// There are no single paths to queue here, so every kind of pending work is flagged instead.
void ChangeHandler::OnRescan(FW::WatchID, const CString&) {
    m_manager->removedPending = true;
    m_manager->addedPending = true;
    m_manager->pruneNeeded = true;
    m_manager->folderScanNeeded = true;
    m_manager->rescanNeeded = true;
    Touch();
}

// ---- the timer's decision ----

CloudRefreshScheduler::Tick CloudRefreshScheduler::Decide(const State& s) const {
    if (!s.anyProviderOn) return Tick::StopTimer;
    if (!s.changePending || s.processing) return Tick::Wait;
    // Unsigned difference: the clock's wrap-around does no harm.
    if (uint32_t(Now() - s.lastChangeTime) <= kQuietMs) return Tick::Wait;
    if (s.paneBusy || !s.viewReady) return Tick::Wait;
    return Tick::Refresh;
}

// ---- the pane's cloud side ----

CloudPaneController::CloudPaneController(TreePaneController& pane, TreePaneHost& host,
                                         CloudPaneHost& cloudHost, TickClock clock)
    : CloudPaneController(pane, host, cloudHost, std::move(clock), nullptr) {}

CloudPaneController::CloudPaneController(TreePaneController& pane, TreePaneHost& host,
                                         CloudPaneHost& cloudHost,
                                         CloudProviderManager::ProviderMap providers,
                                         TickClock clock)
    : CloudPaneController(pane, host, cloudHost, std::move(clock),
                          std::make_unique<CloudProviderManager::ProviderMap>(std::move(providers))) {}

// The other constructors end here. Without a provider map the manager is made by its constructor
// that takes none. The scheduler's clock reads m_clock at each call instead of copying it, as the
// watch handlers' clock does, so SetClock takes effect for both.
CloudPaneController::CloudPaneController(TreePaneController& pane, TreePaneHost& host,
                                         CloudPaneHost& cloudHost, TickClock clock,
                                         std::unique_ptr<CloudProviderManager::ProviderMap> providers)
    : m_pane(pane),
      m_host(host),
      m_cloudHost(cloudHost),
      m_clock(std::move(clock)),
      m_scheduler([this] { return m_clock(); }),
      m_tree(pane.Model()),
      m_library(pane, host),
      m_manager(providers ? std::make_unique<CloudProviderManager>(m_tree, m_library,
                                                                   std::move(*providers))
                          : std::make_unique<CloudProviderManager>(m_tree, m_library)),
      m_watcher(std::make_unique<FW::FileWatcher>()) {}

CloudPaneController::~CloudPaneController() {
    // The watch handlers hold a plain pointer to the manager, so the watcher goes first; otherwise
    // a late report could reach a deleted manager.
    m_watcher.reset();
    m_manager.reset();
}

void CloudPaneController::SetClock(TickClock clock) { m_clock = std::move(clock); }

void CloudPaneController::StartCloudWatchers() {
    for (int index : {CloudProviderManager::kDropBox, CloudProviderManager::kGoogleDrive,
                      CloudProviderManager::kOneDrive, CloudProviderManager::kDropBoxBusiness})
        if (CloudProviderSettingOn(index)) StartCloudWatcher(index);
    if (AnyCloudProviderSettingOn()) m_cloudHost.StartCloudTimer();
}

void CloudPaneController::StartCloudWatcher(int index) {
    CloudBase* provider = m_manager->FindProvider(index);
    if (!provider) return;
    // A watch that cannot start is reported to the user and goes no further, so StartCloudWatchers
    // continues with the next provider and AddCloudProvider still succeeds.
    try {
        auto handler = std::make_shared<ChangeHandler>(m_manager.get(), [this] { return m_clock(); });
        m_watcher->WatchDirectory(provider->GetFolder(), handler);
    } catch (const std::exception& e) {
        ShowPrompt(CString(FW::kWatcherStartFailedText) + "\n\n" + e.what(), kMessageTitle,
                   PromptIcon::Information);
    }
}

void CloudPaneController::OnCloudTimer() {
    // Update comes before the flags are read, so what the handlers record during it counts in this
    // same tick.
    m_watcher->Update();
    CloudRefreshScheduler::State s;
    s.anyProviderOn = AnyCloudProviderSettingOn();
    s.changePending = m_manager->changePending;
    s.processing = m_manager->processing;
    s.lastChangeTime = m_manager->lastChangeTime;
    s.paneBusy = m_busy;
    LibraryController* view = m_host.LibraryView();
    s.viewReady = view && !view->IsBusy();
    switch (m_scheduler.Decide(s)) {
        case CloudRefreshScheduler::Tick::StopTimer: m_cloudHost.StopCloudTimer(); break;
        case CloudRefreshScheduler::Tick::Wait: break;
        case CloudRefreshScheduler::Tick::Refresh:
            // The timer stands still during the refresh and starts again afterwards, even if no
            // provider is on by then; the next tick would stop it.
            m_cloudHost.StopCloudTimer();
            RefreshCloudFolders(false);
            m_cloudHost.StartCloudTimer();
            break;
    }
}

void CloudPaneController::RefreshCloudFolders(bool existingOnly) {
    LibraryController* view = m_host.LibraryView();
    // Without the library view the changes stay queued; a refresh never runs inside another.
    if (!view || m_busy || m_manager->processing) return;
    {
        // The block ends the busy display, the view's busy scope and m_busy, in that order, before
        // RefreshView runs. They also end if the manager throws.
        BusyFlag busy(m_busy);
        BusyScope viewBusy(*view);
        BusyDisplay display(m_host, kCloudRefreshLabel);
        // The full refresh takes the queued changes at its start; what the watches report
        // while it runs waits for the next one.
        if (existingOnly)
            m_manager->RefreshExisting();
        else
            m_manager->RefreshAll();
    }
    RefreshView();
}

// Expects that the tree may have lost the folder the view is showing. In that case another folder
// is selected before the counts are refreshed; otherwise the view keeps its folder.
void CloudPaneController::RefreshView() {
    LibraryController* view = m_host.LibraryView();
    FolderTreeModel& tree = m_pane.Model();
    if (view && !tree.FindItemByKey(view->CurrentFolderKey())) {
        // The folder shown went with its provider: show the tree's selection, else the
        // favourites.
        Node shown = tree.GetSelectedItem();
        if (!shown) {
            shown = tree.FindItemByKey(kFavouritesFolderKey);
            tree.SelectItem(shown);
        }
        m_host.TreeChanged();
        view->SelectFolder(shown ? shown->record.key : CString(kFavouritesFolderKey));
    } else {
        m_host.TreeChanged();
    }
    if (view) view->RefreshCounts();
}

void CloudPaneController::OnCloudProviders() {
    if (m_busy) return;
    std::array<bool, 4> before{}, chosen{};
    // Both arrays start from the stored settings and the host changes only chosen. From 1,0,0,0 to
    // 1,0,1,0 just index 2 is worked on; equal entries are skipped.
    for (int i = 0; i < 4; ++i) before[size_t(i)] = chosen[size_t(i)] = CloudProviderSettingOn(i);
    // Held until the end, also while the user is choosing, so timer ticks wait and a second call
    // returns at once.
    BusyFlag busy(m_busy);
    if (!m_cloudHost.ChooseProviders(chosen)) return;
    bool failed = false;
    for (int index : {CloudProviderManager::kDropBox, CloudProviderManager::kDropBoxBusiness,
                      CloudProviderManager::kGoogleDrive, CloudProviderManager::kOneDrive}) {
        const bool on = chosen[size_t(index)];
        if (on == before[size_t(index)]) continue;
        CloudBase* provider = m_manager->FindProvider(index);
        bool done = false;
        try {
            done = on ? AddCloudProvider(provider, index) : RemoveCloudProvider(provider);
        } catch (const std::exception&) {
            done = false;
        }
        // The setting follows the work: after a failure or an exception it keeps its old value,
        // and the loop goes on to the next provider.
        if (done)
            SetCloudProviderSetting(index, on);
        else
            failed = true;
    }
    if (!failed) m_pane.SaveTree();
    if (AnyCloudProviderSettingOn()) m_cloudHost.StartCloudTimer();
}

bool CloudPaneController::AddCloudProvider(CloudBase* provider, int index) {
    // The provider must be the very object the manager keeps under this index, since the node is
    // added by index and the messages and watch use the object.
    if (!provider || m_manager->FindProvider(index) != provider) return false;
    {
        BusyDisplay display(m_host, "Adding " + provider->GetName() + " files...");
        m_manager->AddProviderNode(index);
    }
    m_host.TreeChanged();
    StartCloudWatcher(index);
    RefreshView();
    return true;
}

bool CloudPaneController::RemoveCloudProvider(CloudBase* provider) {
    if (!provider) return false;
    Node node = m_pane.Model().FindItemByKey(provider->GetGuid());
    // Without a node there is nothing to delete. This counts as success, so OnCloudProviders
    // switches the setting off.
    if (!node) return true;
    {
        BusyDisplay display(m_host, "Removing " + provider->GetName() + " files...");
        m_pane.DeleteFolder(node, true);
        m_watcher->UnwatchDirectory(provider->GetFolder());
    }
    // The folder shown may have been one of those deleted; RefreshView then picks another.
    RefreshView();
    return true;
}

}  // namespace Tresora::UI
