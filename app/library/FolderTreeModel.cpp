#include "app/library/FolderTreeModel.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/library/LibraryFileIo.h"
#include "core/library/CSADirRead.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/Random.h"

namespace {

// A folder-tree file is a few kilobytes; anything past this is not one.
constexpr size_t kMaxTreeFileBytes = size_t{16} << 20;
// The XML reader recurses once per nesting level: deeper documents are refused unread.
constexpr int kMaxNesting = 256;

// The deepest element nesting of a document, counted without parsing it; stops counting
// once past limit.
int NestingDepth(const CString& xml, int limit) {
    int depth = 0, deepest = 0;
    const size_t n = xml.size();
    for (size_t i = 0; i < n; ++i) {
        if (xml[i] != '<') continue;
        if (xml.compare(i, 4, "<!--") == 0) {
            const size_t end = xml.find("-->", i + 4);
            if (end == CString::npos) break;
            i = end + 2;
        } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
            const size_t end = xml.find("]]>", i + 9);
            if (end == CString::npos) break;
            i = end + 2;
        } else if (i + 1 < n && (xml[i + 1] == '?' || xml[i + 1] == '!')) {
            const size_t end = xml.find('>', i);
            if (end == CString::npos) break;
            i = end;
        } else if (i + 1 < n && xml[i + 1] == '/') {
            if (depth > 0) --depth;
        } else {
            // An opening tag: find its end outside quoted attribute values.
            char quote = 0;
            size_t j = i + 1;
            for (; j < n; ++j) {
                const char c = xml[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= n) break;
            if (xml[j - 1] != '/') {
                ++depth;
                deepest = std::max(deepest, depth);
                if (deepest > limit) return deepest;
            }
            i = j;
        }
    }
    return deepest;
}

// Escapes a value as the XML printer does: & < > " ' as entities, control characters as
// "&#xNN;", every other byte as it stands.
void AppendEncoded(CString& out, const CString& s) {
    for (unsigned char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (c < 32) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "&#x%02X;", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

void AppendAttribute(CString& out, const char* name, const CString& value) {
    // A value holding a double quote goes in single quotes (its quotes are escaped anyway).
    const char q = value.find('"') == CString::npos ? '"' : '\'';
    out += ' ';
    out += name;
    out += '=';
    out += q;
    AppendEncoded(out, value);
    out += q;
}

int ReadFlag(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v && std::strcmp(v, "1") == 0 ? 1 : 0;
}

CString ReadText(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? CString(v) : CString();
}

}  // namespace

CString NewFolderKey() {
    uint8_t b[16];
    Tresora::Platform::RandomBytes(b, sizeof b);
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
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

std::vector<std::unique_ptr<FolderTreeModel::Node>>& FolderTreeModel::SiblingsOf(Item item) {
    return item->parent ? item->parent->children : m_roots;
}

const std::vector<std::unique_ptr<FolderTreeModel::Node>>& FolderTreeModel::SiblingsOf(
    Item item) const {
    return item->parent ? item->parent->children : m_roots;
}

FolderTreeModel::Item FolderTreeModel::InsertItem(const LibraryTreeItem& record, Item parent) {
    auto node = std::make_unique<Node>();
    node->record = record;
    node->label = record.title;
    node->parent = parent;
    Item item = node.get();
    (parent ? parent->children : m_roots).push_back(std::move(node));
    return item;
}

void FolderTreeModel::DeleteItem(Item item) {
    if (!item) return;
    for (Item s = m_selected; s; s = s->parent)
        if (s == item) {
            m_selected = nullptr;
            break;
        }
    auto& siblings = SiblingsOf(item);
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [item](const auto& p) { return p.get() == item; }));
}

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

size_t FolderTreeModel::Depth(Item item) {
    size_t d = 0;
    for (Item p = item ? item->parent : nullptr; p; p = p->parent) ++d;
    return d;
}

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
    const size_t slash = path.rfind('/');
    const CString folder =
        CSADirRead::TrimTrailingSeparators(slash == CString::npos ? CString() : path.substr(0, slash));
    auto matches = [&folder](Item item) {
        return item && !item->record.cloudFolder.empty() &&
               CSADirRead::TrimTrailingSeparators(item->record.cloudFolder) == folder;
    };
    if (Item own = FindItemByKey(key); matches(own)) return own;
    for (Item item : items)
        if (matches(item)) return item;
    return nullptr;
}

void FolderTreeModel::CollectDescendants(Item item, std::vector<Item>& out) const {
    if (!item) return;
    for (const auto& child : item->children) {
        CollectDescendants(child.get(), out);
        out.push_back(child.get());
    }
}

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

FolderTreeModel::Item FolderTreeModel::MoveItem(Item item, Item newParent) {
    if (!item || !newParent) return nullptr;
    if (newParent == item || item->parent == newParent) return item;
    for (Item p = newParent; p; p = p->parent)
        if (p == item) return nullptr;
    auto& siblings = SiblingsOf(item);
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [item](const auto& p) { return p.get() == item; });
    std::unique_ptr<Node> node = std::move(*it);
    siblings.erase(it);
    node->parent = newParent;
    newParent->children.push_back(std::move(node));
    std::vector<Item> below;
    CollectDescendants(item, below);
    below.push_back(item);
    for (Item n : below) n->expanded = false;
    return item;
}

void FolderTreeModel::ApplyExpandedState() {
    if (Item root = GetRootItem()) root->expanded = true;
    for (Item item = GetRootItem(); item; item = GetNextItemPreorder(item))
        item->expanded = item->record.expanded == 1;
}

