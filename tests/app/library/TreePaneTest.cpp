// Folder commands of the tree pane: states and refusals, new, rename, delete, drops, the
// tree file at load and the library entries that go with a deleted folder.
#include <fstream>

#include "app/library/TreePaneController.h"
#include "tests/app/library/ViewFakes.h"

namespace ViewTest {
namespace {

using Tresora::Platform::PromptAnswer;
using Item = FolderTreeModel::Item;

// Plays the window around the tree pane: it answers the folder dialog from fields set beforehand
// and keeps what the pane asked for.
class FakeTreeHost : public TreePaneHost {
public:
    bool AskFolder(bool rename, CString& name, int& image) override {
        // The entry is built before the answer overwrites name and image, so it holds what the
        // pane proposed: a new folder with an empty name and image 1 gives "new::1", renaming Tax
        // with image 9 gives "rename:Tax:9". A cancelled dialog is recorded too and leaves both
        // arguments as they came.
        asks.push_back((rename ? "rename:" : "new:") + name + ":" + std::to_string(image));
        if (!answer) return false;
        name = newName;
        image = newImage;
        return true;
    }
    LibraryController* LibraryView() override { return view; }
    void StartBusy(const CString& label) override { busy.push_back(label); }
    void StopBusy() override { busy.push_back("stop"); }
    void PumpWaitingMessages() override { ++pumps; }

    LibraryController* view = nullptr;
    bool answer = false;
    CString newName;
    int newImage = 0;
    std::vector<CString> asks;
    std::vector<CString> busy;
    int pumps = 0;
};

// Runs a real TreePaneController against the view and fakes of ViewFixture. The base is built
// first, so dir and view exist when the members are constructed, and host stands before pane
// because pane is given it.
class TreePane : public ViewFixture {
protected:
    TreePane() : pane(dir / "Tresora2Professional.t2f", host) { host.view = &view; }

    // Home (All): Favourites, Documents, Work (Sub), Play; Cloud Providers: Dropbox.
    void BuildTree() {
        auto& m = pane.Model();
        m.BuildDefaultTree();
        Item home = m.GetRootItem();
        work = m.InsertItem(LibraryTreeItem(5, "Work", 0, ""), home);
        sub = m.InsertItem(LibraryTreeItem(6, "Sub", 0, ""), work);
        play = m.InsertItem(LibraryTreeItem(7, "Play", 0, ""), home);
        // No parent is given, so this node becomes a second root beside Home.
        cloudRoot = m.InsertItem(
            LibraryTreeItem(144, 0, CloudProvidersFolderKey, 1, "Cloud Providers", 1, ""));
        dropbox = m.InsertItem(LibraryTreeItem(150, "Dropbox", 1, dir / "Dropbox"), cloudRoot);
        // FakeFrame answers HasFolder and SetFolderCount from titles, so without these lines the
        // view's frame would not know the three folders. Their keys can only be read once the
        // nodes exist.
        frame.titles[Key(work)] = "Work";
        frame.titles[Key(sub)] = "Sub";
        frame.titles[Key(play)] = "Play";
    }
    // Returns a copy, which stays usable after the node is deleted; an Item does not.
    static CString Key(Item item) { return item->record.key; }
    Item Find(const CString& key) { return pane.Model().FindItemByKey(key); }
    size_t Prompts() { return prompt->Requests().size(); }
    CString LastPrompt() { return prompt->Requests().back().text; }
    // The tree as the file on disk has it.
    std::unique_ptr<FolderTreeModel> FromFile() {
        // A fresh model reads the file, so the result owes nothing to what the pane holds in
        // memory. Items found in it belong to that model, so the caller has to keep the model
        // while it uses them.
        auto m = std::make_unique<FolderTreeModel>();
        m->LoadTree(pane.TreeFilePath());
        return m;
    }

