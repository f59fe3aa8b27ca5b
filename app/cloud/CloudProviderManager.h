#pragma once
// The cloud part of the library folder tree: detects the sync clients once, builds a branch
// (a "Cloud Providers" node, a node per provider and per sub-folder) with the files of every
// folder in the library, and brings branch and library up to date with the disk and with the
// changes the directory watcher reported. Runs on the UI thread.
//
// Walks use lstat, follow no link below a provider's folder and never enter a folder twice;
// links and special files never enter the library. A branch whose top folder is missing or
// unreadable (an unmounted disk) is left as it is.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/cloud/CloudBase.h"
#include "app/cloud/CloudSeams.h"
#include "core/library/FolderKeys.h"
inline constexpr int kCloudProvidersImage = 144;

class CloudProviderManager {
public:
    using ProviderMap = std::map<int, std::unique_ptr<CloudBase>>;
    enum ProviderIndex { kDropBox = 0, kGoogleDrive = 1, kOneDrive = 2, kDropBoxBusiness = 3 };

    // Detects the four providers and keeps those found.
    CloudProviderManager(CloudTree& tree, CloudLibrary& library);
    // With the given providers (tests, probes).
    CloudProviderManager(CloudTree& tree, CloudLibrary& library, ProviderMap providers);
    CloudProviderManager(const CloudProviderManager&) = delete;
    CloudProviderManager& operator=(const CloudProviderManager&) = delete;

    // A new, not yet detected provider of the index; none for an unknown index.
    static std::unique_ptr<CloudBase> CreateProvider(int index);

    CloudBase* FindProvider(int index) const;
    // Builds the branch of one provider and puts its files in the library.
    void AddProviderNode(int index);
    // Applies the queued changes for every enabled provider. The queues and flags are taken
    // out at the start, so changes reported while it runs wait for the next refresh.
    void RefreshAll();
    // Brings the branches in the tree up to date with the disk (at start-up).
    void RefreshExisting();

    // Written by the change listener and the pane.
    bool removedPending = false;
    bool addedPending = false;
    bool pruneNeeded = false;
    bool folderScanNeeded = false;
    // Changes may have been missed: the next refresh also compares every folder's files.
    bool rescanNeeded = false;
    std::vector<CString> removedPaths;
    std::vector<CString> addedPaths;
    bool changePending = false;
    uint32_t lastChangeTime = 0;
    bool processing = false;

private:
    struct Batch {
        bool removed = false, added = false, prune = false, folderScan = false, rescan = false;
        std::vector<CString> removedPaths, addedPaths;
    };

    void CreateProviders();
    Batch TakePending();
    void RefreshProvider(int index, Batch& batch);
    void RefreshExistingProvider(int index);
    CloudTree::Item AddFolderNode(const CString& path, CloudBase& provider, CloudTree::Item parent);
    void AddSubFolders(const CString& path, CloudBase& provider, CloudTree::Item parent);
    void AddFolderFiles(const CString& folder, const CString& key, CloudBase& provider);
    void ApplyPendingChanges(CloudBase& provider, bool removal, std::vector<CString>& list);
    void AddNewFolders(CloudBase& provider);
    void AddNewSubFolders(const CString& path, CloudBase& provider,
                          std::vector<CloudTree::Item>& nodes);
    void PruneMissingFolders(CloudBase& provider);
    void AddNewFiles(CloudBase& provider);
    void RemoveGoneFiles(CloudBase& provider);
    CloudTree::Item FindFolderNode(const CString& path, CloudTree::Item providerNode,
                                   const std::vector<CloudTree::Item>& nodes);

    CloudTree& tree;
    CloudLibrary& library;
    ProviderMap providers;
};

// The regular files directly in folder (full paths, sorted); links and special files are left
// out. Empty when the folder cannot be listed. A link at folder itself is followed only with
// followLink (a provider's own folder).
std::vector<CString> ListFolderFiles(const CString& folder, bool followLink = false);
