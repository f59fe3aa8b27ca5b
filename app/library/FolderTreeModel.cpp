/*
 * Keeps the folder tree as heap nodes owned by their parent's child list, or by the root list,
 * with raw pointers as handles and as links upwards. Loading parses the XML file, feeds each
 * element through InsertItem and then copies the stored expanded flags to the nodes; saving goes
 * the other way and refreshes the records from the nodes first. Selection and expansion live in
 * the model while it is in use, and the record fields only carry them to and from the file. The
 * outcome of a load also decides whether SaveTree may write.
 */
#include "app/library/FolderTreeModel.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/library/LibraryFileIo.h"
#include "core/library/FolderScanner.h"
#include "core/util/XmlOutput.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/Random.h"

namespace {

// A folder-tree file is a few kilobytes; anything past this is not one.
constexpr size_t kMaxTreeFileBytes = size_t{16} << 20;
// Only the exact text "1" sets a flag; a missing attribute, "true" or "01" reads as 0.
int ReadFlag(const tinyxml2::XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v && std::strcmp(v, "1") == 0 ? 1 : 0;
}

// A missing attribute and an empty one both read as "", which also avoids building a string from a
// null pointer.
CString ReadText(const tinyxml2::XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? CString(v) : CString();
}

}  // namespace

// Sixteen random bytes with six bits fixed, printed two digits each. The hyphens before bytes 4,
// 6, 8 and 10 give the 8-4-4-4-12 grouping.
CString NewFolderKey() {
    uint8_t b[16];
    Tresora::Platform::RandomBytes(b, sizeof b);
    // Keeps the low four bits and forces the high ones: 0xA7 becomes 0x47, so the third group
    // starts with 4.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    // Forces the top two bits to 10: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, A or
    // B.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char hex[] = "0123456789ABCDEF";
    CString key;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) key += '-';
        key += hex[b[i] >> 4];
        key += hex[b[i] & 0x0F];
    }
    return key;
}

LibraryTreeItem::LibraryTreeItem(int image_, int selected_, CString key_, int expanded_,
                                 CString title_, int cloud_, CString cloudFolder_)
    : image(image_),
      selected(selected_),
      key(std::move(key_)),
      expanded(expanded_),
      title(std::move(title_)),
      cloud(cloud_),
      cloudFolder(std::move(cloudFolder_)) {}

LibraryTreeItem::LibraryTreeItem(int image_, CString title_, int cloud_, CString cloudFolder_)
    : LibraryTreeItem(image_, 0, NewFolderKey(), 1, std::move(title_), cloud_,
                      std::move(cloudFolder_)) {}

// ---- structure -------------------------------------------------------------------------

CString FolderTreeModel::CleanTitle(std::string_view title) {
    // Works byte by byte, which cannot split a character, since CR and LF do not occur inside a
    // multi-byte UTF-8 sequence. "A\r\n\nB" becomes "A B", and a break at either end also leaves
    // one space.
    CString one;
    for (size_t i = 0; i < title.size(); ++i) {
        if (title[i] != '\r' && title[i] != '\n') {
            one += title[i];
            continue;
        }
        one += ' ';
        while (i + 1 < title.size() && (title[i + 1] == '\r' || title[i + 1] == '\n')) ++i;
    }
    return Tresora::Platform::RepairUtf8(one);
}

// Roots have no parent node, so the root list stands in for their sibling list. Callers pass a
// node that exists.
std::vector<std::unique_ptr<FolderTreeModel::Node>>& FolderTreeModel::SiblingsOf(Item item) {
    return item->parent ? item->parent->children : m_roots;
}

const std::vector<std::unique_ptr<FolderTreeModel::Node>>& FolderTreeModel::SiblingsOf(
    Item item) const {
    return item->parent ? item->parent->children : m_roots;
}