    FakeTreeHost host;
    TreePaneController pane;
    // Null until BuildTree runs, and no longer usable once the node or a folder above it is
    // deleted.
    Item work = nullptr, sub = nullptr, play = nullptr, cloudRoot = nullptr, dropbox = nullptr;
};

TEST_F(TreePane, LoadingWritesTheDefaultTreeAndKeepsNodesOfAFileWithoutSelection) {
    // No file: the default tree, Documents current, written at once.
    pane.Load(true);
    EXPECT_EQ(pane.GetCurrentFolder(), DocumentsFolderKey);
    EXPECT_EQ(view.CurrentFolderKey(), kDocumentsFolderKey);
    auto onDisk = FromFile();
    ASSERT_NE(onDisk->GetSelectedItem(), nullptr);
    EXPECT_EQ(onDisk->GetSelectedItem()->record.key, DocumentsFolderKey);
    EXPECT_NE(onDisk->FindItemByKey(FavouritesFolderKey), nullptr);
    EXPECT_EQ(Prompts(), 0u);

    // A damaged file: the default tree, told once however often it is read.
    for (int round = 0; round < 2; ++round) {
        // The file is damaged afresh before each reload, so the second round meets the same
        // failure and has to pass without a second message.
        std::ofstream(pane.TreeFilePath(), std::ios::trunc) << "<Tree><Item";
        pane.ReloadTree();
        EXPECT_EQ(pane.GetCurrentFolder(), DocumentsFolderKey);
        EXPECT_EQ(pane.Model().Roots().size(), 1u);
    }
    EXPECT_EQ(Prompts(), 1u);

    // Nodes, none marked selected: kept as they are, Documents made current, nothing added.
    {
        FolderTreeModel m;
        m.BuildDefaultTree();
        m.InsertItem(LibraryTreeItem(5, "Work", 0, ""), m.GetRootItem());
        m.SelectItem(nullptr);
        ASSERT_EQ(m.SaveTree(pane.TreeFilePath()), 0);
    }
    pane.ReloadTree();
    EXPECT_EQ(pane.Model().Roots().size(), 1u);
    EXPECT_EQ(pane.Model().GetSelectedItem()->record.key, DocumentsFolderKey);
    EXPECT_EQ(pane.GetCurrentFolder(), DocumentsFolderKey);
    std::vector<Item> all;
    pane.Model().CollectDescendants(pane.Model().GetRootItem(), all);
    // Favourites, Documents and Work; Home itself is not among its descendants.
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(TreePane, CommandStatesAndRefusals) {
    BuildTree();
    const CString rename = "You can not rename this folder";
    const CString del = "You can not delete this folder";
    const CString cloudAdd = "You cannot add folders to a cloud provider.";
    const CString cloudRename = "You cannot rename cloud folder directly";
    const CString cloudDelete = "You cannot delete cloud folders from your library.";
    const CString providers = "You cannot delete this folder whilst you have active cloud";
    const CString ask = "ask";  // the folder dialog opens (and is cancelled)
    const CString question = "Are you sure";
    struct Row {
        Item item;
        bool canNew, canEdit;
        int menu;
        CString onNew, onRename, onDelete;
    };
    const std::vector<Row> table = {
        {Find(HomeFolderKey), true, false, 371, ask, rename, del},
        {Find(FavouritesFolderKey), true, false, 371, ask, rename, del},
        {Find(DocumentsFolderKey), true, true, 371, ask, ask, question},
        {work, true, true, 371, ask, ask, question},
        {dropbox, false, false, 467, cloudAdd, cloudRename, cloudDelete},
        {cloudRoot, false, false, 468, cloudAdd, cloudRename, providers},
    };
    prompt->Queue(PromptAnswer::No);
    // Runs one command and tells what the user saw by which counter grew. host.answer is still
    // false, so the dialog is recorded as opened and then counts as cancelled.
    auto outcome = [&](auto command) {
        size_t prompts = Prompts(), asks = host.asks.size();
        command();
        if (host.asks.size() > asks) return ask;
        if (Prompts() > prompts) return LastPrompt();
        // Matches no text in the table, so a command that stays silent fails its row. It has to be
        // a CString, as all returns of the lambda must deduce the same type.
        return CString("nothing");
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.item->record.title);
        pane.Model().SelectItem(row.item);
        EXPECT_EQ(pane.CanNewFolder(), row.canNew);
        EXPECT_EQ(pane.CanRenameOrDelete(), row.canEdit);
        EXPECT_EQ(pane.ContextMenuFor(), row.menu);
        // Documents and Work get the real delete question, and the No keeps them in the tree, so
        // the nodes held by later rows stay valid.
        prompt->Queue(PromptAnswer::No);
        // rfind with position 0 matches only at the very start, so "Are you sure" accepts the
        // whole question whatever folder it names. The commands are called even where the states
        // above are false, as they have to refuse by themselves.
        EXPECT_EQ(outcome([&] { pane.NewFolder(); }).rfind(row.onNew, 0), 0u);
        EXPECT_EQ(outcome([&] { pane.RenameFolder(); }).rfind(row.onRename, 0), 0u);
        EXPECT_EQ(outcome([&] { pane.DeleteSelectedFolder(); }).rfind(row.onDelete, 0), 0u);
        EXPECT_EQ(prompt->Requests().back().title, "Tresora 2 Professional");
    }
    // Nothing was changed by any of it; with no node every command is off.
    EXPECT_EQ(Find(Key(work)), work);
    EXPECT_NE(Find(CloudProvidersFolderKey), nullptr);
    pane.Model().SelectItem(nullptr);
    EXPECT_FALSE(pane.CanNewFolder());
    EXPECT_FALSE(pane.CanRenameOrDelete());
    // The empty providers root may go.
    pane.Model().DeleteItem(dropbox);
    pane.Model().SelectItem(cloudRoot);
    prompt->Queue(PromptAnswer::Yes);
    pane.DeleteSelectedFolder();
    EXPECT_EQ(Find(CloudProvidersFolderKey), nullptr);
}

TEST_F(TreePane, NewRenameAndDeleteWithTheLabelAsShown) {
    BuildTree();
    // Five entries over three folders, w3 and p1 being favourites, so that deleting Work with Sub
    // must leave exactly p1 in both lists.
    Put("/d/w1", Key(work));
    Put("/d/w2", Key(work));
    Put("/d/w3", Key(work), true);
    Put("/d/s1", Key(sub));
    Put("/d/p1", Key(play), true);

    // New below Favourites: last child, fresh key, current in the view, written.
    pane.Model().SelectItem(Find(FavouritesFolderKey));
    host.answer = true;
    host.newName = "Tax";
    host.newImage = 9;
    pane.NewFolder();
    EXPECT_EQ(host.asks.back(), "new::1");
    Item tax = pane.Model().GetSelectedItem();
    ASSERT_EQ(tax->parent, Find(FavouritesFolderKey));
    EXPECT_EQ(tax->record.title, "Tax");
    EXPECT_EQ(tax->record.image, 9);
    EXPECT_EQ(tax->record.key.size(), 36u);
    EXPECT_EQ(view.CurrentFolderKey(), Key(tax));
    EXPECT_NE(FromFile()->FindItemByKey(Key(tax)), nullptr);

    // Rename keeps the key; the file has the new title and image.
    CString taxKey = Key(tax);
    host.newName = "Taxes";
    host.newImage = 11;
    pane.RenameFolder();
    EXPECT_EQ(host.asks.back(), "rename:Tax:9");
    EXPECT_EQ(Key(tax), taxKey);
    auto saved = FromFile();
    Item onDisk = saved->FindItemByKey(taxKey);
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(onDisk->record.title, "Taxes");
    EXPECT_EQ(onDisk->record.image, 11);

    // Delete of a leaf named with its count; No changes nothing.
    pane.SetFolderCount(Key(play), 3);
    pane.Model().SelectItem(play);
    prompt->Queue(PromptAnswer::No);
    pane.DeleteSelectedFolder();
    EXPECT_EQ(LastPrompt(), "Are you sure you would like to remove Play (3) and all associated files?");
    EXPECT_EQ(Find(Key(play)), play);
    EXPECT_EQ(view.Model().Files().size(), 5u);

    // A folder with a sub-folder: both folders' entries leave every list; others stay.
    int saves = store.saves;
    pane.Model().SelectItem(work);
    // Copied now because both nodes are gone after the delete.
    CString workKey = Key(work), subKey = Key(sub);
    prompt->Queue(PromptAnswer::Yes);
    pane.DeleteSelectedFolder();
    // No count was set on Work in the pane's tree, so the question shows the bare title although
    // the folder has three entries.
    EXPECT_EQ(LastPrompt(), "Are you sure you would like to remove Work including all sub folders "
                            "and all associated files?");
    EXPECT_EQ(Paths(view.Model().Files()), std::vector<CString>{"/d/p1"});
    EXPECT_EQ(Paths(view.Model().Favourites()), std::vector<CString>{"/d/p1"});
    EXPECT_EQ(view.Model().Library().count(workKey), 0u);
    EXPECT_EQ(view.Model().Library().count(subKey), 0u);
    EXPECT_EQ(store.saves, saves + 1);
    EXPECT_EQ(host.busy, (std::vector<CString>{"Removing files\xE2\x80\xA6", "stop"}));
    EXPECT_NE(std::find(frame.log.begin(), frame.log.end(), "disable"), frame.log.end());
    auto file = FromFile();
    EXPECT_EQ(file->FindItemByKey(workKey), nullptr);
    EXPECT_EQ(file->FindItemByKey(subKey), nullptr);
    // The file is never touched on disk by removing its folder: only entries go.
    EXPECT_EQ(Find(Key(play)), play);
}

TEST_F(TreePane, AfterADeleteTheNextSiblingElseThePreviousElseFavourites) {
    BuildTree();
    Item lone = pane.Model().InsertItem(LibraryTreeItem(5, "Lone", 0, ""), play);
    struct Row {
        Item deleted;
        CString shown;
    };
    // Home: Favourites, Documents, Work, Play.
    const std::vector<Row> table = {
        {work, Key(play)},                 // the next sibling
        {play, DocumentsFolderKey},        // the last one: the previous sibling
        {lone, FavouritesFolderKey},       // (under Play, gone with it already: skipped)
    };
    for (const auto& row : table) {
        if (row.deleted == lone) break;
        pane.Model().SelectItem(row.deleted);
        prompt->Queue(PromptAnswer::Yes);
        pane.DeleteSelectedFolder();
        EXPECT_EQ(view.CurrentFolderKey(), row.shown);
        EXPECT_EQ(pane.Model().GetSelectedItem()->record.key, row.shown);
    }
    // A folder without siblings: Favourites.
    Item only = pane.Model().InsertItem(LibraryTreeItem(5, "Only", 0, ""),
                                        Find(DocumentsFolderKey));
    pane.Model().SelectItem(only);
    prompt->Queue(PromptAnswer::Yes);
    pane.DeleteSelectedFolder();
    // The deleted folder had a parent, Documents, yet the choice falls on Favourites and not on
    // that parent.
    EXPECT_EQ(view.CurrentFolderKey(), kFavouritesFolderKey);
    // Forced (a provider that went away): no question, no folder switch, messages pumped.
    size_t prompts = Prompts();
    pane.DeleteFolder(dropbox, true);
    EXPECT_EQ(Prompts(), prompts);
    EXPECT_EQ(view.CurrentFolderKey(), kFavouritesFolderKey);
    // Counted from the start of the test, so the three deletes that asked a question add nothing
    // to it.
    EXPECT_EQ(host.pumps, 1);
}

TEST_F(TreePane, FolderDrops) {
    BuildTree();
    Put("/d/w1", Key(work));
    struct Row {
        const char* what;
        Item dragged, target;
    };
    // Dropping Work onto Sub would hang it below itself and cut the branch off from Home; its
    // parent and itself are no move at all; cloud nodes neither take folders nor leave their
    // place.
    const std::vector<Row> refused = {
        {"onto its own sub-folder", work, sub}, {"onto its parent", sub, work},
        {"onto itself", work, work},            {"onto a cloud node", work, dropbox},
        {"onto no node", work, nullptr},        {"a cloud node", dropbox, play},
    };
    pane.SaveTree();
    CString before = pane.Model().ToXml();
    for (const auto& row : refused) {
        EXPECT_FALSE(pane.DropTreeItem(row.dragged, row.target)) << row.what;
        EXPECT_EQ(pane.Model().ToXml(), before) << row.what;
    }
    CString workKey = Key(work);
    ASSERT_TRUE(pane.DropTreeItem(work, play));
    // Read through the pointers taken before the drop, so the test relies on the node being moved
    // with its child, not copied and deleted.
    EXPECT_EQ(work->parent, play);
    EXPECT_EQ(sub->parent, work);
    EXPECT_EQ(pane.Model().GetSelectedItem(), work);
    EXPECT_EQ(view.CurrentFolderKey(), workKey);
    // Entries are filed by folder key, and the key does not change when the folder moves, so w1 is
    // still found under it.
    EXPECT_EQ(Paths(view.Model().Library()[workKey]), std::vector<CString>{"/d/w1"});
    auto file = FromFile();
    Item moved = file->FindItemByKey(workKey);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent->record.key, Key(play));
    EXPECT_EQ(FolderTreeModel::GetFirstChild(moved)->record.key, Key(sub));
}

TEST_F(TreePane, LookupsAndASaveFailureToldOnce) {
    BuildTree();
    // The plain title comes back while the tree shows title and count; an unknown key gives an
    // empty string.
    EXPECT_EQ(pane.SetFolderCount(Key(work), 4), "Work");
    EXPECT_EQ(FolderTreeModel::GetItemText(work), "Work (4)");
    EXPECT_EQ(pane.SetFolderCount("missing", 4), "");
    EXPECT_TRUE(pane.IsCloudFolder(Key(dropbox)));
    EXPECT_FALSE(pane.IsCloudFolder(Key(work)));
    EXPECT_FALSE(pane.IsCloudFolder("missing"));
    pane.Model().SelectItem(dropbox);
    EXPECT_EQ(pane.SelectedCloudFolder(), dir / "Dropbox");

    // The folder of this path does not exist, so both saves return nonzero. The second controller
    // shares the scripted prompt, where one request then stands for two failures.
    TreePaneController lost(dir / "no-such-folder/Tresora2Professional.t2f", host);
    lost.Model().BuildDefaultTree();
    EXPECT_NE(lost.SaveTree(), 0);
    EXPECT_NE(lost.SaveTree(), 0);
    EXPECT_EQ(Prompts(), 1u);
}

// Compares one call for several folders with the same removals done singly, on two equally filled
// models. The path lists are compared element by element, so their order counts too.
TEST(LibraryModel, RemovingManyFoldersEqualsRemovingEachInTurn) {
    auto fill = [](CSADirRead& m) {
        const char* keys[] = {"A", "b", "C", "D"};
        for (int i = 0; i < 40; ++i) {
            CSADirRead::CSAFileEntry e;
            e.path = "/f/" + std::to_string(i);
            e.name = std::to_string(i);
            // Every third entry is a favourite while the folders repeat every four, so favourites
            // fall into all folders: D keeps entries 3, 15, 27 and 39 as its favourites.
            e.favourite = i % 3 == 0;
            e.folderKey = keys[i % 4];
            m.addFileToLibrary(e, keys[i % 4]);
        }
        m.UpdateFavourites();
    };
    CSADirRead one, each;
    fill(one);
    fill(each);
    one.removeLibraries({"A", "b", "C"});
    for (const char* k : {"A", "b", "C"}) each.removeLibrary(k);
    auto paths = [](const CSADirRead::FileList& l) {
        std::vector<CString> out;
        for (const auto& e : l) out.push_back(e.path);
        return out;
    };
    EXPECT_EQ(paths(one.Files()), paths(each.Files()));
    EXPECT_EQ(paths(one.Favourites()), paths(each.Favourites()));
    EXPECT_EQ(one.Library().size(), each.Library().size());
    // Equality alone would also hold if both models lost everything; 40 entries over four folders
    // leave 10 in D.
    EXPECT_EQ(paths(one.Files()).size(), 10u);
}

}  // namespace
}  // namespace ViewTest
