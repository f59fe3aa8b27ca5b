#pragma once
// What the cloud provider manager needs of the library folder tree and of the library view.
// The tree pane adapts its tree and view to these; tests use small fakes.
#include <vector>

#include "platform/CString.h"

// The fields of a folder node's record that the cloud code reads and writes.
struct CloudNodeRecord {
    int image = 0;
    CString key;
    CString title;
    int cloud = 0;
    CString cloudFolder;
};

class CloudTree {
public:
    using Item = void*;  // a node handle; null: none

    virtual ~CloudTree() = default;
    // The node with this key (exact), searching every root and the nodes below it; or null.
    virtual Item FindItemByKey(const CString& key) = 0;
    // Appends a node as last child of parent (a root when parent is null), labelled with the
    // record's title, expanded, not selected. An empty key gets a fresh folder key.
    virtual Item InsertItem(Item parent, const CloudNodeRecord& record) = 0;
    virtual CloudNodeRecord GetRecord(Item item) = 0;
    // Every node below item, each after the nodes below it.
    virtual void CollectDescendants(Item item, std::vector<Item>& out) = 0;
    virtual void Expand(Item item) = 0;
    virtual void SelectItem(Item item) = 0;
};

class CloudLibrary {
public:
    virtual ~CloudLibrary() = default;
    // Removes the node, the nodes below it and their library folders without asking, and
    // saves the tree file.
    virtual void DeleteFolder(CloudTree::Item item) = 0;
    // Lets the file list show the folder of the key.
    virtual void ShowFolder(const CString& key) = 0;
    // A file found while a branch is built (the library marks itself modified).
    virtual void AddEntryToLibrary(const CString& path, const CString& key) = 0;
    virtual void AddFileToFolder(const CString& path, const CString& key) = 0;
    virtual void RemoveLibraryFile(const CString& path, const CString& key) = 0;
    // Paths of the library's entries under the key.
    virtual std::vector<CString> FilesOfFolder(const CString& key) = 0;
    virtual void UpdateFolderCounts(const CString& key) = 0;
    virtual void UpdateAllFolderCounts() = 0;
    // The file list again (and the header's count when a search filter is active).
    virtual void RefreshList() = 0;
    // Marks the library modified and writes the library file.
    virtual void SaveLibrary() = 0;
};