// A parent at depth 95 gives 95 + 1 >= 96, so the loop climbs to depth 94 and the new node lands
// at depth 95, the deepest allowed. The recursive walks in this class rely on that limit. The node
// starts collapsed and unselected whatever its record says; LoadTree and BuildDefaultTree set
// those states afterwards.
FolderTreeModel::Item FolderTreeModel::InsertItem(const LibraryTreeItem& record, Item parent) {
    // The file holds so many levels: a folder that would lie deeper joins the deepest level.
    while (parent && Depth(parent) + 1 >= kMaxFolderDepth) parent = parent->parent;
    auto node = std::make_unique<Node>();
    node->record = record;
    node->record.title = CleanTitle(record.title);
    node->label = node->record.title;
    node->parent = parent;
    Item item = node.get();
    (parent ? parent->children : m_roots).push_back(std::move(node));
    return item;
}

// The item must belong to this model, since the erase relies on finding it. Handles to it and to
// the nodes below it dangle afterwards.
void FolderTreeModel::DeleteItem(Item item) {
    if (!item) return;
    // Walks up from the selection, so it catches both the item itself and a selected node anywhere
    // below it. This has to come before the erase, which frees the nodes the walk reads.
    for (Item s = m_selected; s; s = s->parent)
        if (s == item) {
            m_selected = nullptr;
            break;
        }
    auto& siblings = SiblingsOf(item);
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [item](const auto& p) { return p.get() == item; }));
}

// Clears the selection together with the nodes, as it would otherwise point to freed memory.
// Whether saving is allowed does not change.
void FolderTreeModel::DeleteAllItems() {
    m_selected = nullptr;
    m_roots.clear();
}

FolderTreeModel::Item FolderTreeModel::GetRootItem() const {
    return m_roots.empty() ? nullptr : m_roots.front().get();
}

FolderTreeModel::Item FolderTreeModel::GetNextSibling(Item item) const {
    if (!item) return nullptr;
    const auto& siblings = SiblingsOf(item);
    // Writing the bound as i + 1 < size avoids the wrap that size() - 1 would have on an empty
    // list. The last sibling falls through to none.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == item) return siblings[i + 1].get();
    return nullptr;
}

FolderTreeModel::Item FolderTreeModel::GetPrevSibling(Item item) const {
    if (!item) return nullptr;
    const auto& siblings = SiblingsOf(item);
    for (size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i].get() == item) return siblings[i - 1].get();
    return nullptr;
}

FolderTreeModel::Item FolderTreeModel::GetFirstChild(Item item) {
    return item && !item->children.empty() ? item->children.front().get() : nullptr;
}

// The item must not be null, as its children are read at once. A leaf has height 1.
size_t FolderTreeModel::Height(Item item) {
    // Breadth first, level by level: no recursion however deep the tree.
    size_t levels = 0;
    std::vector<Item> level{item};
    while (!level.empty()) {
        ++levels;
        std::vector<Item> next;
        for (Item n : level)
            for (const auto& c : n->children) next.push_back(c.get());
        level.swap(next);
    }
    return levels;
}

// A root has depth 0, and so does a null item.
size_t FolderTreeModel::Depth(Item item) {
    size_t d = 0;
    for (Item p = item ? item->parent : nullptr; p; p = p->parent) ++d;
    return d;
}

// Goes down to the first child, else climbs until some ancestor has a next sibling. The climb does
// not stop at the node a walk began with: it passes on to the next root, so a walk from the first
// root reaches the whole forest.
FolderTreeModel::Item FolderTreeModel::GetNextItemPreorder(Item item) const {
    if (!item) return nullptr;
    if (Item child = GetFirstChild(item)) return child;
    for (Item p = item; p; p = p->parent)
        if (Item next = GetNextSibling(p)) return next;
    return nullptr;
}

// ---- lookups ---------------------------------------------------------------------------

FolderTreeModel::Item FolderTreeModel::FindItemByKeyUnder(const CString& key, Item item) const {
    if (!item) return nullptr;
    if (item->record.key == key) return item;
    for (const auto& child : item->children)
        if (Item found = FindItemByKeyUnder(key, child.get())) return found;
    return nullptr;
}

