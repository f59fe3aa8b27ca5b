/*
 * Turns the folders of detected sync clients into branches of the library tree and later
 * reconciles them with the disk. AddProviderNode builds a branch by walking the provider's folder,
 * inserting a node per folder and handing its files to the library. RefreshAll takes the queued
 * changes as one batch and runs it through each enabled provider: prune, folder scan, removals,
 * additions, then a full comparison if asked. RefreshExisting compares with the disk directly.
 * Tree nodes are matched to the disk by the text of their cloudFolder path, and walks share a
 * thread-local set of visited folders.
 */
#include "app/cloud/CloudProviderManager.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "app/cloud/DropBox.h"
#include "app/cloud/DropBoxBusiness.h"
#include "app/cloud/GoogleDrive.h"
#include "app/cloud/OneDrive.h"
#include "core/progress/PumpWaitingMessages.h"
#include "platform/PathParts.h"
#include "platform/UniqueFd.h"

namespace {
using Tresora::Platform::FileNameOf;
using Tresora::Platform::FolderOf;

// One directory entry. A link or special file has both isDir and isFile false, so the callers pass
// over it. Device and inode together identify a folder even when it is reachable under two paths.
struct Entry {
    CString name;
    bool isDir;
    bool isFile;
    dev_t dev;
    ino_t ino;
};

using InodeSet = std::set<std::pair<dev_t, ino_t>>;

// The entries of a folder, by name, seen with lstat. A link at the folder itself is followed
// only for a provider's top folder. False when the folder cannot be listed.
bool ListEntries(const CString& folder, bool top, std::vector<Entry>& out) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a link, so a subfolder
    // replaced by a link since its parent was listed is not entered.
    const Tresora::Platform::UniqueDir dir = Tresora::Platform::OpenDirOf(Tresora::Platform::UniqueFd(
        open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW))));
    if (!dir) return false;
    const int dfd = dirfd(dir.get());
    while (struct dirent* ent = readdir(dir.get())) {
        const char* name = ent->d_name;
        // Skips just "." and ".."; other names with a leading dot, such as ".git", are kept and
        // left to the provider's exclusion rules.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        struct stat st;
        // Looked up relative to the open directory, so the answer belongs to the folder being read
        // even if its path is renamed meanwhile. An entry that vanished since readdir is skipped
        // and does not fail the listing.
        if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        out.push_back({name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), st.st_dev, st.st_ino});
    }
    // readdir gives no useful order. ListFolderFiles passes this order on, and AddNewFiles depends
    // on it for its set_difference.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

