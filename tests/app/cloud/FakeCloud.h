/*
 * Keeps folder nodes and file paths in memory, so a test can look at what was done to them. The
 * items handed out are raw pointers to nodes that the tree owns, and they dangle once their node
 * is deleted. The library refers to a tree that must outlive it, and a file is tied to its folder
 * only by the folder's key. Deleting through the library first takes the branch out of the tree
 * and then drops the files of the keys that went; deleting on the tree itself leaves the library's
 * entries in place.
 */
#pragma once
// An in-memory folder tree and library for the cloud provider manager, and a provider with a
// fixed folder.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/cloud/CloudBase.h"
#include "app/cloud/CloudSeams.h"

namespace CloudTest {

class FakeTree : public CloudTree {
public:
    struct Node {
        CloudNodeRecord record;
        Node* parent = nullptr;
        // Children are held by pointer so that a node keeps its address when this list grows;
        // parent links and handed-out items point to it.
        std::vector<std::unique_ptr<Node>> children;
        bool expanded = false;
    };

    Item FindItemByKey(const CString& key) override {
        for (auto& r : roots)
            if (Node* n = Find(r.get(), key)) return n;
        return nullptr;
    }
    // A null parent makes a root. A record without a key gets K1, K2 and so on, and a number is
    // not used again after a deletion; a given key is kept without a check for duplicates.
    Item InsertItem(Item parent, const CloudNodeRecord& record) override {
        auto node = std::make_unique<Node>();
        node->record = record;
        if (node->record.key.empty()) node->record.key = "K" + std::to_string(++lastKey);
        Node* p = static_cast<Node*>(parent);
        node->parent = p;
        // Taken now because the move below leaves node empty.
        Node* raw = node.get();
        (p ? p->children : roots).push_back(std::move(node));
        return raw;
    }
    CloudNodeRecord GetRecord(Item item) override { return static_cast<Node*>(item)->record; }
    void CollectDescendants(Item item, std::vector<Item>& out) override {
        for (auto& c : static_cast<Node*>(item)->children) {
            // Children come before their parent, and the item itself is left out: for a with child
            // b and grandchild c the list is c, b.
            CollectDescendants(c.get(), out);
            out.push_back(c.get());
        }
    }
    void Expand(Item item) override { static_cast<Node*>(item)->expanded = true; }
    void SelectItem(Item item) override { selected = static_cast<Node*>(item); }

    // Removes the node and its sub-tree; the keys that went.
    std::vector<CString> Delete(Item item) {
        Node* n = static_cast<Node*>(item);
        std::vector<Item> below;
        CollectDescendants(n, below);
        // The keys are copied out here because the erase below destroys the node along with its
        // whole branch.
        std::vector<CString> keys{n->record.key};
        for (Item b : below) keys.push_back(GetRecord(b).key);
        auto& siblings = n->parent ? n->parent->children : roots;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == n) {
                siblings.erase(it);
                break;
            }
        if (selected && std::find(keys.begin(), keys.end(), selected->record.key) != keys.end())
            selected = nullptr;
        return keys;
    }
    // "title" per node, depth-first, indented by two spaces per level.
    std::string Outline() const {
        std::string s;
        for (auto& r : roots) Outline(r.get(), 0, s);
        return s;
    }
    // Every node below item (folder nodes of a branch).
    size_t CountBelow(Item item) {
        std::vector<Item> v;
        CollectDescendants(item, v);
        return v.size();
    }

    std::vector<std::unique_ptr<Node>> roots;
    Node* selected = nullptr;

private:
    static Node* Find(Node* n, const CString& key) {
        if (n->record.key == key) return n;
        for (auto& c : n->children)
            if (Node* f = Find(c.get(), key)) return f;
        return nullptr;
    }
    static void Outline(const Node* n, int depth, std::string& s) {
        s += std::string(size_t(depth) * 2, ' ') + n->record.title + "\n";
        for (auto& c : n->children) Outline(c.get(), depth + 1, s);
    }
    int lastKey = 0;
};

class FakeLibrary : public CloudLibrary {
public:
    explicit FakeLibrary(FakeTree& tree) : tree(tree) {}

    void DeleteFolder(CloudTree::Item item) override {
        for (const CString& key : tree.Delete(item)) {
            files.erase(key);
            deletedKeys.push_back(key);
        }
    }
    void ShowFolder(const CString& key) override { shown = key; }
    void AddEntryToLibrary(const CString& path, const CString& key) override { files[key].insert(path); }
    void AddFileToFolder(const CString& path, const CString& key) override { files[key].insert(path); }
    // An unknown key is left with an empty entry, which adds nothing to FileCount.
    void RemoveLibraryFile(const CString& path, const CString& key) override {
        files[key].erase(path);
    }
    std::vector<CString> FilesOfFolder(const CString& key) override {
        // Uses find and not the index operator, so that asking for an unknown key adds no entry.
        auto it = files.find(key);
        return it == files.end() ? std::vector<CString>() : std::vector<CString>(it->second.begin(), it->second.end());
    }
    void UpdateFolderCounts(const CString&) override {}
    void UpdateAllFolderCounts() override {}
    void RefreshList() override {}
    void SaveLibrary() override { ++saves; }

    // A path listed under two folders counts twice.
    size_t FileCount() const {
        size_t n = 0;
        for (const auto& f : files) n += f.second.size();
        return n;
    }

    FakeTree& tree;
    std::map<CString, std::set<CString>> files;  // folder key -> paths
    std::vector<CString> deletedKeys;
    CString shown;
    int saves = 0;
};

// A provider whose folder is given; its setting is a flag.
class FixedProvider : public CloudBase {
public:
    // With dropboxNames false the exclusion lists stay as the base class made them.
    explicit FixedProvider(const CString& dir, bool dropboxNames = true) {
        folder = dir;
        if (dropboxNames) {
            excludedFolders = {".dropbox.cache"};
            excludedFiles = {"desktop.ini", ".dropbox", "thumbs.db", ".ds_store", ".dropbox.attr"};
        }
    }
    bool Detect() override { return true; }
    CString GetGuid() const override { return "6FF3993A-A006-4877-AA48-6822A5BB1175"; }
    CString GetName() const override { return "DropBox"; }
    int GetIcon() const override { return 123; }
    int GetHiddenFolderImage() const override { return 143; }
    int GetFolderImage() const override { return 142; }
    bool IsEnabled() const override { return enabled; }
    bool enabled = true;
};

}  // namespace CloudTest