FolderTreeModel::Item FolderTreeModel::FindItemByKey(const CString& key) const {
    for (const auto& root : m_roots)
        if (Item found = FindItemByKeyUnder(key, root.get())) return found;
    return nullptr;
}

// Only the label gets the count: "Documents" with 12 shows as "Documents (12)" while the record
// keeps "Documents". As ToXml writes the record's title, counts do not reach the file.
CString FolderTreeModel::SetItemCount(const CString& key, int count) {
    Item item = FindItemByKey(key);
    if (!item) return CString();
    item->label = count < 1 ? item->record.title
                            : item->record.title + " (" + std::to_string(count) + ")";
    return item->record.title;
}

FolderTreeModel::Item FolderTreeModel::FindFolderItemOfPath(const CString& path,
                                                            const CString& key,
                                                            const std::vector<Item>& items) const {
    // Trailing separators are trimmed here and on the stored folder, so a cloud folder saved with
    // a final slash still matches.
    const CString folder = FolderScanner::TrimTrailingSeparators(Tresora::Platform::FolderOf(path));
    auto matches = [&folder](Item item) {
        return item && !item->record.cloudFolder.empty() &&
               FolderScanner::TrimTrailingSeparators(item->record.cloudFolder) == folder;
    };
    // The key's node goes first because several nodes may name the same cloud folder.
    // FindItemByKey may return none, which the null test in matches covers.
    if (Item own = FindItemByKey(key); matches(own)) return own;
    for (Item item : items)
        if (matches(item)) return item;
    return nullptr;
}

// The item itself is not added; GetFolderList and MoveItem depend on that.
void FolderTreeModel::CollectDescendants(Item item, std::vector<Item>& out) const {
    if (!item) return;
    for (const auto& child : item->children) {
        CollectDescendants(child.get(), out);
        out.push_back(child.get());
    }
}

// Nodes under later roots are not listed, and neither is the first root itself. The second part of
// each pair is the label, so it includes a count once one is set.
void FolderTreeModel::GetFolderList(FolderList& out) const {
    std::vector<Item> nodes;
    CollectDescendants(GetRootItem(), nodes);
    for (Item item : nodes) {
        const CString& key = item->record.key;
        if (Tresora::Platform::EqualsNoCase(key, HomeFolderKey) ||
            Tresora::Platform::EqualsNoCase(key, FavouritesFolderKey))
            continue;
        out.emplace_back(key, item->label);
    }
}

// Moves the owning pointer between child lists, so the node stays at its address and handles and
// the selection remain valid. An item already in place is returned at once, without being
// collapsed.
FolderTreeModel::Item FolderTreeModel::MoveItem(Item item, Item newParent) {
    if (!item || !newParent) return nullptr;
    if (newParent == item || item->parent == newParent) return item;
    // Hanging an item under its own descendant would cut the sub-tree off from the roots and make
    // it own itself.
    for (Item p = newParent; p; p = p->parent)
        if (p == item) return nullptr;
    // Depth(newParent) + 1 levels lie above the item. With newParent at depth 93, a sub-tree of
    // height 2 gives 96 and fits, while height 3 gives 97 and is refused.
    if (Depth(newParent) + 1 + Height(item) > kMaxFolderDepth) return nullptr;
    auto& siblings = SiblingsOf(item);
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [item](const auto& p) { return p.get() == item; });
    // Ownership is taken out before the erase, which would otherwise delete the node and its
    // sub-tree.
    std::unique_ptr<Node> node = std::move(*it);
    siblings.erase(it);
    node->parent = newParent;
    newParent->children.push_back(std::move(node));
    std::vector<Item> below;
    CollectDescendants(item, below);
    // CollectDescendants leaves out the item itself, so it is added to be collapsed as well.
    below.push_back(item);
    for (Item n : below) n->expanded = false;
    return item;
}

