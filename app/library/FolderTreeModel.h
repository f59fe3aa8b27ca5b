#pragma once
// The library's folder tree without a window: nodes carrying a LibraryTreeItem record each,
// the selected node, the lookups by folder key, and the folder-tree file
// "Tresora2Professional.t2f" (an XML document printed the way TinyXML's printer prints it:
// four spaces of indent per level, lines ending in "\r\n", no byte-order mark).
//
// The tree pane's control mirrors this model; item handles are node pointers that stay valid
// until their node is deleted (MoveItem keeps the node it moves).
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/library/FolderKeys.h"
#include "platform/CString.h"

// A fresh folder key: a random (version 4) UUID as 36 upper-case characters without braces.
CString NewFolderKey();

// The record of one folder node.
class LibraryTreeItem {
public:
    LibraryTreeItem() = default;
    LibraryTreeItem(int image, int selected, CString key, int expanded, CString title, int cloud,
                    CString cloudFolder);
    // A new folder: a fresh key, not selected, expanded.
    LibraryTreeItem(int image, CString title, int cloud, CString cloudFolder);

    int image = 0;
    int selected = 0;
    CString key;
    int expanded = 0;
    CString title;
    int cloud = 0;
    CString cloudFolder;
};

struct TreeLoadResult {
    enum class Status {
        Absent,      // no file (ENOENT)
        Loaded,      // parsed; the tree holds its nodes
        Damaged,     // not a usable tree document: set aside, nothing loaded
        Unreadable,  // could not be read (errno in error): nothing loaded, saving blocked
    };
    Status status = Status::Absent;
    int error = 0;        // errno for Unreadable, or of a failed set-aside rename
    CString damagedPath;  // Damaged: where the file went ("" when the rename failed)
};

class FolderTreeModel {
public:
    struct Node;
    using Item = Node*;  // nullptr: none
    using FolderList = std::vector<std::pair<CString, CString>>;  // (key, label as shown)

    struct Node {
        LibraryTreeItem record;
        CString label;          // the title, or "title (count)" once a count was set
        bool expanded = false;  // the node's expanded state in the tree
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    FolderTreeModel() = default;
    FolderTreeModel(const FolderTreeModel&) = delete;
    FolderTreeModel& operator=(const FolderTreeModel&) = delete;

    // Structure.
    // The levels of folders the tree file holds (its reader refuses deeper documents).
    static constexpr size_t kMaxFolderDepth = 96;
    // A title as the tree keeps and stores it: one line (each run of line breaks one space)
    // of valid UTF-8 (a stray byte read as Windows-1252), so that it reads back the same.
    static CString CleanTitle(std::string_view title);
    // Appends a node with the record's title as label as the last child of parent (a root
    // when parent is none); below the deepest level it joins that level instead.
    Item InsertItem(const LibraryTreeItem& record, Item parent = nullptr);
    // Deletes the node with its sub-tree; the selection moves to none when it was inside.
    void DeleteItem(Item item);
    void DeleteAllItems();
    bool IsEmpty() const { return m_roots.empty(); }
    Item GetRootItem() const;  // the first root
    const std::vector<std::unique_ptr<Node>>& Roots() const { return m_roots; }
    static Item GetParentItem(Item item) { return item ? item->parent : nullptr; }
    Item GetNextSibling(Item item) const;
    Item GetPrevSibling(Item item) const;
    static Item GetFirstChild(Item item);
    static size_t Depth(Item item);  // number of ancestors
    static size_t Height(Item item);  // levels of the sub-tree, the item's own included

    // Node state.
    static LibraryTreeItem& Record(Item item) { return item->record; }
    static const CString& GetItemText(Item item) { return item->label; }
    static void SetItemText(Item item, CString label) { item->label = std::move(label); }
    static void Expand(Item item, bool expanded) { item->expanded = expanded; }
    static bool IsExpanded(Item item) { return item && item->expanded; }
    Item GetSelectedItem() const { return m_selected; }
    void SelectItem(Item item) { m_selected = item; }

    // The folder-tree file.
    // Empties the tree, then loads the file; returns the node marked selected (a later one
    // wins), or none. A damaged file is set aside and leaves the tree empty; the caller then
    // builds the default tree.
    Item LoadTree(const CString& path, TreeLoadResult* result = nullptr);
    // Writes the whole tree atomically (0600); updates each record's selected and expanded.
    // 0 or errno; ECANCELED while saving is blocked (see SaveAllowed).
    int SaveTree(const CString& path);
    // The document SaveTree writes.
    CString ToXml();
    // False after an unreadable tree file or a damaged one that could not be set aside; true
    // again after a load that succeeds.
    bool SaveAllowed() const { return m_saveAllowed; }
    // The text telling the user that a damaged folder-tree file was set aside.
    static CString DamagedMessage(const TreeLoadResult& result);
    // "Home (All)" with "Favourites" and "Documents" appended; Home expanded, Documents
    // selected.
    void BuildDefaultTree();

    // Lookups.
    Item FindItemByKey(const CString& key) const;
    Item FindItemByKeyUnder(const CString& key, Item item) const;
    // Labels the key's node "title (count)", or "title" when count < 1; returns the title
    // ("" and no change when no node has the key).
    CString SetItemCount(const CString& key, int count);
    // The node whose cloud folder equals the folder part of path (before its last '/'): first
    // the key's node, then the listed nodes in order.
    Item FindFolderItemOfPath(const CString& path, const CString& key,
                              const std::vector<Item>& items) const;
    // Every node below item, each after the nodes below it.
    void CollectDescendants(Item item, std::vector<Item>& out) const;
    // Every node below the first root except Home and Favourites, in post-order.
    void GetFolderList(FolderList& out) const;
    // Moves item with its sub-tree to the end of newParent's children and returns it; none
    // when either is missing, newParent lies inside item's sub-tree, or the sub-tree would
    // reach below the deepest level the file holds. The moved nodes come
    // back collapsed.
    Item MoveItem(Item item, Item newParent);
    // Expands the first root, then every node by its record's expanded field.
    void ApplyExpandedState();
    Item GetNextItemPreorder(Item item) const;

private:
    std::vector<std::unique_ptr<Node>>& SiblingsOf(Item item);
    const std::vector<std::unique_ptr<Node>>& SiblingsOf(Item item) const;

    std::vector<std::unique_ptr<Node>> m_roots;
    Item m_selected = nullptr;
    bool m_saveAllowed = true;
};
