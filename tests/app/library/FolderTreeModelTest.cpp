/*
 * Checks the folder tree in memory and the XML file it is kept in. The file tests build a model,
 * save it with SaveTree, and compare the bytes, the reading of outside tools, or a second model
 * filled by LoadTree. LoadTree returns the selected item, or null when nothing could be loaded,
 * and reports the outcome in a TreeLoadResult. Other tests feed it hand-written, damaged or too
 * deeply nested files. The TreeShape tests share one fixture tree and cover lookups, item counts,
 * the orders of traversal and moves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "app/library/FolderTreeModel.h"
#include "app/library/LibraryStore.h"
#include "platform/Process.h"
#include "tests/app/library/Oracle.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Item = FolderTreeModel::Item;
namespace fs = std::filesystem;

// The bytes the file has always had (TinyXML's printer wrote them), kept beside the tests.
std::string Golden(const char* name) {
    return ReadFile(std::string(TRESORA_TEST_DATA) + "/golden/" + name);
}

TEST(FolderTree, DefaultTreeBytes) {
    TempDir dir;
    FolderTreeModel model;
    model.BuildDefaultTree();
    ASSERT_EQ(model.SaveTree(dir / kTreeFileName), 0);
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
        "<XML>\r\n"
        "    <Items>\r\n"
        "        <Item Title=\"Home (All)\" icon=\"0\" selected=\"0\" "
        "id=\"91997F05-B0EA-4284-8FC6-61712AC5BC4D\" expanded=\"1\" cloud=\"0\" cloudFolder=\"\">\r\n"
        "            <Item Title=\"Favourites\" icon=\"2\" selected=\"0\" "
        "id=\"B072A8EC-24E6-4D70-8D3F-97FA18DB6002\" expanded=\"0\" cloud=\"0\" cloudFolder=\"\" />\r\n"
        "            <Item Title=\"Documents\" icon=\"3\" selected=\"1\" "
        "id=\"BA52CFCB-129E-4572-A149-85029FCDC71C\" expanded=\"0\" cloud=\"0\" cloudFolder=\"\" />\r\n"
        "        </Item>\r\n"
        "    </Items>\r\n"
        "</XML>\r\n";
    // The whole file is compared, so a change in attribute order, indentation or CRLF line ends
    // fails here even where an XML parser would see no difference.
    EXPECT_EQ(ReadFile(dir / kTreeFileName), expected);
    EXPECT_EQ(fs::status(dir / kTreeFileName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A model without items still writes both outer elements, with Items closed in itself.
    FolderTreeModel empty;
    EXPECT_EQ(empty.ToXml(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
              "<XML>\r\n    <Items />\r\n</XML>\r\n");
}

TEST(FolderTree, AwkwardTitlesMatchTheGoldenFilePythonAndXmllint) {
    TempDir dir;
    const std::vector<std::string> titles = {
        "a & b", "<x>", "say \"hi\"", "it's", "tab\there", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
        "both \" and '", "&amp; literal"};
    FolderTreeModel model;
    model.BuildDefaultTree();
    Item docs = model.FindItemByKey(DocumentsFolderKey);
    Item parent = docs;
    // Each item goes below the one before, so the nine titles form a chain nine levels deep, and
    // parent ends as the deepest item, which is selected below. The title is also part of the
    // cloud folder, so two attributes have to survive the escaping.
    for (size_t i = 0; i < titles.size(); ++i)
        parent = model.InsertItem(
            LibraryTreeItem(5, 0, "K" + std::to_string(i), 0, titles[i], 1, "/home/u/" + titles[i]),
            parent);
    FolderTreeModel::Expand(docs, true);
    model.SelectItem(parent);
    const CString path = dir / kTreeFileName;
    ASSERT_EQ(model.SaveTree(path), 0);
    EXPECT_EQ(ReadFile(path), Golden("AwkwardTitles.t2f"));

    std::string out;
    // xmllint exits with 0 only if the file is well-formed; the tool must be installed for this
    // test to pass.
    EXPECT_EQ(Tresora::Platform::RunProcess({"xmllint", "--noout", path}, out), 0);

    // Python's reading: the titles nest one inside the other below Documents.
    const std::string json = LibraryTest::Oracle({"tree", path});
    ASSERT_NE(json, "ERROR");
    for (const auto& t : titles) {
        // Builds the title as it stands inside a JSON string. Among these titles only the quote
        // and the tab need an escape: say "hi" becomes say \"hi\".
        std::string escaped;
        for (unsigned char c : t) {
            if (c == '"') escaped += "\\\"";
            else if (c == '\t') escaped += "\\t";
            else escaped += static_cast<char>(c);
        }
        // ensure_ascii turns é into \u00e9: compare ASCII titles directly, the rest by reload.
        bool ascii = true;
        // The loop variable is unsigned so that bytes from 0x80 up count as non-ASCII; as a signed
        // char they would be negative and pass the test.
        for (unsigned char c : t) ascii = ascii && c < 0x80;
        if (ascii) {
            EXPECT_NE(json.find("\"" + escaped + "\""), std::string::npos) << t;
        }
    }
    EXPECT_NE(json.find("\"caf\\u00e9\""), std::string::npos);
    EXPECT_NE(json.find("\"\\u65e5\\u672c\""), std::string::npos);

    FolderTreeModel back;
    TreeLoadResult r;
    Item sel = back.LoadTree(path, &r);
    EXPECT_EQ(r.status, TreeLoadResult::Status::Loaded);
    ASSERT_NE(sel, nullptr);
    // Every title is the first child of the one before, so going down by first child visits them
    // in the order they were inserted.
    Item item = FolderTreeModel::GetFirstChild(back.FindItemByKey(DocumentsFolderKey));
    for (const auto& t : titles) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(FolderTreeModel::Record(item).title, t);
        EXPECT_EQ(FolderTreeModel::Record(item).cloudFolder, "/home/u/" + t);
        EXPECT_EQ(FolderTreeModel::Record(item).cloud, 1);
        EXPECT_EQ(FolderTreeModel::Record(item).image, 5);
        item = FolderTreeModel::GetFirstChild(item);
    }
    EXPECT_EQ(FolderTreeModel::Record(sel).title, titles.back());
    EXPECT_EQ(back.ToXml(), model.ToXml());
}

// A title with line breaks, a stray byte that is no UTF-8 and a bare '&' is kept as one line
// of valid UTF-8; saving and loading again and again never encodes a title twice, and a file
// an earlier version wrote with such a byte among UTF-8 titles loads those titles as they are.
TEST(FolderTree, TitlesAreStoredAsValidUtf8AndReadBackTheSame) {
    TempDir dir;
    const CString path = dir / kTreeFileName;
    struct Case { std::string given, kept; };
    // A run of line breaks becomes a single space, so both \r\n and \r\r leave one. Byte 80 is the
    // euro sign in Windows-1252 and is stored as E2 82 AC, while the title that is already valid
    // UTF-8 stays as given.
    const std::vector<Case> cases = {
        {"a\r\n\xff&b", "a \xc3\xbf&b"},           // the stray byte read as Windows-1252
        {"M\xc3\xbcller", "M\xc3\xbcller"},
        {"one\ntwo\r\rthree", "one two three"},
        {"\x80 euro", "\xe2\x82\xac euro"},
    };
    FolderTreeModel model;
    model.BuildDefaultTree();
    Item docs = model.FindItemByKey(DocumentsFolderKey);
    for (size_t i = 0; i < cases.size(); ++i)
        model.InsertItem(LibraryTreeItem(5, 0, "K" + std::to_string(i), 0, cases[i].given, 0, ""),
                         docs);
    ASSERT_EQ(model.SaveTree(path), 0);
    const std::string first = ReadFile(path);
    EXPECT_TRUE(Tresora::Platform::IsValidUtf8(first));
    std::string out;
    EXPECT_EQ(Tresora::Platform::RunProcess({"xmllint", "--noout", path}, out), 0);
    // Each round loads what the round before saved. Encoding twice would turn the ü of the second
    // title from C3 BC into C3 83 C2 BC, and the file would no longer equal the first one.
    for (int round = 0; round < 3; ++round) {
        FolderTreeModel back;
        TreeLoadResult r;
        back.LoadTree(path, &r);
        ASSERT_EQ(r.status, TreeLoadResult::Status::Loaded);
        for (size_t i = 0; i < cases.size(); ++i) {
            Item item = back.FindItemByKey("K" + std::to_string(i));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(FolderTreeModel::Record(item).title, cases[i].kept) << i;
        }
        ASSERT_EQ(back.SaveTree(path), 0);
        EXPECT_EQ(ReadFile(path), first) << round;
    }

    // Written by an earlier version: UTF-8 titles and one raw byte in another.
    std::string old = first;
    const std::string muller = "M\xc3\xbcller", ydots = "a \xc3\xbf&amp;b";
    // Checked first because replace throws std::out_of_range when the position is npos.
    ASSERT_NE(old.find(ydots), std::string::npos);
    old.replace(old.find(ydots), ydots.size(), "a \xff&amp;b");
    WriteFile(path, old);
    FolderTreeModel back;
    back.LoadTree(path);
    EXPECT_EQ(FolderTreeModel::Record(back.FindItemByKey("K0")).title, "a \xc3\xbf&b");
    // One invalid byte in K0 must not make the loader convert the whole file from Windows-1252, or
    // this title would come back with its ü encoded twice.
    EXPECT_EQ(FolderTreeModel::Record(back.FindItemByKey("K1")).title, muller);
}

TEST(FolderTree, HandEditedFilesLoadByTheAttributeRules) {
    TempDir dir;
    const CString path = dir / kTreeFileName;
    // Windows-1252 title, letters as icon, "true" as selected, two selected nodes, Home
    // collapsed, missing attributes.
    WriteFile(path,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<XML><Items>"
              "<Item Title=\"Home (All)\" icon=\"0\" id=\"91997F05-B0EA-4284-8FC6-61712AC5BC4D\" expanded=\"0\">"
              "<Item Title=\"Caf\xe9\" icon=\"abc\" selected=\"1\" id=\"K1\" expanded=\"1\"/>"
              "<Item Title=\"Second\" icon=\"7\" selected=\"1\" id=\"K2\" cloud=\"true\"/>"
              "<Item Title=\"Third\" icon=\"-3x\" selected=\"true\" id=\"K3\" expanded=\"yes\"/>"
              "<Item/>"
              "</Item></Items></XML>");
    FolderTreeModel model;
    TreeLoadResult r;
    Item sel = model.LoadTree(path, &r);
    ASSERT_EQ(r.status, TreeLoadResult::Status::Loaded);
    ASSERT_NE(sel, nullptr);
    // K1 and K2 are both marked as selected and the later one wins. K3 comes after them, but its
    // "true" is not the number 1 and does not count.
    EXPECT_EQ(FolderTreeModel::Record(sel).key, "K2");
    EXPECT_EQ(model.GetSelectedItem(), sel);
    Item home = model.GetRootItem();
    EXPECT_FALSE(FolderTreeModel::IsExpanded(home));
    Item k1 = model.FindItemByKey("K1");
    EXPECT_EQ(FolderTreeModel::Record(k1).title, "Caf\xc3\xa9");
    // Numbers are read from the front of the text: "abc" has no digits and gives 0, and "-3x"
    // further down gives -3. For the same reason "true" gives 0 for cloud.
    EXPECT_EQ(FolderTreeModel::Record(k1).image, 0);
    EXPECT_TRUE(FolderTreeModel::IsExpanded(k1));
    EXPECT_EQ(FolderTreeModel::Record(model.FindItemByKey("K2")).cloud, 0);
    Item k3 = model.FindItemByKey("K3");
    EXPECT_EQ(FolderTreeModel::Record(k3).image, -3);
    EXPECT_EQ(FolderTreeModel::Record(k3).selected, 0);
    EXPECT_FALSE(FolderTreeModel::IsExpanded(k3));
    // The bare Item element has no id to search for, so it is reached as the sibling after K3. Its
    // missing attributes load as empty strings.
    Item blank = model.GetNextSibling(k3);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(FolderTreeModel::Record(blank).key, "");
    EXPECT_EQ(FolderTreeModel::Record(blank).title, "");
}

TEST(FolderTree, DamagedFilesAreSetAsideAndNothingLoads) {
    TempDir dir;
    const CString path = dir / kTreeFileName;
    // Open tags nested 300000 deep and never closed; a loader that recursed for each level without
    // a limit could run out of stack.
    std::string deep;
    for (int i = 0; i < 300000; ++i) deep += "<Item>";
    // Among the cases are an empty file, a closing tag that does not match, a wrong root element
    // and 17 MiB of blanks. All must end as Damaged with an empty model.
    const std::string cases[] = {
        "",
        "<XML><Items><Item Title=\"a\"></Items></XML>",
        "<?xml version=\"1.0\"?><Other/>",
        "<XML><Items>" + deep,
        std::string("<XML><Items><Item Title=\"a\0b\"/></Items></XML>", 44),
        std::string(size_t{17} << 20, ' '),
    };
    for (const auto& bytes : cases) {
        WriteFile(path, bytes);
        FolderTreeModel model;
        TreeLoadResult r;
        EXPECT_EQ(model.LoadTree(path, &r), nullptr);
        EXPECT_EQ(r.status, TreeLoadResult::Status::Damaged) << bytes.substr(0, 40);
        EXPECT_TRUE(model.IsEmpty());
        ASSERT_FALSE(r.damagedPath.empty());
        // The file is moved, not copied or deleted: its old path is free and the bytes are
        // unchanged under damagedPath, which the message names so that the user can find it.
        EXPECT_FALSE(fs::exists(path));
        // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, which are
        // megabytes long in two of the cases.
        EXPECT_TRUE(ReadFile(r.damagedPath) == bytes);
        EXPECT_NE(FolderTreeModel::DamagedMessage(r).find(r.damagedPath), std::string::npos);
        fs::remove(r.damagedPath);
        // With the damaged file out of the way, saving a new tree overwrites nothing that could
        // still be rescued.
        EXPECT_TRUE(model.SaveAllowed());
    }
}

// The model never holds more levels than the file can: a tree built to the deepest level saves
// and loads whole, a folder added below it joins that level, and a move that would reach below
// it is refused.
TEST(FolderTree, TheDeepestTreeTheFileHoldsRoundTrips) {
    TempDir dir;
    const CString path = dir / kTreeFileName;
    FolderTreeModel model;
    // A null parent inserts at the top level, so k0 is the root at depth 0 and the last item is at
    // depth kMaxFolderDepth - 1.
    Item parent = nullptr;
    for (size_t i = 0; i < FolderTreeModel::kMaxFolderDepth; ++i)
        parent = model.InsertItem(LibraryTreeItem(4, 0, "k" + std::to_string(i), 0, "d", 0, ""),
                                  parent);
    Item deepest = parent;
    Item extra = model.InsertItem(LibraryTreeItem(4, 0, "extra", 0, "e", 0, ""), deepest);
    EXPECT_EQ(FolderTreeModel::GetParentItem(extra), FolderTreeModel::GetParentItem(deepest));
    Item side = model.InsertItem(LibraryTreeItem(4, 0, "side", 0, "s", 0, ""), model.GetRootItem());
    model.InsertItem(LibraryTreeItem(4, 0, "below", 0, "b", 0, ""), side);
    // The item itself would just fit at the deepest level, but its child would land one level
    // below that. The height of the moved subtree therefore counts, not only the depth of the
    // target.
    EXPECT_EQ(model.MoveItem(side, FolderTreeModel::GetParentItem(deepest)), nullptr);
    ASSERT_EQ(model.SaveTree(path), 0);

    FolderTreeModel back;
    TreeLoadResult r;
    back.LoadTree(path, &r);
    EXPECT_EQ(r.status, TreeLoadResult::Status::Loaded);
    Item k = back.FindItemByKey("k" + std::to_string(FolderTreeModel::kMaxFolderDepth - 1));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(FolderTreeModel::Depth(k), FolderTreeModel::kMaxFolderDepth - 1);
    EXPECT_EQ(back.ToXml(), model.ToXml());

    // One level more than the file holds is a damaged file.
    std::string deeper = "<XML><Items>";
    // The <= writes kMaxFolderDepth + 1 nested items. The tags are closed properly, so the depth
    // is the only thing wrong with this file.
    for (size_t i = 0; i <= FolderTreeModel::kMaxFolderDepth; ++i) deeper += "<Item>";
    for (size_t i = 0; i <= FolderTreeModel::kMaxFolderDepth; ++i) deeper += "</Item>";
    WriteFile(path, deeper + "</Items></XML>");
    back.LoadTree(path, &r);
    EXPECT_EQ(r.status, TreeLoadResult::Status::Damaged);
}

// Home > {Favourites, Documents > {D1 > {D1a}}, User}, and a cloud root with a provider.
class TreeShape : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so moves and counts from one test do not reach
    // another. The cloud root is inserted without a parent and so stands beside Home at the top
    // level.
    void SetUp() override {
        model.BuildDefaultTree();
        home = model.GetRootItem();
        docs = model.FindItemByKey(DocumentsFolderKey);
        d1 = model.InsertItem(LibraryTreeItem(4, 0, "D1", 0, "D1", 0, ""), docs);
        d1a = model.InsertItem(LibraryTreeItem(4, 0, "D1a", 0, "D1a", 0, ""), d1);
        user = model.InsertItem(LibraryTreeItem(4, 0, "U", 0, "User", 0, ""), home);
        cloudRoot = model.InsertItem(
            LibraryTreeItem(144, 0, CloudProvidersFolderKey, 0, "Cloud Providers", 1, ""));
        box = model.InsertItem(LibraryTreeItem(145, 0, "BOX", 0, "Dropbox", 1, "/h/Dropbox"),
                               cloudRoot);
        boxSub = model.InsertItem(
            LibraryTreeItem(145, 0, "BOXSUB", 0, "Sub", 1, "/h/Dropbox/Sub/"), box);
    }
    FolderTreeModel model;
    // Handles to items of the model above. A move returns the same handle it was given, so these
    // stay usable after MoveItem.
    Item home, docs, d1, d1a, user, cloudRoot, box, boxSub;
};

TEST_F(TreeShape, LookupsAndFolderList) {
    EXPECT_EQ(model.FindItemByKey("D1a"), d1a);
    EXPECT_EQ(model.FindItemByKey("d1a"), nullptr);
    EXPECT_EQ(model.FindItemByKeyUnder("D1a", user), nullptr);
    // The search under an item includes the item itself, and keys are compared with case, as the
    // lookup of d1a above shows.
    EXPECT_EQ(model.FindItemByKeyUnder("D1", d1), d1);

    // SetItemCount returns the title without the count, or an empty string for an unknown key. The
    // count appears only in the item's text, and a count of 0 takes it off again, as for User
    // below.
    EXPECT_EQ(model.SetItemCount("D1", 3), "D1");
    EXPECT_EQ(FolderTreeModel::GetItemText(d1), "D1 (3)");
    EXPECT_EQ(model.SetItemCount(DocumentsFolderKey, 2), "Documents");
    EXPECT_EQ(model.SetItemCount("nope", 3), "");
    model.SetItemCount("U", 5);
    model.SetItemCount("U", 0);
    EXPECT_EQ(FolderTreeModel::GetItemText(user), "User");

    FolderTreeModel::FolderList list;
    model.GetFolderList(list);
    // Children come before their parent, and the texts include the counts. Home, Favourites and
    // the cloud items are left out.
    const FolderTreeModel::FolderList expected = {
        {"D1a", "D1a"}, {"D1", "D1 (3)"}, {DocumentsFolderKey, "Documents (2)"}, {"U", "User"}};
    EXPECT_EQ(list, expected);

    // The file's path decides, not the key: the key names one folder here and the other in the
    // next line, yet the folder that directly holds the file is returned both times. A folder
    // matches with or without a slash at its end.
    EXPECT_EQ(model.FindFolderItemOfPath("/h/Dropbox/Sub/x.t2p", "BOX", {box, boxSub}), boxSub);
    EXPECT_EQ(model.FindFolderItemOfPath("/h/Dropbox/x.t2p", "BOXSUB", {boxSub, box}), box);
    EXPECT_EQ(model.FindFolderItemOfPath("/h/dropbox/x.t2p", "BOX", {box}), nullptr);
    // "/h/Dropbox" is a prefix of this path as text, but the match has to end at a folder
    // boundary.
    EXPECT_EQ(model.FindFolderItemOfPath("/h/Dropbox-old/x.t2p", "none", {box}), nullptr);

    std::vector<Item> below;
    model.CollectDescendants(home, below);
    // Descendants come children first and without the starting item. An action that takes them in
    // this order reaches a parent only after everything below it.
    EXPECT_EQ(below, (std::vector<Item>{model.FindItemByKey(FavouritesFolderKey), d1a, d1, docs, user}));

    std::vector<Item> pre;
    for (Item i = home; i; i = model.GetNextItemPreorder(i)) pre.push_back(i);
    // The walk does not stop at the end of Home's subtree but goes on to the next top-level item.
    EXPECT_EQ(pre, (std::vector<Item>{home, model.FindItemByKey(FavouritesFolderKey), docs, d1,
                                      d1a, user, cloudRoot, box, boxSub}));
}

TEST_F(TreeShape, MoveItemKeepsTheSubTreeAndRefusesItsOwnDescendants) {
    // Documents cannot go below its own grandchild, since that would cut the subtree off from the
    // root. Moving an item onto itself or to its present parent changes nothing and returns the
    // item.
    EXPECT_EQ(model.MoveItem(docs, d1a), nullptr);
    EXPECT_EQ(model.MoveItem(docs, docs), docs);
    EXPECT_EQ(model.MoveItem(d1, docs), d1);
    EXPECT_EQ(model.MoveItem(nullptr, docs), nullptr);
    EXPECT_EQ(FolderTreeModel::GetParentItem(d1), docs);

    FolderTreeModel::Expand(d1, true);
    EXPECT_EQ(model.MoveItem(d1, user), d1);
    EXPECT_EQ(FolderTreeModel::GetParentItem(d1), user);
    EXPECT_EQ(FolderTreeModel::GetFirstChild(d1), d1a);
    // The item was expanded just before the move and arrives collapsed, though its child came
    // along with it.
    EXPECT_FALSE(FolderTreeModel::IsExpanded(d1));
    EXPECT_EQ(FolderTreeModel::GetFirstChild(docs), nullptr);

    // Saved and loaded, the order, nesting and records come back.
    TempDir dir;
    // LoadTree returns the selected item, so selecting the moved grandchild makes the load below
    // lead straight to it and its new parent.
    model.SelectItem(d1a);
    ASSERT_EQ(model.SaveTree(dir / "t.t2f"), 0);
    FolderTreeModel back;
    Item sel = back.LoadTree(dir / "t.t2f");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(FolderTreeModel::Record(sel).key, "D1a");
    EXPECT_EQ(FolderTreeModel::Record(FolderTreeModel::GetParentItem(sel)).key, "D1");
    EXPECT_EQ(FolderTreeModel::GetItemText(back.FindItemByKey(DocumentsFolderKey)), "Documents");
    EXPECT_EQ(FolderTreeModel::Record(back.FindItemByKey("BOXSUB")).cloudFolder, "/h/Dropbox/Sub/");
    EXPECT_EQ(back.ToXml(), model.ToXml());
}

TEST(FolderTree, NewFolderKeysAreVersionFourUuids) {
    // The third group starts with the version digit 4 and the fourth with one of 8, 9, A or B, the
    // variant bits of a random UUID. Only upper-case hex digits are accepted.
    const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<CString> seen;
    for (int i = 0; i < 200; ++i) {
        const CString key = NewFolderKey();
        EXPECT_TRUE(std::regex_match(key, form)) << key;
        seen.insert(key);
    }
    // A set drops duplicates, so 200 entries mean that no key came up twice.
    EXPECT_EQ(seen.size(), 200u);
    // This shorter constructor is given no key and makes one of its own in the same form; the new
    // item starts expanded and not selected.
    const LibraryTreeItem fresh(4, "New", 0, "");
    EXPECT_EQ(fresh.expanded, 1);
    EXPECT_EQ(fresh.selected, 0);
    EXPECT_TRUE(std::regex_match(fresh.key, form));
}

}  // namespace