void FolderTreeModel::ApplyExpandedState() {
    if (Item root = GetRootItem()) root->expanded = true;
    // Starting from the first root is enough for all roots, as GetNextItemPreorder moves on from
    // one root to the next.
    for (Item item = GetRootItem(); item; item = GetNextItemPreorder(item))
        item->expanded = item->record.expanded == 1;
}

// Appends without clearing, so the tree should be empty beforehand, as LoadTree leaves it after a
// missing or damaged file.
void FolderTreeModel::BuildDefaultTree() {
    Item home = InsertItem(LibraryTreeItem(0, 0, HomeFolderKey, 1, "Home (All)", 0, ""));
    InsertItem(LibraryTreeItem(2, 0, FavouritesFolderKey, 0, "Favourites", 0, ""), home);
    Item docs =
        InsertItem(LibraryTreeItem(3, 1, DocumentsFolderKey, 0, "Documents", 0, ""), home);
    // InsertItem applies neither the expanded nor the selected field of a record, so both states
    // are set on the model here.
    home->expanded = true;
    m_selected = docs;
}

// ---- the file --------------------------------------------------------------------------

CString FolderTreeModel::ToXml() {
    Tresora::Utils::XmlOutput xml;
    xml.Start("XML", 0);
    xml.OpenForChildren();
    xml.Start("Items", 1);
    if (m_roots.empty()) {
        xml.CloseEmpty();
    } else {
        xml.OpenForChildren();
        // Pre-order walk; each node opens at depth + 2 and closes after its last descendant.
        // The model holds no more levels than the file allows (kMaxFolderDepth).
        struct Walker {
            Tresora::Utils::XmlOutput& xml;
            FolderTreeModel& model;
            void Visit(Item item, size_t level) {
                LibraryTreeItem& r = item->record;
                // The selection is a single pointer, so at most one node is written as selected,
                // and stale flags from an earlier load are cleared.
                r.selected = item == model.m_selected ? 1 : 0;
                r.expanded = item->expanded ? 1 : 0;
                xml.Start("Item", level);
                xml.Attribute("Title", r.title);
                xml.Attribute("icon", std::to_string(r.image));
                xml.Attribute("selected", std::to_string(r.selected));
                xml.Attribute("id", r.key);
                xml.Attribute("expanded", std::to_string(r.expanded));
                xml.Attribute("cloud", std::to_string(r.cloud));
                xml.Attribute("cloudFolder", r.cloudFolder);
                if (item->children.empty()) {
                    xml.CloseEmpty();
                    return;
                }
                xml.OpenForChildren();
                for (const auto& child : item->children) Visit(child.get(), level + 1);
                xml.End("Item", level);
            }
        };
        Walker w{xml, *this};
        for (const auto& root : m_roots) w.Visit(root.get(), 2);
        xml.End("Items", 1);
    }
    xml.End("XML", 0);
    return std::move(xml.Text());
}

// Chooses its text by damagedPath, not by the error: an empty path means the rename failed, and
// only then is error read.
CString FolderTreeModel::DamagedMessage(const TreeLoadResult& result) {
    CString text = "The library's folder list was damaged, so the default folders are shown";
    if (!result.damagedPath.empty())
        return text + "; the damaged file was kept as \"" + result.damagedPath + "\".";
    return text + ". The damaged file could not be set aside (" + std::strerror(result.error) +
           "), so the folder list will not be saved until it loads again.";
}

int FolderTreeModel::SaveTree(const CString& path) {
    // Refusing here protects a tree file that could not be read or set aside from being replaced
    // by a default or empty tree. The records stay untouched too, as ToXml has not run.
    if (!m_saveAllowed) return ECANCELED;
    const CString xml = ToXml();
    try {
        Tresora::Platform::WriteFileAtomically(path, xml.data(), xml.size(), 0600);
    } catch (const CFileException& e) {
        // An exception without an error number becomes EIO, since returning 0 would report a
        // failed save as done.
        return e.m_lOsError != 0 ? e.m_lOsError : EIO;
    }
    return 0;
}