void FolderTreeModel::BuildDefaultTree() {
    Item home = InsertItem(LibraryTreeItem(0, 0, HomeFolderKey, 1, "Home (All)", 0, ""));
    InsertItem(LibraryTreeItem(2, 0, FavouritesFolderKey, 0, "Favourites", 0, ""), home);
    Item docs =
        InsertItem(LibraryTreeItem(3, 1, DocumentsFolderKey, 0, "Documents", 0, ""), home);
    home->expanded = true;
    m_selected = docs;
}

// ---- the file --------------------------------------------------------------------------

CString FolderTreeModel::ToXml() {
    CString out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<XML>\r\n";
    if (m_roots.empty()) {
        out += "    <Items />\r\n</XML>\r\n";
        return out;
    }
    out += "    <Items>\r\n";
    auto indent = [&out](size_t level) { out.append(4 * level, ' '); };
    // Pre-order walk; each node opens at depth + 2 and closes after its last descendant.
    struct Walker {
        CString& out;
        FolderTreeModel& model;
        decltype(indent)& ind;
        void Visit(Item item, size_t level) {
            LibraryTreeItem& r = item->record;
            r.selected = item == model.m_selected ? 1 : 0;
            r.expanded = item->expanded ? 1 : 0;
            ind(level);
            out += "<Item";
            AppendAttribute(out, "Title", r.title);
            AppendAttribute(out, "icon", std::to_string(r.image));
            AppendAttribute(out, "selected", std::to_string(r.selected));
            AppendAttribute(out, "id", r.key);
            AppendAttribute(out, "expanded", std::to_string(r.expanded));
            AppendAttribute(out, "cloud", std::to_string(r.cloud));
            AppendAttribute(out, "cloudFolder", r.cloudFolder);
            if (item->children.empty()) {
                out += " />\r\n";
                return;
            }
            out += ">\r\n";
            for (const auto& child : item->children) Visit(child.get(), level + 1);
            ind(level);
            out += "</Item>\r\n";
        }
    };
    // The tree cannot be deeper than the file allows, but it can be built deeper in memory:
    // the walk recurses per level like the reader.
    Walker w{out, *this, indent};
    for (const auto& root : m_roots) w.Visit(root.get(), 2);
    out += "    </Items>\r\n</XML>\r\n";
    return out;
}

CString FolderTreeModel::DamagedMessage(const TreeLoadResult& result) {
    CString text = "The library's folder list was damaged, so the default folders are shown";
    if (!result.damagedPath.empty())
        return text + "; the damaged file was kept as \"" + result.damagedPath + "\".";
    return text + ". The damaged file could not be set aside (" + std::strerror(result.error) +
           "), so the folder list will not be saved until it loads again.";
}

int FolderTreeModel::SaveTree(const CString& path) {
    if (!m_saveAllowed) return ECANCELED;
    const CString xml = ToXml();
    try {
        Tresora::Platform::WriteFileAtomically(path, xml.data(), xml.size(), 0600);
    } catch (const CFileException& e) {
        return e.m_lOsError != 0 ? e.m_lOsError : EIO;
    }
    return 0;
}

FolderTreeModel::Item FolderTreeModel::LoadTree(const CString& path, TreeLoadResult* result) {
    TreeLoadResult local;
    TreeLoadResult& res = result ? *result : local;
    res = TreeLoadResult{};
    DeleteAllItems();

    CString data;
    const int err = ReadWholeFile(path, kMaxTreeFileBytes, data);
    if (err == ENOENT) {
        res.status = TreeLoadResult::Status::Absent;
        m_saveAllowed = true;
        return nullptr;
    }
    if (err != 0 && err != EFBIG) {
        res.status = TreeLoadResult::Status::Unreadable;
        res.error = err;
        m_saveAllowed = false;
        return nullptr;
    }

    bool usable = err == 0;
    TiXmlDocument doc;
    const TiXmlElement* items = nullptr;
    if (usable) {
        // Files written on Windows hold titles in Windows-1252 under a UTF-8 declaration.
        if (!Tresora::Platform::IsValidUtf8(data)) data = Tresora::Platform::Windows1252ToUtf8(data);
        usable = data.find('\0') == CString::npos && NestingDepth(data, kMaxNesting) <= kMaxNesting;
    }
    if (usable) {
        doc.Parse(data.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* root = doc.Error() ? nullptr : doc.FirstChildElement("XML");
        usable = root != nullptr;
        if (root) items = root->FirstChildElement("Items");
    }
    if (!usable) {
        res.status = TreeLoadResult::Status::Damaged;
        res.error = SetAsideDamagedFile(path, res.damagedPath);
        m_saveAllowed = res.error == 0;
        return nullptr;
    }

    Item remembered = nullptr;
    struct Loader {
        FolderTreeModel& model;
        Item& remembered;
        void Load(const TiXmlElement* e, Item parent) {
            LibraryTreeItem r;
            r.title = ReadText(e, "Title");
            r.image = std::atoi(e->Attribute("icon") ? e->Attribute("icon") : "0");
            r.selected = ReadFlag(e, "selected");
            r.key = ReadText(e, "id");
            r.expanded = ReadFlag(e, "expanded");
            r.cloud = ReadFlag(e, "cloud");
            r.cloudFolder = ReadText(e, "cloudFolder");
            Item item = model.InsertItem(r, parent);
            if (r.selected == 1) remembered = item;
            for (const TiXmlElement* c = e->FirstChildElement("Item"); c;
                 c = c->NextSiblingElement("Item"))
                Load(c, item);
        }
    };
    Loader loader{*this, remembered};
    if (items)
        for (const TiXmlElement* c = items->FirstChildElement("Item"); c;
             c = c->NextSiblingElement("Item"))
            loader.Load(c, nullptr);
    ApplyExpandedState();
    m_selected = remembered;
    res.status = TreeLoadResult::Status::Loaded;
    m_saveAllowed = true;
    return remembered;
}