// Avoids a double slash, because paths are later compared as text: "/" and "a" give "/a", "/d" and
// "a" give "/d/a".
CString Join(const CString& folder, const CString& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The provider's folder can be listed now (it is mounted and readable).
bool TopFolderReady(const CString& folder, struct stat* st = nullptr) {
    struct stat local;
    if (!st) st = &local;
    if (folder.empty() || stat(folder.c_str(), st) != 0 || !S_ISDIR(st->st_mode)) return false;
    // stat succeeds on a folder that may not be read, so the folder is also opened; the descriptor
    // is closed again at once. Links are followed in both calls, since a provider's own folder may
    // be one.
    return bool(Tresora::Platform::UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

// The folders of one walk, so that no folder is entered twice (bind mounts).
thread_local InodeSet* t_walked = nullptr;

// Makes a fresh visited set current for the length of one walk and restores the previous one at
// the end, so scopes can nest. It has to be alive around every recursive walk that is to be
// protected against loops.
class WalkScope {
public:
    explicit WalkScope(const CString& top) : previous(t_walked) {
        t_walked = &set;
        struct stat st;
        // The top folder counts as visited from the start, so a bind mount of it further down is
        // not walked as a subfolder.
        if (stat(top.c_str(), &st) == 0) set.insert({st.st_dev, st.st_ino});
    }
    ~WalkScope() { t_walked = previous; }

private:
    InodeSet set;
    InodeSet* previous;
};

// Records the folder as well as testing it, so a second call for the same folder returns false.
// Callers put it last in their conditions, so that files and excluded folders are not recorded.
// Without a WalkScope every folder counts as new.
bool FirstVisit(const Entry& e) { return !t_walked || t_walked->insert({e.dev, e.ino}).second; }

}  // namespace

std::vector<CString> ListFolderFiles(const CString& folder, bool followLink) {
    std::vector<Entry> entries;
    std::vector<CString> files;
    // A folder that cannot be listed gives the same empty result as one without files, so an empty
    // list is no proof that files are gone.
    if (!ListEntries(folder, followLink, entries)) return files;
    for (const Entry& e : entries)
        if (e.isFile) files.push_back(Join(folder, e.name));
    return files;
}

CloudProviderManager::CloudProviderManager(CloudTree& tree, CloudLibrary& library)
    : tree(tree), library(library) {
    CreateProviders();
}

CloudProviderManager::CloudProviderManager(CloudTree& tree, CloudLibrary& library,
                                           ProviderMap providers)
    : tree(tree), library(library), providers(std::move(providers)) {}

std::unique_ptr<CloudBase> CloudProviderManager::CreateProvider(int index) {
    switch (index) {
        case kDropBox: return std::make_unique<DropBox>();
        case kGoogleDrive: return std::make_unique<GoogleDrive>();
        case kOneDrive: return std::make_unique<OneDrive>();
        case kDropBoxBusiness: return std::make_unique<DropBoxBusiness>();
        default: return nullptr;
    }
}

void CloudProviderManager::CreateProviders() {
    // Detected in this order; each found one is kept under its index.
    for (int index : {kDropBox, kGoogleDrive, kOneDrive, kDropBoxBusiness})
        if (auto p = CreateProvider(index); p->Detect()) providers[index] = std::move(p);
}

// The pointer is borrowed: the map keeps ownership, and callers must handle null.
CloudBase* CloudProviderManager::FindProvider(int index) const {
    auto it = providers.find(index);
    return it == providers.end() ? nullptr : it->second.get();
}

// Moves the queues and flags into a batch and leaves the members empty and false, so the listener
// can start collecting anew at once. The swaps work as a clear because the batch's vectors are
// empty before them. lastChangeTime is kept.
CloudProviderManager::Batch CloudProviderManager::TakePending() {
    Batch b;
    b.removed = removedPending;
    b.added = addedPending;
    b.prune = pruneNeeded;
    b.folderScan = folderScanNeeded;
    b.rescan = rescanNeeded;
    b.removedPaths.swap(removedPaths);
    b.addedPaths.swap(addedPaths);
    removedPending = addedPending = pruneNeeded = folderScanNeeded = rescanNeeded = false;
    changePending = false;
    return b;
}

void CloudProviderManager::AddProviderNode(int index) {
    CloudBase* provider = FindProvider(index);
    if (!provider) return;
    CloudTree::Item top = tree.FindItemByKey(CloudProvidersFolderKey);
    if (!top) {
        CloudNodeRecord r;
        r.image = kCloudProvidersImage;
        r.key = CloudProvidersFolderKey;
        r.title = "Cloud Providers";
        r.cloud = 1;
        top = tree.InsertItem(nullptr, r);
    }
    // The GUID is the node's key, so a branch already in the tree is left untouched and its files
    // are not added a second time.
    if (tree.FindItemByKey(provider->GetGuid())) return;
    CloudNodeRecord r;
    r.image = provider->GetIcon();
    r.key = provider->GetGuid();
    r.title = provider->GetName();
    r.cloud = 1;
    r.cloudFolder = provider->GetFolder();
    CloudTree::Item node = tree.InsertItem(top, r);
    AddFolderFiles(r.cloudFolder, r.key, *provider);
    {
        // The provider's own files went in just above; the scope covers the recursion into
        // subfolders, where a folder could be met twice.
        WalkScope walk(r.cloudFolder);
        AddSubFolders(r.cloudFolder, *provider, node);
    }
    tree.Expand(node);
    tree.SelectItem(node);
    library.UpdateAllFolderCounts();
    library.ShowFolder(r.key);
}

CloudTree::Item CloudProviderManager::AddFolderNode(const CString& path, CloudBase& provider,
                                                    CloudTree::Item parent) {
    CloudNodeRecord r;
    r.title = FileNameOf(path);
    r.image = !r.title.empty() && r.title[0] == '.' ? provider.GetHiddenFolderImage()
                                                    : provider.GetFolderImage();
    r.cloud = 1;
    r.cloudFolder = path;
    // The record goes in without a key, so the key is read back from the tree after the insert;
    // the files must be filed under that one.
    CloudTree::Item node = tree.InsertItem(parent, r);
    AddFolderFiles(path, tree.GetRecord(node).key, provider);
    return node;
}

// Depth-first walk that builds a new branch. It does not check for existing nodes, so it suits
// only a branch just created; AddNewSubFolders is the one for a branch already in the tree.
void CloudProviderManager::AddSubFolders(const CString& path, CloudBase& provider,
                                         CloudTree::Item parent) {
    std::vector<Entry> entries;
    if (!ListEntries(path, path == provider.GetFolder(), entries)) return;
    for (const Entry& e : entries) {
        if (!e.isDir || provider.IsExcludedFolder(e.name) || !FirstVisit(e)) continue;
        const CString sub = Join(path, e.name);
        // The folder's node is inserted, with its files, as the argument is evaluated, so a parent
        // node exists before its children are added.
        AddSubFolders(sub, provider, AddFolderNode(sub, provider, parent));
    }
}

void CloudProviderManager::AddFolderFiles(const CString& folder, const CString& key,
                                          CloudBase& provider) {
    std::vector<Entry> entries;
    // The provider's own folder may be a link; anything below it is listed without following.
    const bool top = provider.GetFolder() == folder;
    if (!ListEntries(folder, top, entries)) return;
    for (const Entry& e : entries)
        if (e.isFile && !provider.IsExcludedFile(e.name))
            library.AddEntryToLibrary(Join(folder, e.name), key);
}

// The processing flag turns away a call made while a refresh is running, before it can take the
// queues. All providers share one batch, and each picks out the paths that belong to its own
// branch.
void CloudProviderManager::RefreshAll() {
    if (processing) return;
    processing = true;
    Batch batch = TakePending();
    for (const auto& p : providers) RefreshProvider(p.first, batch);
    processing = false;
}

void CloudProviderManager::RefreshExisting() {
    for (const auto& p : providers) RefreshExistingProvider(p.first);
}

// The order matters. Folders are scanned before files are added, so a file in a new folder finds
// its node. Removals come before additions, so a file that was deleted and written again, with its
// path in both lists, ends up in the library.
void CloudProviderManager::RefreshProvider(int index, Batch& batch) {
    CloudBase* provider = FindProvider(index);
    if (!provider || !provider->IsEnabled()) return;
    if (batch.prune) PruneMissingFolders(*provider);
    if (batch.folderScan) AddNewFolders(*provider);
    if (batch.removed) ApplyPendingChanges(*provider, true, batch.removedPaths);
    if (batch.added) ApplyPendingChanges(*provider, false, batch.addedPaths);
    if (batch.rescan) {
        RemoveGoneFiles(*provider);
        AddNewFiles(*provider);
    }
}

// Used on branches that are already in the tree, and works from the disk, not from the queues.
// AddNewFiles has then listed the folders itself, so the queued additions are dropped; queued
// removals stay for RefreshAll.
void CloudProviderManager::RefreshExistingProvider(int index) {
    if (processing) return;
    CloudBase* provider = FindProvider(index);
    if (!provider || !provider->IsEnabled()) return;
    PruneMissingFolders(*provider);
    AddNewFolders(*provider);
    AddNewFiles(*provider);
    addedPending = false;
    addedPaths.clear();
}

// Finds the node of the folder that directly contains path: for "/d/x/a.pdf" the node whose
// cloudFolder is "/d/x". The provider's node is tested separately because nodes holds just its
// descendants. Null means that the folder is not in this branch, which is also how paths of other
// providers drop out.
CloudTree::Item CloudProviderManager::FindFolderNode(const CString& path,
                                                     CloudTree::Item providerNode,
                                                     const std::vector<CloudTree::Item>& nodes) {
    const CString folder = FolderOf(path);
    if (tree.GetRecord(providerNode).cloudFolder == folder) return providerNode;
    for (CloudTree::Item n : nodes)
        if (tree.GetRecord(n).cloudFolder == folder) return n;
    return nullptr;
}

void CloudProviderManager::ApplyPendingChanges(CloudBase& provider, bool removal,
                                               std::vector<CString>& list) {
    CloudTree::Item providerNode = tree.FindItemByKey(provider.GetGuid());
    if (!providerNode) return;
    std::vector<CloudTree::Item> nodes;
    tree.CollectDescendants(providerNode, nodes);
    // Watches can report one file several times; sorting brings equal paths together so that
    // unique leaves one of each: b, a, b becomes a, b.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::vector<CString> keys;
    for (const CString& path : list) {
        if (provider.PathHasExcludedFolder(path) || provider.IsExcludedFile(FileNameOf(path))) continue;
        struct stat st;
        const bool exists = lstat(path.c_str(), &st) == 0;
        // Folders are handled by PruneMissingFolders and AddNewFolders, not through the file
        // lists.
        if (exists && S_ISDIR(st.st_mode)) continue;
        // Only regular files enter the library; a path that no longer exists counts as a
        // file for a removal.
        if (!removal && (!exists || !S_ISREG(st.st_mode))) continue;
        CloudTree::Item node = FindFolderNode(path, providerNode, nodes);
        if (!node) continue;
        const CString key = tree.GetRecord(node).key;
        keys.push_back(key);
        if (removal) library.RemoveLibraryFile(path, key);
        else library.AddFileToFolder(path, key);
    }
    // Many changed files can share a folder, so its count is updated once, after all of them are
    // applied.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const CString& key : keys) library.UpdateFolderCounts(key);
    library.RefreshList();
    library.SaveLibrary();
}

void CloudProviderManager::AddNewFolders(CloudBase& provider) {
    CloudTree::Item providerNode = tree.FindItemByKey(provider.GetGuid());
    if (!providerNode) return;
    const CString top = tree.GetRecord(providerNode).cloudFolder;
    if (!TopFolderReady(top)) return;
    std::vector<CloudTree::Item> nodes;
    tree.CollectDescendants(providerNode, nodes);
    // The scope must outlive the whole recursion below, which relies on it to enter each folder
    // once.
    WalkScope walk(top);
    AddNewSubFolders(top, provider, nodes);
}

// Goes into known folders too, as a new one may lie at any depth. Nodes added on the way are
// appended to nodes, so that deeper folders find their parent: after "/d/x" is added, "/d/x/y" is
// placed under it.
void CloudProviderManager::AddNewSubFolders(const CString& path, CloudBase& provider,
                                            std::vector<CloudTree::Item>& nodes) {
    std::vector<Entry> entries;
    if (!ListEntries(path, path == provider.GetFolder(), entries)) return;
    for (const Entry& e : entries) {
        if (!e.isDir || provider.IsExcludedFolder(e.name) || !FirstVisit(e)) continue;
        const CString sub = Join(path, e.name);
        bool known = false;
        for (CloudTree::Item n : nodes)
            if (tree.GetRecord(n).cloudFolder == sub) {
                known = true;
                break;
            }
        if (!known) {
            CloudTree::Item providerNode = tree.FindItemByKey(provider.GetGuid());
            CloudTree::Item parent = providerNode ? FindFolderNode(sub, providerNode, nodes) : nullptr;
            // Without a parent node there is nowhere to attach the folder, so it and everything
            // below it are skipped.
            if (!parent) continue;
            nodes.push_back(AddFolderNode(sub, provider, parent));
        }
        AddNewSubFolders(sub, provider, nodes);
    }
}

void CloudProviderManager::PruneMissingFolders(CloudBase& provider) {
    CloudTree::Item providerNode = tree.FindItemByKey(provider.GetGuid());
    if (!providerNode) return;
    // An unmounted or unreadable top folder says nothing about the folders below it.
    if (!TopFolderReady(tree.GetRecord(providerNode).cloudFolder)) return;
    std::vector<CloudTree::Item> nodes;
    tree.CollectDescendants(providerNode, nodes);
    for (CloudTree::Item n : nodes) {
        const CloudNodeRecord r = tree.GetRecord(n);
        if (!r.cloud) continue;
        struct stat st;
        bool gone;
        // Something other than a folder at the path, a link included, means the folder is gone. On
        // failure only "no such path" counts; a permission or I/O error keeps the node, since the
        // folder may still exist.
        if (lstat(r.cloudFolder.c_str(), &st) == 0) gone = !S_ISDIR(st.st_mode);
        else gone = errno == ENOENT || errno == ENOTDIR;
        if (gone) library.DeleteFolder(n);
        Tresora::PumpWaitingMessages();
    }
}

// Compares each folder's files on disk with those in the library and adds the missing ones: with
// a, b, c on disk and a, c known, b is added. Files known but no longer on disk are ignored here;
// RemoveGoneFiles deals with them.
void CloudProviderManager::AddNewFiles(CloudBase& provider) {
    CloudTree::Item providerNode = tree.FindItemByKey(provider.GetGuid());
    if (providerNode && TopFolderReady(tree.GetRecord(providerNode).cloudFolder)) {
        std::vector<CloudTree::Item> nodes;
        tree.CollectDescendants(providerNode, nodes);
        nodes.push_back(providerNode);
        std::vector<CString> touched;
        for (CloudTree::Item n : nodes) {
            const CloudNodeRecord r = tree.GetRecord(n);
            std::vector<CString> known = library.FilesOfFolder(r.key);
            std::vector<CString> found =
                ListFolderFiles(r.cloudFolder, r.cloudFolder == provider.GetFolder());
            // set_difference needs both ranges sorted. found already is, as its paths share one
            // folder prefix and come in name order; the library's list promises no order.
            std::sort(known.begin(), known.end());
            std::vector<CString> added;
            std::set_difference(found.begin(), found.end(), known.begin(), known.end(),
                                std::back_inserter(added));
            for (const CString& path : added) {
                if (provider.IsExcludedFile(FileNameOf(path))) continue;
                library.AddFileToFolder(path, r.key);
                touched.push_back(r.key);
                Tresora::PumpWaitingMessages();
            }
        }
        // Keys are pushed folder by folder, so repeats are adjacent and unique works without a
        // sort.
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (const CString& key : touched) library.UpdateFolderCounts(key);
    }
}

void CloudProviderManager::RemoveGoneFiles(CloudBase& provider) {
    CloudTree::Item providerNode = tree.FindItemByKey(provider.GetGuid());
    if (!providerNode || !TopFolderReady(tree.GetRecord(providerNode).cloudFolder)) return;
    std::vector<CloudTree::Item> nodes;
    tree.CollectDescendants(providerNode, nodes);
    nodes.push_back(providerNode);
    bool changed = false;
    for (CloudTree::Item n : nodes) {
        const CloudNodeRecord r = tree.GetRecord(n);
        bool removed = false;
        // FilesOfFolder returns its own vector, so removing files from the library does not
        // disturb this loop.
        for (const CString& path : library.FilesOfFolder(r.key)) {
            struct stat st;
            bool gone;
            // Same rule as for folders: a file is dropped when its path is missing or is no longer
            // a regular file, and kept on any other error.
            if (lstat(path.c_str(), &st) == 0) gone = !S_ISREG(st.st_mode);
            else gone = errno == ENOENT || errno == ENOTDIR;
            if (!gone) continue;
            library.RemoveLibraryFile(path, r.key);
            removed = true;
        }
        if (removed) library.UpdateFolderCounts(r.key);
        changed = changed || removed;
    }
    // Refreshing the list and saving happen once for the whole provider, and not at all when
    // nothing was removed.
    if (changed) {
        library.RefreshList();
        library.SaveLibrary();
    }
}