FolderTreeModel::Item FolderTreeModel::LoadTree(const CString& path, TreeLoadResult* result) {
    TreeLoadResult local;
    TreeLoadResult& res = result ? *result : local;
    res = TreeLoadResult{};
    // Emptied before the file is read, so each early return leaves no nodes and no selection.
    // Handles from before the load are invalid even when it fails.
    DeleteAllItems();

    CString data;
    const int err = ReadWholeFile(path, kMaxTreeFileBytes, data);
    // With no file there is nothing to overwrite, so saving is allowed and can create it.
    if (err == ENOENT) {
        res.status = TreeLoadResult::Status::Absent;
        m_saveAllowed = true;
        return nullptr;
    }
    // EFBIG is let through and handled as damage, so an oversized file is set aside. Other errors
    // may be temporary, so the file stays where it is and saving is blocked.
    if (err != 0 && err != EFBIG) {
        res.status = TreeLoadResult::Status::Unreadable;
        res.error = err;
        m_saveAllowed = false;
        return nullptr;
    }

    bool usable = err == 0;
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* items = nullptr;
    if (usable) {
        // Files written on Windows hold titles in Windows-1252 under a UTF-8 declaration; a
        // file with a stray byte among UTF-8 titles keeps those titles as they are.
        if (!Tresora::Platform::IsValidUtf8(data)) data = Tresora::Platform::RepairUtf8(data);
        // The parser works on zero-terminated text, so a zero byte could hide the rest of the
        // document and let a partial tree pass as whole.
        usable = data.find('\0') == CString::npos;
    }
    if (usable) {
        // The reader refuses a document nested deeper than the folders the model holds.
        const tinyxml2::XMLElement* root =
            doc.Parse(data.data(), data.size()) == tinyxml2::XML_SUCCESS
                ? doc.FirstChildElement("XML")
                : nullptr;
        // Only the XML element is required. A document without Items loads as an empty tree with
        // status Loaded, and it is not set aside.
        usable = root != nullptr;
        if (root) items = root->FirstChildElement("Items");
    }
    if (!usable) {
        res.status = TreeLoadResult::Status::Damaged;
        res.error = SetAsideDamagedFile(path, res.damagedPath);
        // Once the file has been moved away a save cannot destroy it; if the move failed, saving
        // stays blocked.
        m_saveAllowed = res.error == 0;
        return nullptr;
    }

    Item remembered = nullptr;
    struct Loader {
        FolderTreeModel& model;
        Item& remembered;
        void Load(const tinyxml2::XMLElement* e, Item parent) {
            LibraryTreeItem r;
            r.title = ReadText(e, "Title");
            // The null check is needed because atoi must not get a null pointer. Text without a
            // leading number gives 0.
            r.image = std::atoi(e->Attribute("icon") ? e->Attribute("icon") : "0");
            r.selected = ReadFlag(e, "selected");
            r.key = ReadText(e, "id");
            r.expanded = ReadFlag(e, "expanded");
            r.cloud = ReadFlag(e, "cloud");
            r.cloudFolder = ReadText(e, "cloudFolder");
            // The node is inserted before its children are read, as they need it as their parent.
            // File order becomes sibling order, because InsertItem appends.
            Item item = model.InsertItem(r, parent);
            if (r.selected == 1) remembered = item;
            for (const tinyxml2::XMLElement* c = e->FirstChildElement("Item"); c;
                 c = c->NextSiblingElement("Item"))
                Load(c, item);
        }
    };
    Loader loader{*this, remembered};
    if (items)
        for (const tinyxml2::XMLElement* c = items->FirstChildElement("Item"); c;
             c = c->NextSiblingElement("Item"))
            loader.Load(c, nullptr);
    // Runs after the whole tree is built, since InsertItem leaves nodes collapsed and the flags
    // sit only in the records until now.
    ApplyExpandedState();
    m_selected = remembered;
    res.status = TreeLoadResult::Status::Loaded;
    m_saveAllowed = true;
    return remembered;
}
